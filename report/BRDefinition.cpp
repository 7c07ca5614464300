/*
 * Turns a JSON report definition into a report object built from registered classes, and records
 * the handler names it mentions so the host can attach callables later. BRLoadDefinition reads the
 * file under a size limit and hands the bytes to a loader. The loader creates the report, then
 * each band and control through the class registry, reading each key with a Reader. References to
 * bands (links, parents, masters, headers, footers) are queued and resolved only after every band
 * exists. Each handler name becomes a Site on the TBRDefinition, which bindHandler fills.
 * TBRDefinitionLibrary keeps loaded definitions and refuses a second report with the same name in
 * any letter case.
 */
#include "report/BRDefinition.h"

#include "report/BRDefinitionReader_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>

#include <algorithm>
#include <optional>
#include <utility>

namespace gdi = platform::gdi;
using namespace brdefinition;

namespace
{

// Each kind stands for one callable signature. handlerKindText gives its text for error messages,
// and fits checks that the matching member of a handler set is filled.
enum class HandlerKind {
    BandBeforePrint,
    BandAfterPrint,
    ReportBeforePrint,
    ReportNotify,
    ReportAfter,
    NeedData,
    LabelPrint
};

// Supplies the expected signature shown in the bind error when a handler set lacks the callable a
// site needs.
QString handlerKindText(HandlerKind kind)
{
    switch (kind) {
    case HandlerKind::BandBeforePrint:
        return QStringLiteral("void(TBRCustomBand &, bool &)");
    case HandlerKind::BandAfterPrint:
        return QStringLiteral("void(TBRCustomBand &, bool)");
    case HandlerKind::ReportBeforePrint:
        return QStringLiteral("void(TCustomBandRep &, bool &)");
    case HandlerKind::ReportNotify:
        return QStringLiteral("void(TCustomBandRep &)");
    case HandlerKind::ReportAfter:
        return QStringLiteral("void()");
    case HandlerKind::NeedData:
        return QStringLiteral("void(TBRBasePanel *, bool &)");
    case HandlerKind::LabelPrint:
        return QStringLiteral("void(TBRCustomLabel &, QString &)");
    }
    return {};
}

} // namespace

// ---- TBRClassRegistry

void TBRClassRegistry::RegisterReport(const QString &className, ReportFactory factory)
{
    // m_order keeps first-registration order across all three maps. Registering a name again
    // replaces its factory but neither moves nor repeats the name. A name used for both a report
    // and a band appears once.
    std::lock_guard lock(m_mutex);
    m_reports[className] = std::move(factory);
    if (!m_order.contains(className))
        m_order << className;
}

// Same rule as for reports: a repeated band name replaces the factory and keeps its first place in
// m_order.
void TBRClassRegistry::RegisterBand(const QString &className, BandFactory factory)
{
    std::lock_guard lock(m_mutex);
    m_bands[className] = std::move(factory);
    if (!m_order.contains(className))
        m_order << className;
}

// Same rule for controls: the latest factory wins and the name keeps its first place.
void TBRClassRegistry::RegisterControl(const QString &className, ControlFactory factory)
{
    std::lock_guard lock(m_mutex);
    m_controls[className] = std::move(factory);
    if (!m_order.contains(className))
        m_order << className;
}

namespace {

// Finds the factory under the lock and calls it outside, so a factory may use the registry.
template <class Factories>
auto createFrom(std::mutex &mutex, const Factories &factories, const QString &className)
    -> decltype(factories.begin()->second())
{
    // The factory is copied out so the lock is released before it runs. A factory that registers
    // or creates another class would otherwise block on this non-recursive std::mutex. An unknown
    // name returns nullptr, which becomes an empty unique_ptr.
    typename Factories::mapped_type factory;
    {
        std::lock_guard lock(mutex);
        const auto it = factories.find(className);
        if (it == factories.end())
            return nullptr;
        factory = it->second;
    }
    return factory();
}

} // namespace

std::unique_ptr<TCustomBandRep> TBRClassRegistry::CreateReport(const QString &className) const
{
    // An unregistered name gives an empty pointer, which loadReport turns into an "unknown report
    // class" error.
    return createFrom(m_mutex, m_reports, className);
}

std::unique_ptr<TBRCustomBand> TBRClassRegistry::CreateBand(const QString &className) const
{
    return createFrom(m_mutex, m_bands, className);
}

std::unique_ptr<TBRPrintable> TBRClassRegistry::CreateControl(const QString &className) const
{
    return createFrom(m_mutex, m_controls, className);
}

// Returns a copy made under the lock, so the caller can walk it while other threads register
// classes.
QStringList TBRClassRegistry::ClassNames() const
{
    std::lock_guard lock(m_mutex);
    return m_order;
}

// Registers the built-in classes under the names that the JSON "Class" key uses. A later
// registration of one of these names replaces its factory.
void BRRegisterStandardClasses(TBRClassRegistry &registry)
{
    registry.RegisterReport(u"TBandRep"_qs, [] { return std::make_unique<TBandRep>(); });
    registry.RegisterBand(u"TBRBand"_qs, [] { return std::make_unique<TBRBand>(); });
    registry.RegisterBand(u"TBRGroup"_qs, [] { return std::make_unique<TBRGroup>(); });
    registry.RegisterBand(u"TBRSubDetail"_qs, [] { return std::make_unique<TBRSubDetail>(); });
    registry.RegisterControl(u"TBRExpr"_qs, [] { return std::make_unique<TBRExpr>(); });
    registry.RegisterControl(u"TBRShape"_qs, [] { return std::make_unique<TBRShape>(); });
    registry.RegisterBand(u"TBRChildBand"_qs, [] { return std::make_unique<TBRChildBand>(); });
    registry.RegisterControl(u"TBRLabel"_qs, [] { return std::make_unique<TBRLabel>(); });
    registry.RegisterControl(u"TBRMemo"_qs, [] { return std::make_unique<TBRMemo>(); });
    registry.RegisterControl(u"TBRDBText"_qs, [] { return std::make_unique<TBRDBText>(); });
    registry.RegisterControl(u"TBRSysData"_qs, [] { return std::make_unique<TBRSysData>(); });
    registry.RegisterControl(u"TBRImage"_qs, [] { return std::make_unique<TBRImage>(); });
    registry.RegisterControl(u"TBRDBImage"_qs, [] { return std::make_unique<TBRDBImage>(); });
    registry.RegisterControl(u"TBRHRule"_qs, [] { return std::make_unique<TBRHRule>(); });
    registry.RegisterControl(u"TBRPDFShape"_qs, [] { return std::make_unique<TBRPDFShape>(); });
    registry.RegisterControl(u"TBRGrImage"_qs, [] { return std::make_unique<TBRGrImage>(); });
    registry.RegisterControl(u"TBRGrDBImage"_qs, [] { return std::make_unique<TBRGrDBImage>(); });
}

