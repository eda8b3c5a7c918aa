// The in-place rewrite of chat.ini, killed at any byte of any write, again and again, with any
// old and new content and any operation failing: every state the file passes through reads
// as the old content or the new one, never as the old one again once the new one was seen
// (unless an operation failed and the writer undid its work); the file never grows beyond
// both contents and the journal; a finished rewrite leaves just the new content, a failed
// one a file that reads as it did. Content without NUL bytes always reads as itself.

#include "core/safefile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// Thrown by an operation to stop the writer where a kill would.
struct TKilled {};

QByteArray Take(FuzzedDataProvider& in)
{
    const std::string text = in.ConsumeRandomLengthString(2048);
    return QByteArray(text.data(), qsizetype(text.size()));
}

// The file once the first cut bytes of a write at offset have reached it; a write past
// the end leaves zeros in between, as a file does.
QByteArray Written(QByteArray file, qint64 offset, QByteArrayView bytes, qsizetype cut)
{
    if (cut == 0)
        return file;
    if (file.size() < offset + cut)
        file.resize(offset + cut, '\0');
    file.replace(offset, cut, bytes.first(cut).toByteArray());
    return file;
}

// One writer's run over the file in memory: checks every state it leaves, and is killed or
// sees an operation fail where the input says.
class TWriter {
public:
    TWriter(FuzzedDataProvider& in, QByteArray& file, const QByteArray& next)
        : FIn(in)
        , FFile(file)
        , FOld(SafeFile::Resolve(file))
        , FNext(next)
        , FBound(qMax(file.size(), FOld.size() + next.size() + SafeFile::JournalOverhead))
        , FReadsNew(FOld == next)
        , FKillAt(in.ConsumeIntegralInRange<int>(0, 12))
        , FFailAt(in.ConsumeIntegralInRange<int>(0, 12))
    {
    }

    // The rewrite's result; false, and the file as the kill left it, when it was killed.
    bool Run(bool& result)
    {
        const SafeFile::TFileOps ops{
            [this](qint64 offset, QByteArrayView bytes) { return WriteAt(offset, bytes); },
            [this](qint64 size) { return Resize(size); },
            [this] {
                return Sync();
            }};
        try {
            result = SafeFile::RewriteInPlace(FFile, FNext, ops);
        } catch (const TKilled&) {
            return false;
        }
        // Finished: the new content alone, or after a failure whatever it read as last.
        const QByteArray read = SafeFile::Resolve(FFile);
        if (result)
            Check(read == FNext && (FFailed || FFile == FNext));
        else
            Check(read == FOld);
        return true;
    }

private:
    void See(const QByteArray& state)
    {
        Check(state.size() <= FBound);
        const QByteArray read = SafeFile::Resolve(state);
        // A writer whose operation failed may undo what it cannot be sure of.
        Check(read == FNext || (read == FOld && (!FReadsNew || FFailed)));
        FReadsNew = read == FNext;
    }

    // Where this operation stops: killed or failed after how many of its bytes, or never. A
    // write may fail after some of its bytes; a resize happens whole or not at all.
    enum class TEnd { Done, Killed, Failed };
    TEnd End(qsizetype size, qsizetype& cut)
    {
        ++FCount;
        cut = size;
        if (FCount != FKillAt && FCount != FFailAt)
            return TEnd::Done;
        cut = FIn.ConsumeIntegralInRange<qsizetype>(0, size);
        return FCount == FKillAt ? TEnd::Killed : TEnd::Failed;
    }

    bool WriteAt(qint64 offset, QByteArrayView bytes)
    {
        Check(offset >= 0);
        // Every byte of a short write, the ends and a few chosen bytes of a long one, in order.
        std::vector<qsizetype> cuts{0, bytes.size()};
        if (bytes.size() <= 64) {
            for (qsizetype cut = 1; cut < bytes.size(); ++cut)
                cuts.push_back(cut);
        } else {
            for (int i = 0; i < 8; ++i)
                cuts.push_back(FIn.ConsumeIntegralInRange<qsizetype>(0, bytes.size()));
        }
        qsizetype stop = 0;
        const TEnd end = End(bytes.size(), stop);
        std::sort(cuts.begin(), cuts.end());
        for (const qsizetype cut : cuts) {
            if (cut > stop)
                break;
            See(Written(FFile, offset, bytes, cut));
        }
        FFile = Written(FFile, offset, bytes, stop);
        return Finish(end);
    }

    bool Resize(qint64 size)
    {
        Check(size >= 0);
        qsizetype cut = 0;
        const TEnd end = End(1, cut);
        if (end == TEnd::Done || (end == TEnd::Killed && cut == 1)) {
            FFile.resize(size, '\0');
            See(FFile);
        }
        return Finish(end);
    }

    bool Sync()
    {
        qsizetype cut = 0;
        return Finish(End(0, cut));
    }

    bool Finish(TEnd end)
    {
        if (end == TEnd::Killed)
            throw TKilled{};
        FFailed = FFailed || end == TEnd::Failed;
        return end == TEnd::Done;
    }

    FuzzedDataProvider& FIn;
    QByteArray& FFile;
    const QByteArray FOld;
    const QByteArray FNext;
    const qsizetype FBound;
    bool FReadsNew;
    const int FKillAt;
    const int FFailAt;
    int FCount = 0;
    bool FFailed = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // The file as found, then a few writers in a row, each perhaps killed on its way.
    QByteArray file = Take(in);
    if (!file.contains('\0'))
        Check(SafeFile::Resolve(file) == file);
    const int writers = in.ConsumeIntegralInRange(1, 4);
    for (int i = 0; i < writers; ++i) {
        const QByteArray next = Take(in);
        if (!next.contains('\0'))
            Check(SafeFile::Resolve(next) == next);
        bool result = false;
        TWriter(in, file, next).Run(result);
    }
    return 0;
}
