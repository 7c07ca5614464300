#pragma once
// TBRPrintable: the base of every control that a band (or the report itself) prints. The
// control's true geometry is its Size in 0.1 mm; the pixel bounds are only the design view
// of it at the current zoom. A band owns its printables (unique_ptr); a printable only points
// at its parent report and band, which it reaches through the two small interfaces below:
// TCustomBandRep implements TBRPrintableReport and TBRCustomBand implements TBRPrintableBand.
// During a run every Size value is read in 0.1 mm and Print receives the band's origin on
// the page in 0.1 mm.
#include "report/BRExportIntf.h"
#include "report/BRUnits.h"

#include "platform/gdi/GdiTypes.h"

#include <QString>

#include <memory>

namespace platform::gdi {
class Canvas;
}

class TBRPrinter;
class TBRExportFilter;
class TBRFrame;
class TBRPrintable;
class TBREvEnvironment;
class TBRDataSetList;

// Something that keeps a list of clients told about each record (BandNotification with
// operation 0): the report's controller, or a sub-detail's controller.
class TBRNotifySource
{
public:
    virtual ~TBRNotifySource();
    virtual void AddNotifyClient(TBRPrintable *client) = 0;
};

// What a printable asks of the report it belongs to (implemented by TCustomBandRep).
class TBRPrintableReport : public TBRNotifySource
{
public:
    // The printer object of the run in progress (null while idle).
    virtual TBRPrinter *BRPrinter() const = 0;
    // True except during an export run: controls draw on the printer canvas.
    virtual bool NormalEnd() const = 0;
    // True while generating into an export filter; ExportFilter is then the filter.
    virtual bool Exporting() const = 0;
    virtual TBRExportFilter *ExportFilter() const = 0;
    // Despite its name: the height in screen pixels of a line of text in font (the labels
    // call it with "W" and use it as their line height); 0 when measuring fails.
    virtual int TextWidth(const platform::gdi::Font &font, const QString &text) const = 0;
    // The width of text in font as printed, in 96-dpi screen pixels.
    virtual int PrinterTextWidth(const platform::gdi::Font &font, const QString &text) const = 0;
    virtual int Zoom() const = 0; // percent
    // The unit in which a designer or property reader sees sizes.
    virtual TBRUnit Units() const { return TBRUnit::Native; }
    virtual bool Designing() const = 0;
    // Run state for system data.
    virtual int PageNumber() const = 0;
    virtual QString ReportTitle() const = 0;
    // Whether RecordCount and RecordNumber are meaningful (the report has a controller).
    virtual bool HasDetailCount() const = 0;
    virtual int RecordCount() const = 0;
    virtual int RecordNumber() const = 0;
    // The report's own expression environment and the data-set list of the run.
    virtual TBREvEnvironment *Functions() const = 0;
    virtual TBRDataSetList *RunDataSets() const = 0;
    // The report's design view is stale (a printable moved).
    virtual void InvalidateDesign() { }
};

// What a printable asks of the band it is placed on (implemented by TBRCustomBand).
class TBRPrintableBand
{
public:
    virtual ~TBRPrintableBand();
    // Width of the band's design view in pixels (for AlignToBand).
    virtual int BandPixelWidth() const = 0;
    // Whether the band may grow by extra more (0.1 mm) on the current page.
    virtual bool CanGrow(long double extra) const = 0;
    // Grows the band for a stretching control (see the band's Grow): result receives the
    // band's extra height that this control's lines may use; grown is the control's own flag.
    virtual bool Grow(long double &result, bool &grown, long double extra) = 0;
};

// Position and size of a printable in 0.1 mm (Native). Created at 1 mm x 1 mm.
class TBRPrintableSize
{
public:
    explicit TBRPrintableSize(TBRPrintable *owner);

    long double Height() const { return m_height; }
    long double Left() const { return m_left; }
    long double Top() const { return m_top; }
    long double Width() const { return m_width; }
    // Setters store the value and apply it to the owner's pixel bounds.
    void SetHeight(long double value);
    void SetLeft(long double value);
    void SetTop(long double value);
    void SetWidth(long double value);

    // The design-view zoom in percent (100 at creation); writing re-applies the bounds.
    int Zoom() const { return m_zoom; }
    void SetZoom(int zoom);
    // The same values in the unit a designer or a property reader sees them in: the report's,
    // taken when the control is placed and whenever the report's unit changes (Native until
    // then, and during a run); Characters follow the control's font. Indexes in the order of
    // the stored values.
    enum TBRMeasure { HeightIndex, LeftIndex, TopIndex, WidthIndex };
    TBRUnit Units() const { return m_units; }
    void SetUnits(TBRUnit units) { m_units = units; }
    long double Measure(TBRMeasure index) const;
    void SetMeasure(TBRMeasure index, long double value);

    // Conversions of the design view: 254 / 96 * pixels * 100 / zoom = 0.1 mm.
    long double ToPixels(long double native) const;
    long double FromPixels(long double pixels) const;

    // Puts the values into the owner's pixel bounds.
    void UpdateControl();
    bool Updating() const { return m_updating; }

private:
    TBRPrintable *m_owner;
    long double m_height = 10.0L;
    long double m_left = 10.0L;
    long double m_top = 10.0L;
    long double m_width = 10.0L;
    int m_zoom = 100;
    bool m_updating = false;
    TBRUnit m_units = TBRUnit::Native;
};

// The design-time editors of the printables: the neutral one, a label's, an expression's.
enum class TBREditorClass { Printable, Label, Expr };

