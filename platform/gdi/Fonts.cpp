/*
 * Resolves face names to font files through Fontconfig and reads their metrics and advances
 * through FreeType, caching both. The public FontLibrary methods take Impl's mutex and then call
 * into Impl. Impl's resolve fills a capped name cache, its face opens and keeps one FreeType face
 * per file and index, and designAdvance caches design-unit advances per character in that face.
 * Pixel values come from a pixels-per-em figure (ppemOf), scaled with the ceiling or rounding
 * helpers. TextMeasurer fixes one resolution and forwards to a library, the process-wide one by
 * default.
 */
#include "platform/gdi/Fonts.h"

#include <QFile>
#include <QHash>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace platform::gdi {

// The usual Windows faces and their metric-compatible stand-ins.
QString standInFamily(const QString &face)
{
    // Matching ignores case and surrounding whitespace; an unmatched name comes back trimmed, with
    // its case kept.
    const QString f = face.trimmed().toLower();
    if (f == u"arial" || f == u"helvetica" || f == u"ms sans serif" || f == u"microsoft sans serif")
        return QStringLiteral("Liberation Sans");
    if (f == u"times new roman" || f == u"times" || f == u"ms serif")
        return QStringLiteral("Liberation Serif");
    if (f == u"courier new" || f == u"courier")
        return QStringLiteral("Liberation Mono");
    return face.trimmed();
}

namespace {

// Rounds up to whole pixels: 1854 units at ppem 14 with upem 2048 is 25956/2048 = 12.67, giving
// 13. A non-positive upem yields 0 instead of dividing by zero.
int scaleCeil(qint64 units, int ppem, int upem)
{
    if (upem <= 0)
        return 0;
    return int((units * ppem + upem - 1) / upem);
}

// The same scaling as scaleCeil, but rounded to nearest with halves away from zero.
int scaleRound(qint64 units, int ppem, int upem)
{
    if (upem <= 0)
        return 0;
    return int(std::llround(double(units) * ppem / upem));
}

// Metrics kept per opened face, all in design units; the defaults remain when the font lacks the
// tables that would overwrite them.
struct FaceData {
    FT_Face face = nullptr;
    int upem = 2048;
    int winAscent = 0;
    int winDescent = 0;
    int typoAscender = 0;
    int typoDescender = 0;
    int lineGap = 0;
    int hheaAscender = 0;
    int hheaDescender = 0;
    int avgCharWidth = 0;
    int firstChar = 32;
    int lastChar = 255;
    int italicAngle = 0; // tenths of a degree
    QRect bbox;
    QHash<char32_t, int> advances; // design units
};

} // namespace

class FontLibrary::Impl
{
public:
    Impl()
    {
        FcInit();
        // If FreeType fails to start, library stays null and face() returns null for every font,
        // so all measurements come back empty or zero.
        if (FT_Init_FreeType(&library) != 0)
            library = nullptr;
    }
    ~Impl()
    {
        for (auto &[key, data] : faces)
            if (data.face)
                FT_Done_Face(data.face);
        if (library)
            FT_Done_FreeType(library);
    }

