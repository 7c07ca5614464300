/*
 * Implements the band model. Panels own their printable controls, and bands keep their height in
 * 0.1 mm in Size beside their pixel bounds. A band's Print runs the fit test (BRBandFit) and any
 * column or page break, then outputs its background and controls, then prints its child band.
 * Printing works through the report: Print reads and moves the report's current position,
 * available space and continuation mark, and printControls repeats over new columns until every
 * control has finished. Groups, controller bands and sub-details call resortReport after each link
 * or type change, so the report's band order follows them.
 */
#include "report/BRBands.h"

#include "platform/gdi/Canvas.h"
#include "report/BRController.h"
#include "report/BRCtrls.h"
#include "report/BRExportIntf.h"
#include "report/BRExprEnv.h"
#include "report/BRPrintable.h"
#include "report/BRPrntr.h"
#include "report/BandRpt.h"

#include <algorithm>

namespace gdi = platform::gdi;

namespace {

// Screen pixels per 0.1 mm at 96 pixels per inch.
constexpr long double kScreenFactor = 96.0L / 254.0L;
// Height of a new band in screen pixels; the constructor turns it into Size's 0.1 mm height
// through SetBounds.
constexpr int kNewBandPixels = 40;

struct BandKindText {
    const char16_t *title;
    const char16_t *name;
};

constexpr BandKindText kBandKinds[] = {
    {u"Title", u"TitleBand"},
    {u"Page Header", u"PageHeaderBand"},
    {u"Detail", u"DetailBand"},
    {u"Page Footer", u"PageFooterBand"},
    {u"Summary", u"SummaryBand"},
    {u"Group Header", u"GroupHeaderBand"},
    {u"Group Footer", u"GroupFooterBand"},
    {u"Sub Detail", u"SubDetailBand"},
    {u"Column Header", u"ColumnHeaderBand"},
    {u"Overlay", u"OverlayBand"},
    {u"Child", u"ChildBand"},
};

const BandKindText &kindText(TBRBandType type)
{
    const auto index = static_cast<size_t>(type);
    // A band type outside the table, such as a value of 11, falls back to entry 2, the Detail
    // texts.
    return kBandKinds[index < std::size(kBandKinds) ? index : 2];
}

void resortReport(TCustomBandRep *report)
{
    // Sorts the report's bands and then lays them out again; for a band not yet on a report this
    // does nothing.
    if (report) {
        report->SortBands();
        report->ArrangeBands();
    }
}

} // namespace

QString BRBandTypeTitle(TBRBandType type)
{
    return QString::fromUtf16(kindText(type).title);
}

QString BRBandTypeName(TBRBandType type)
{
    return QString::fromUtf16(kindText(type).name);
}

// ---- TBRBasePanel

TBRBasePanel::TBRBasePanel() = default;

TBRBasePanel::~TBRBasePanel() = default;

void TBRBasePanel::SetBounds(int left, int top, int width, int height)
{
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
}

void TBRBasePanel::SetZoom(int zoom)
{
    // Zero is ignored, so a zero zoom never reaches the printables.
    if (zoom == 0)
        return;
    m_zoom = zoom;
    for (const auto &printable : m_printables)
        printable->SetZoom(zoom);
}

TBRPrintable *TBRBasePanel::AddPrintable(std::unique_ptr<TBRPrintable> printable)
{
    // The raw pointer is taken before ownership moves into the list. The control is then placed
    // through the virtual placePrintable, so on a band it gets the report and the band.
    TBRPrintable *added = printable.get();
    m_printables.push_back(std::move(printable));
    placePrintable(added);
    return added;
}

std::unique_ptr<TBRPrintable> TBRBasePanel::RemovePrintable(TBRPrintable *printable)
{
    const auto it = std::find_if(m_printables.begin(), m_printables.end(),
                                 [printable](const auto &p) { return p.get() == printable; });
    // A control not on this panel yields null and leaves the list unchanged. A control that is
    // found is detached from its report and band before ownership goes back to the caller.
    if (it == m_printables.end())
        return nullptr;
    std::unique_ptr<TBRPrintable> removed = std::move(*it);
    m_printables.erase(it);
    removed->SetParent(nullptr, nullptr);
    return removed;
}