TBRClassRegistry &BRClassRegistry()
{
    // A function-local static is initialised once, and thread-safely by the language rules. The
    // standard classes are therefore registered on the first call only, and every call returns the
    // same registry.
    static TBRClassRegistry &registry = []() -> TBRClassRegistry & {
        static TBRClassRegistry standard;
        BRRegisterStandardClasses(standard);
        return standard;
    }();
    return registry;
}

// ---- TBRDefinition

// One place of the layout that names a handler: the event it fills and how to fill it.
struct TBRDefinition::Site {
    // Handler name read from the layout. Several sites may carry the same name.
    QString handler;
    // Signature the site needs; bindHandler checks it with fits before applying anything.
    HandlerKind kind;
    // Reader place of the owning component, used only in bind error messages.
    QString object;
    // The JSON key that named the handler, such as "BeforePrint" or "OnNeedData".
    QString event;
    // Copies the matching member of a handler set into the component's event. It captures raw
    // component pointers owned by the report inside the definition.
    std::function<void(const TBRHandlerSet &)> apply;
    // Set once apply has run. UnboundHandlers lists the names that still have a site with this
    // flag false.
    bool bound = false;
};

namespace
{
// True when the set holds a non-empty callable in the member that sites of this kind read.
bool fits(const TBRDefinition::TBRHandlerSet &set, HandlerKind kind)
{
    switch (kind) {
    case HandlerKind::BandBeforePrint:
        return bool(set.bandBeforePrint);
    case HandlerKind::BandAfterPrint:
        return bool(set.bandAfterPrint);
    case HandlerKind::ReportBeforePrint:
        return bool(set.reportBeforePrint);
    case HandlerKind::ReportNotify:
        return bool(set.reportNotify);
    case HandlerKind::ReportAfter:
        return bool(set.reportAfter);
    case HandlerKind::NeedData:
        return bool(set.needData);
    case HandlerKind::LabelPrint:
        return bool(set.labelPrint);
    }
    return false;
}
} // namespace

TBRDefinition::TBRDefinition() = default;

TBRDefinition::~TBRDefinition() = default;

// Case-insensitive search over the report's bands. An empty name returns null at once, and
// m_report is only set while a definition is loaded.
TBRCustomBand *TBRDefinition::FindBand(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    for (TBRCustomBand *band : m_report->Components())
        if (band->Name().compare(name, Qt::CaseInsensitive) == 0)
            return band;
    return nullptr;
}

// Searches the controls of each band in band order and returns the first match. An empty name
// returns null instead of matching an unnamed control.
TBRPrintable *TBRDefinition::FindControl(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    for (TBRCustomBand *band : m_report->Components())
        for (const auto &printable : band->Printables())
            if (printable->Name().compare(name, Qt::CaseInsensitive) == 0)
                return printable.get();
    return nullptr;
}

// Always throws. A name that is neither a band nor a control gets "has no component"; otherwise
// the component exists but is not of the class the caller asked for.
void TBRDefinition::throwWrongComponent(const QString &name) const
{
    if (!FindBand(name) && !FindControl(name))
        throw EBRError(QStringLiteral("%1: report %2 has no component %3").arg(m_fileName, m_name, name));
    throw EBRError(
        QStringLiteral("%1: %2 in report %3 is not of the class asked for").arg(m_fileName, name, m_name));
}

// Each band is followed by its named controls. Controls may be unnamed, since takeName does not
// require a name for them, and those are skipped.
QStringList TBRDefinition::ComponentNames() const
{
    QStringList names;
    for (TBRCustomBand *band : m_report->Components()) {
        names << band->Name();
        for (const auto &printable : band->Printables())
            if (!printable->Name().isEmpty())
                names << printable->Name();
    }
    return names;
}

// Each handler name appears once, in the order its first site was recorded.
QStringList TBRDefinition::HandlerNames() const
{
    QStringList names;
    for (const auto &site : m_sites)
        if (!names.contains(site->handler))
            names << site->handler;
    return names;
}

// A name is listed while any of its sites is unbound. bindHandler binds all sites of a name
// together, so a bound name drops out entirely.
QStringList TBRDefinition::UnboundHandlers() const
{
    QStringList names;
    for (const auto &site : m_sites)
        if (!site->bound && !names.contains(site->handler))
            names << site->handler;
    return names;
}

// Collects every site whose name matches exactly (case-sensitive) and throws when there is none.
// Binding a name again overwrites the callables set before.
void TBRDefinition::bindHandler(const QString &handlerName, const TBRHandlerSet &handlers)
{
    std::vector<Site *> sites;
    for (const auto &site : m_sites)
        if (site->handler == handlerName)
            sites.push_back(site.get());
    if (sites.empty())
        throw EBRError(
            QStringLiteral("%1: report %2 names no handler %3").arg(m_fileName, m_name, handlerName));
    // Every event of the name must take the callable before any is bound.
    for (const Site *site : sites)
        if (!fits(handlers, site->kind))
            throw EBRError(
                QStringLiteral("%1: %2: %3: handler %4 must be %5")
                    .arg(m_fileName, site->object, site->event, handlerName, handlerKindText(site->kind)));
    // Reached only when every site fits, so a failed check leaves all events of the name untouched
    // rather than half bound.
    for (Site *site : sites) {
        site->apply(handlers);
        site->bound = true;
    }
}

// ---- loading

class TBRDefinitionLoader
{
public:
    // m_file keeps a reference to the caller's fileName, so the loader must not outlive it. The
    // data set list is taken from the owner once, here.
    TBRDefinitionLoader(
        const QString &fileName, const TBRDataSetOwner *owner, const TBRClassRegistry &registry)
        : m_file(fileName)
        , m_owner(owner)
        , m_dataSets(ListDataSets(owner))
        , m_registry(registry)
    {
    }

    std::unique_ptr<TBRDefinition> Load(const QByteArray &json);

private:
    using Site = TBRDefinition::Site;

    [[noreturn]] void failFile(const QString &problem) const
    {
        throw EBRError(QStringLiteral("%1: %2").arg(m_file, problem));
    }

    void loadReport(Reader &r);
    void loadPage(Reader &r);
    void loadFunctions(Reader &r);
    void loadBand(const QJsonValue &value, int index);
    void loadControl(TBRCustomBand &band, const QJsonValue &value, int index);
    void loadPrintableCommon(Reader &r, TBRPrintable &control);

