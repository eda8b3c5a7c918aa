#pragma once
// Whole writes on a file descriptor: the store, the default file and the password key all
// need every byte on disk before they go on, whatever interrupts or shortens a write.

#include <QByteArrayView>
#include <QtGlobal>

namespace FileWrite {

// Writes every byte at the descriptor's offset, going on after short or interrupted writes.
// False on an error, with errno set.
bool WriteAll(int fd, QByteArrayView bytes);
// The same at a given offset of the file, leaving the descriptor's offset alone.
bool WriteAllAt(int fd, QByteArrayView bytes, qint64 offset);
// WriteAll, then the file's data on disk.
bool WriteAndSync(int fd, QByteArrayView bytes);

} // namespace FileWrite