TBRPrintable *TBRBasePanel::FindPrintable(const QString &name) const
{
    // Names are compared without case; the first match in control order wins.
    for (const auto &printable : m_printables)
        if (printable->Name().compare(name, Qt::CaseInsensitive) == 0)
            return printable.get();
    return nullptr;
}

void TBRBasePanel::PrepareControls()
{
    for (const auto &printable : m_printables)
        printable->Prepare();
}

void TBRBasePanel::UnprepareControls()
{
    for (const auto &printable : m_printables)
        printable->Unprepare();
}

void TBRBasePanel::placePrintable(TBRPrintable *printable)
{
    // On a bare panel a control gets neither a report nor a band.
    printable->SetParent(nullptr, nullptr);
}

// ---- TBRCustomBand

TBRCustomBand::TBRCustomBand(TBRBandType type)
    : m_bandType(type)
    , m_size(this)
{
    // Until the band joins a report, Size measures with the band's own font. The 40-pixel height
    // goes through SetBounds, so Size gets the matching 0.1 mm height.
    m_size.SetFontSource(&Font());
    SetBounds(0, 0, 0, kNewBandPixels);
}

TBRCustomBand::~TBRCustomBand() = default;

void TBRCustomBand::SetBandType(TBRBandType type)
{
    m_bandType = type;
    // The band's place in the report depends on its type, so a new type resorts the report.
    resortReport(m_report);
}

void TBRCustomBand::SetParentReport(TCustomBandRep *report)
{
    m_report = report;
    // A band that takes a report adopts its units, zoom and font, and every control is placed
    // again so it points at the report and this band. A null report leaves those settings as they
    // were.
    if (report) {
        m_size.SetUnits(report->Units());
        m_size.SetZoom(report->Zoom());
        m_size.SetFontSource(&report->Font());
    }
    for (const auto &printable : Printables())
        placePrintable(printable.get());
}

void TBRCustomBand::placePrintable(TBRPrintable *printable)
{
    printable->SetParent(m_report, this);
}

void TBRCustomBand::SetUnits(TBRUnit units)
{
    m_size.SetUnits(units);
    // Units are pushed down to each control's size as well as to the band's own.
    for (const auto &printable : Printables())
        printable->Size().SetUnits(units);
}

void TBRCustomBand::SetZoom(int zoom)
{
    if (zoom == 0)
        return;
    TBRBasePanel::SetZoom(zoom);
    m_size.SetZoom(zoom);
    // Changed lets Size act on the zoom it has just been given.
    m_size.Changed();
}

void TBRCustomBand::SetBounds(int left, int top, int width, int height)
{
    TBRBasePanel::SetBounds(left, top, width, height);
    // A height changed on the design surface becomes the band's height in 0.1 mm; a band that
    // is only moved keeps its exact height.
    if (!m_size.Updating()
        && height != BRRound(m_size.FromNative(TBRUnit::Pixels, false, m_size.NativeHeight()))) {
        const long double native = m_size.ToNative(TBRUnit::Pixels, false, height);
        m_size.SetValues({native, m_size.NativeWidth()});
    }
}

bool TBRCustomBand::SetLinkBand(TBRCustomBand *band)
{
    // Walks the chain from the new link; meeting this band means a loop, so band == this is
    // refused too. Example: with A linked to B, B.SetLinkBand(A) reaches B on A's chain and
    // answers false.
    for (TBRCustomBand *b = band; b; b = b->m_linkBand)
        if (b == this)
            return false;
    m_linkBand = band;
    return true;
}