    QString takeName(Reader &r, bool required);
    TBRDataSet *dataSet(Reader &r, const QString &key, const QString &name) const;
    gdi::Font font(Reader &r, const QString &key, gdi::Font font) const;
    void frame(Reader &r, TBRFrame &frame) const;
    void loadPreview(Reader &r, TBandRep &report) const;
    gdi::Pen pen(Reader &r, gdi::Pen pen) const;
    gdi::Brush brush(Reader &r, gdi::Brush brush) const;
    gdi::Picture picture(Reader &r, const QString &key, const QString &file) const;
    void handler(Reader &r, const QString &key, HandlerKind kind,
        std::function<void(const TBRDefinition::TBRHandlerSet &)> apply);
    // A later step that resolves a band named by key (runs when every band exists).
    void bandLink(Reader &r, const QString &key, std::function<void(Reader &, TBRCustomBand *)> link);
    TBRCustomBand *bandNamed(const Reader &r, const QString &key, const QString &name) const;

    const QString &m_file;
    const TBRDataSetOwner *m_owner;
    TBRDataSetList m_dataSets;
    const TBRClassRegistry &m_registry;
    std::unique_ptr<TBRDefinition> m_def;
    // Raw pointer to the report owned by m_def; set in loadReport and valid while m_def holds it.
    TCustomBandRep *m_report = nullptr;
    // Lower-cased names of the report, its bands and its named controls, so every name is unique
    // across the definition whatever its letter case.
    QSet<QString> m_names; // lower case
    std::map<QString, TBRCustomBand *> m_bands; // by lower-case name
    // A band reference waiting for all bands to load. object and key rebuild the error place, and
    // name is the band named in the JSON.
    struct Link {
        QString object;
        QString key;
        QString name;
        std::function<void(Reader &, TBRCustomBand *)> link;
    };
    std::vector<Link> m_links;
};

// The size is checked in bytes before parsing, so oversized input is never handed to the JSON
// parser.
std::unique_ptr<TBRDefinition> TBRDefinitionLoader::Load(const QByteArray &json)
{
    if (json.size() > kMaxFileBytes)
        failFile(QStringLiteral("the file is larger than %1 bytes").arg(kMaxFileBytes));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        const QByteArray before = json.left(std::clamp<qsizetype>(error.offset, 0, json.size()));
        const int line = int(before.count('\n')) + 1;
        const int column = int(before.size() - (before.lastIndexOf('\n') + 1)) + 1;
        failFile(QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(error.errorString()));
    }
    if (!doc.isObject())
        failFile(QStringLiteral("a definition is an object with the key \"Report\""));

    Reader root(m_file, QStringLiteral("(file)"), doc.object());
    const auto reportJson = root.Object(u"Report"_qs);
    root.Finish();
    if (!reportJson)
        root.Fail(u"Report"_qs, QStringLiteral("missing"));

    // The definition is created only after the file parses, and m_fileName is set first because
    // loading errors and later lookups report it.
    m_def.reset(new TBRDefinition());
    m_def->m_fileName = m_file;
    Reader r(m_file, QStringLiteral("Report"), *reportJson);
    loadReport(r);
    // m_def is a member, so it must be moved out explicitly; the loader is left holding no
    // definition.
    return std::move(m_def);
}

// A missing optional name returns an empty string and is not added to m_names, so any number of
// controls may be unnamed. A given name must be an identifier and must not repeat any earlier name
// in any letter case.
QString TBRDefinitionLoader::takeName(Reader &r, bool required)
{
    const auto name = r.String(u"Name"_qs);
    if (!name) {
        if (required)
            r.Fail(u"Name"_qs, QStringLiteral("missing"));
        return {};
    }
    if (!isIdentifier(*name))
        r.Fail(u"Name"_qs, QStringLiteral("\"%1\" is not a name (letters, digits and _)").arg(*name));
    if (m_names.contains(name->toLower()))
        r.Fail(u"Name"_qs, QStringLiteral("the name %1 is used twice").arg(*name));
    m_names.insert(name->toLower());
    r.SetObject(*name);
    return *name;
}

// Looks the name up in the list taken from the owner at construction. An unknown name fails on the
// key that gave it.
TBRDataSet *TBRDefinitionLoader::dataSet(Reader &r, const QString &key, const QString &name) const
{
    TBRDataSet *found = m_dataSets.FindByName(name);
    if (!found)
        r.Fail(key, QStringLiteral("unknown data set \"%1\"").arg(name));
    return found;
}

// An absent key records nothing. Otherwise the site keeps r.Where() as its place, and apply runs
// only when the host binds the name.
void TBRDefinitionLoader::handler(Reader &r, const QString &key, HandlerKind kind,
    std::function<void(const TBRDefinition::TBRHandlerSet &)> apply)
{
    const auto name = r.Handler(key);
    if (!name)
        return;
    auto site = std::make_unique<Site>();
    site->handler = *name;
    site->kind = kind;
    site->object = r.Where();
    site->event = key;
    site->apply = std::move(apply);
    m_def->m_sites.push_back(std::move(site));
}

// Only records the name. loadReport resolves it after every band is loaded, so a band may name one
// that appears later in the array; an absent key queues nothing.
void TBRDefinitionLoader::bandLink(
    Reader &r, const QString &key, std::function<void(Reader &, TBRCustomBand *)> link)
{
    const auto name = r.String(key);
    if (!name)
        return;
    m_links.push_back({ r.Where(), key, *name, std::move(link) });
}

// m_bands is keyed by lower-case name, so the lookup ignores letter case.
TBRCustomBand *TBRDefinitionLoader::bandNamed(const Reader &r, const QString &key, const QString &name) const
{
    const auto it = m_bands.find(name.toLower());
    if (it == m_bands.end())
        r.Fail(key, QStringLiteral("unknown band \"%1\"").arg(name));
    return it->second;
}

