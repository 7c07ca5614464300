/*
 * Copies each input into one reused scratch file and opens it as a page list. It fetches the
 * counted pages from the highest index down, with both the load and each fetch allowed to fail
 * only with EBRError. It then reads the first four bytes as a little-endian count and expands the
 * remaining bytes with that count capped at 1 << 20.
 */
#include "tests/fuzz/brp/StoredReportFuzz.h"

#include "platform/sys/TempFile.h"
#include "report/BRCompress.h"
#include "report/BRError.h"
#include "report/BRPageStore.h"

#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace
{

constexpr int kMaxPagesRead = 64;

// One scratch file per process, rewritten for every input.
platform::sys::TempFile &scratchFile()
{
    // Created once per process. If creation fails no input can run, so the process aborts.
    static std::unique_ptr<platform::sys::TempFile> file
        = platform::sys::TempFile::create(QStringLiteral("brpfuzz"));
    if (!file)
        std::abort();
    return *file;
}

} // namespace

void fuzzStoredReport(const std::uint8_t *data, std::size_t size)
{
    platform::sys::TempFile &scratch = scratchFile();
    QFile &file = scratch.file();
    // Truncating first keeps a shorter input from inheriting the tail of the previous, longer one.
    if (!file.resize(0) || !file.seek(0)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size) || !file.flush())
        std::abort();

    TBRPageList list;
    try {
        list.LoadFromFile(scratch.path());
        // A count of zero or below leaves the loop empty.
        const int last = std::min(list.PageCount(), kMaxPagesRead);
        for (int n = last; n >= 1; --n) {
            try {
                const auto page = list.GetPage(n);
                if (!page)
                    std::abort(); // every counted page must be there
            } catch (const EBRError &) {
            }
        }
    } catch (const EBRError &) {
    }

    if (size >= 4) {
        // Only the upper bound is capped, so a negative count such as FF FF FF FF (-1) reaches
        // expandBytes unchanged.
        const qint32 count = qFromLittleEndian<qint32>(data);
        try {
            TBRCompress::expandBytes(
                QByteArrayView(reinterpret_cast<const char *>(data) + 4, qsizetype(size - 4)),
                std::min<qint32>(count, 1 << 20));
        } catch (const EBRError &) {
        }
    }
}