    ResolvedFont resolve(const QString &faceName, bool bold, bool italic)
    {
        // The name is lowercased only for the key, so "Arial" and "ARIAL" share one entry; the
        // match itself uses the name as given.
        const auto key = std::tuple(faceName.toLower(), bold, italic);
        if (auto it = resolved.find(key); it != resolved.end())
            return it->second;
        ResolvedFont out;
        const QByteArray family = standInFamily(faceName).toUtf8();
        FcPattern *pat = FcPatternCreate();
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.constData()));
        FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
        // Config and default substitution must run before FcFontMatch so the pattern carries the
        // defaults that matching compares.
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult res = FcResultNoMatch;
        FcPattern *match = FcFontMatch(nullptr, pat, &res);
        // With no match every field of out keeps its default, including an empty filePath, and
        // that empty result is cached too.
        if (match) {
            FcChar8 *file = nullptr;
            FcChar8 *fam = nullptr;
            int index = 0, weight = 0, slant = 0;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
                out.filePath = QString::fromUtf8(reinterpret_cast<const char *>(file));
            if (FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch)
                out.familyName = QString::fromUtf8(reinterpret_cast<const char *>(fam));
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
                out.faceIndex = index;
            // Bold counts as synthetic when the matched face is lighter than demibold; italic only
            // when the face is upright, so an oblique face counts as slanted.
            if (FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch)
                out.syntheticBold = bold && weight < FC_WEIGHT_DEMIBOLD;
            if (FcPatternGetInteger(match, FC_SLANT, 0, &slant) == FcResultMatch)
                out.syntheticItalic = italic && slant == FC_SLANT_ROMAN;
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pat);
        // Face names come from pages too; the table is kept small whatever they hold.
        if (resolved.size() >= kMaxResolved)
            resolved.clear();
        resolved.emplace(key, out);
        return out;
    }

    FaceData *face(const Font &font)
    {
        const ResolvedFont rf = resolve(font.name, font.bold, font.italic);
        // Faces are keyed by file and index, so different names that resolve to the same file
        // share one FaceData.
        const auto key = std::pair(rf.filePath, rf.faceIndex);
        if (auto it = faces.find(key); it != faces.end())
            return it->second.face ? &it->second : nullptr;
        // The entry is created before the face is opened; after a failed open it stays with a null
        // face, so later calls return null at once without retrying.
        FaceData &d = faces[key];
        if (!library || rf.filePath.isEmpty())
            return nullptr;
        const QByteArray path = QFile::encodeName(rf.filePath);
        if (FT_New_Face(library, path.constData(), rf.faceIndex, &d.face) != 0) {
            d.face = nullptr;
            return nullptr;
        }
        FT_Face f = d.face;
        // A zero units_per_EM would break every scaling division, so 2048 is kept instead.
        d.upem = f->units_per_EM > 0 ? f->units_per_EM : 2048;
        d.hheaAscender = f->ascender;
        d.hheaDescender = f->descender;
        d.bbox = QRect(QPoint(int(f->bbox.xMin), int(f->bbox.yMin)), QPoint(int(f->bbox.xMax), int(f->bbox.yMax)));
        // Without an OS/2 table the hhea values serve for both win and typo metrics; winDescent is
        // negated because FreeType's descender is negative while the win descent is positive.
        d.winAscent = f->ascender;
        d.winDescent = -f->descender;
        d.typoAscender = f->ascender;
        d.typoDescender = f->descender;
        // A version of 0xFFFF is treated as no usable OS/2 table.
        if (auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
            d.winAscent = os2->usWinAscent;
            d.winDescent = os2->usWinDescent;
            d.typoAscender = os2->sTypoAscender;
            d.typoDescender = os2->sTypoDescender;
            d.avgCharWidth = os2->xAvgCharWidth;
        }
        // The 8-bit range the font covers: first and last code from the space up with a glyph.
        for (d.firstChar = 32; d.firstChar < 255 && FT_Get_Char_Index(f, FT_ULong(d.firstChar)) == 0;)
            ++d.firstChar;
        // If no code from 32 up has a glyph, firstChar reaches 255 and lastChar stops there too.
        for (d.lastChar = 255; d.lastChar > d.firstChar && FT_Get_Char_Index(f, FT_ULong(d.lastChar)) == 0;)
            --d.lastChar;
        if (auto *hhea = static_cast<TT_HoriHeader *>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA)))
            d.lineGap = hhea->Line_Gap;
        if (auto *post = static_cast<TT_Postscript *>(FT_Get_Sfnt_Table(f, FT_SFNT_POST)))
            d.italicAngle = int(std::lround(double(post->italicAngle) / 65536.0 * 10.0));
        return &d;
    }

    // Runs with the mutex held, since it fills the face's advance cache. A failed advance lookup
    // caches 0, so it is not asked again.
    int designAdvance(FaceData &d, char32_t c)
    {
        if (auto it = d.advances.find(c); it != d.advances.end())
            return *it;
        const FT_UInt glyph = FT_Get_Char_Index(d.face, c);
        FT_Fixed adv = 0;
        // FT_LOAD_NO_SCALE gives the advance in design units, so one cached value serves every
        // size.
        if (FT_Get_Advance(d.face, glyph, FT_LOAD_NO_SCALE, &adv) != 0)
            adv = 0;
        d.advances.insert(c, int(adv));
        return int(adv);
    }

    // A negative height is the em size itself, zero falls back to 12, and a positive height is a
    // cell height scaled by upem over the win cell: 16 with upem 2048 and a cell of 2288 is
    // 32768/2288, truncated to 14.
    static int ppemOf(const FaceData &d, int height)
    {
        if (height < 0)
            return -height;
        if (height == 0)
            return 12;
        const int cell = d.winAscent + d.winDescent;
        // A zero cell falls back to the height itself; max keeps the result at least 1.
        return cell > 0 ? std::max(1, int(qint64(height) * d.upem / cell)) : height;
    }

    static constexpr size_t kMaxResolved = 512;
    std::mutex mutex;
    FT_Library library = nullptr;
    std::map<std::tuple<QString, bool, bool>, ResolvedFont> resolved;
    std::map<std::pair<QString, int>, FaceData> faces;
};

FontLibrary::FontLibrary()
    : m_impl(std::make_unique<Impl>())
{
}

FontLibrary::~FontLibrary() = default;

FontLibrary &FontLibrary::system()
{
    // The platform's font mapper is one per process; so is this table.
    static FontLibrary library;
    return library;
}

ResolvedFont FontLibrary::resolve(const QString &faceName, bool bold, bool italic) const
{
    // Impl's resolve and face never take the lock, so the public methods lock once and call Impl
    // rather than each other, since std::mutex is not recursive.
    std::lock_guard lock(m_impl->mutex);
    return m_impl->resolve(faceName, bold, italic);
}