TBRCustomBand *TBRCustomBand::ChildBand() const
{
    if (!m_report)
        return nullptr;
    // The report's band list is scanned on each call. Only a TBRChildBand still typed rbChild
    // whose ParentBand is this band counts, and the first one found is returned.
    for (TBRCustomBand *band : m_report->BandList()) {
        auto *child = dynamic_cast<TBRChildBand *>(band);
        if (child && child->m_bandType == TBRBandType::rbChild && child->ParentBand() == this)
            return child;
    }
    return nullptr;
}

void TBRCustomBand::SetHasChild(bool hasChild)
{
    if (!m_report || hasChild == HasChild())
        return;
    if (hasChild) {
        // The child is created on the report first and only then linked to this band.
        auto *child = m_report->NewBand<TBRChildBand>();
        child->SetParentBand(this);
        return;
    }
    // HasChild was true, so a child exists. Its own child is handed to this band before the free,
    // so the chain below stays attached.
    auto *child = static_cast<TBRChildBand *>(ChildBand());
    if (auto *grandChild = static_cast<TBRChildBand *>(child->ChildBand()))
        grandChild->SetParentBand(this);
    m_report->FreeBand(child);
}

long double TBRCustomBand::ContentHeight() const
{
    // A control placed below the band's height still belongs to the band: the band reaches
    // down to hold it, and grows from there as it does for a control inside it.
    long double height = m_size.NativeHeight();
    // Example: a band of height 300 with an enabled control at top 250 and height 100 answers 350.
    // Disabled controls never make it taller.
    for (const auto &printable : Printables())
        if (printable->Enabled())
            height = std::max(height, printable->Size().Top() + printable->Size().Height());
    return height;
}

long double TBRCustomBand::BandHeight(bool withLinked) const
{
    long double height = ContentHeight();
    // Linked bands are added recursively along the link chain; SetLinkBand refuses loops, so the
    // recursion ends.
    if (withLinked && m_linkBand)
        height += m_linkBand->BandHeight(true) + m_linkBand->Height();
    return height;
}

bool TBRCustomBand::CanGrow(long double extra) const
{
    if (!m_report)
        return false;
    // Both sides are compared as whole numbers after rounding. Example: with 1000 available,
    // content 900, growth so far 50 and extra 60, the sum is 1010, so the band cannot grow.
    // Without a report it never can.
    return static_cast<long long>(m_report->AvailableSpace())
           >= static_cast<long long>(BRRound(ContentHeight() + m_extraHeight + extra));
}

bool TBRCustomBand::Grow(long double &result, bool &grown, long double extra)
{
    if (!CanGrow(extra))
        return false;
    // If nothing has grown yet in this call and the extra is smaller than the growth already
    // granted, that growth covers it: result reports the existing growth and nothing is added.
    // Otherwise the extra is added on top and result holds the new total.
    if (!grown && extra < m_extraHeight) {
        result = m_extraHeight;
        grown = true;
        return true;
    }
    m_extraHeight += extra;
    result = m_extraHeight;
    grown = true;
    return false;
}

long double TBRCustomBand::StretchHeight() const
{
    long double s = m_size.Height();
    long double pad = 0;
    for (const auto &p : Printables()) {
        TBRPrintable *printable = p.get();
        // Only data text, data image and memo controls are measured; the others keep their
        // designed places.
        const bool stretches = dynamic_cast<TBRDBText *>(printable) || dynamic_cast<TBRDBImage *>(printable)
                               || dynamic_cast<TBRMemo *>(printable);
        if (!stretches || !printable->Enabled())
            continue;
        // GetExpandedHeight may raise the pixel height to what the current data needs.
        long double expanded = printable->PixelHeight();
        printable->GetExpandedHeight(expanded);
        // Dividing pixels by kScreenFactor gives 0.1 mm. Example: a control at pixel 10 that
        // expands to 86 pixels ends at 96 pixels, which is 254 in 0.1 mm.
        const long double t = (printable->PixelTop() + expanded) / kScreenFactor;
        if (t > s) {
            s = t;
            // pad is the designed gap below the lowest stretching control, so the stretched band
            // keeps that bottom margin; a negative gap counts as none.
            pad = (Height() - printable->PixelTop() - printable->PixelHeight() + 1) / kScreenFactor;
        }
    }
    return s + std::max<long double>(pad, 0);
}

