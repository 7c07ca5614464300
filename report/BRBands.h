#pragma once
// Report panels and bands. TBRBasePanel is the plain model of a report or band panel: name,
// pixel bounds on the design surface, colour, font, frame, zoom and the printable controls it
// owns. A band is a horizontal strip that prints its controls as a whole; the report decides
// when a band prints (BandRpt.h, BRController.h), the band decides whether and where it
// fits, grows for stretching controls, prints its controls, background and frame, and prints
// its child band. Bands are owned by their report (TCustomBandRep); every pointer between
// bands is non-owning. Heights and positions are in 0.1 mm (Size) unless a name says pixels.
#include "platform/gdi/GdiTypes.h"
#include "report/BRExpr.h"
#include "report/BRPrintable.h"
#include "report/BRUnits.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TBRPrintable;
class TCustomBandRep;
class TBRCustomController;
class TBRController;
class TBRDataSet;

// ---- panels

class TBRBasePanel
{
public:
    TBRBasePanel();
    virtual ~TBRBasePanel();
    Q_DISABLE_COPY_MOVE(TBRBasePanel)

    QString Name() const { return m_name; }
    virtual void SetName(const QString &name) { m_name = name; }

    // Bounds on the design surface in screen pixels.
    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    virtual void SetBounds(int left, int top, int width, int height);

    platform::gdi::ColorRef Color() const { return m_color; }
    void SetColor(platform::gdi::ColorRef color) { m_color = color; }
    bool Enabled() const { return m_enabled; }
    virtual void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    platform::gdi::Font &Font() { return m_font; }
    const platform::gdi::Font &Font() const { return m_font; }
    void SetFont(const platform::gdi::Font &font) { m_font = font; }

    TBRFrame &Frame() { return m_frame; }
    const TBRFrame &Frame() const { return m_frame; }
    // Copies the given frame's settings into the owned frame.
    void SetFrame(const TBRFrame &frame) { m_frame.Assign(frame); }

    int Zoom() const { return m_zoom; }
    // 0 is ignored; otherwise stored and handed to every printable on the panel.
    virtual void SetZoom(int zoom);
    int RulerFontSize() const { return m_rulerFontSize; }
    // Before painting rulers a band or report takes its report's font size.
    void RulerFontSizeFrom(int size) { m_rulerFontSize = size; }

    // The printable controls on the panel, in control order (owned). AddPrintable places the
    // control on this panel (SetParent with the panel's report and band).
    TBRPrintable *AddPrintable(std::unique_ptr<TBRPrintable> printable);
    std::unique_ptr<TBRPrintable> RemovePrintable(TBRPrintable *printable);
    const std::vector<std::unique_ptr<TBRPrintable>> &Printables() const { return m_printables; }
    TBRPrintable *FindPrintable(const QString &name) const;

    // Prepare or unprepare every printable on the panel (report runs).
    void PrepareControls();
    void UnprepareControls();

    // Design surface, in the panel's own pixels: the background (silver when disabled).
    virtual void Paint(platform::gdi::Canvas &canvas);
    // Ruler lines for units across the panel; numbers only when withNumbers (reports).
    virtual void PaintRuler(platform::gdi::Canvas &canvas, TBRUnit units, bool withNumbers);

protected:
    // Places a printable on this panel (the report places it with no band).
    virtual void placePrintable(TBRPrintable *printable);

private:
    QString m_name;
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    platform::gdi::ColorRef m_color = platform::gdi::kWhite;
    bool m_enabled = true;
    bool m_visible = true;
    platform::gdi::Font m_font;
    TBRFrame m_frame;
    int m_zoom = 100;
    int m_rulerFontSize = 12;
    std::vector<std::unique_ptr<TBRPrintable>> m_printables;
};

// ---- bands

enum class TBRBandType : quint8 {
    rbTitle = 0,
    rbPageHeader = 1,
    rbDetail = 2,
    rbPageFooter = 3,
    rbSummary = 4,
    rbGroupHeader = 5,
    rbGroupFooter = 6,
    rbSubDetail = 7,
    rbColumnHeader = 8,
    rbOverlay = 9,
    rbChild = 10
};

// Designer title ("Page Header") and name base ("PageHeaderBand") of a kind.
QString BRBandTypeTitle(TBRBandType type);
QString BRBandTypeName(TBRBandType type);