QByteArray FontLibrary::fontFileData(const Font &font) const
{
    // The lock is held only inside resolve; the file is read without it.
    const ResolvedFont rf = resolve(font.name, font.bold, font.italic);
    QFile file(rf.filePath);
    if (rf.filePath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool FontLibrary::outlineMetrics(const Font &font, int emHeight, OutlineMetrics &out) const
{
    std::lock_guard lock(m_impl->mutex);
    FaceData *d = m_impl->face(font);
    // Only sfnt outline fonts have the OS/2, hhea and post tables these metrics come from.
    if (!d || !FT_IS_SFNT(d->face) || !FT_IS_SCALABLE(d->face))
        return false;
    out.firstChar = d->firstChar;
    out.lastChar = d->lastChar;
    // Typo metrics scaled with rounding; descent keeps its negative sign.
    out.ascent = scaleRound(d->typoAscender, emHeight, d->upem);
    out.descent = scaleRound(d->typoDescender, emHeight, d->upem);
    out.italicAngle = d->italicAngle;
    out.unitsPerEm = d->upem;
    out.boundingBox = d->bbox;
    return true;
}

QList<int> FontLibrary::advanceWidths(const Font &font, QStringView characters, int emHeight) const
{
    std::lock_guard lock(m_impl->mutex);
    QList<int> out;
    FaceData *d = m_impl->face(font);
    if (!d)
        return out;
    // Each UTF-16 unit is looked up on its own, so there is one entry per unit.
    out.reserve(characters.size());
    for (QChar c : characters)
        out.append(scaleRound(m_impl->designAdvance(*d, c.unicode()), emHeight, d->upem));
    return out;
}

FontMetrics FontLibrary::metrics(const Font &font, int dpi) const
{
    std::lock_guard lock(m_impl->mutex);
    FontMetrics m;
    FaceData *d = m_impl->face(font);
    if (!d)
        return m;
    // For example, 10 points at 96 dpi gives a height of -13, so ppem is 13.
    const int ppem = Impl::ppemOf(*d, font.heightAt(dpi));
    // Win metrics are rounded up, so height can exceed ppem; the excess becomes the internal
    // leading, clamped to 0.
    m.ascent = scaleCeil(d->winAscent, ppem, d->upem);
    m.descent = scaleCeil(d->winDescent, ppem, d->upem);
    m.height = m.ascent + m.descent;
    m.internalLeading = std::max(0, m.height - ppem);
    // The line gap less however much the win cell exceeds the hhea cell (hheaDescender is
    // negative, so subtracting it adds its size); a negative result gives 0.
    const int extra = d->lineGap - ((d->winAscent + d->winDescent) - (d->hheaAscender - d->hheaDescender));
    m.externalLeading = std::max(0, scaleRound(extra, ppem, d->upem));
    m.averageCharWidth = scaleRound(d->avgCharWidth, ppem, d->upem);
    // The widest glyph is taken as the width of the font's bounding box.
    m.maxCharWidth = scaleRound(qint64(d->bbox.right()) - d->bbox.left(), ppem, d->upem);
    return m;
}

QList<int> FontLibrary::advances(const Font &font, QStringView text, int dpi) const
{
    std::lock_guard lock(m_impl->mutex);
    // Prefilled with zeros so a missing face still gives one entry per unit, and the second unit
    // of a surrogate pair keeps 0.
    QList<int> out(text.size(), 0);
    FaceData *d = m_impl->face(font);
    if (!d)
        return out;
    const int ppem = Impl::ppemOf(*d, font.heightAt(dpi));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        // A complete pair is measured as one code point on its first unit and ++i skips the
        // second; an unpaired surrogate is measured as its own unit value.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            out[i] = scaleRound(m_impl->designAdvance(*d, c), ppem, d->upem);
            ++i;
            continue;
        }
        out[i] = scaleRound(m_impl->designAdvance(*d, c), ppem, d->upem);
    }
    return out;
}

TextMeasurer::TextMeasurer(int dpi, FontLibrary *library)
    : m_dpi(dpi > 0 ? dpi : 96)
    , m_library(library ? library : &FontLibrary::system())
{
}

FontMetrics TextMeasurer::metrics(const Font &font) const
{
    return m_library->metrics(font, m_dpi);
}

int TextMeasurer::textWidth(const Font &font, QStringView text) const
{
    int w = 0;
    // The width is the plain sum of the per-unit advances.
    for (int a : m_library->advances(font, text, m_dpi))
        w += a;
    return w;
}

int TextMeasurer::textHeight(const Font &font) const
{
    return metrics(font).height;
}

QSize TextMeasurer::textExtent(const Font &font, QStringView text) const
{
    return QSize(textWidth(font, text), textHeight(font));
}

QList<int> TextMeasurer::advances(const Font &font, QStringView text) const
{
    return m_library->advances(font, text, m_dpi);
}

} // namespace platform::gdi