namespace {

// Title, page header, page footer and overlay bands take no forced breaks and never mark the
// column's body.
bool fitExempt(TBRBandType type)
{
    return type == TBRBandType::rbTitle || type == TBRBandType::rbPageHeader || type == TBRBandType::rbPageFooter
           || type == TBRBandType::rbOverlay;
}

// The space (0.1 mm) of a column that holds nothing but its headers: from where its first
// band of the body began (or begins) down to the page footers; before page 1, the page
// length less both margins.
long double emptyColumnRoom(const TCustomBandRep &report)
{
    // Example: with 1200 left, a body that began at 400 and a current position of 900, the
    // column's empty room is 1700.
    if (report.PageNumber() > 0)
        return report.AvailableSpace()
               + (report.ColumnHasBody() ? report.CurrentY() - report.ColumnBodyTop() : 0);
    const TBRPage &page = report.Page();
    return page.NativeValue(TBRPage::LengthIndex)
           - (page.NativeValue(TBRPage::BottomMarginIndex) + page.NativeValue(TBRPage::TopMarginIndex));
}

} // namespace

TBRBandFit BRBandFit(TBRBandType type, int pageNumber, int height, int available, long double emptyPageRoom,
                     bool columnEmpty)
{
    // A band that does not fit moves to a new column or page. One that would not fit on an
    // empty page either prints once at the top of an empty column, cut by the paper; on page
    // 0 the first band begins page 1.
    const bool detail = type == TBRBandType::rbDetail;
    // Only detail bands set or clear the continuation mark; other kinds keep it.
    const TBRBandFit::Mark moved = detail ? TBRBandFit::Set : TBRBandFit::Keep;
    // A band too tall for the space left moves on, unless it would not fit an empty page and the
    // column is still empty. Example: a detail band of height 500, with 300 available, an
    // empty-page room of 2500 and a column that has a body, starts a new column and sets the mark.
    // Page footers never move.
    if (type != TBRBandType::rbPageFooter && height > available && (height <= emptyPageRoom || !columnEmpty))
        return TBRBandFit {true, moved};
    // Example: a band of height 3000 in an empty column, where an empty page holds 2500, prints in
    // place with no new column, and a detail band clears the mark.
    if (pageNumber > 0)
        return TBRBandFit {false, detail ? TBRBandFit::Clear : TBRBandFit::Keep};
    return TBRBandFit {true, moved};
}

