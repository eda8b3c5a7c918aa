#include "core/safefile.h"

#include "core/filewrite.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {
namespace {

// The marks of an in-place rewrite. The first starts the appended part, right after the old
// content; the record follows it at an offset that copying the new content to the front
// cannot reach, and the new content follows the record. The start mark opens with a byte
// that code page 936 text never holds, so that even its first byte alone, left by a writer
// killed at once, is known for what it is.
const QByteArray StartMark = QByteArrayLiteral("\xFF\r\n;~quorvex-pending\r\n");
const QByteArray RecordMark = QByteArrayLiteral(";~quorvex-commit ");
// What may follow the start mark while the record is still being written.
const QByteArray RecordChars = QByteArrayLiteral(" \r;~-0123456789abcdefghijklmnopqrstuvwxyz");

QByteArray Checksum(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

struct TPending {
    enum class TState { None, Uncommitted, Committed } State = TState::None;
    qsizetype Keep = 0; // Uncommitted: the old content is the first Keep bytes
    QByteArray Next;    // Committed: the new content
};

std::optional<qint64> Number(const QByteArray& text)
{
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

TPending FindPending(const QByteArray& raw)
{
    TPending pending;
    const qsizetype record = raw.lastIndexOf(RecordMark);
    if (record >= 0) {
        const qsizetype end = raw.indexOf("\r\n", record);
        const QByteArrayList fields =
            end < 0
                ? QByteArrayList()
                : raw.mid(record + RecordMark.size(), end - record - RecordMark.size()).split(' ');
        if (fields.size() == 3) {
            const std::optional<qint64> keep = Number(fields[0]);
            const std::optional<qint64> size = Number(fields[1]);
            if (keep && size && *keep <= record) {
                const QByteArrayView next = QByteArrayView(raw).sliced(end + 2);
                if (next.size() == *size && Checksum(next) == fields[2]) {
                    pending.State = TPending::TState::Committed;
                    pending.Next = next.toByteArray();
                    return pending;
                }
                if (QByteArrayView(raw).sliced(*keep).startsWith(StartMark)) {
                    pending.State = TPending::TState::Uncommitted;
                    pending.Keep = *keep;
                    return pending;
                }
            }
        }
    }
    // Killed before the record was whole: the start mark tells where the old content ends.
    const qsizetype start = raw.lastIndexOf(StartMark);
    if (start >= 0) {
        const QByteArrayView rest = QByteArrayView(raw).sliced(start + StartMark.size());
        for (const char c : rest) {
            if (!RecordChars.contains(c))
                return pending;
        }
        pending.State = TPending::TState::Uncommitted;
        pending.Keep = start;
        return pending;
    }
    // Killed within the start mark itself.
    for (qsizetype part = StartMark.size() - 1; part > 0; --part) {
        if (raw.endsWith(QByteArrayView(StartMark).first(part))) {
            pending.State = TPending::TState::Uncommitted;
            pending.Keep = raw.size() - part;
            break;
        }
    }
    return pending;
}

// A descriptor that closes itself.
class TFd {
public:
    explicit TFd(int fd = -1)
        : FFd(fd)
    {
    }
    ~TFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }

private:
    int FFd;
};

// Takes the lock on the whole file, trying again until the deadline while another holds it.
bool Lock(int fd, short type, const QDeadlineTimer& deadline)
{
    int pause = 1;
    for (;;) {
        struct flock lock {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return true;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR)
            return false;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(static_cast<unsigned long>(
            qMin<qint64>(pause, qMax<qint64>(deadline.remainingTime(), 1))));
        pause = qMin(pause * 2, 50);
    }
}

bool SameFile(const QByteArray& path, const struct stat& held)
{
    struct stat now {};
    return ::stat(path.constData(), &now) == 0 && now.st_dev == held.st_dev &&
           now.st_ino == held.st_ino;
}

std::optional<QByteArray> ReadAll(int fd)
{
    QByteArray bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        bytes.reserve(static_cast<qsizetype>(st.st_size));
    char buffer[65536];
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return bytes;
        bytes.append(buffer, n);
        offset += n;
    }
}

QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// The file that the path names once symbolic links in its last part are followed; that
// file may not exist yet.
QByteArray Target(QByteArray path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        char link[PATH_MAX];
        const ssize_t n = ::readlink(path.constData(), link, sizeof link);
        if (n <= 0 || n >= ssize_t(sizeof link))
            return path;
        const QByteArray to(link, n);
        path = to.startsWith('/') ? to : FolderOf(path) + '/' + to;
    }
    return path;
}

QByteArray TempName(const QByteArray& target)
{
    return target + '.' + QByteArray::number(QRandomGenerator::system()->generate64(), 16) + ".new";
}

void SyncFolder(const QByteArray& path)
{
    const int fd = ::open(FolderOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

// Writes the content into a new file beside the target with the target's owner, group and
// mode, and renames it over the target. False, leaving nothing behind, when any of it cannot
// be done (no new file in that folder, an owner this user cannot give).
bool ReplaceBeside(const QByteArray& target, const struct stat& held, const QByteArray& next)
{
    const QByteArray temp = TempName(target);
    const int fd =
        ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat made {};
    bool ok = ::fstat(fd, &made) == 0;
    if (ok && (made.st_uid != held.st_uid || made.st_gid != held.st_gid))
        ok = ::fchown(fd, held.st_uid, held.st_gid) == 0;
    ok = ok && ::fchmod(fd, held.st_mode & 07777) == 0;
    ok = ok && FileWrite::WriteAndSync(fd, next);
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.constData(), target.constData()) == 0;
    if (!ok) {
        ::unlink(temp.constData());
        return false;
    }
    SyncFolder(target);
    return true;
}

enum class TCreated { Created, Exists, Failed };

// Makes the missing target with the content, whole or not at all, and never over a file
// that another writer has made in the meantime.
TCreated CreateNew(const QByteArray& target, const QByteArray& content)
{
    const QByteArray temp = TempName(target);
    const int fd =
        ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return TCreated::Failed;
    bool ok = FileWrite::WriteAndSync(fd, content);
    ok = ::close(fd) == 0 && ok;
    TCreated result = TCreated::Failed;
    if (ok) {
        if (::link(temp.constData(), target.constData()) == 0)
            result = TCreated::Created;
        else if (errno == EEXIST)
            result = TCreated::Exists;
    }
    ::unlink(temp.constData());
    if (result == TCreated::Created)
        SyncFolder(target);
    return result;
}

} // namespace

