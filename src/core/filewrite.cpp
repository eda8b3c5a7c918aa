/*
 * Repeats write or pwrite until no bytes are left; an error ends the loop with the bytes already
 * written left in place.
 */
#include "core/filewrite.h"

#include <cerrno>
#include <unistd.h>

namespace FileWrite {

bool WriteAll(int fd, QByteArrayView bytes)
{
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A zero return sets no errno, so EIO keeps the caller from reading a stale one.
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

bool WriteAllAt(int fd, QByteArrayView bytes, qint64 offset)
{
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::pwrite(fd, data, static_cast<size_t>(left), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        left -= n;
        // Must move with data: 10 bytes at 100 with 4 written leave 6 for offset 104.
        offset += n;
    }
    return true;
}

bool WriteAndSync(int fd, QByteArrayView bytes)
{
    // A failed write skips fsync, so errno still tells of the write.
    return WriteAll(fd, bytes) && ::fsync(fd) == 0;
}

} // namespace FileWrite
