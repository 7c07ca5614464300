// The installed font families for the RTF font table, through Fontconfig.
#include "report_output/BRExport.h"

#include <fontconfig/fontconfig.h>

#include <QSet>

#include <algorithm>

namespace {

// Each value is the position of its family word in the RTF filter's kFamilyWords, so Nil writes
// \fnil, Swiss \fswiss and Decor \fdecor.
enum Family { Nil = 0, Roman = 1, Swiss = 2, Modern = 3, Decor = 5 };

// Fontconfig knows no family classes; fixed pitch and the usual words of family names
// give them.
int familyCode(const QString &name, bool monospaced)
{
    // Fixed pitch and the monospace words are tested first, so "Noto Sans Mono" becomes Modern
    // rather than Swiss.
    if (monospaced || name.contains(QLatin1String("Mono"), Qt::CaseInsensitive)
        || name.contains(QLatin1String("Courier"), Qt::CaseInsensitive))
        return Modern;
    if (name.contains(QLatin1String("Symbol"), Qt::CaseInsensitive)
        || name.contains(QLatin1String("Dingbat"), Qt::CaseInsensitive))
        return Decor;
    // "Sans" is tested before "Serif", so a name such as "Microsoft Sans Serif" counts as Swiss.
    if (name.contains(QLatin1String("Sans"), Qt::CaseInsensitive))
        return Swiss;
    if (name.contains(QLatin1String("Serif"), Qt::CaseInsensitive)
        || name.contains(QLatin1String("Times"), Qt::CaseInsensitive))
        return Roman;
    return Nil;
}

// Face names that report layouts use and the installed faces that stand in for them.
struct Substitute {
    const char *windowsName;
    const char *installedName;
    int family;
};
// A Windows name is listed only when its installed face was found, and it takes the family given
// here.
constexpr Substitute kSubstitutes[] = {
    {"Arial", "Liberation Sans", Swiss},
    {"Times New Roman", "Liberation Serif", Roman},
    {"Courier New", "Liberation Mono", Modern},
};

} // namespace

// If FcInit fails, `seen` stays empty, so no substitute is added either and the list comes back
// empty.
TBRRTFFontList BRInstalledFonts()
{
    TBRRTFFontList fonts;
    QSet<QString> seen;
    // Names are kept once, compared case-folded; the first spelling met is the one kept, and empty
    // names are dropped.
    auto add = [&](const QString &name, int family) {
        const QString key = name.toCaseFolded();
        if (name.isEmpty() || seen.contains(key))
            return;
        seen.insert(key);
        fonts.append(TBRRTFFont{name, family});
    };

    if (FcInit()) {
        FcPattern *pattern = FcPatternCreate();
        FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, FC_SPACING, nullptr);
        FcFontSet *set = FcFontList(nullptr, pattern, objects);
        if (set) {
            // A family appears once per face (regular, bold, …), so the duplicate check in `add`
            // is what collapses them.
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8 *family = nullptr;
                if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch)
                    continue;
                // A face with no spacing value counts as proportional.
                int spacing = FC_PROPORTIONAL;
                FcPatternGetInteger(set->fonts[i], FC_SPACING, 0, &spacing);
                const QString name = QString::fromUtf8(reinterpret_cast<const char *>(family));
                add(name, familyCode(name, spacing == FC_MONO));
            }
            FcFontSetDestroy(set);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
    }

    // Runs after the scan so that `seen` holds every installed family; if "Arial" itself is
    // installed, `add` skips the duplicate.
    for (const Substitute &substitute : kSubstitutes) {
        if (seen.contains(QString::fromLatin1(substitute.installedName).toCaseFolded()))
            add(QString::fromLatin1(substitute.windowsName), substitute.family);
    }

    // The case-sensitive tie-break makes the order total; list positions become the \fN numbers of
    // the RTF font table.
    std::sort(fonts.begin(), fonts.end(), [](const TBRRTFFont &a, const TBRRTFFont &b) {
        const int order = a.Name.compare(b.Name, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.Name < b.Name;
    });
    return fonts;
}