// The fit test of a band about to print: whether it starts a new column (or page) first, and
// what happens to the run's continuation mark. height is the band's height with its linked
// bands, rounded; available the space left in the column; emptyPageRoom the space of an
// empty column (all 0.1 mm); columnEmpty whether nothing was printed in the column yet.
struct TBRBandFit {
    enum Mark { Keep, Set, Clear };
    bool newColumn = false;
    Mark mark = Keep;
    friend bool operator==(const TBRBandFit &, const TBRBandFit &) = default;
};
TBRBandFit BRBandFit(TBRBandType type, int pageNumber, int height, int available, long double emptyPageRoom,
                     bool columnEmpty);

class TBRCustomBand;
using TBRBandBeforePrintEvent = std::function<void(TBRCustomBand &sender, bool &printBand)>;
using TBRBandAfterPrintEvent = std::function<void(TBRCustomBand &sender, bool bandPrinted)>;

class TBRCustomBand : public TBRBasePanel, public TBRPrintableBand
{
public:
    // A band of 40 screen pixels' height; Size holds the height in 0.1 mm.
    explicit TBRCustomBand(TBRBandType type = TBRBandType::rbDetail);
    ~TBRCustomBand() override;

    TBRBandType BandType() const { return m_bandType; }
    void SetBandType(TBRBandType type);
    virtual QString GetBandTypeTitle() const { return BRBandTypeTitle(m_bandType); }
    virtual QString GetBandTypeName() const { return BRBandTypeName(m_bandType); }

    TCustomBandRep *ParentReport() const { return m_report; }
    // Set by the report when the band joins it.
    virtual void SetParentReport(TCustomBandRep *report);

    TBRBandSize &Size() { return m_size; }
    const TBRBandSize &Size() const { return m_size; }
    TBRUnit Units() const { return m_size.Units(); }
    void SetUnits(TBRUnit units);
    void SetZoom(int zoom) override;
    void SetBounds(int left, int top, int width, int height) override;

    bool AlignToBottom = false;
    bool TransparentBand = false;
    bool ForceNewColumn = false;
    bool ForceNewPage = false;
    bool PreCaluculateBandHeight = false;
    bool KeepOnOnePage = false;
    TBRBandBeforePrintEvent BeforePrint;
    TBRBandAfterPrintEvent AfterPrint;

    // A band kept together with this one in the fit test; a chain back to this band is
    // refused (answers false).
    TBRCustomBand *LinkBand() const { return m_linkBand; }
    bool SetLinkBand(TBRCustomBand *band);

    // The child band that prints right after this one (found in the report's band list).
    TBRCustomBand *ChildBand() const;
    bool HasChild() const { return ChildBand() != nullptr; }
    // true creates a TBRChildBand on the report; false frees the child, handing its own
    // child to this band.
    void SetHasChild(bool hasChild);

    // The controller whose detail band this is (set by the loop; not owned).
    TBRCustomController *Controller() const { return m_controller; }
    void SetController(TBRCustomController *controller) { m_controller = controller; }

    // The band's turn (called by the report's PrintBand).
    virtual void Print();
    // Height needed by the stretching controls for the current data (0.1 mm).
    long double StretchHeight() const;
    // Size.Height, with the linked bands' heights when withLinked.
    long double BandHeight(bool withLinked) const;
    // The height (0.1 mm) the band prints at before any growth: its own, or more where an
    // enabled control reaches below it. Page footers and bottom-aligned bands keep this room.
    long double ContentHeight() const;
    // Growth asked for by stretching controls during this print (0.1 mm).
    long double ExtraHeight() const { return m_extraHeight; }
    bool CanGrow(long double extra) const override;
    bool Grow(long double &result, bool &grown, long double extra) override;
    int BandPixelWidth() const override { return Width(); }
    // The band's last output rectangle in device pixels.
    platform::gdi::Rect PrintRect() const { return m_printRect; }

    // Does nothing; a hook for descendants.
    virtual void BandHook() { }

    // Design surface: background, ruler, outline, frame and the kind's title.
    void Paint(platform::gdi::Canvas &canvas) override;

protected:
    void placePrintable(TBRPrintable *printable) override;
    TCustomBandRep *m_report = nullptr;

private:
    void printControls();

    TBRBandType m_bandType;
    TBRBandSize m_size;
    TBRCustomBand *m_linkBand = nullptr;
    TBRCustomController *m_controller = nullptr;
    long double m_extraHeight = 0;
    platform::gdi::Rect m_printRect;
};

