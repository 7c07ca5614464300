/*
 * Turns code pages, font files and installed fonts into the bytes a PDF writer needs.
 * Per-code-page tables from byte to UTF-16 are built once through iconv and cached under a mutex,
 * and reverse tables from UTF-16 unit to byte are derived from them. Text is encoded with the
 * reverse tables, and encoding arrays name every byte's glyph. TrueType and collection files are
 * parsed for their head and OS/2 data. BRPDFFontObjects combines those tables, the library's
 * metrics and its measured widths into the lines of a font object and its descriptor.
 */
#include "report_output/BRPDFFonts.h"

#include "platform/gdi/Fonts.h"
#include "platform/text/Cp1254.h"
#include "report/BRError.h"
#include "report_output/pdfconst.h"

#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace {

constexpr int kSystemCodePage = 1254;
constexpr int kOemCodePage = 857;

// One byte through iconv: its Unicode value, or nothing when the page has no character
// for it on its own.
std::optional<char16_t> convertByte(iconv_t cd, unsigned char byte)
{
    // Resets the converter's shift state so that no earlier byte affects this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[1] = {char(byte)};
    char out[16];
    char *inPtr = in;
    char *outPtr = out;
    size_t inLeft = 1, outLeft = sizeof out;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0)
        return std::nullopt;
    // Pages with combining letters keep the last character back until flushed.
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    // Only a result of exactly one UTF-16 unit counts, so a byte that becomes a surrogate pair or
    // several characters gives nothing.
    if (outPtr - out != 2)
        return std::nullopt;
    return char16_t((static_cast<unsigned char>(out[0]) << 8) | static_cast<unsigned char>(out[1]));
}

TBRPDFCodePageTable makeTable(int codePage)
{
    TBRPDFCodePageTable t;
    // These tables come back without being marked ok here, so BRPDFTextCodePage falls back to 1252
    // for them.
    if (codePage == 932 || codePage == 936 || codePage == 950)
        return t; // lead bytes are no characters on their own
    const QByteArray name = "CP" + QByteArray::number(codePage);
    iconv_t cd = iconv_open("UTF-16BE", name.constData());
    // A code page iconv cannot open likewise leaves the table unmarked.
    if (cd == iconv_t(-1))
        return t;
    for (int b = 0; b < 256; ++b)
        t.unicode[size_t(b)] = convertByte(cd, static_cast<unsigned char>(b)).value_or(char16_t(b));
    iconv_close(cd);
    t.ok = true;
    return t;
}

} // namespace

int BRPDFCodePage(quint8 charset)
{
    switch (charset) {
    case 0:
    case 1: return kSystemCodePage;
    case 128: return 932;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return kOemCodePage;
    default: return 1252;
    }
}

// Each code page's table is built on its first request; later calls return the cached entry. The
// reference stays valid because inserting into a std::map moves no existing element.
const TBRPDFCodePageTable &BRPDFCodePageTable(int codePage)
{
    static std::mutex mutex;
    static std::map<int, TBRPDFCodePageTable> tables;
    std::lock_guard lock(mutex);
    auto it = tables.find(codePage);
    if (it == tables.end())
        it = tables.emplace(codePage, makeTable(codePage)).first;
    return it->second;
}

int BRPDFTextCodePage(quint8 charset)
{
    const int page = BRPDFCodePage(charset);
    return BRPDFCodePageTable(page).ok ? page : 1252;
}

const TBRPDFByteTable &BRPDFByteTable(int codePage)
{
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<TBRPDFByteTable>> tables;
    std::lock_guard lock(mutex);
    // The byte tables are indexed by UTF-16 unit and hold the byte for that unit; 0 means the code
    // page has no byte for it, since byte 0 is never stored.
    std::unique_ptr<TBRPDFByteTable> &bytes = tables[codePage];
    if (!bytes) {
        const TBRPDFCodePageTable &table = BRPDFCodePageTable(codePage);
        bytes = std::make_unique<TBRPDFByteTable>();
        bytes->fill(0);
        // A character on more than one byte is written as the lowest of them.
        for (int b = 255; b >= 1; --b)
            (*bytes)[table.unicode[size_t(b)]] = char(b);
        // The ASCII units 1 to 0x7F always map to themselves, overriding whatever the code page
        // gave.
        for (char16_t c = 1; c < 0x80; ++c)
            (*bytes)[c] = char(c);
    }
    return *bytes;
}