class TBRPrintable
{
public:
    TBRPrintable();
    virtual ~TBRPrintable();
    TBRPrintable(const TBRPrintable &) = delete;
    TBRPrintable &operator=(const TBRPrintable &) = delete;

    QString Name() const { return m_name; }
    virtual void SetName(const QString &name) { m_name = name; }

    // Geometry.
    TBRPrintableSize &Size() { return *m_size; }
    const TBRPrintableSize &Size() const { return *m_size; }
    int Zoom() const { return m_size->Zoom(); }
    void SetZoom(int zoom) { m_size->SetZoom(zoom); }
    // Design-view pixel bounds (10 x 10 at creation).
    int PixelLeft() const { return m_pixLeft; }
    int PixelTop() const { return m_pixTop; }
    int PixelWidth() const { return m_pixWidth; }
    int PixelHeight() const { return m_pixHeight; }
    // Moves the design view; unless it comes from the Size itself, the Size follows.
    virtual void SetBounds(int left, int top, int width, int height);
    // While loading, bounds are kept aside; Loaded applies the Size and then those bounds.
    void SetLoading(bool loading) { m_loading = loading; }
    bool Loading() const { return m_loading; }
    virtual void Loaded();

    // Alignment in the band.
    TAlignment Alignment() const { return m_alignment; }
    virtual void SetAlignment(TAlignment value);
    bool AlignToBand() const { return m_alignToBand; }
    void SetAlignToBand(bool value);
    virtual void AlignInBand();

    // Appearance.
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value) { m_enabled = value; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool value) { m_visible = value; }
    platform::gdi::ColorRef Color() const { return m_color; }
    void SetColor(platform::gdi::ColorRef value) { m_color = value; }
    const platform::gdi::Font &Font() const { return m_font; }
    virtual void SetFont(const platform::gdi::Font &font) { m_font = font; }
    // Transparent = not opaque.
    bool Transparent() const { return !m_opaque; }
    void SetTransparent(bool value) { m_opaque = !value; }
    TBRFrame &Frame() { return *m_frame; }
    const TBRFrame &Frame() const { return *m_frame; }

    // The band the control is placed on (null when placed on the report itself) and the
    // report (null while there is none); neither is owned.
    TBRPrintableBand *ParentBand() const { return m_parentBand; }
    TBRPrintableReport *ParentReport() const { return m_parentReport; }
    // Called by the panel that takes the control: a band of report, or the report itself
    // (band null); both null when the control is taken off its panel.
    virtual void SetParent(TBRPrintableReport *report, TBRPrintableBand *band);
    bool HasParent() const { return m_parentReport != nullptr || m_parentBand != nullptr; }
    bool Designing() const;

    // The run.
    bool Prepared() const { return m_prepared; }
    bool PrintFinished() const { return m_printFinished; }
    // Whether the last Print put out part of a content that continues (see PrintFinished).
    // A control that puts out nothing even at the top of an empty column never will: the
    // band cuts it there (CutPrint) and goes on.
    bool PrintProgressed() const { return m_printProgressed; }
    void CutPrint() { m_printFinished = true; }
    TBRPrinter *BRPrinter() const { return m_brPrinter; }

    // True when Enabled, or when the control is not Visible.
    virtual bool IsEnabled() const;
    // The design-time editor the control asks for (the editors live with the dialogs).
    virtual TBREditorClass GetEditorClass() const { return TBREditorClass::Printable; }
    virtual void Prepare();
    // Prints at the band's origin on the page (ofsX, ofsY in 0.1 mm). The base paints the frame.
    virtual void Print(int ofsX, int ofsY);
    // Operation 0: a record is about to print (aggregates); 2: the band was resized.
    virtual void BandNotification(void *sender, int operation);
    virtual void Unprepare();
    // The height (0.1 mm) the control needs for the current data; the base leaves it alone.
    virtual void GetExpandedHeight(long double &height);
    // Fills text from the control's data; the base does nothing.
    virtual void FormatData(QString &text);

    // Design view (not while prepared): background, corner marks and frame.
    virtual void Paint(platform::gdi::Canvas &canvas);

protected:
    void SetPrintFinished(bool value) { m_printFinished = value; }
    void SetPrintProgressed(bool value) { m_printProgressed = value; }
    // Paints the frame around r (device pixels) with the printer's scale. An export filter
    // gets the control's background too unless withBackground is false (the control gave it
    // before its content).
    void PaintFrame(platform::gdi::Canvas &canvas, const platform::gdi::Rect &r, long double xFactor,
                    long double yFactor, bool withBackground = true);

private:
    friend class TBRPrintableSize;
    void setPixelBounds(int left, int top, int width, int height);

    QString m_name;
    TAlignment m_alignment = taLeftJustify;
    bool m_alignToBand = false;
    bool m_aligning = false;
    std::unique_ptr<TBRFrame> m_frame;
    bool m_prepared = false;
    TBRPrintableReport *m_parentReport = nullptr;
    TBRPrintableBand *m_parentBand = nullptr;
    bool m_printFinished = true;
    bool m_printProgressed = false;
    TBRPrinter *m_brPrinter = nullptr;
    std::unique_ptr<TBRPrintableSize> m_size;
    bool m_loading = false;
    int m_loadedTop = 0, m_loadedWidth = 0, m_loadedHeight = 0, m_loadedLeft = 0;
    platform::gdi::ColorRef m_color = platform::gdi::kWhite;
    platform::gdi::Font m_font;
    bool m_enabled = true;
    bool m_visible = true;
    bool m_opaque = true;
    int m_pixLeft = 0, m_pixTop = 0, m_pixWidth = 10, m_pixHeight = 10;
};