void TBRDefinitionLoader::loadReport(Reader &r)
{
    // The report is moved into m_def at once, so it is owned by the definition even if a later key
    // fails.
    const QString className = r.RequiredString(u"Class"_qs);
    std::unique_ptr<TCustomBandRep> created = m_registry.CreateReport(className);
    if (!created)
        r.Fail(u"Class"_qs, QStringLiteral("unknown report class \"%1\"").arg(className));
    m_report = created.get();
    m_def->m_report = std::move(created);
    m_def->m_name = takeName(r, true);
    m_report->SetName(m_def->m_name);
    m_report->SetDataSetOwner(m_owner);

    // The layout is in 0.1 mm; the report keeps its own unit for later readers.
    const TBRUnit keptUnits = m_report->Units();
    m_report->SetUnits(TBRUnit::Native);

    if (const auto title = r.String(u"Title"_qs))
        m_report->SetReportTitle(*title);
    if (const auto show = r.Bool(u"ShowProgress"_qs))
        m_report->ShowProgress = *show;
    // Data set, PrintIfEmpty, OnNeedData and the preview keys are read only when the created
    // report is a TBandRep.
    if (auto *bandRep = dynamic_cast<TBandRep *>(m_report)) {
        if (const auto name = r.String(u"DataSet"_qs))
            bandRep->SetDataSet(dataSet(r, u"DataSet"_qs, *name));
        if (const auto printIfEmpty = r.Bool(u"PrintIfEmpty"_qs))
            bandRep->SetPrintIfEmpty(*printIfEmpty);
        handler(r, u"OnNeedData"_qs, HandlerKind::NeedData,
            [bandRep](const auto &set) { bandRep->OnNeedData = set.needData; });
    }
    if (const auto options = r.Strings(u"Options"_qs)) {
        // Each option name maps through optionNames to a flag, and the flags are OR-ed together.
        // The result replaces the report's options, so an empty array clears them all.
        TBandReportOptions value = 0;
        for (const QString &option : *options)
            value |= r.Lookup(u"Options"_qs, option, optionNames());
        m_report->Options = value;
    }
    if (const auto page = r.Object(u"Page"_qs)) {
        Reader p = r.Nested(u"Page"_qs, *page);
        loadPage(p);
    }
    // SetFont runs only when the key is present, starting from the report's current font so that
    // unset font keys keep their values.
    if (r.Has(u"Font"_qs))
        m_report->SetFont(font(r, u"Font"_qs, m_report->Font()));
    frame(r, m_report->Frame());
    if (auto *bandRep = dynamic_cast<TBandRep *>(m_report))
        loadPreview(r, *bandRep);
    if (const auto functions = r.Object(u"Functions"_qs)) {
        Reader f = r.Nested(u"Functions"_qs, *functions);
        loadFunctions(f);
    }

    // The lambdas capture this local pointer rather than the loader, which no longer exists when
    // the host binds handlers.
    TCustomBandRep *report = m_report;
    handler(r, u"BeforePrint"_qs, HandlerKind::ReportBeforePrint,
        [report](const auto &set) { report->BeforePrint = set.reportBeforePrint; });
    handler(r, u"AfterPrint"_qs, HandlerKind::ReportAfter,
        [report](const auto &set) { report->AfterPrint = set.reportAfter; });
    handler(r, u"AfterPreview"_qs, HandlerKind::ReportAfter,
        [report](const auto &set) { report->AfterPreview = set.reportAfter; });
    handler(r, u"OnStartPage"_qs, HandlerKind::ReportNotify,
        [report](const auto &set) { report->OnStartPage = set.reportNotify; });
    handler(r, u"OnEndPage"_qs, HandlerKind::ReportNotify,
        [report](const auto &set) { report->OnEndPage = set.reportNotify; });

    // Bands are created in array order; each is entered in m_bands as it loads, before any link is
    // resolved.
    if (const auto bands = r.Array(u"Bands"_qs)) {
        for (int i = 0; i < bands->size(); ++i)
            loadBand(bands->at(i), i);
    }
    r.Finish();

    // Queued links run in the order they were recorded. Each Reader has an empty object and serves
    // only to report a failure at the recorded place and key. A Master naming the report itself
    // passes a null target, which the master callbacks treat as the report.
    for (Link &link : m_links) {
        Reader lr(m_file, link.object, QJsonObject());
        TBRCustomBand *target = nullptr;
        // "Master" may also name the report itself.
        if (!(link.key == u"Master"_qs && link.name.compare(m_def->m_name, Qt::CaseInsensitive) == 0))
            target = bandNamed(lr, link.key, link.name);
        link.link(lr, target);
    }
    // Bands are sorted and arranged only after every link is in place. The report's own unit is
    // then restored.
    m_report->SortBands();
    m_report->ArrangeBands();
    m_report->SetUnits(keptUnits);
}

// PaperSize is read first because the Width/Length check depends on whether the size is Custom.
void TBRDefinitionLoader::loadPage(Reader &r)
{
    TBRPage &page = m_report->Page();
    if (const auto size = r.Enum(u"PaperSize"_qs, paperSizeNames()))
        page.SetPaperSize(*size);
    if (const auto orientation = r.String(u"Orientation"_qs)) {
        if (*orientation == u"Portrait"_qs)
            page.SetOrientation(0);
        else if (*orientation == u"Landscape"_qs)
            page.SetOrientation(1);
        else
            r.Fail(u"Orientation"_qs, QStringLiteral("unknown value \"%1\"").arg(*orientation));
    }
    // custom reflects the PaperSize just set, or the page's existing size if the key is absent.
    // Width and Length are accepted only for Custom paper, and 0 is refused.
    const bool custom = page.PaperSize() == TBRPaperSize::Custom;
    for (const auto &[key, index] : { std::pair { u"Width"_qs, TBRPage::WidthIndex },
             std::pair { u"Length"_qs, TBRPage::LengthIndex } }) {
        const auto value = r.Native(key);
        if (!value)
            continue;
        if (!custom)
            r.Fail(key, QStringLiteral("only a Custom paper size takes a width and length"));
        if (*value == 0)
            r.Fail(key, QStringLiteral("must be above 0"));
        page.SetValue(index, *value);
    }
    for (const auto &[key, index] : { std::pair { u"TopMargin"_qs, TBRPage::TopMarginIndex },
             std::pair { u"BottomMargin"_qs, TBRPage::BottomMarginIndex },
             std::pair { u"LeftMargin"_qs, TBRPage::LeftMarginIndex },
             std::pair { u"RightMargin"_qs, TBRPage::RightMarginIndex },
             std::pair { u"ColumnSpace"_qs, TBRPage::ColumnSpaceIndex } }) {
        if (const auto value = r.Native(key))
            page.SetValue(index, *value);
    }
    if (const auto columns = r.Integer(u"Columns"_qs, 1, 100))
        page.SetColumns(*columns);
    r.Finish();

    // The margin checks run once every value is set, in native units. For example, width 2100 with
    // left 1200 and right 900 sums to 2100, which is not below the width, so it fails.
    const auto nat = [&page](TBRPage::Index i) { return page.NativeValue(i); };
    if (nat(TBRPage::LeftMarginIndex) + nat(TBRPage::RightMarginIndex) >= nat(TBRPage::WidthIndex))
        r.Fail(u"LeftMargin"_qs, QStringLiteral("the margins leave no room across the paper"));
    if (nat(TBRPage::TopMarginIndex) + nat(TBRPage::BottomMarginIndex) >= nat(TBRPage::LengthIndex))
        r.Fail(u"TopMargin"_qs, QStringLiteral("the margins leave no room down the paper"));
}