// Units without a byte become '?'. The index also moves on by what startsSurrogatePair returns, so
// a pair it reports is written as one byte.
void BRPDFAppendText(QByteArray &out, QStringView text, const TBRPDFByteTable &bytes)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char b = bytes[text[i].unicode()];
        out += b != 0 ? b : '?';
        i += platform::text::startsSurrogatePair(text, i);
    }
}

// Returns an empty string when every unit has a byte (including for empty text). Otherwise returns
// a copy with '?' for each lacking unit, so callers can tell whether anything was replaced.
QString BRPDFDrawnText(QStringView text, const TBRPDFByteTable &bytes)
{
    const auto lacking = [&bytes](QChar c) { return bytes[c.unicode()] == 0; };
    if (std::none_of(text.begin(), text.end(), lacking))
        return {};
    QString drawn;
    drawn.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        drawn += lacking(text[i]) ? QChar(u'?') : text[i];
        i += platform::text::startsSurrogatePair(text, i);
    }
    return drawn;
}

QByteArray BRPDFEncodeText(const QString &text, int codePage)
{
    QByteArray out;
    out.reserve(text.size());
    BRPDFAppendText(out, text, BRPDFByteTable(codePage));
    return out;
}

QByteArray BRPDFEncodingText(int firstChar, int codePage)
{
    const TBRPDFCodePageTable &table = BRPDFCodePageTable(codePage);
    if (!table.ok)
        return QByteArrayLiteral(" <</BaseEncoding /WinAnsiEncoding>>");
    // For example, firstChar 32 gives "[ 32 " followed by 224 glyph names, one for each byte from
    // 32 to 255.
    const int first = std::clamp(firstChar, 1, 255);
    QByteArray out = QByteArrayLiteral(" <</Type/Encoding /Differences [ ");
    out += QByteArray::number(first);
    out += ' ';
    for (int c = first; c <= 255; ++c) {
        out += '/';
        out += BRGlyphName(table.unicode[size_t(c)]);
    }
    out += "]>>";
    return out;
}

// Escapes the UTF-8 bytes of a PDF name: any byte outside 0x21 to 0x7E, or any delimiter, becomes
// '#' and two uppercase hex digits. A space becomes "#20" and "é" becomes "#C3#A9".
QByteArray BRPDFNameText(const QString &name)
{
    static const QByteArray delimiters = QByteArrayLiteral("()<>[]{}/%#");
    const QByteArray bytes = name.toUtf8();
    QByteArray out;
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x21 || b > 0x7E || delimiters.contains(ch)) {
            out += '#';
            out += QByteArray::number(b, 16).rightJustified(2, '0').toUpper();
        } else {
            out += ch;
        }
    }
    return out;
}

// Spaces are dropped and the style follows a comma: bold "Times New Roman" gives
// "TimesNewRoman,Bold", and bold italic gives ",BoldItalic".
QString TBRPDFFontKey::PdfName() const
{
    QString name = WindowsName;
    name.remove(u' ');
    if (Bold || Italic) {
        name += u',';
        if (Bold)
            name += QStringLiteral("Bold");
        if (Italic)
            name += QStringLiteral("Italic");
    }
    return name;
}

QString TBRPDFFontKey::Key() const
{
    QString style;
    if (Bold)
        style += u'B';
    if (Italic)
        style += u'I';
    // Tab-separated, so bold Arial with charset 162 gives "Arial\tB\t162\tArial,Bold".
    return WindowsName + u'\t' + style + u'\t' + QString::number(Charset) + u'\t' + PdfName();
}

platform::gdi::Font TBRPDFFontKey::Font() const
{
    platform::gdi::Font f;
    f.name = WindowsName;
    f.bold = Bold;
    f.italic = Italic;
    f.charset = Charset;
    f.height = -1000;
    return f;
}

