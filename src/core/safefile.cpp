#include "core/safefile.h"

#include "core/filewrite.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {
namespace {

// The in-place rewrite keeps a journal at the end of the file while it works. Its records
// are fixed-size and open with a mark that holds a NUL and a 0xFF byte, which no text the
// program writes holds, and each carries a checksum of itself; they count only where the
// writer puts them, as the file's size says:
//
//   [content L][header][zeros][region X][trailer]
//
// - The header stands right after the old content, at offset L, and says: "the content is
//   the first L bytes". While it is being written it is the file's last RecordSize bytes
//   (the file was first grown by that many zero bytes in one step), so even a header cut
//   after any byte, zeros behind it, tells where the old content ends.
// - The region is a copy of the smaller of the old and the new content, at an offset that
//   copying the new content to the front cannot reach.
// - The trailer, the file's last RecordSize bytes, says "the content is the region" and carries the
//   region's checksum. With a copy of the new content it commits the rewrite; with a copy of
//   the old one it keeps the old content readable while the front is written over, and the
//   rewrite commits when the file is cut to the new content.
//
// So the file never holds more than old + new + JournalOverhead bytes, and a file without a
// NUL byte is always read as it stands.
const QByteArray Mark = QByteArrayLiteral("\0\xFFqvxj\xFF\0");
constexpr char HeaderKind = 'H';
constexpr char TrailerKind = 'T';
constexpr int NumberDigits = 16;
constexpr int HashDigits = 64;

QByteArray Checksum(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

struct TRecord {
    char Kind = 0;
    qint64 Keep = 0;   // the old content's length
    qint64 Region = 0; // where the region starts
    qint64 Length = 0; // the region's length
    QByteArray RegionSum;
};

QByteArray Hex(qint64 n)
{
    return QByteArray::number(n, 16).rightJustified(NumberDigits, '0');
}

QByteArray Format(const TRecord& record)
{
    QByteArray bytes = Mark;
    bytes += record.Kind;
    bytes += Hex(record.Keep) + Hex(record.Region) + Hex(record.Length) + record.RegionSum;
    bytes += Checksum(bytes);
    return bytes;
}

bool IsHex(QByteArrayView text)
{
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

std::optional<qint64> HexNumber(QByteArrayView text)
{
    if (!IsHex(text))
        return std::nullopt;
    bool ok = false;
    const qint64 n = text.toByteArray().toLongLong(&ok, 16);
    return ok && n >= 0 ? std::optional<qint64>(n) : std::nullopt;
}

// The record at the offset, when one that checks out stands there.
std::optional<TRecord> Parse(QByteArrayView raw, qint64 at)
{
    if (at < 0 || at + RecordSize > raw.size())
        return std::nullopt;
    const QByteArrayView bytes = raw.sliced(at, RecordSize);
    if (!bytes.startsWith(Mark))
        return std::nullopt;
    const QByteArrayView body = bytes.first(RecordSize - HashDigits);
    if (Checksum(body) != bytes.sliced(RecordSize - HashDigits))
        return std::nullopt;
    qsizetype i = Mark.size();
    TRecord record;
    record.Kind = bytes.at(i++);
    const std::optional<qint64> keep = HexNumber(bytes.sliced(i, NumberDigits));
    const std::optional<qint64> region = HexNumber(bytes.sliced(i + NumberDigits, NumberDigits));
    const std::optional<qint64> length =
        HexNumber(bytes.sliced(i + 2 * NumberDigits, NumberDigits));
    if (!keep || !region || !length)
        return std::nullopt;
    record.Keep = *keep;
    record.Region = *region;
    record.Length = *length;
    record.RegionSum = bytes.sliced(i + 3 * NumberDigits, HashDigits).toByteArray();
    if (!IsHex(record.RegionSum))
        return std::nullopt;
    return record;
}

// Where a rewrite from l bytes to m bytes puts its region, and the file's size meanwhile.
qint64 RegionAt(qint64 l, qint64 m)
{
    return qMax(l + RecordSize, m);
}
qint64 JournalSize(const TRecord& record)
{
    return record.Region + record.Length + RecordSize;
}

// A header cut short: the file's last RecordSize bytes are the start of a header, zeros
// behind it.
bool IsHeaderBeingWritten(QByteArrayView raw)
{
    if (raw.size() < RecordSize)
        return false;
    const QByteArrayView tail = raw.last(RecordSize);
    qsizetype written = tail.size();
    while (written > 0 && tail.at(written - 1) == '\0')
        --written;
    const qsizetype marked = qMin(written, Mark.size());
    if (tail.first(marked) != QByteArrayView(Mark).first(marked))
        return false;
    if (written <= Mark.size())
        return true;
    return tail.at(Mark.size()) == HeaderKind &&
           IsHex(tail.sliced(Mark.size() + 1, written - Mark.size() - 1));
}

struct TPending {
    enum class TState { None, Old, Region } State = TState::None;
    qint64 Keep = 0;   // Old: the content is the first Keep bytes
    qint64 Region = 0; // Region: the content is Length bytes from Region
    qint64 Length = 0;
};

TPending FindPending(QByteArrayView raw)
{
    TPending pending;
    const qint64 size = raw.size();
    // A trailer at the end whose region checks out.
    if (const std::optional<TRecord> trailer = Parse(raw, size - RecordSize);
        trailer && trailer->Kind == TrailerKind && JournalSize(*trailer) == size &&
        trailer->Region >= trailer->Length &&
        Checksum(raw.sliced(trailer->Region, trailer->Length)) == trailer->RegionSum) {
        pending.State = TPending::TState::Region;
        pending.Region = trailer->Region;
        pending.Length = trailer->Length;
        return pending;
    }
    // A header right after the old content, the file ending with it or with the journal it
    // describes.
    for (qsizetype at = raw.indexOf(Mark); at >= 0; at = raw.indexOf(Mark, at + 1)) {
        const std::optional<TRecord> header = Parse(raw, at);
        if (header && header->Kind == HeaderKind && header->Keep == at &&
            header->Region >= at + RecordSize &&
            (size == at + RecordSize || size == JournalSize(*header))) {
            pending.State = TPending::TState::Old;
            pending.Keep = at;
            return pending;
        }
    }
    if (IsHeaderBeingWritten(raw)) {
        pending.State = TPending::TState::Old;
        pending.Keep = size - RecordSize;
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

// Whether a name in the target's folder is one that TempName gives.
bool IsTempName(const QByteArray& name, const QByteArray& base)
{
    static const QByteArray suffix = QByteArrayLiteral(".new");
    if (!name.startsWith(base + '.') || !name.endsWith(suffix))
        return false;
    const QByteArrayView hex =
        QByteArrayView(name).sliced(base.size() + 1, name.size() - base.size() - 1 - suffix.size());
    if (hex.isEmpty() || hex.size() > 16)
        return false;
    for (const char c : hex) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// A temporary file is locked by the writer that makes it for as long as it lives, so one
// that can be locked was left by a writer that was killed.
bool LockTemp(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Removes what killed writers left beside the target. Called under the target's lock, which
// every writer that makes such a file beside an existing target holds.
void RemoveLeftovers(const QByteArray& target)
{
    const QByteArray folder = FolderOf(target);
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray base = slash < 0 ? target : target.mid(slash + 1);
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    QByteArrayList found;
    while (const struct dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (IsTempName(name, base))
            found.append(folder + '/' + name);
    }
    ::closedir(dir);
    for (const QByteArray& path : found) {
        const TFd fd(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(fd.Get(), F_OFD_SETLK, &lock) == 0 && SameFile(path, st))
            ::unlink(path.constData());
    }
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
    bool ok = LockTemp(fd) && ::fstat(fd, &made) == 0;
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
    // Linked while still open and locked, so that no writer takes it for a leftover.
    const bool ok = LockTemp(fd) && FileWrite::WriteAndSync(fd, content);
    TCreated result = TCreated::Failed;
    if (ok) {
        if (::link(temp.constData(), target.constData()) == 0)
            result = TCreated::Created;
        else if (errno == EEXIST)
            result = TCreated::Exists;
    }
    ::unlink(temp.constData());
    ::close(fd);
    if (result == TCreated::Created)
        SyncFolder(target);
    return result;
}

// RewriteInPlace's part, after any earlier rewrite was finished or undone.
bool Journal(const QByteArray& old, const QByteArray& next, const TFileOps& ops)
{
    const qint64 keep = old.size();
    const bool copyNew = next.size() <= old.size();
    const QByteArray& region = copyNew ? next : old;
    TRecord record;
    record.Keep = keep;
    record.Region = RegionAt(keep, next.size());
    record.Length = region.size();
    record.RegionSum = Checksum(region);
    record.Kind = HeaderKind;
    const QByteArray header = Format(record);
    record.Kind = TrailerKind;
    const QByteArray trailer = Format(record);
    Q_ASSERT(header.size() == RecordSize && trailer.size() == RecordSize);

    const auto undo = [&] {
        (void)ops.Resize(keep);
        (void)ops.Sync();
        return false;
    };
    // 1. Room for the header in one step, then the header: the old content stays first.
    if (!ops.Resize(keep + RecordSize) || !ops.WriteAt(keep, header) || !ops.Sync())
        return undo();
    // 2. The region and the trailer behind it. The trailer holds the region's checksum, so
    //    one that reaches the disk without its region counts for nothing and the header
    //    still stands: one sync covers both.
    if (!ops.Resize(JournalSize(record)) || !ops.WriteAt(record.Region, region) ||
        !ops.WriteAt(record.Region + record.Length, trailer) || !ops.Sync())
        return undo();
    // 3. The new content to the front, and the file cut to it. With a copy of the new content
    //    the trailer committed it already; with a copy of the old one the cut commits it.
    if (!ops.WriteAt(0, next) || !ops.Sync()) {
        if (copyNew)
            return true; // the trailer stands for the new content; the next write ends it
        // The front is torn, but the trailer still reads as the old content: put it back.
        if (ops.WriteAt(0, old) && ops.Sync())
            return undo();
        return false;
    }
    if (ops.Resize(next.size()))
        (void)ops.Sync();
    else if (!copyNew)
        return false; // still reads as the old content through its trailer
    return true;
}

} // namespace

QByteArray Resolve(const QByteArray& raw)
{
    const TPending pending = FindPending(raw);
    switch (pending.State) {
    case TPending::TState::Region:
        return raw.mid(pending.Region, pending.Length);
    case TPending::TState::Old:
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
    if (pending.State == TPending::TState::Region) {
        // The region lies beyond its own length, so copying it to the front keeps it.
        old = raw.mid(pending.Region, pending.Length);
        if (!ops.WriteAt(0, old) || !ops.Sync() || !ops.Resize(old.size()) || !ops.Sync())
            return false;
    } else if (pending.State == TPending::TState::Old) {
        old = raw.left(pending.Keep);
        if (!ops.Resize(old.size()) || !ops.Sync())
            return false;
    }
    if (old == next)
        return true;
    return Journal(old, next, ops);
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
        RemoveLeftovers(target);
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
