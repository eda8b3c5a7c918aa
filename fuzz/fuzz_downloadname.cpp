// The name a download is offered under, for any name or title a page suggests: always a bare
// name (not empty, not "." or "..", no "/", no NUL nor other control character), never a
// path; and a name that already is one is offered as it is.

#include "platform/downloadname.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

bool IsBareName(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c.unicode() < 0x20)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool page = data[0] & 1;
    // The rest as UTF-16 code units, or as UTF-8 as a page might send it.
    QString suggested;
    if (data[0] & 2) {
        suggested.resize(qsizetype((size - 1) / 2));
        std::memcpy(suggested.data(), data + 1, size_t(suggested.size()) * 2);
    } else {
        suggested = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    }

    const QString offered = DownloadName::Offered(suggested, page);
    Check(IsBareName(offered));
    if (page)
        Check(offered.endsWith(u".mhtml"));
    else if (IsBareName(suggested))
        Check(offered == suggested);
    Check(IsBareName(DownloadName::FromTitle(suggested)));
    return 0;
}
