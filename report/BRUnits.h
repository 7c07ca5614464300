#pragma once
// Units, page setup and frames of the report model.
// Every size and position of a report is kept in tenths of a millimetre ("native" units)
// as long double; TBRUnitBase converts to and from the unit in which a designer or a
// property reader sees the values. TBRBandSize holds a band's height and width, TBRPage the
// paper, margins and columns of a report, TBRFrame the lines drawn around a band, a
// printable or the page. None of these own the object they describe.
#include "platform/gdi/GdiTypes.h"
#include "report/BRPrinterSettings.h"

#include <QtGlobal>

#include <vector>

namespace platform::gdi {
class Canvas;
}
class TBRBasePanel;
class TCustomBandRep;
class TBRCustomBand;
class TBRExportFilter;

enum class TBRUnit : quint8 { MM = 0, Inches = 1, Pixels = 2, Characters = 3, Native = 4 };

// What a conversion needs besides the value: the screen's pixels per inch, the zoom in
// percent and the absolute font size in points (Characters).
struct TBRUnitContext {
    int screenPixelsPerInch = 96;
    int zoom = 100;
    int fontSize = 10;
};

// Pure conversions between native units (0.1 mm) and unit.
long double BRFromNative(TBRUnit unit, bool horizontal, long double value, const TBRUnitContext &context);
long double BRToNative(TBRUnit unit, bool horizontal, long double value, const TBRUnitContext &context);
// The unit a new size object starts with: Inches where the measurement system is U.S.
TBRUnit BRDefaultUnits(bool usMeasurement = false);
// Round halves to even, as an int (the engine's Round).
int BRRound(long double value);

// Keeps values in native units and converts them for readers in the current unit.
class TBRUnitBase
{
public:
    TBRUnitBase();
    virtual ~TBRUnitBase();
    Q_DISABLE_COPY_MOVE(TBRUnitBase)

    virtual long double FromNative(TBRUnit units, bool horizontal, long double value) const;
    virtual long double ToNative(TBRUnit units, bool horizontal, long double value) const;

    TBRUnit Units() const { return m_units; }
    virtual void SetUnits(TBRUnit units);
    // A temporary switch of unit and its end.
    void SaveUnits() { m_savedUnits = m_units; }
    void RestoreUnits() { SetUnits(m_savedUnits); }

    int Zoom() const { return m_zoom; }
    void SetZoom(int zoom) { m_zoom = zoom; }
    int ScreenPixelsPerInch() const { return m_screenPixelsPerInch; }
    void SetScreenPixelsPerInch(int ppi) { m_screenPixelsPerInch = ppi; }
    // The font whose size the Characters unit follows (not owned; 10 points when null).
    void SetFontSource(const platform::gdi::Font *font) { m_font = font; }
    int FontSize() const;

    // A value changed: the control's bounds follow.
    virtual void Changed() { UpdateControl(); }
    virtual void UpdateControl() { }
    bool Updating() const { return m_updating; }

    // The stored form "Values": the native values in the descendant's order.
    virtual std::vector<long double> Values() const { return {}; }
    virtual void SetValues(const std::vector<long double> &) { }

protected:
    TBRUnitContext Context() const;
    bool m_updating = false;

private:
    int m_screenPixelsPerInch = 96;
    TBRUnit m_units;
    TBRUnit m_savedUnits;
    int m_zoom = 100;
    const platform::gdi::Font *m_font = nullptr;
};

// Height and width of a band. A new one holds Height 20 and Width 40 (native).
class TBRBandSize : public TBRUnitBase
{
public:
    explicit TBRBandSize(TBRCustomBand *band = nullptr);

    long double Height() const { return FromNative(Units(), false, m_height); }
    void SetHeight(long double value);
    long double Width() const { return FromNative(Units(), true, m_width); }
    void SetWidth(long double value);
    // The stored values in 0.1 mm, whatever the unit.
    long double NativeHeight() const { return m_height; }
    long double NativeWidth() const { return m_width; }

    void UpdateControl() override;
    std::vector<long double> Values() const override { return {m_height, m_width}; }
    void SetValues(const std::vector<long double> &values) override;

private:
    TBRCustomBand *m_band;
    long double m_height = 20;
    long double m_width = 40;
};