void TBRCustomBand::Print()
{
    TCustomBandRep *report = m_report;
    if (!report)
        return;
    bool printIt = Enabled();
    // BeforePrint runs only for enabled bands and may veto printing through printIt.
    if (Enabled() && BeforePrint)
        BeforePrint(*this, printIt);

    if (!printIt) {
        // A disabled band still notifies its controller; a band vetoed by BeforePrint does not.
        if (!Enabled() && m_controller)
            m_controller->NotifyClients(0);
    } else {
        // A group header repeated at the top of a new column or page is one of its headers:
        // it does not count as the column's body, so its own breaks find the column new.
        const bool repeated = report->RepeatingHeaders();
        // Forced breaks apply from page 1 on and never to fit-exempt kinds. A band printed while
        // the continuation mark is set takes no new page.
        if (!fitExempt(m_bandType) && report->PageNumber() > 0 && ForceNewPage && !report->ContinuationMark()) {
            report->PageBreak();
        } else if (!fitExempt(m_bandType) && report->PageNumber() > 0 && ForceNewColumn) {
            report->ColumnBreak();
        } else {
            const TBRBandFit fit = BRBandFit(m_bandType, report->PageNumber(), BRRound(BandHeight(true)),
                                             report->AvailableSpace(), emptyColumnRoom(*report),
                                             !report->ColumnHasBody());
            // Keep leaves the report's mark as it is; Set and Clear write it.
            if (fit.mark != TBRBandFit::Keep)
                report->SetContinuationMark(fit.mark == TBRBandFit::Set);
            if (fit.newColumn)
                report->NewColumn();
        }

        if (m_controller)
            m_controller->NotifyClients(0);
        // Content that cannot fit a whole column is not kept together: it prints as it comes.
        if (KeepOnOnePage && StretchHeight() > report->AvailableSpace()
            && StretchHeight() <= emptyColumnRoom(*report))
            report->NewColumn();
        // Records follow the title: a later break is a real one.
        if (m_bandType == TBRBandType::rbDetail || m_bandType == TBRBandType::rbSubDetail)
            report->SetHeaderJustPrinted(false);
        // Column headers, child bands and repeated group headers leave the column's body unmarked.
        // A group header marks it with true, every other kind with false.
        if (!fitExempt(m_bandType) && m_bandType != TBRBandType::rbColumnHeader
            && m_bandType != TBRBandType::rbChild && !repeated)
            report->MarkColumnBody(m_bandType == TBRBandType::rbGroupHeader);

        TBRPrinter *printer = report->BRPrinter();
        if (!TransparentBand && printer) {
            // With PreCaluculateBandHeight the background covers the stretched height; otherwise
            // it covers the content height.
            const long double height = PreCaluculateBandHeight ? StretchHeight() : ContentHeight();
            m_printRect = gdi::Rect {printer->XPos(report->CurrentX()), printer->YPos(report->CurrentY()),
                                     printer->XPos(report->CurrentX() + m_size.Width()),
                                     printer->YPos(report->CurrentY() + height)};
            if (report->Exporting() && report->ExportFilter()) {
                // For export, the background goes out as a filled rectangle with no outline,
                // placed at the band's print position.
                TBRShape background;
                background.SetShape(brsRectangle);
                background.SetBrush(gdi::Brush {gdi::BrushStyle::Solid, Color()});
                background.SetPen(gdi::Pen {gdi::PenStyle::Clear, 0, Color()});
                background.Size().SetWidth(m_size.Width());
                background.Size().SetHeight(height);
                background.Size().SetLeft(0);
                background.Size().SetTop(0);
                report->ExportFilter()->AcceptGraphic(m_printRect.left, m_printRect.top, &background);
            }
        }
        // Height is in pixels; a band of zero height prints only its background and no controls.
        if (Height() != 0)
            printControls();
    }

    // AfterPrint runs for every band that has a report, printed or not, and learns which through
    // printIt.
    if (AfterPrint)
        AfterPrint(*this, printIt);

    if (TBRCustomBand *child = ChildBand()) {
        if (m_bandType == TBRBandType::rbPageFooter) {
            // The child of a page footer prints as a page footer (no fit test).
            child->m_bandType = TBRBandType::rbPageFooter;
            report->PrintBand(child);
            child->m_bandType = TBRBandType::rbChild;
        } else {
            report->PrintBand(child);
        }
    }
    // The mark is cleared after the band and its child chain, so it does not carry into the next
    // band.
    report->SetContinuationMark(false);
}

