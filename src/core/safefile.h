#pragma once
// Updates of chat.ini that neither a kill nor a second writer can spoil, in every folder.
//
// - A writer holds an advisory lock (an open-file-description lock, fcntl F_OFD_SETLK) on the
//   file itself while it reads, edits and writes it; a reader holds a shared one while it
//   reads. The kernel drops a lock with its holder, so a killed writer leaves no lock behind,
//   and a lock that another process holds is waited for a moment at most: a writer then
//   gives up, a reader reads all the same.
// - Where the file's folder takes new files, the new content is written whole into a
//   temporary file beside it, which gets the file's owner, group and mode and is renamed over
//   it.
// - Where it does not (or the owner cannot be kept), the file is rewritten in place so that
//   an interruption at any point leaves a file that reads as the old content or the new one:
//   a journal at the file's end (a header that marks where the old content ends, a copy of
//   the smaller of the two contents and a trailer that stands for that copy, each record
//   checked by its own checksum and found only where the file's size puts it) keeps one of
//   them readable while the front is written over, and the file is then cut to the new
//   content. A reader that finds such a journal reads what it stands for, and the next write
//   finishes or undoes it first. A file with no NUL byte in it, as every text the program
//   writes is, is always read as it stands: no value can pass for the journal.
// - A temporary file of this program's naming ("chat.ini.<hex>.new") that a killed writer
//   left beside the file is removed at the next write.
// - A symbolic link is followed to the file it names; that file is updated, the link stays.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace SafeFile {

// How long a writer waits for another process's lock before it gives up, and a reader
// before it reads without it: a moment, never a frozen window.
constexpr int WriteLockWaitMs = 2000;
constexpr int ReadLockWaitMs = 250;

// The size of each of the in-place rewrite's two records; the file never grows beyond the
// old and the new content and JournalOverhead bytes.
constexpr qsizetype RecordSize = 8 + 1 + 3 * 16 + 2 * 64;
constexpr qsizetype JournalOverhead = 2 * RecordSize;

// What a path holds; Exists is false when there is nothing there.
struct TContent {
    bool Exists = false;
    bool Readable = false;
    QByteArray Bytes;
};

// The file's content, an interrupted in-place rewrite resolved. Never fails.
TContent Read(const QString& path);

// Reads, edits and writes the file under its lock. edit is given the content (empty for a
// missing file) and returns false to leave the file alone. A missing file is created only
// when createMissing is set. Returns false, having written nothing, when the write is
// refused: a file that cannot be read or written, a lock that did not come free, or no way
// to write that an interruption could not spoil.
bool Update(const QString& path, bool createMissing,
            const std::function<bool(QByteArray& content)>& edit);

// The in-place rewrite, over the plain operations on one file, so that every state it passes
// through can be looked at.
struct TFileOps {
    std::function<bool(qint64 offset, QByteArrayView bytes)> WriteAt;
    std::function<bool(qint64 size)> Resize;
    std::function<bool()> Sync;
};
// Turns a file whose bytes are raw into one that holds next. False when it failed before
// the new content was committed: the file then reads as before.
bool RewriteInPlace(const QByteArray& raw, const QByteArray& next, const TFileOps& ops);

// The content that a file's bytes stand for: the bytes themselves, or the old or the new
// content of an in-place rewrite that was interrupted.
QByteArray Resolve(const QByteArray& raw);

} // namespace SafeFile
