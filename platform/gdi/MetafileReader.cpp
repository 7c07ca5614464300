/*
 * Checks and walks an enhanced metafile held in memory, with every read going through the
 * bounds-checked little-endian helpers. readEmfHeader validates the first record and copies out
 * the fixed header fields. MetafileReader then steps from offset 0, so the header is handed out as
 * the first record. It stops for good at the end record, the end of the data, the record cap or
 * the first record whose size fails its checks, and keeps the reason in m_error. readTextRecord
 * decodes a single text record on its own.
 */
#include "platform/gdi/MetafileReader.h"

#include "platform/gdi/EmfFormat.h"
#include "platform/text/Cp1254.h"

#include <QtEndian>

namespace platform::gdi {

namespace {
// The last fixed header field read, the device size in millimetres, sits at offset 84 and ends at
// byte 88.
constexpr qsizetype kMinHeaderSize = 88;
// A page never holds this many records; the cap guards against pathological inputs.
constexpr int kMaxRecords = 10'000'000;
} // namespace

std::optional<quint32> readU32(QByteArrayView data, qsizetype offset)
{
    // Written as offset > size - 4 so no sum can overflow; for a 3-byte view the right side is -1
    // and every offset fails.
    if (offset < 0 || offset > data.size() - 4)
        return std::nullopt;
    return qFromLittleEndian<quint32>(data.data() + offset);
}

std::optional<qint32> readI32(QByteArrayView data, qsizetype offset)
{
    if (auto v = readU32(data, offset))
        return qint32(*v);
    return std::nullopt;
}

std::optional<quint16> readU16(QByteArrayView data, qsizetype offset)
{
    if (offset < 0 || offset > data.size() - 2)
        return std::nullopt;
    return qFromLittleEndian<quint16>(data.data() + offset);
}

std::optional<EmfHeader> readEmfHeader(QByteArrayView bytes)
{
    if (bytes.size() < kMinHeaderSize)
        return std::nullopt;
    // The 88-byte check above covers every fixed read below, so these results are dereferenced
    // without testing.
    const quint32 type = *readU32(bytes, 0);
    const quint32 size = *readU32(bytes, 4);
    // The declared header size must fit the data and keep 4-byte alignment; for example, a size of
    // 90 on 200 bytes is refused.
    if (type != emr::Header || size < kMinHeaderSize || size > quint64(bytes.size()) || size % 4 != 0)
        return std::nullopt;
    if (*readU32(bytes, 40) != emr::Signature)
        return std::nullopt;
    auto rect = [&](qsizetype at) {
        return QRect(QPoint(*readI32(bytes, at), *readI32(bytes, at + 4)),
                     QPoint(*readI32(bytes, at + 8), *readI32(bytes, at + 12)));
    };
    EmfHeader h;
    h.bounds = rect(8);
    h.frame = rect(24);
    h.totalBytes = *readU32(bytes, 48);
    h.recordCount = *readU32(bytes, 52);
    h.handleCount = *readU16(bytes, 56);
    h.deviceSize = QSize(*readI32(bytes, 72), *readI32(bytes, 76));
    h.deviceMillimetres = QSize(*readI32(bytes, 80), *readI32(bytes, 84));
    return h;
}

MetafileReader::MetafileReader(QByteArrayView bytes)
    : m_data(bytes)
{
    // A reader built on a bad header starts finished, so next() returns false at once and error()
    // is already set.
    if (!readEmfHeader(bytes)) {
        m_done = true;
        m_error = QStringLiteral("Geçerli bir sayfa başlığı yok");
    }
}

bool MetafileReader::next()
{
    if (m_done)
        return false;
    if (m_nextOffset >= m_data.size()) {
        m_done = true;
        if (!m_sawEof)
            m_error = QStringLiteral("Sayfa bitiş kaydı olmadan sona erdi");
        return false;
    }
    if (++m_count > kMaxRecords) {
        m_done = true;
        m_error = QStringLiteral("Sayfada çok fazla kayıt var");
        return false;
    }
    const auto type = readU32(m_data, m_nextOffset);
    const auto size = readU32(m_data, m_nextOffset + 4);
    if (!type || !size) {
        m_done = true;
        m_error = QStringLiteral("Kayıt başlığı kesik (konum %1)").arg(m_nextOffset);
        return false;
    }
    // Compared in 64 bits against the bytes left: with 100 bytes and the next record at 92, a size
    // of 16 is refused.
    if (*size < 8 || *size % 4 != 0 || qint64(*size) > qint64(m_data.size() - m_nextOffset)) {
        m_done = true;
        m_error = QStringLiteral("Geçersiz kayıt boyu %1 (konum %2)").arg(*size).arg(m_nextOffset);
        return false;
    }
    m_offset = m_nextOffset;
    m_type = *type;
    m_record = m_data.sliced(m_offset, qsizetype(*size));
    m_nextOffset = m_offset + qsizetype(*size);
    // The end record is still handed out; the following call returns false without setting an
    // error.
    if (m_type == emr::Eof) {
        m_sawEof = true;
        m_done = true;
    }
    return true;
}

} // namespace platform::gdi