void TBRCustomBand::printControls()
{
    TCustomBandRep *report = m_report;
    TBRPrinter *printer = report->BRPrinter();
    if (!printer)
        return;
    gdi::Canvas *canvas = printer->Canvas();
    // On paper the background is filled here; for export it was sent from Print.
    if (!report->Exporting() && !TransparentBand && canvas) {
        canvas->setBrush(gdi::Brush {gdi::BrushStyle::Solid, Color()});
        canvas->fillRect(m_printRect);
    }
    // Growth starts from zero for this print; controls add to it through Grow.
    m_extraHeight = 0;
    bool first = true;
    bool allDone = true;
    // Whether the band prints where its column's body begins, with all the room it will
    // ever have.
    bool columnTop = !report->ColumnHasBody() || report->CurrentY() <= report->ColumnBodyTop();
    do {
        allDone = true;
        bool progressed = false; // by a control that goes on
        for (const auto &p : Printables()) {
            TBRPrintable *printable = p.get();
            if (!printable->Enabled())
                continue;
            // The first pass prints every enabled control; later passes, on new columns, print
            // only those still unfinished.
            if (first || !printable->PrintFinished()) {
                printable->Print(report->CurrentX(), report->CurrentY());
                progressed = progressed || (!printable->PrintFinished() && printable->PrintProgressed());
            }
            allDone = allDone && printable->PrintFinished();
        }
        // Without this cut, a control that cannot progress at the top of a column would open new
        // columns without end.
        if (!allDone && columnTop && !progressed) {
            // What goes on put nothing out at the top of a column: it never will. It is cut
            // here, and the run goes on.
            for (const auto &p : Printables())
                p->CutPrint();
            allDone = true;
        }
        // The rectangle covers the content plus the growth plus one. It is rebuilt on each pass,
        // so the frame is drawn on every column the band spans.
        m_printRect = gdi::Rect {printer->XPos(report->CurrentX()), printer->YPos(report->CurrentY()),
                                 printer->XPos(report->CurrentX() + m_size.Width()),
                                 printer->YPos(report->CurrentY() + ContentHeight() + m_extraHeight + 1)};
        if (Frame().AnyFrame() && printer->Canvas() && report->NormalEnd())
            Frame().Paint(*printer->Canvas(), m_printRect, printer->XFactor(), printer->YFactor());
        if (Frame().AnyFrame() && report->Exporting() && report->ExportFilter())
            Frame().Export(*report->ExportFilter(), m_printRect, printer->XFactor(), printer->YFactor());
        if (!allDone) {
            // Output is pending: the band continues in the next column or on the next page.
            report->SetContinuationMark(true);
            // After the new column the growth starts again at zero. A cancelled run leaves the
            // loop with output still pending.
            report->NewColumn();
            columnTop = true;
            m_extraHeight = 0;
            if (report->RunCancelled())
                break;
        }
        first = false;
    } while (!allDone);

    // The position is read after the last NewColumn, so it is moved on the column where the band
    // ended. Example: startY 900, content 300 and growth 45.6 give 900 + 346 = 1246.
    const int startY = report->CurrentY();
    const long double printed = ContentHeight() + m_extraHeight;
    report->SetCurrentY(startY + BRRound(printed));
    if (report->Exporting() && report->ExportFilter())
        report->ExportFilter()->AcceptBand(dynamic_cast<TBRBand *>(this), report->CurrentX(), startY, printed);
}

// ---- TBRChildBand

bool TBRChildBand::SetParentBand(TBRCustomBand *band)
{
    // Walks up through child bands only; a parent that is not a TBRChildBand ends the chain. band
    // == this is refused too.
    for (TBRCustomBand *b = band; b;) {
        if (b == this)
            return false;
        auto *child = dynamic_cast<TBRChildBand *>(b);
        b = child ? child->m_parentBand : nullptr;
    }
    m_parentBand = band;
    resortReport(m_report);
    return true;
}

// ---- TBRGroup

bool BRGroupValueChanged(const TBREvResult &last, const TBREvResult &value)
{
    // Results of different kinds always differ, while two error results never do, whatever their
    // texts. Floats compare exactly.
    if (value.kind != last.kind)
        return true;
    switch (value.kind) {
    case TBREvKind::Integer:
        return value.intValue != last.intValue;
    case TBREvKind::Float:
        return value.floatValue != last.floatValue;
    case TBREvKind::String:
        return value.stringValue != last.stringValue;
    case TBREvKind::Boolean:
        return value.boolValue != last.boolValue;
    case TBREvKind::Error:
        break;
    }
    return false;
}

// A group starts as a group-header band with an evaluator of its own.
TBRGroup::TBRGroup()
    : TBRCustomBand(TBRBandType::rbGroupHeader)
    , m_evaluator(std::make_unique<TBREvaluator>())
{
}

TBRGroup::~TBRGroup() = default;

