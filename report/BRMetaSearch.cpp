#include "report/BRMetaSearch.h"

#include "platform/gdi/EmfFormat.h"
#include "platform/gdi/MetafileReader.h"
#include "platform/text/TurkishCase.h"

#include <mutex>

namespace {
// The search state of the process: one search at a time, a second caller waits.
std::mutex &searchLock()
{
    static std::mutex lock;
    return lock;
}
} // namespace

bool FindTextInMetafile(const QString &Text, const platform::gdi::Metafile &Page, bool CaseSensitive)
{
    namespace gdi = platform::gdi;
    std::lock_guard busy(searchLock());
    // An empty text occurs nowhere (a position search for it answers "not found").
    if (Text.isEmpty())
        return false;
    const QString wanted = CaseSensitive ? Text : platform::text::turkishUpper(Text);
    gdi::MetafileReader reader(Page.bytes());
    while (reader.next()) {
        if (reader.type() != gdi::emr::ExtTextOutW && reader.type() != gdi::emr::ExtTextOutA)
            continue;
        const auto text = gdi::readTextRecord(reader.record());
        if (!text)
            continue;
        const QString line = CaseSensitive ? text->text : platform::text::turkishUpper(text->text);
        if (line.contains(wanted))
            return true;
    }
    return false;
}