namespace {

// The readers below do no bounds checks; callers must first confirm the range with fits.
quint32 be32(const QByteArray &b, qsizetype at)
{
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData()) + at;
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}
// Sign-extends; callers wanting an unsigned field cast the result back to quint16.
int be16s(const QByteArray &b, qsizetype at)
{
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData()) + at;
    return qint16(quint16((p[0] << 8) | p[1]));
}
bool fits(const QByteArray &b, quint64 at, quint64 length)
{
    // Checks the start first, so the subtraction cannot wrap and at plus length is never formed.
    return at <= quint64(b.size()) && length <= quint64(b.size()) - at;
}

} // namespace

bool BRPDFReadFontTables(const QByteArray &file, int faceIndex, TBRPDFFontTables &out)
{
    quint64 directory = 0;
    // In a collection, the face count is at byte 8 and the faces' directory offsets follow from
    // byte 12, four bytes each; an index outside that count fails.
    if (fits(file, 0, 12) && file.startsWith("ttcf")) {
        const quint32 count = be32(file, 8);
        if (faceIndex < 0 || quint32(faceIndex) >= count || !fits(file, 12 + 4 * quint64(faceIndex), 4))
            return false;
        directory = be32(file, 12 + 4 * qsizetype(faceIndex));
    }
    if (!fits(file, directory, 12))
        return false;
    // The table count sits at byte 4 of the directory, and the 16-byte entries start at byte 12.
    const int tables = int(quint16(be16s(file, qsizetype(directory) + 4)));
    if (!fits(file, directory + 12, quint64(tables) * 16))
        return false;
    bool haveOs2 = false, haveHead = false;
    for (int i = 0; i < tables; ++i) {
        const qsizetype entry = qsizetype(directory) + 12 + 16 * i;
        const QByteArray tag = file.mid(entry, 4);
        const quint32 offset = be32(file, entry + 8);
        const quint32 length = be32(file, entry + 12);
        // An entry pointing outside the file is skipped rather than failing the whole read. With
        // duplicate tags, the last readable one wins.
        if (!fits(file, offset, length))
            continue;
        if (tag == "OS/2" && length >= 32) {
            out.familyClass = static_cast<unsigned char>(file.at(qsizetype(offset) + 30));
            haveOs2 = true;
        } else if (tag == "head" && length >= 44) {
            out.unitsPerEm = int(quint16(be16s(file, qsizetype(offset) + 18)));
            out.xMin = be16s(file, qsizetype(offset) + 36);
            out.yMin = be16s(file, qsizetype(offset) + 38);
            out.xMax = be16s(file, qsizetype(offset) + 40);
            out.yMax = be16s(file, qsizetype(offset) + 42);
            haveHead = true;
        }
    }
    // A missing OS/2 table leaves familyClass at 0, which BRPDFFontFlags treats like class 12.
    // Only a missing head table makes the read fail.
    if (!haveOs2)
        out.familyClass = 0;
    return haveHead;
}

// Unlisted classes get 34.
int BRPDFFontFlags(int familyClass)
{
    switch (familyClass) {
    case 0: return 4;
    case 8: return 32;
    case 10: return 40;
    case 12: return 4;
    default: return 34;
    }
}

TBRPDFFontKey BRPDFMeasuredKey(const TBRPDFFontKey &key, platform::gdi::FontLibrary &library)
{
    // A usual face found as its metric-compatible stand-in keeps its name: a reader with the
    // real face spaces the text alike. Any other substitute is named as what it is.
    const platform::gdi::ResolvedFont resolved = library.resolve(key.WindowsName, key.Bold, key.Italic);
    if (resolved.familyName.isEmpty()
        || resolved.familyName.compare(platform::gdi::standInFamily(key.WindowsName), Qt::CaseInsensitive) == 0)
        return key;
    TBRPDFFontKey measured = key;
    measured.WindowsName = resolved.familyName;
    return measured;
}