// Strings and DATA are parallel arrays: name i gets expression i. Counts must match, and names
// must be identifiers that do not repeat; repeats are compared upper-cased, so "Total" and "TOTAL"
// clash.
void TBRDefinitionLoader::loadFunctions(Reader &r)
{
    const QStringList names = r.Strings(u"Strings"_qs).value_or(QStringList());
    const QStringList data = r.Strings(u"DATA"_qs).value_or(QStringList());
    r.Finish();
    if (names.size() != data.size())
        r.Fail(u"DATA"_qs, QStringLiteral("%1 names but %2 expressions").arg(names.size()).arg(data.size()));
    QSet<QString> seen;
    for (int i = 0; i < names.size(); ++i) {
        if (!isIdentifier(names[i]))
            r.Fail(u"Strings"_qs, QStringLiteral("\"%1\" is not a name").arg(names[i]));
        if (seen.contains(names[i].toUpper()))
            r.Fail(u"Strings"_qs, QStringLiteral("the name %1 is used twice").arg(names[i]));
        seen.insert(names[i].toUpper());
        // The report's own entries (PAGENUMBER, ...) keep their expressions, as AddFunction does.
        m_report->Functions()->AddFunction(names[i], data[i]);
    }
}

// Starts from the font passed in, so absent keys keep the inherited values. A Style array replaces
// all four style flags; an empty array clears them.
gdi::Font TBRDefinitionLoader::font(Reader &outer, const QString &key, gdi::Font font) const
{
    const auto json = outer.Object(key);
    if (!json)
        return font;
    Reader r = outer.Nested(key, *json);
    if (const auto name = r.String(u"Name"_qs)) {
        if (name->trimmed().isEmpty())
            r.Fail(u"Name"_qs, QStringLiteral("empty font name"));
        font.name = *name;
    }
    if (const auto size = r.Integer(u"Size"_qs, 1, 1000))
        font.size = *size;
    if (const auto styles = r.Strings(u"Style"_qs)) {
        font.bold = font.italic = font.underline = font.strikeOut = false;
        for (const QString &style : *styles) {
            if (style == u"Bold"_qs)
                font.bold = true;
            else if (style == u"Italic"_qs)
                font.italic = true;
            else if (style == u"Underline"_qs)
                font.underline = true;
            else if (style == u"StrikeOut"_qs)
                font.strikeOut = true;
            else
                r.Fail(u"Style"_qs, QStringLiteral("unknown value \"%1\"").arg(style));
        }
    }
    if (const auto color = r.Color(u"Color"_qs))
        font.color = *color;
    r.Finish();
    return font;
}

// Only keys present change the report. Numeric ranges are enforced through Reader's Integer
// bounds, for example Zoom must be 1 to 300.
void TBRDefinitionLoader::loadPreview(Reader &r, TBandRep &report) const
{
    if (const auto v = r.Enum(u"PrevFormStyle"_qs, formStyleNames()))
        report.PrevFormStyle = *v;
    if (const auto v = r.Enum(u"PreviewInitialState"_qs, windowStateNames()))
        report.PreviewInitialState = *v;
    if (const auto v = r.Enum(u"PrevInitialZoom"_qs, zoomStateNames()))
        report.PrevInitialZoom = *v;
    if (const auto v = r.Integer(u"Zoom"_qs, 1, 300))
        report.SetZoom(*v);
    if (const auto v = r.Integer(u"PreviewWidth"_qs, 0, 10000))
        report.SetPreviewWidth(*v);
    if (const auto v = r.Integer(u"PreviewHeight"_qs, 0, 10000))
        report.SetPreviewHeight(*v);
    if (const auto v = r.Bool(u"PrevShowThumbs"_qs))
        report.PrevShowThumbs = *v;
    if (const auto v = r.Bool(u"PrevShowSearch"_qs))
        report.PrevShowSearch = *v;
}

// An absent Frame object leaves the frame as it is; the frame is changed in place rather than
// returned.
void TBRDefinitionLoader::frame(Reader &outer, TBRFrame &frame) const
{
    const auto json = outer.Object(u"Frame"_qs);
    if (!json)
        return;
    Reader r = outer.Nested(u"Frame"_qs, *json);
    if (const auto v = r.Bool(u"DrawTop"_qs))
        frame.DrawTop = *v;
    if (const auto v = r.Bool(u"DrawBottom"_qs))
        frame.DrawBottom = *v;
    if (const auto v = r.Bool(u"DrawLeft"_qs))
        frame.DrawLeft = *v;
    if (const auto v = r.Bool(u"DrawRight"_qs))
        frame.DrawRight = *v;
    if (const auto v = r.Color(u"Color"_qs))
        frame.Color = *v;
    if (const auto v = r.Integer(u"Width"_qs, 0, 100))
        frame.Width = *v;
    if (const auto v = r.Enum(u"Style"_qs, penStyleNames()))
        frame.Style = *v;
    r.Finish();
}

gdi::Pen TBRDefinitionLoader::pen(Reader &outer, gdi::Pen pen) const
{
    const auto json = outer.Object(u"Pen"_qs);
    if (!json)
        return pen;
    Reader r = outer.Nested(u"Pen"_qs, *json);
    if (const auto v = r.Enum(u"Style"_qs, penStyleNames()))
        pen.style = *v;
    if (const auto v = r.Integer(u"Width"_qs, 0, 1000))
        pen.width = *v;
    if (const auto v = r.Color(u"Color"_qs))
        pen.color = *v;
    r.Finish();
    return pen;
}

gdi::Brush TBRDefinitionLoader::brush(Reader &outer, gdi::Brush brush) const
{
    const auto json = outer.Object(u"Brush"_qs);
    if (!json)
        return brush;
    Reader r = outer.Nested(u"Brush"_qs, *json);
    if (const auto v = r.Enum(u"Style"_qs, brushStyleNames()))
        brush.style = *v;
    if (const auto v = r.Color(u"Color"_qs))
        brush.color = *v;
    r.Finish();
    return brush;
}