// Paper, margins and columns of a report. Values are read and written in Units().
class TBRPage : public TBRUnitBase
{
public:
    enum Index { BottomMarginIndex, LengthIndex, TopMarginIndex, WidthIndex, LeftMarginIndex,
                 RightMarginIndex, ColumnSpaceIndex, ValueCount };

    // Defaults by measurement system: U.S. Letter with 0.5 inch margins in Inches, else A4
    // with 10 mm margins in MM.
    explicit TBRPage(TCustomBandRep *report = nullptr, bool usMeasurement = false);

    long double Value(Index index) const;
    void SetValue(Index index, long double value);
    long double NativeValue(Index index) const { return m_values[index]; }

    long double BottomMargin() const { return Value(BottomMarginIndex); }
    void SetBottomMargin(long double v) { SetValue(BottomMarginIndex, v); }
    long double Length() const { return Value(LengthIndex); }
    void SetLength(long double v) { SetValue(LengthIndex, v); } // only with Custom paper
    long double TopMargin() const { return Value(TopMarginIndex); }
    void SetTopMargin(long double v) { SetValue(TopMarginIndex, v); }
    long double Width() const { return Value(WidthIndex); }
    void SetWidth(long double v) { SetValue(WidthIndex, v); } // only with Custom paper
    long double LeftMargin() const { return Value(LeftMarginIndex); }
    void SetLeftMargin(long double v) { SetValue(LeftMarginIndex, v); }
    long double RightMargin() const { return Value(RightMarginIndex); }
    void SetRightMargin(long double v) { SetValue(RightMarginIndex, v); }
    long double ColumnSpace() const { return Value(ColumnSpaceIndex); }
    void SetColumnSpace(long double v) { SetValue(ColumnSpaceIndex, v); }

    int Columns() const { return m_columns; }
    void SetColumns(int columns); // ignored unless positive
    int Orientation() const { return m_orientation; } // 0 portrait, 1 landscape
    void SetOrientation(int orientation);
    TBRPaperSize PaperSize() const { return m_paperSize; }
    void SetPaperSize(TBRPaperSize size);
    bool Ruler() const { return m_ruler; }
    void SetRuler(bool ruler);

    void SetUnits(TBRUnit units) override;
    void UpdateControl() override;
    std::vector<long double> Values() const override;
    void SetValues(const std::vector<long double> &values) override;

    TCustomBandRep *Report() const { return m_report; }

private:
    void arrange();

    TCustomBandRep *m_report;
    long double m_values[ValueCount] = {};
    int m_columns = 1;
    int m_orientation = 0;
    TBRPaperSize m_paperSize = TBRPaperSize::A4;
    bool m_ruler = true;
};

// Lines around a band, a printable or the page. Width is in points (1/72 inch).
class TBRFrame
{
public:
    TBRFrame() = default;
    Q_DISABLE_COPY_MOVE(TBRFrame)

    platform::gdi::ColorRef Color = platform::gdi::kBlack;
    bool DrawTop = false;
    bool DrawBottom = false;
    bool DrawLeft = false;
    bool DrawRight = false;
    platform::gdi::PenStyle Style = platform::gdi::PenStyle::Solid;
    int Width = 1;

    bool AnyFrame() const { return DrawTop || DrawBottom || DrawLeft || DrawRight; }
    void Assign(const TBRFrame &other);

    // Thickness in device pixels of the left/right lines (factor: pixels per 0.1 mm).
    int SideThickness(long double factor) const;
    // Paints the drawn sides as filled strips inside rect (device pixels).
    void Paint(platform::gdi::Canvas &canvas, const platform::gdi::Rect &rect, long double xFactor,
               long double yFactor) const;
    // The same frame for an export filter: a fill first when fill is given (an opaque
    // printable's colour), then the drawn sides as line shapes, or one unfilled rectangle
    // when all four are drawn. rect and the shapes' bounds in device pixels.
    void Export(TBRExportFilter &filter, const platform::gdi::Rect &rect, long double xFactor,
                long double yFactor, const platform::gdi::ColorRef *fill = nullptr) const;
};