TBRPDFFontObjects BRPDFFontObjects(const TBRPDFFontKey &key, int index, int descriptorObject,
                                   platform::gdi::FontLibrary &library)
{
    constexpr int kEm = 1000; // PDF glyph space
    const platform::gdi::Font font = key.Font();
    const QByteArray file = library.fontFileData(font);
    platform::gdi::OutlineMetrics metrics;
    TBRPDFFontTables tables;
    const platform::gdi::ResolvedFont resolved = library.resolve(font.name, font.bold, font.italic);
    // Fails with EBRError when the library has no file data for the font, cannot give its outline
    // metrics, or its tables cannot be read.
    if (file.isEmpty() || !library.outlineMetrics(font, kEm, metrics)
        || !BRPDFReadFontTables(file, resolved.faceIndex, tables))
        throw EBRError(QStringLiteral("\"%1\" yazı tipi okunamadı: PDF'e yalnızca TrueType ya da OpenType yazı "
                                      "tipleri konabilir.")
                           .arg(key.WindowsName));

    const int codePage = BRPDFTextCodePage(key.Charset);
    const TBRPDFCodePageTable &table = BRPDFCodePageTable(codePage);
    // The measured range is clamped to bytes 1 to 255, with lastChar never below firstChar. Each
    // byte is measured as the code page's character for it.
    const int firstChar = std::clamp(metrics.firstChar, 1, 255);
    const int lastChar = std::clamp(metrics.lastChar, firstChar, 255);
    QString characters;
    for (int c = firstChar; c <= lastChar; ++c)
        characters += QChar(table.unicode[size_t(c)]);
    const QList<int> widths = library.advanceWidths(font, characters, kEm);
    // The width list must line up one to one with FirstChar to LastChar, so any other count is
    // rejected.
    if (widths.size() != characters.size())
        throw std::range_error(QStringLiteral("\"%1\" yazı tipinin karakter genişlikleri ölçülemedi.")
                                   .arg(key.WindowsName)
                                   .toStdString());

    // Scales design units to the 1000-unit glyph space: with 2048 units per em, -1361 becomes
    // -665. A zero unitsPerEm leaves values unscaled.
    const auto toEm = [&](int designUnits) {
        return tables.unitsPerEm > 0 ? int(std::lround(double(designUnits) * kEm / tables.unitsPerEm))
                                     : designUnits;
    };
    // Precision 2 pads to two digits, so index 3 gives "F03" and index 12 gives "F12".
    const QByteArray resource = QString::asprintf("F%-2.2d", index).toLatin1();

    TBRPDFFontObjects out;
    out.Font << QByteArrayLiteral("<<") << QByteArrayLiteral("/Type /Font")
             << QByteArrayLiteral("/Subtype /TrueType") << "/Name /" + resource
             << "/BaseFont /" + BRPDFNameText(BRPDFMeasuredKey(key, library).PdfName())
             << "/FirstChar " + QByteArray::number(firstChar)
             << "/LastChar " + QByteArray::number(lastChar) << QByteArrayLiteral("/Widths [ ");
    QByteArray widthLine;
    for (int w : widths)
        widthLine += QByteArray::number(w) + ' ';
    out.Font << widthLine + " ]";
    out.Font << "/Encoding " + BRPDFEncodingText(firstChar, codePage)
             << "/FontDescriptor " + QByteArray::number(descriptorObject) + " 0 R"
             << QByteArrayLiteral(">>");

    out.Descriptor << QByteArrayLiteral("<<") << QByteArrayLiteral("/Type /FontDescriptor")
                   << "/Ascent " + QByteArray::number(metrics.ascent)
                   << "/Descent " + QByteArray::number(metrics.descent)
                   << "/Flags " + QByteArray::number(BRPDFFontFlags(tables.familyClass))
                   << QString::asprintf("/FontBBox [ %d %d %d %d ]", toEm(tables.xMin), toEm(tables.yMin),
                                        toEm(tables.xMax), toEm(tables.yMax))
                          .toLatin1()
                   << "/FontName /" + resource
                   << "/ItalicAngle " + QByteArray::number(double(metrics.italicAngle) / 10.0)
                   << QByteArrayLiteral(">>");
    return out;
}