// Rejects empty, absolute and backslash names, names starting with ':', and anything that cleans
// to ".." or starts with "../". For example, "img/../../x.png" cleans to "../x.png" and fails,
// while "img/./a.png" is read as "img/a.png" from the definition's folder.
gdi::Picture TBRDefinitionLoader::picture(Reader &r, const QString &key, const QString &file) const
{
    // Only a file beside the definition or in a folder below it.
    const QString clean = QDir::cleanPath(file);
    if (file.isEmpty() || QDir::isAbsolutePath(file) || file.contains(u'\\') || clean.startsWith(u"../"_qs)
        || clean == u".."_qs || file.startsWith(u':'))
        r.Fail(key, QStringLiteral("\"%1\" is not a file name beside the definition").arg(file));
    const QString path = QFileInfo(m_file).path() + u'/' + clean;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        r.Fail(key, QStringLiteral("cannot read \"%1\": %2").arg(path, f.errorString()));
    if (f.size() > kMaxFileBytes)
        r.Fail(key, QStringLiteral("\"%1\" is larger than %2 bytes").arg(path).arg(kMaxFileBytes));
    // A picture that decodes to the Empty kind fails with the decoder's own message.
    const QByteArray bytes = f.read(kMaxFileBytes + 1);
    QString error;
    gdi::Picture picture = gdi::Picture::fromBytes(bytes, &error);
    if (picture.kind() == gdi::Picture::Kind::Empty)
        r.Fail(key, QStringLiteral("\"%1\" is not a picture: %2").arg(path, error));
    return picture;
}

// The Reader is built before the object check so that a failure names "Bands[i]"; toObject gives
// an empty object for a non-object value.
void TBRDefinitionLoader::loadBand(const QJsonValue &value, int index)
{
    Reader r(m_file, QStringLiteral("Bands[%1]").arg(index), value.toObject());
    if (!value.isObject())
        r.Fail(u"Bands"_qs, QStringLiteral("expected an object, found %1").arg(jsonTypeName(value)));
    const QString className = r.RequiredString(u"Class"_qs);
    std::unique_ptr<TBRCustomBand> created = m_registry.CreateBand(className);
    if (!created)
        r.Fail(u"Class"_qs, QStringLiteral("unknown band class \"%1\"").arg(className));
    const QString name = takeName(r, true);
    created->SetName(name);
    // The report takes ownership, and the raw pointer is recorded under the lower-case name for
    // later links.
    TBRCustomBand *band = m_report->InsertBand(std::move(created));
    m_bands[name.toLower()] = band;

    if (auto *plain = dynamic_cast<TBRBand *>(band)) {
        if (const auto kind = r.Enum(u"BandType"_qs, bandTypeNames()))
            plain->SetBandType(*kind);
    }
    // Height replaces only the band's height and keeps its current native width.
    if (const auto height = r.Native(u"Height"_qs))
        band->Size().SetValues({ static_cast<long double>(*height), band->Size().NativeWidth() });
    if (const auto v = r.Bool(u"Enabled"_qs))
        band->SetEnabled(*v);
    if (const auto v = r.Color(u"Color"_qs))
        band->SetColor(*v);
    if (r.Has(u"Font"_qs))
        band->SetFont(font(r, u"Font"_qs, band->Font()));
    frame(r, band->Frame());
    // Boolean keys are written through pointers to the band's members; only keys present change a
    // flag. The keys match the member names letter for letter.
    const std::pair<QString, bool *> flags[] = {
        { u"ForceNewPage"_qs, &band->ForceNewPage },
        { u"ForceNewColumn"_qs, &band->ForceNewColumn },
        { u"AlignToBottom"_qs, &band->AlignToBottom },
        { u"TransparentBand"_qs, &band->TransparentBand },
        { u"KeepOnOnePage"_qs, &band->KeepOnOnePage },
        { u"PreCaluculateBandHeight"_qs, &band->PreCaluculateBandHeight },
    };
    for (const auto &[key, field] : flags)
        if (const auto v = r.Bool(key))
            *field = *v;
    // SetLinkBand returns false when the target would close a circle of links.
    bandLink(r, u"LinkBand"_qs, [band](Reader &lr, TBRCustomBand *target) {
        if (!band->SetLinkBand(target))
            lr.Fail(u"LinkBand"_qs, QStringLiteral("the links of bands run in a circle"));
    });

    // A child band must name its parent; presence is checked now, and the target is resolved with
    // the other links.
    if (auto *child = dynamic_cast<TBRChildBand *>(band)) {
        if (!r.Has(u"ParentBand"_qs))
            r.Fail(u"ParentBand"_qs, QStringLiteral("missing"));
        bandLink(r, u"ParentBand"_qs, [child](Reader &lr, TBRCustomBand *target) {
            if (!child->SetParentBand(target))
                lr.Fail(u"ParentBand"_qs, QStringLiteral("the child bands run in a circle"));
        });
    }
    // Builds the Master callback for a group or sub-detail. A null target means the report; any
    // other target must be a TBRControllerBand. For TBRGroup the result of SetMaster is not read,
    // so only other owners can fail with a circle.
    const auto masterLink = [this](auto *owner) {
        return [this, owner](Reader &lr, TBRCustomBand *target) {
            TBRBasePanel *master = m_report;
            if (target) {
                master = dynamic_cast<TBRControllerBand *>(target);
                if (!master)
                    lr.Fail(u"Master"_qs, QStringLiteral("%1 is not a sub-detail band").arg(target->Name()));
            }
            bool accepted = true;
            if constexpr (std::is_same_v<std::remove_pointer_t<decltype(owner)>, TBRGroup>)
                owner->SetMaster(master);
            else
                accepted = owner->SetMaster(master);
            if (!accepted)
                lr.Fail(u"Master"_qs, QStringLiteral("the masters of sub-details run in a circle"));
        };
    };
    // Group bands take a break expression, a reprint flag, a footer band and a master.
    if (auto *group = dynamic_cast<TBRGroup *>(band)) {
        if (const auto expression = r.String(u"Expression"_qs))
            group->Expression = *expression;
        if (const auto v = r.Bool(u"ReprintOnNewPage"_qs))
            group->ReprintOnNewPage = *v;
        bandLink(
            r, u"FooterBand"_qs, [group](Reader &, TBRCustomBand *target) { group->SetFooterBand(target); });
        bandLink(r, u"Master"_qs, masterLink(group));
    }
    // A sub-detail takes its own data set, header and footer bands, a master and an OnNeedData
    // handler.
    if (auto *sub = dynamic_cast<TBRSubDetail *>(band)) {
        if (const auto name = r.String(u"DataSet"_qs))
            sub->SetDataSet(dataSet(r, u"DataSet"_qs, *name));
        if (const auto v = r.Bool(u"PrintBefore"_qs))
            sub->SetPrintBefore(*v);
        if (const auto v = r.Bool(u"PrintIfEmpty"_qs))
            sub->SetPrintIfEmpty(*v);
        bandLink(r, u"HeaderBand"_qs, [sub](Reader &, TBRCustomBand *target) { sub->SetHeaderBand(target); });
        bandLink(r, u"FooterBand"_qs, [sub](Reader &, TBRCustomBand *target) { sub->SetFooterBand(target); });
        bandLink(r, u"Master"_qs, masterLink(sub));
        handler(r, u"OnNeedData"_qs, HandlerKind::NeedData,
            [sub](const auto &set) { sub->SetOnNeedData(set.needData); });
    }
    // Every band class can carry BeforePrint and AfterPrint handlers, whatever its type.
    handler(r, u"BeforePrint"_qs, HandlerKind::BandBeforePrint,
        [band](const auto &set) { band->BeforePrint = set.bandBeforePrint; });
    handler(r, u"AfterPrint"_qs, HandlerKind::BandAfterPrint,
        [band](const auto &set) { band->AfterPrint = set.bandAfterPrint; });

    // Controls load after the band's own settings, so each control is added to a fully configured
    // band.
    if (const auto controls = r.Array(u"Controls"_qs)) {
        for (int i = 0; i < controls->size(); ++i)
            loadControl(*band, controls->at(i), i);
    }
    r.Finish();
}