void TBRGroup::SetFooterBand(TBRCustomBand *band)
{
    m_footerBand = band;
    // The footer is retyped, and the report is resorted even when the footer is cleared.
    if (band)
        band->SetBandType(TBRBandType::rbGroupFooter);
    resortReport(m_report);
}

void TBRGroup::SetMaster(TBRBasePanel *master)
{
    // A panel that is neither a report nor a controller band is ignored without any answer; null
    // clears the master.
    if (master && !dynamic_cast<TCustomBandRep *>(master) && !dynamic_cast<TBRControllerBand *>(master))
        return;
    m_master = master;
    resortReport(m_report);
}

void TBRGroup::SetParentReport(TCustomBandRep *report)
{
    TBRCustomBand::SetParentReport(report);
    // The report becomes the master only when no master was set.
    if (report && !m_master)
        m_master = report;
}

void TBRGroup::Prepare()
{
    if (m_report) {
        // Data sets and functions are given before Prepare compiles the expression. Resetting
        // m_hasValue makes the first CheckChange of a run report a change.
        m_evaluator->SetDataSets(m_report->RunDataSets());
        m_evaluator->SetEnvironment(m_report->Functions());
    }
    m_evaluator->Prepare(Expression);
    m_hasValue = false;
    m_headerPage = 1;
}

void TBRGroup::Unprepare()
{
    m_evaluator->Unprepare();
}

TBREvResult TBRGroup::evaluate()
{
    // An unprepared evaluator gives an error result. Since two error results never differ, such a
    // group changes only on its first record.
    if (!m_evaluator->Prepared())
        return TBREvResult::error(QString());
    return m_evaluator->Value();
}

bool TBRGroup::CheckChange()
{
    m_changed = false;
    const TBREvResult value = evaluate();
    // The first value after Prepare or SetHasValue(false) always counts as a change.
    if (!m_hasValue) {
        m_lastValue = value;
        m_changed = true;
        m_hasValue = true;
    } else if (BRGroupValueChanged(m_lastValue, value)) {
        m_lastValue = value;
        m_changed = true;
    }
    return m_changed;
}

void TBRGroup::ForceChange()
{
    m_lastValue = evaluate();
    m_changed = true;
    m_hasValue = true;
}

void TBRGroup::PrintHeader()
{
    if (!m_report)
        return;
    m_report->PrintBand(this);
    m_inGroup = true;
    // The header's page is kept for CheckReprint.
    m_headerPage = m_report->PageNumber();
}

void TBRGroup::PrintFooter()
{
    if (m_report && m_footerBand)
        m_report->PrintBand(m_footerBand);
    // The group ends even when there is no footer band to print.
    m_inGroup = false;
}

void TBRGroup::CheckReprint()
{
    const int page = m_report ? m_report->PageNumber() : 0;
    // Example: with the header on page 2, now on page 3 and ReprintOnNewPage set, the group is
    // changed and m_headerPage becomes 3, so a second check on page 3 answers false. Without a
    // report the page counts as 0.
    m_changed = ReprintOnNewPage && m_inGroup && m_headerPage != page;
    if (m_changed)
        m_headerPage = page;
}

// ---- TBRControllerBand

TBRControllerBand::TBRControllerBand(TBRBandType type)
    : TBRCustomBand(type)
    , m_ownController(std::make_unique<TBRController>(this, nullptr))
{
    // The band is both the detail band and the master object of its own controller.
    m_ownController->DetailBand = this;
    m_ownController->SetMasterObject(this);
}

TBRControllerBand::~TBRControllerBand() = default;

bool TBRControllerBand::SetMaster(TBRBasePanel *master)
{
    // First the kind check, then a walk up through the masters of controller bands. Example: if
    // A's master is B, then B.SetMaster(A) reaches B on A's chain and is refused. A refused master
    // leaves the old one in place.
    if (master && !dynamic_cast<TCustomBandRep *>(master) && !dynamic_cast<TBRControllerBand *>(master))
        return false;
    for (TBRBasePanel *m = master; m;) {
        if (m == this)
            return false;
        auto *band = dynamic_cast<TBRControllerBand *>(m);
        m = band ? band->m_master : nullptr;
    }
    m_master = master;
    // The controller gets the same master, so the band and its controller agree.
    m_ownController->SetMaster(master);
    resortReport(m_report);
    return true;
}