QByteArray Resolve(const QByteArray& raw)
{
    const TPending pending = FindPending(raw);
    switch (pending.State) {
    case TPending::TState::Committed:
        return pending.Next;
    case TPending::TState::Uncommitted:
        return raw.left(pending.Keep);
    case TPending::TState::None:
        break;
    }
    return raw;
}

bool RewriteInPlace(const QByteArray& raw, const QByteArray& next, const TFileOps& ops)
{
    // An earlier rewrite that was interrupted is finished or undone first, so that the old
    // content below is whole at the front of the file.
    QByteArray old = raw;
    const TPending pending = FindPending(raw);
    if (pending.State == TPending::TState::Committed) {
        // The new content lies beyond its own length, so copying it to the front keeps it.
        if (!ops.WriteAt(0, pending.Next) || !ops.Resize(pending.Next.size()) || !ops.Sync())
            return false;
        old = pending.Next;
    } else if (pending.State == TPending::TState::Uncommitted) {
        if (!ops.Resize(pending.Keep) || !ops.Sync())
            return false;
        old = raw.left(pending.Keep);
    }
    if (old == next)
        return true;

    // 1. Append the start mark, the record and the new content, and sync: committed. The
    //    record stands where step 2 cannot reach it.
    const qsizetype recordAt = qMax(old.size() + StartMark.size(), next.size());
    QByteArray tail = StartMark;
    tail += QByteArray(recordAt - old.size() - StartMark.size(), ' ');
    tail += RecordMark + QByteArray::number(old.size()) + ' ' + QByteArray::number(next.size()) +
            ' ' + Checksum(next) + "\r\n";
    tail += next;
    if (!ops.WriteAt(old.size(), tail) || !ops.Sync()) {
        (void)ops.Resize(old.size());
        (void)ops.Sync();
        return false;
    }
    // 2. Copy the new content to the front; 3. cut the file to it. An interruption here
    //    leaves the record, which the next reader and writer follow.
    if (ops.WriteAt(0, next) && ops.Resize(next.size()))
        (void)ops.Sync();
    return true;
}

TContent Read(const QString& path)
{
    TContent content;
    const QByteArray target = Target(QFile::encodeName(path));
    struct stat st {};
    if (::stat(target.constData(), &st) != 0)
        return content;
    content.Exists = true;
    if (!S_ISREG(st.st_mode))
        return content;
    const QDeadlineTimer deadline(ReadLockWaitMs);
    for (;;) {
        const TFd fd(::open(target.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (fd.Get() < 0) {
            content.Exists = errno != ENOENT;
            return content;
        }
        struct stat held {};
        if (::fstat(fd.Get(), &held) != 0 || !S_ISREG(held.st_mode))
            return content;
        // A reader never fails: without the lock it reads what is there.
        if (Lock(fd.Get(), F_RDLCK, deadline) && !SameFile(target, held) && !deadline.hasExpired())
            continue; // replaced while we waited: read the file that is there now
        const std::optional<QByteArray> raw = ReadAll(fd.Get());
        if (raw) {
            content.Readable = true;
            content.Bytes = Resolve(*raw);
        }
        return content;
    }
}

bool Update(const QString& path, bool createMissing,
            const std::function<bool(QByteArray& content)>& edit)
{
    const QByteArray target = Target(QFile::encodeName(path));
    const QDeadlineTimer deadline(WriteLockWaitMs);
    for (;;) {
        const TFd fd(::open(target.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        if (fd.Get() < 0) {
            if (errno != ENOENT)
                return false;
            if (!createMissing)
                return true;
            QByteArray content;
            if (!edit(content))
                return true;
            const TCreated created = CreateNew(target, content);
            if (created != TCreated::Exists)
                return created == TCreated::Created;
            if (deadline.hasExpired())
                return false;
            continue; // made by another writer meanwhile: edit that one
        }
        // A file marked read-only by having no write bit at all is honoured even for the
        // superuser, who may open it all the same.
        struct stat held {};
        if (::fstat(fd.Get(), &held) != 0 || !S_ISREG(held.st_mode) ||
            (held.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return false;
        if (!Lock(fd.Get(), F_WRLCK, deadline))
            return false;
        if (!SameFile(target, held)) {
            if (deadline.hasExpired())
                return false;
            continue; // replaced while we waited
        }
        const std::optional<QByteArray> raw = ReadAll(fd.Get());
        if (!raw)
            return false;
        const QByteArray content = Resolve(*raw);
        QByteArray next = content;
        if (!edit(next) || next == content)
            return true;
        if (ReplaceBeside(target, held, next))
            return true;
        const int file = fd.Get();
        const TFileOps ops{
            [file](qint64 offset, QByteArrayView bytes) {
                return FileWrite::WriteAllAt(file, bytes, offset);
            },
            [file](qint64 size) { return ::ftruncate(file, static_cast<off_t>(size)) == 0; },
            [file] {
                return ::fdatasync(file) == 0;
            }};
        return RewriteInPlace(*raw, next, ops);
    }
}

} // namespace SafeFile