// The place reads like "Detail.Controls[2]", so errors name the band and the control's index.
void TBRDefinitionLoader::loadControl(TBRCustomBand &band, const QJsonValue &value, int index)
{
    const QString place = QStringLiteral("%1.Controls[%2]").arg(band.Name()).arg(index);
    Reader r(m_file, place, value.toObject());
    if (!value.isObject())
        r.Fail(u"Controls"_qs, QStringLiteral("expected an object, found %1").arg(jsonTypeName(value)));
    const QString className = r.RequiredString(u"Class"_qs);
    std::unique_ptr<TBRPrintable> created = m_registry.CreateControl(className);
    if (!created)
        r.Fail(u"Class"_qs, QStringLiteral("unknown control class \"%1\"").arg(className));
    const QString name = takeName(r, false);
    created->SetName(name);
    // Placed first: the settings below then format and size the control as on its band.
    TBRPrintable &control = *band.AddPrintable(std::move(created));
    loadPrintableCommon(r, control);
    r.Finish();
}

void TBRDefinitionLoader::loadPrintableCommon(Reader &r, TBRPrintable &control)
{
    auto *label = dynamic_cast<TBRCustomLabel *>(&control);
    // Auto-size first, so that a label keeping its size does not shrink to its caption while
    // the font below is set. Then geometry, appearance and content; alignment last, as it
    // moves the control.
    if (label)
        if (const auto v = r.Bool(u"AutoSize"_qs))
            label->SetAutoSize(*v);
    if (const auto v = r.Native(u"Left"_qs))
        control.Size().SetLeft(*v);
    if (const auto v = r.Native(u"Top"_qs))
        control.Size().SetTop(*v);
    if (const auto v = r.Native(u"Width"_qs))
        control.Size().SetWidth(*v);
    if (const auto v = r.Native(u"Height"_qs))
        control.Size().SetHeight(*v);
    if (const auto v = r.Bool(u"Enabled"_qs))
        control.SetEnabled(*v);
    if (const auto v = r.Bool(u"Visible"_qs))
        control.SetVisible(*v);
    if (const auto v = r.Color(u"Color"_qs))
        control.SetColor(*v);
    if (r.Has(u"Font"_qs))
        control.SetFont(font(r, u"Font"_qs, control.Font()));
    frame(r, control.Frame());

    // Each class-specific block below is chosen by dynamic_cast. A control whose class derives
    // from several of these types reads the keys of each matching block.
    auto *memo = dynamic_cast<TBRMemo *>(&control);
    auto *dbText = dynamic_cast<TBRDBText *>(&control);
    auto *expr = dynamic_cast<TBRExpr *>(&control);
    auto *sysData = dynamic_cast<TBRSysData *>(&control);
    if (label) {
        if (const auto v = r.Bool(u"AutoStretch"_qs))
            label->SetAutoStretch(*v);
        if (const auto v = r.Bool(u"WordWrap"_qs))
            label->SetWordWrap(*v);
        if (const auto v = r.Bool(u"ShrinkToFit"_qs))
            label->SetShrinkToFit(*v);
        handler(r, u"OnPrint"_qs, HandlerKind::LabelPrint,
            [label](const auto &set) { label->OnPrint = set.labelPrint; });
        // Caption is read only for labels that are none of memo, DB text, expression or system
        // data.
        if (!memo && !dbText && !expr && !sysData)
            if (const auto v = r.String(u"Caption"_qs))
                label->SetCaption(*v);
    }
    if (memo)
        if (const auto v = r.Strings(u"Lines"_qs))
            memo->SetLines(*v);
    if (dbText) {
        if (const auto v = r.String(u"DataSet"_qs))
            dbText->SetDataSet(dataSet(r, u"DataSet"_qs, *v));
        if (const auto v = r.String(u"DataField"_qs))
            dbText->SetDataField(*v);
        if (const auto v = r.String(u"Mask"_qs))
            dbText->SetMask(*v);
        // Checked after both keys, so their order in the JSON does not matter. A field without a
        // data set fails, while a data set without a field is accepted.
        if (!dbText->DataField().isEmpty() && !dbText->DataSet())
            r.Fail(u"DataSet"_qs, QStringLiteral("a data field needs its data set"));
    }
    if (expr) {
        if (const auto v = r.String(u"Expression"_qs))
            expr->SetExpression(*v);
        if (const auto v = r.String(u"Mask"_qs))
            expr->SetMask(*v);
        if (const auto v = r.Bool(u"ResetAfterPrint"_qs))
            expr->SetResetAfterPrint(*v);
        // A null target, meaning the report was named, makes the report the master. Otherwise the
        // target must be a TBRSubDetail, and its controller becomes the master.
        bandLink(r, u"Master"_qs, [this, expr](Reader &lr, TBRCustomBand *target) {
            if (!target) {
                expr->SetMaster(m_report);
                return;
            }
            auto *sub = dynamic_cast<TBRSubDetail *>(target);
            if (!sub)
                lr.Fail(u"Master"_qs, QStringLiteral("%1 is not a sub-detail band").arg(target->Name()));
            expr->SetMaster(&sub->Controller());
        });
    }
    if (sysData) {
        if (const auto v = r.Enum(u"Data"_qs, sysDataNames()))
            sysData->SetData(*v);
        if (const auto v = r.String(u"Text"_qs))
            sysData->SetText(*v);
    }

    if (auto *shape = dynamic_cast<TBRShape *>(&control)) {
        if (const auto v = r.Enum(u"Shape"_qs, shapeNames()))
            shape->SetShape(*v);
        shape->SetPen(pen(r, shape->Pen()));
        shape->SetBrush(brush(r, shape->Brush()));
        // The negated range test also rejects NaN, which plain comparisons would let through.
        if (const auto v = r.Number(u"RoundFactor"_qs)) {
            if (!(*v >= 0 && *v <= 1))
                r.Fail(u"RoundFactor"_qs, QStringLiteral("must lie between 0 and 1"));
            shape->SetRoundFactor(float(*v));
        }
        // VertAdjust is bounded on both sides by kMaxNative.
        if (const auto v = r.Integer(u"VertAdjust"_qs, -kMaxNative, kMaxNative))
            shape->SetVertAdjust(*v);
    }
    if (auto *shape = dynamic_cast<TBRPDFShape *>(&control)) {
        if (const auto v = r.Enum(u"ShapeType"_qs, shapeNames()))
            shape->SetShapeType(*v);
        shape->SetPen(pen(r, shape->Pen()));
        shape->SetBrush(brush(r, shape->Brush()));
        if (const auto v = r.Integer(u"VertAdjust"_qs, -kMaxNative, kMaxNative))
            shape->SetVertAdjust(*v);
    }
    if (auto *rule = dynamic_cast<TBRHRule *>(&control)) {
        rule->SetPen(pen(r, rule->Pen()));
        rule->SetBrush(brush(r, rule->Brush()));
        if (const auto v = r.Integer(u"VertAdjust"_qs, -kMaxNative, kMaxNative))
            rule->SetVertAdjust(*v);
    }
    if (auto *image = dynamic_cast<TBRImage *>(&control)) {
        if (const auto v = r.Bool(u"Stretch"_qs))
            image->SetStretch(*v);
        if (const auto v = r.Bool(u"Center"_qs))
            image->SetCenter(*v);
        if (const auto v = r.Bool(u"AutoSize"_qs))
            image->SetAutoSize(*v);
        if (const auto v = r.String(u"Picture"_qs))
            image->SetPicture(picture(r, u"Picture"_qs, *v));
    }
    if (auto *image = dynamic_cast<TBRGrImage *>(&control)) {
        if (const auto v = r.Bool(u"Stretch"_qs))
            image->SetStretch(*v);
        if (const auto v = r.Bool(u"Center"_qs))
            image->SetCenter(*v);
        if (const auto v = r.Bool(u"ClipImage"_qs))
            image->SetClipImage(*v);
        if (const auto v = r.Bool(u"AutoSize"_qs))
            image->SetAutoSize(*v);
        if (const auto v = r.String(u"Picture"_qs))
            image->SetPicture(picture(r, u"Picture"_qs, *v));
    }
    // Shared by both database image classes: reads the data set, field and stretch/center keys,
    // then requires a data set whenever a field is given.
    const auto imageField = [this, &r](auto *image) {
        if (const auto v = r.String(u"DataSet"_qs))
            image->SetDataSet(dataSet(r, u"DataSet"_qs, *v));
        if (const auto v = r.String(u"DataField"_qs))
            image->SetDataField(*v);
        if (const auto v = r.Bool(u"Stretch"_qs))
            image->SetStretch(*v);
        if (const auto v = r.Bool(u"Center"_qs))
            image->SetCenter(*v);
        if (!image->DataField().isEmpty() && !image->DataSet())
            r.Fail(u"DataSet"_qs, QStringLiteral("a data field needs its data set"));
    };
    if (auto *image = dynamic_cast<TBRDBImage *>(&control))
        imageField(image);
    if (auto *image = dynamic_cast<TBRGrDBImage *>(&control)) {
        imageField(image);
        if (const auto v = r.Bool(u"ClipImage"_qs))
            image->SetClipImage(*v);
        if (const auto v = r.Enum(u"FitMode"_qs, fitModeNames()))
            image->SetFitMode(*v);
    }

    // After the picture, which sets the transparency of its own.
    if (const auto v = r.Bool(u"Transparent"_qs))
        control.SetTransparent(*v);
    // Alignment comes last because it moves the control, which must already have its size and
    // content.
    if (const auto v = r.Enum(u"Alignment"_qs, alignmentNames()))
        control.SetAlignment(*v);
    if (const auto v = r.Bool(u"AlignToBand"_qs))
        control.SetAlignToBand(*v);
}