class TBRBand : public TBRCustomBand
{
public:
    explicit TBRBand(TBRBandType type = TBRBandType::rbDetail) : TBRCustomBand(type) { }
};

// Prints right after its ParentBand.
class TBRChildBand : public TBRCustomBand
{
public:
    TBRChildBand() : TBRCustomBand(TBRBandType::rbChild) { }
    TBRCustomBand *ParentBand() const { return m_parentBand; }
    // A chain back to this band is refused (answers false).
    bool SetParentBand(TBRCustomBand *band);

private:
    TBRCustomBand *m_parentBand = nullptr;
};

// ---- groups and sub-details

// A group-header band with an expression: when its value changes between records, the
// controller prints the footer of the ending group and this band as the new header.
// Master is the report or a controller band (any other panel is ignored).
class TBRGroup : public TBRCustomBand
{
public:
    TBRGroup();
    ~TBRGroup() override;

    QString Expression;
    bool ReprintOnNewPage = false;

    TBRCustomBand *FooterBand() const { return m_footerBand; }
    // The footer becomes an rbGroupFooter band.
    void SetFooterBand(TBRCustomBand *band);
    TBRBasePanel *Master() const { return m_master; }
    void SetMaster(TBRBasePanel *master);
    void SetParentReport(TCustomBandRep *report) override;

    // The run (called by the controller).
    void Prepare();
    void Unprepare();
    // Evaluates the expression; Changed when the value differs from the last one.
    bool CheckChange();
    // Evaluates and stores the value, marking the group changed.
    void ForceChange();
    void PrintHeader();
    void PrintFooter();
    void CheckReprint();

    bool Changed() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }
    bool HasValue() const { return m_hasValue; }
    void SetHasValue(bool hasValue) { m_hasValue = hasValue; }
    bool InGroup() const { return m_inGroup; }

private:
    TBREvResult evaluate();

    TBRCustomBand *m_footerBand = nullptr;
    TBRBasePanel *m_master = nullptr;
    std::unique_ptr<TBREvaluator> m_evaluator;
    bool m_changed = false;
    TBREvResult m_lastValue;
    bool m_hasValue = false;
    bool m_inGroup = false;
    int m_headerPage = 1;
};

// Whether two expression results differ for a group (kinds first; error values never do).
bool BRGroupValueChanged(const TBREvResult &last, const TBREvResult &value);

// A band with a controller of its own (owned). Master is the report or another controller
// band; a chain back to this band is refused.
class TBRControllerBand : public TBRCustomBand
{
public:
    explicit TBRControllerBand(TBRBandType type);
    ~TBRControllerBand() override;

    TBRController &Controller() { return *m_ownController; }
    const TBRController &Controller() const { return *m_ownController; }
    TBRBasePanel *Master() const { return m_master; }
    bool SetMaster(TBRBasePanel *master);
    void SetParentReport(TCustomBandRep *report) override;
    // Adds the band (with its child chain) to the report's print list.
    virtual void RegisterBands();

private:
    std::unique_ptr<TBRController> m_ownController;
    TBRBasePanel *m_master = nullptr;
};

using TBROnNeedDataEvent = std::function<void(TBRBasePanel *sender, bool &moreData)>;

// A detail band whose own data set (or OnNeedData) runs completely for every record of its
// master, with optional header and footer bands.
class TBRSubDetail : public TBRControllerBand
{
public:
    TBRSubDetail();

    TBRDataSet *DataSet() const;
    void SetDataSet(TBRDataSet *dataSet);
    TBRCustomBand *HeaderBand() const;
    void SetHeaderBand(TBRCustomBand *band); // becomes rbGroupHeader
    TBRCustomBand *FooterBand() const;
    void SetFooterBand(TBRCustomBand *band); // becomes rbGroupFooter
    bool PrintBefore() const;
    void SetPrintBefore(bool value);
    bool PrintIfEmpty() const;
    void SetPrintIfEmpty(bool value);
    void SetOnNeedData(TBROnNeedDataEvent handler);

    // Bands.HasHeader / Bands.HasFooter: create or free the band on the report.
    bool HasHeader() const { return HeaderBand() != nullptr; }
    void SetHasHeader(bool value);
    bool HasFooter() const { return FooterBand() != nullptr; }
    void SetHasFooter(bool value);

    void RegisterBands() override;
};
