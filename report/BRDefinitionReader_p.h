/*
 * Maps the stored enumeration names to their values and checks one JSON object of a layout key by
 * key. Each NameTable is a function-local static built once and searched in order by
 * Reader::Lookup. A Reader wraps one object: each typed accessor goes through Value, which records
 * the key as read, then checks the JSON type and range and throws EBRError naming the file, object
 * path and key. The caller reads every key the object's class allows and then calls Finish, which
 * rejects anything left unread. Nested objects get their own Reader with a dotted path, and they
 * need their own Finish.
 */
#pragma once
// Pieces of the definition loader (BRDefinition.cpp): the name tables of the stored
// enumerations and the reader of one JSON object of a layout, which checks every key and
// value and names the file, the object and the key in its messages.
#include "report/BRCtrls.h"
#include "report/BRError.h"
#include "report/BandRpt.h"
#include "report/grimgctrl.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>
#include <QString>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace brdefinition
{

namespace gdi = platform::gdi;

// Largest definition or picture file read (a layout is a few kilobytes).
inline constexpr qint64 kMaxFileBytes = 32LL * 1024 * 1024;

// Largest position or size in 0.1 mm (ten metres).
inline constexpr int kMaxNative = 100000;

// Ordered name/value pairs searched linearly with exact, case-sensitive comparison, so "rbdetail"
// does not match "rbDetail" and the first matching pair wins.
template <class E> using NameTable = std::vector<std::pair<QString, E>>;

inline const NameTable<TBRBandType> &bandTypeNames()
{
    static const NameTable<TBRBandType> names {
        { u"rbTitle"_qs, TBRBandType::rbTitle },
        { u"rbPageHeader"_qs, TBRBandType::rbPageHeader },
        { u"rbDetail"_qs, TBRBandType::rbDetail },
        { u"rbPageFooter"_qs, TBRBandType::rbPageFooter },
        { u"rbSummary"_qs, TBRBandType::rbSummary },
        { u"rbGroupHeader"_qs, TBRBandType::rbGroupHeader },
        { u"rbGroupFooter"_qs, TBRBandType::rbGroupFooter },
        { u"rbSubDetail"_qs, TBRBandType::rbSubDetail },
        { u"rbColumnHeader"_qs, TBRBandType::rbColumnHeader },
        { u"rbOverlay"_qs, TBRBandType::rbOverlay },
        { u"rbChild"_qs, TBRBandType::rbChild },
    };
    return names;
}

inline const NameTable<TBRPaperSize> &paperSizeNames()
{
    // The table is built from the index of each text, so the list must follow TBRPaperSize's
    // declaration order: texts[11] "A5" becomes static_cast<TBRPaperSize>(11).
    static const NameTable<TBRPaperSize> names = [] {
        // In the order of TBRPaperSize.
        static const char *const texts[] = { "Default", "Letter", "LetterSmall", "Tabloid", "Ledger", "Legal",
            "Statement", "Executive", "A3", "A4", "A4Small", "A5", "B4", "B5", "Folio", "Quarto", "10X14",
            "11X17", "Note", "Env9", "Env10", "Env11", "Env12", "Env14", "CSheet", "DSheet", "ESheet",
            "EnvDL", "EnvC5", "EnvC3", "EnvC4", "EnvC6", "EnvC65", "EnvB4", "EnvB5", "EnvB6", "EnvItaly",
            "EnvMonarch", "EnvPersonal", "FanfoldUSStd", "FanfoldGerStd", "FanfoldGerLegal", "B4ISO",
            "PostcardJap", "9X11", "10X11", "15X11", "EnvInvite", "Reserved1", "Reserved2", "LetterExtra",
            "LegalExtra", "TabloidExtra", "A4Extra", "LetterTrans", "A4Trans", "LetterExtraTrans",
            "SuperASuperAA4", "SuperBSuperBA3", "LetterPlus", "A4Plus", "A5Trans", "B5Trans", "A3Extra",
            "A5Extra", "B5Extra", "A2", "A3Trans", "A3ExtraTrans", "Custom" };
        // This checks only the count; it cannot catch two names that are swapped.
        static_assert(std::size(texts) == kBRPaperSizeCount);
        NameTable<TBRPaperSize> out;
        for (int i = 0; i < kBRPaperSizeCount; ++i)
            out.emplace_back(QLatin1String(texts[i]), static_cast<TBRPaperSize>(i));
        return out;
    }();
    return names;
}

inline const NameTable<TAlignment> &alignmentNames()
{
    static const NameTable<TAlignment> names { { u"taLeftJustify"_qs, taLeftJustify },
        { u"taRightJustify"_qs, taRightJustify }, { u"taCenter"_qs, taCenter } };
    return names;
}

inline const NameTable<gdi::PenStyle> &penStyleNames()
{
    static const NameTable<gdi::PenStyle> names { { u"Solid"_qs, gdi::PenStyle::Solid },
        { u"Dash"_qs, gdi::PenStyle::Dash }, { u"Dot"_qs, gdi::PenStyle::Dot },
        { u"DashDot"_qs, gdi::PenStyle::DashDot }, { u"DashDotDot"_qs, gdi::PenStyle::DashDotDot },
        { u"Clear"_qs, gdi::PenStyle::Clear }, { u"InsideFrame"_qs, gdi::PenStyle::InsideFrame } };
    return names;
}

inline const NameTable<gdi::BrushStyle> &brushStyleNames()
{
    static const NameTable<gdi::BrushStyle> names { { u"Solid"_qs, gdi::BrushStyle::Solid },
        { u"Clear"_qs, gdi::BrushStyle::Clear }, { u"Horizontal"_qs, gdi::BrushStyle::Horizontal },
        { u"Vertical"_qs, gdi::BrushStyle::Vertical }, { u"FDiagonal"_qs, gdi::BrushStyle::FDiagonal },
        { u"BDiagonal"_qs, gdi::BrushStyle::BDiagonal }, { u"Cross"_qs, gdi::BrushStyle::Cross },
        { u"DiagCross"_qs, gdi::BrushStyle::DiagCross } };
    return names;
}

inline const NameTable<TBRShapeType> &shapeNames()
{
    static const NameTable<TBRShapeType> names { { u"brsRectangle"_qs, brsRectangle },
        { u"brsCircle"_qs, brsCircle }, { u"brsVertLine"_qs, brsVertLine }, { u"brsHorLine"_qs, brsHorLine },
        { u"brsTopAndBottom"_qs, brsTopAndBottom }, { u"brsRightAndLeft"_qs, brsRightAndLeft },
        { u"brsRoundRect"_qs, brsRoundRect } };
    return names;
}

inline const NameTable<TBRSysDataType> &sysDataNames()
{
    static const NameTable<TBRSysDataType> names { { u"brsTime"_qs, brsTime }, { u"brsDate"_qs, brsDate },
        { u"brsDateTime"_qs, brsDateTime }, { u"brsPageNumber"_qs, brsPageNumber },
        { u"brsReportTitle"_qs, brsReportTitle }, { u"brsDetailCount"_qs, brsDetailCount },
        { u"brsDetailNo"_qs, brsDetailNo } };
    return names;
}

inline const NameTable<TFitMode> &fitModeNames()
{
    static const NameTable<TFitMode> names { { u"fmProportional"_qs, fmProportional },
        { u"fmKeepWidth"_qs, fmKeepWidth }, { u"fmKeepHeight"_qs, fmKeepHeight },
        { u"fmInsideProp"_qs, fmInsideProp } };
    return names;
}

inline const NameTable<TBandReportOption> &optionNames()
{
    static const NameTable<TBandReportOption> names { { u"FirstPageHeader"_qs, FirstPageHeader },
        { u"LastPageFooter"_qs, LastPageFooter }, { u"Compression"_qs, Compression } };
    return names;
}

inline const NameTable<TBRFormStyle> &formStyleNames()
{
    static const NameTable<TBRFormStyle> names { { u"fsNormal"_qs, fsNormal }, { u"fsStayOnTop"_qs, fsStayOnTop } };
    return names;
}

inline const NameTable<TBRWindowState> &windowStateNames()
{
    static const NameTable<TBRWindowState> names { { u"wsNormal"_qs, wsNormal },
        { u"wsMinimized"_qs, wsMinimized }, { u"wsMaximized"_qs, wsMaximized } };
    return names;
}

inline const NameTable<TBRZoomState> &zoomStateNames()
{
    static const NameTable<TBRZoomState> names { { u"brZoomToFit"_qs, brZoomToFit },
        { u"brZoomToWidth"_qs, brZoomToWidth }, { u"brZoomOther"_qs, brZoomOther } };
    return names;
}

// The check is anchored at both ends, so "2x", "a-b" and the empty string all fail; only ASCII
// letters, digits and underscores are allowed.
inline bool isIdentifier(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

// Used to word type errors; a missing key's Undefined value falls through to "nothing".
inline QString jsonTypeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a text");
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

// Reads the keys of one JSON object of the layout. Every read marks its key as known; Finish
// rejects the keys nobody read (unknown for the object's class). Messages name the file,
// the object and the key.
class Reader
{
public:
    // The file name is held by reference, so the caller's string must outlive this reader and
    // every reader made from it by Nested.
    Reader(const QString &file, QString object, QJsonObject json)
        : m_file(file)
        , m_object(std::move(object))
        , m_json(std::move(json))
    {
    }

    const QString &Where() const { return m_object; }
    void SetObject(const QString &object) { m_object = object; }

    // Builds the message as "file: object: key: problem", for example "r.json: Report.Page: Width:
    // missing".
    [[noreturn]] void Fail(const QString &key, const QString &problem) const
    {
        throw EBRError(QStringLiteral("%1: %2: %3: %4").arg(m_file, m_object, key, problem));
    }

    // Has does not mark the key as read, so a key that is only tested here still fails Finish.
    bool Has(const QString &key) const { return m_json.contains(key); }

    // The key is marked read before the presence check, so an optional key that is absent never
    // upsets Finish.
    std::optional<QJsonValue> Value(const QString &key)
    {
        m_read.insert(key);
        if (!m_json.contains(key))
            return std::nullopt;
        return m_json.value(key);
    }

    // Absent gives nullopt and any other type throws; the text "true" is not converted.
    std::optional<bool> Bool(const QString &key)
    {
        const auto v = Value(key);
        if (!v)
            return std::nullopt;
        if (!v->isBool())
            wrongType(key, QStringLiteral("true or false"), *v);
        return v->toBool();
    }

    std::optional<QString> String(const QString &key)
    {
        const auto v = Value(key);
        if (!v)
            return std::nullopt;
        if (!v->isString())
            wrongType(key, QStringLiteral("a text"), *v);
        return v->toString();
    }

    // Only absence fails here; a present empty text is returned as it is.
    QString RequiredString(const QString &key)
    {
        const auto s = String(key);
        if (!s)
            Fail(key, QStringLiteral("missing"));
        return *s;
    }

    // Accepts any JSON number, fractional or negative; use Integer or Native where a range
    // matters.
    std::optional<double> Number(const QString &key)
    {
        const auto v = Value(key);
        if (!v)
            return std::nullopt;
        if (!v->isDouble())
            wrongType(key, QStringLiteral("a number"), *v);
        return v->toDouble();
    }

    // A whole number in [min, max].
    std::optional<int> Integer(const QString &key, int min, int max)
    {
        const auto v = Value(key);
        if (!v)
            return std::nullopt;
        const double d = v->isDouble() ? v->toDouble() : std::numeric_limits<double>::quiet_NaN();
        if (!v->isDouble() || !std::isfinite(d) || d != std::floor(d))
            wrongType(key, QStringLiteral("a whole number"), *v);
        // With min 0, -5 gives "must not be negative (-5)"; other minimums give "%1 is below %2".
        if (d < min)
            Fail(key,
                min == 0 ? QStringLiteral("must not be negative (%1)").arg(d)
                         : QStringLiteral("%1 is below %2").arg(d).arg(min));
        if (d > max)
            Fail(key, QStringLiteral("%1 is above %2").arg(d).arg(max));
        // The range checks above keep d inside [min, max], so the conversion to int cannot
        // overflow.
        return static_cast<int>(d);
    }

    // A size or position in 0.1 mm.
    std::optional<int> Native(const QString &key) { return Integer(key, 0, kMaxNative); }

    // Returns a copy of the nested object; give it to Nested to read its keys.
    std::optional<QJsonObject> Object(const QString &key)
    {
        const auto v = Value(key);
        if (!v)
            return std::nullopt;
        if (!v->isObject())
            wrongType(key, QStringLiteral("an object"), *v);
        return v->toObject();
    }

    std::optional<QJsonArray> Array(const QString &key)
    {
        const auto v = Value(key);
        if (!v)
            return std::nullopt;
        if (!v->isArray())
            wrongType(key, QStringLiteral("a list"), *v);
        return v->toArray();
    }

    // One non-text item fails the whole key; an empty list gives an empty QStringList rather than
    // nullopt.
    std::optional<QStringList> Strings(const QString &key)
    {
        const auto a = Array(key);
        if (!a)
            return std::nullopt;
        QStringList out;
        for (const QJsonValue &item : *a) {
            if (!item.isString())
                wrongType(key, QStringLiteral("a list of texts"), item);
            out << item.toString();
        }
        return out;
    }

    // Fail never returns, so no value is needed after the loop when no name matches.
    template <class E> E Lookup(const QString &key, const QString &text, const NameTable<E> &table) const
    {
        for (const auto &[name, value] : table)
            if (name == text)
                return value;
        Fail(key, QStringLiteral("unknown value \"%1\"").arg(text));
    }

    // Absent gives nullopt; a present text that is not in the table throws instead of falling back
    // to a default.
    template <class E> std::optional<E> Enum(const QString &key, const NameTable<E> &table)
    {
        const auto s = String(key);
        if (!s)
            return std::nullopt;
        return Lookup(key, *s, table);
    }

    // "#RRGGBB".
    std::optional<gdi::ColorRef> Color(const QString &key)
    {
        const auto s = String(key);
        if (!s)
            return std::nullopt;
        // The pattern requires exactly six hex digits, so toUInt below cannot fail and the value
        // fits in 24 bits.
        static const QRegularExpression pattern(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
        if (!pattern.match(*s).hasMatch())
            Fail(key, QStringLiteral("\"%1\" is not a colour of the form #RRGGBB").arg(*s));
        // "#1A2B3C" gives 0x1A2B3C, split into red 26, green 43 and blue 60.
        const uint rgb = s->mid(1).toUInt(nullptr, 16);
        return gdi::rgb(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
    }

    // A handler name (an identifier).
    std::optional<QString> Handler(const QString &key)
    {
        const auto s = String(key);
        if (s && !isIdentifier(*s))
            Fail(key, QStringLiteral("\"%1\" is not a handler name").arg(*s));
        return s;
    }

    // Rejects every key no reader asked for.
    void Finish() const
    {
        // Stops at the first unread key. Call it only after every key the class allows has been
        // read, or valid keys read later would be reported as unknown.
        for (auto it = m_json.begin(); it != m_json.end(); ++it)
            if (!m_read.contains(it.key()))
                Fail(it.key(), QStringLiteral("unknown property"));
    }

    // A reader of a nested object; its messages name the object and the outer key.
    Reader Nested(const QString &key, const QJsonObject &json) const
    {
        // The new reader starts with an empty read set; the path grows as in "Report" plus "Page"
        // giving "Report.Page".
        return Reader(m_file, m_object + u'.' + key, json);
    }

private:
    // Words the message as "expected true or false, found a number" and so on, using jsonTypeName
    // for the found value.
    [[noreturn]] void wrongType(const QString &key, const QString &expected, const QJsonValue &v) const
    {
        Fail(key, QStringLiteral("expected %1, found %2").arg(expected, jsonTypeName(v)));
    }

    const QString &m_file;
    QString m_object;
    QJsonObject m_json;
    // Every key passed to Value, whether present or not; Finish compares the object's keys against
    // this set.
    QSet<QString> m_read;
};

} // namespace brdefinition