namespace platform::gdi {

std::optional<EmfText> readTextRecord(QByteArrayView rec)
{
    const auto type = readU32(rec, 0);
    if (!type || (*type != emr::ExtTextOutW && *type != emr::ExtTextOutA))
        return std::nullopt;
    const bool wide = *type == emr::ExtTextOutW;
    // Fixed part: bounds, graphics mode, scales, then the text part from byte 36.
    const auto mode = readU32(rec, 24);
    const auto refX = readI32(rec, 36);
    const auto refY = readI32(rec, 40);
    const auto nChars = readU32(rec, 44);
    const auto offString = readU32(rec, 48);
    const auto options = readU32(rec, 52);
    const auto l = readI32(rec, 56), t = readI32(rec, 60), r = readI32(rec, 64), b = readI32(rec, 68);
    const auto offDx = readU32(rec, 72);
    // Every fixed field must be present, so a record shorter than 76 bytes yields nothing.
    if (!mode || !refX || !refY || !nChars || !offString || !options || !l || !t || !r || !b || !offDx)
        return std::nullopt;
    const quint64 unit = wide ? 2 : 1;
    const quint64 strBytes = quint64(*nChars) * unit;
    // The offset is tested first, then the length against what remains, so nothing wraps. A wide
    // record of 84 bytes with 5 characters at offset 76 needs 10 bytes but has 8, and is refused.
    if (quint64(*offString) > quint64(rec.size()) || strBytes > quint64(rec.size()) - *offString)
        return std::nullopt;
    EmfText t_;
    t_.graphicsMode = *mode;
    t_.reference = QPoint(*refX, *refY);
    t_.options = *options;
    t_.rect = Rect{*l, *t, *r, *b};
    const QByteArrayView str = rec.sliced(qsizetype(*offString), qsizetype(strBytes));
    if (wide) {
        t_.text.resize(qsizetype(*nChars));
        for (quint32 i = 0; i < *nChars; ++i)
            t_.text[i] = QChar(*readU16(str, qsizetype(i) * 2));
    } else {
        t_.text = platform::text::fromCp1254(str);
    }
    // Advances: optional; an offset of 0 or a table that does not fit is ignored.
    const quint64 dxBytes = quint64(*nChars) * 4;
    // The same two-step fit test as for the string; a table that does not fit leaves dx empty and
    // the text is still returned.
    if (*offDx != 0 && quint64(*offDx) <= quint64(rec.size()) && dxBytes <= quint64(rec.size()) - *offDx) {
        t_.dx.reserve(qsizetype(*nChars));
        for (quint32 i = 0; i < *nChars; ++i)
            t_.dx.append(*readI32(rec, qsizetype(*offDx) + qsizetype(i) * 4));
    }
    return t_;
}

} // namespace platform::gdi