void TBRControllerBand::SetParentReport(TCustomBandRep *report)
{
    TBRCustomBand::SetParentReport(report);
    m_ownController->SetParentReport(report);
    // Without a master, the report becomes the master of both the band and its controller.
    if (report && !m_master) {
        m_master = report;
        m_ownController->SetMaster(report);
    }
}

void TBRControllerBand::RegisterBands()
{
    // Only the band itself is added; TBRSubDetail also adds its header and footer.
    if (m_report)
        m_report->AddPrintBand(this);
}

// ---- TBRSubDetail

TBRSubDetail::TBRSubDetail()
    : TBRControllerBand(TBRBandType::rbSubDetail)
{
}

TBRDataSet *TBRSubDetail::DataSet() const
{
    // The data set, header, footer and options all live on the band's own controller.
    return Controller().DataSet();
}

void TBRSubDetail::SetDataSet(TBRDataSet *dataSet)
{
    Controller().SetDataSet(dataSet);
}

TBRCustomBand *TBRSubDetail::HeaderBand() const
{
    return Controller().HeaderBand;
}

void TBRSubDetail::SetHeaderBand(TBRCustomBand *band)
{
    Controller().HeaderBand = band;
    // A header band is retyped as a group header before the report is resorted.
    if (band)
        band->SetBandType(TBRBandType::rbGroupHeader);
    resortReport(m_report);
}

TBRCustomBand *TBRSubDetail::FooterBand() const
{
    return Controller().FooterBand;
}

void TBRSubDetail::SetFooterBand(TBRCustomBand *band)
{
    Controller().FooterBand = band;
    if (band)
        band->SetBandType(TBRBandType::rbGroupFooter);
    resortReport(m_report);
}

bool TBRSubDetail::PrintBefore() const
{
    return Controller().PrintBefore();
}

void TBRSubDetail::SetPrintBefore(bool value)
{
    // An unchanged value skips the resort.
    if (value == PrintBefore())
        return;
    Controller().SetPrintBefore(value);
    resortReport(m_report);
}

bool TBRSubDetail::PrintIfEmpty() const
{
    return Controller().PrintIfEmpty();
}

void TBRSubDetail::SetPrintIfEmpty(bool value)
{
    Controller().SetPrintIfEmpty(value);
}

void TBRSubDetail::SetOnNeedData(TBROnNeedDataEvent handler)
{
    Controller().OnNeedData = std::move(handler);
}

void TBRSubDetail::SetHasHeader(bool value)
{
    if (!m_report || value == HasHeader())
        return;
    if (value) {
        // The header is created on the report as a group header and then attached through
        // SetHeaderBand.
        SetHeaderBand(m_report->CreateBand(TBRBandType::rbGroupHeader));
    } else {
        TBRCustomBand *band = HeaderBand();
        // The controller's pointer is cleared before the band is freed, so the controller never
        // holds a freed band.
        Controller().HeaderBand = nullptr;
        m_report->FreeBand(band);
    }
}

void TBRSubDetail::SetHasFooter(bool value)
{
    if (!m_report || value == HasFooter())
        return;
    if (value) {
        SetFooterBand(m_report->CreateBand(TBRBandType::rbGroupFooter));
    } else {
        TBRCustomBand *band = FooterBand();
        Controller().FooterBand = nullptr;
        m_report->FreeBand(band);
    }
}

void TBRSubDetail::RegisterBands()
{
    if (!m_report)
        return;
    // The bands are added in the order header, this band, footer.
    m_report->AddPrintBand(HeaderBand());
    m_report->AddPrintBand(this);
    m_report->AddPrintBand(FooterBand());
}