// Parses bytes already in memory; fileName serves for error messages and as the folder that
// pictures are read from.
std::unique_ptr<TBRDefinition> BRLoadDefinitionData(const QByteArray &json, const QString &fileName,
    const TBRDataSetOwner *owner, const TBRClassRegistry &registry)
{
    TBRDefinitionLoader loader(fileName, owner, registry);
    return loader.Load(json);
}

std::unique_ptr<TBRDefinition> BRLoadDefinition(
    const QString &fileName, const TBRDataSetOwner *owner, const TBRClassRegistry &registry)
{
    // The file size is checked before reading, and at most one byte past the limit is read. A file
    // that grows after the check is still refused by Load's own size test.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EBRError(
            QStringLiteral("%1: cannot read the definition: %2").arg(fileName, file.errorString()));
    if (file.size() > kMaxFileBytes)
        throw EBRError(
            QStringLiteral("%1: the file is larger than %2 bytes").arg(fileName).arg(kMaxFileBytes));
    return BRLoadDefinitionData(file.read(kMaxFileBytes + 1), fileName, owner, registry);
}

// ---- TBRDefinitionLibrary

TBRDefinition &TBRDefinitionLibrary::Load(
    const QString &fileName, const TBRDataSetOwner *owner, const TBRClassRegistry &registry)
{
    return Add(BRLoadDefinition(fileName, owner, registry));
}

// A null definition is refused, and so is a report name already loaded in any letter case; the new
// definition is then dropped.
TBRDefinition &TBRDefinitionLibrary::Add(std::unique_ptr<TBRDefinition> definition)
{
    if (!definition)
        throw EBRError(QStringLiteral("No definition to add"));
    if (Find(definition->Name()))
        throw EBRError(QStringLiteral("%1: a report named %2 is already loaded")
                           .arg(definition->FileName(), definition->Name()));
    m_definitions.push_back(std::move(definition));
    return *m_definitions.back();
}

// Linear case-insensitive search; returns null when no loaded report has the name.
TBRDefinition *TBRDefinitionLibrary::Find(const QString &reportName) const
{
    for (const auto &definition : m_definitions)
        if (definition->Name().compare(reportName, Qt::CaseInsensitive) == 0)
            return definition.get();
    return nullptr;
}

// Same lookup as Find, but throws when the name is not loaded.
TBRDefinition &TBRDefinitionLibrary::Definition(const QString &reportName) const
{
    TBRDefinition *found = Find(reportName);
    if (!found)
        throw EBRError(QStringLiteral("No report named %1 is loaded").arg(reportName));
    return *found;
}

// Names come out in the order their definitions were added.
QStringList TBRDefinitionLibrary::ReportNames() const
{
    QStringList names;
    for (const auto &definition : m_definitions)
        names << definition->Name();
    return names;
}
