#pragma once
// The printable controls of a report: text controls (TBRCustomLabel and its labels, memos,
// data fields, expressions and system data) and the shapes and pictures. Each prints on the
// run's printer canvas in device pixels converted from 0.1 mm (while the report's NormalEnd
// is set) and feeds an active export filter (while Exporting): TextOut for each text line
// with its position in 0.1 mm, AcceptGraphic for shapes, pictures and filled backgrounds
// with their position in output pixels. Data sets are not owned: their owner keeps them
// alive while the controls point at them.
#include "report/BRPrintable.h"

#include "platform/gdi/Picture.h"
#include "platform/text/Regional.h"

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <memory>

class TBRDataSet;
class TBREvaluator;

enum TBiDiMode : int { bdLeftToRight = 0, bdRightToLeft = 1 };

// ---- text controls

class TBRCustomLabel : public TBRPrintable
{
public:
    // May change the text about to be printed (that print only).
    using TBRLabelOnPrintEvent = std::function<void(TBRCustomLabel &sender, QString &value)>;

    TBRCustomLabel();
    ~TBRCustomLabel() override;

    QString Caption() const { return m_caption; }
    // Sets the design text and the print text and formats the lines again.
    void SetCaption(const QString &value);
    QString PrintCaption() const { return m_printCaption; }
    void SetPrintCaption(const QString &value) { m_printCaption = value; }

    // An auto-sized control takes the width of its text and keeps the aligned edge of its box
    // as laid out (the left edge, the right edge or the centre), whatever order its bounds,
    // alignment and text are set in; without AutoSize it prints in that box.
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool value);
    bool AutoStretch() const { return m_autoStretch; }
    void SetAutoStretch(bool value) { m_autoStretch = value; }
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool value) { m_wordWrap = value; }
    // A fixed-size control (AutoSize off) whose text does not fit its box whole prints it in
    // a smaller font: the largest whole point size (down to 1) at which no character is cut
    // and there are no more lines than the box holds at the design size (LinesInBox; any
    // number with AutoStretch).
    bool ShrinkToFit() const { return m_shrinkToFit; }
    void SetShrinkToFit(bool value) { m_shrinkToFit = value; }
    TBiDiMode BiDiMode() const { return m_biDiMode; }
    void SetBiDiMode(TBiDiMode value) { m_biDiMode = value; }

    // The stored font size (points); Loaded applies it to the font when positive.
    int FontSize() const { return m_fontSize; }
    void SetFontSize(int value) { m_fontSize = value; }

    const QStringList &FormattedLines() const { return m_formattedLines; }
    // How many lines of its font the box prints whole: the lines advance by the text height
    // on the output canvas of the run under way (a stored page's 96-dpi measure outside a
    // run), and a line prints only when it ends within the box.
    int LinesInBox() const;
    const QStringList &Lines() const { return m_lines; }
    int NextLine() const { return m_nextLine; }

    TBRLabelOnPrintEvent OnPrint;

    // Whether the text comes from PrintCaption (true) or from Lines (false).
    virtual bool CaptionBased() const { return m_captionBased; }
    // Rebuilds FormattedLines from the text, wrapping to the width, and sizes the control.
    virtual void FormatLines();

    void SetName(const QString &name) override;
    void SetParent(TBRPrintableReport *report, TBRPrintableBand *band) override;
    void SetFont(const platform::gdi::Font &font) override;
    void SetAlignment(TAlignment value) override;
    void SetBounds(int left, int top, int width, int height) override;
    void Loaded() override;
    void Prepare() override;
    void Print(int ofsX, int ofsY) override;
    void Unprepare() override;
    void Paint(platform::gdi::Canvas &canvas) override;

protected:
    void SetLinesText(const QString &text);
    void SetLinesList(const QStringList &lines) { m_lines = lines; }
    // The alignment as drawn: mirrored for right-to-left reading when the control allows it.
    virtual bool MirrorsAlignment() const { return m_biDiMode == bdRightToLeft; }
    TAlignment DrawnAlignment() const;
    // The report's line height in screen pixels at the control's zoom.
    int ReportLineHeight() const;

private:
    class Formatter;
    int textWidth(const QString &text) const;
    // Whether the formatted lines hold the whole text within the box's width and in at most
    // maxLines lines (see ShrinkToFit).
    bool textFitsBox(int maxLines) const;
    // The height by which the printed lines advance, in 0.1 mm (see LinesInBox).
    long double printedLineHeight() const;
    // Whether line index (counted from the box's top) ends within room, the box's height
    // and allowance below its top; a stretching label grows its band by a line and room with it.
    bool lineFits(long double &room, int index, long double lineHeight, long double x, long double y,
                  long double w, long double h, long double &extra, bool &expanded);
    // Gives the filter the opaque background of the box at x, y, w, h (0.1 mm): white only
    // where a frame marks the control out.
    void exportBackground(TBRExportFilter &filter, long double x, long double y, long double w, long double h);

    // Takes the control's box as the laid-out one when something but the auto-sizing moved
    // or sized it.
    void noteLaidOutBox();

    QString m_caption;
    QString m_printCaption;
    // The box as laid out (0.1 mm), and the left and width the control had when last placed,
    // by the auto-sizing or by noteLaidOutBox.
    long double m_boxLeft = 0, m_boxWidth = 0;
    long double m_placedLeft = 0, m_placedWidth = 0;
    bool m_autoSize = true;
    bool m_autoStretch = false;
    bool m_wordWrap = true;
    bool m_shrinkToFit = false;
    int m_fontSize = 0;
    QStringList m_formattedLines;
    QStringList m_lines;
    int m_nextLine = 0;
    bool m_sizing = false;
    bool m_captionBased = true;
    TBiDiMode m_biDiMode = bdLeftToRight;
};

// A static text; the application sets its Caption at run time.
class TBRLabel : public TBRCustomLabel
{
public:
    TBREditorClass GetEditorClass() const override { return TBREditorClass::Label; }
};

// A list of lines.
class TBRMemo : public TBRCustomLabel
{
public:
    void SetLines(const QStringList &lines) { SetLinesList(lines); }
    bool CaptionBased() const override { return false; }
    void Print(int ofsX, int ofsY) override;
    void GetExpandedHeight(long double &height) override;
    void Paint(platform::gdi::Canvas &canvas) override;
};

// The value of one field of a data set for the current record.
class TBRDBText : public TBRCustomLabel
{
public:
    TBRDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TBRDataSet *dataSet) { m_dataSet = dataSet; }
    QString DataField() const { return m_dataField; }
    // Also shows the field name as the design caption.
    void SetDataField(const QString &value);
    QString Mask() const { return m_mask; }
    void SetMask(const QString &value) { m_mask = value; }
    bool IsMemo() const { return m_isMemo; }
    // Regional settings of the display formats (Turkish by default).
    void SetRegional(const platform::text::Regional &regional) { m_regional = regional; }

    bool CaptionBased() const override { return !m_isMemo; }
    void Prepare() override;
    void Print(int ofsX, int ofsY) override;
    void Unprepare() override;
    void FormatData(QString &text) override;
    void GetExpandedHeight(long double &height) override;

protected:
    bool MirrorsAlignment() const override;

private:
    void refreshField();
    // The formatted value into text (or into Lines for a memo field).
    void formatValue(QString &text);

    TBRDataSet *m_dataSet = nullptr;
    QString m_dataField;
    QString m_mask;
    int m_fieldIndex = -1;
    bool m_fieldIndexValid = false;
    bool m_isMemo = false;
    platform::text::Regional m_regional;
};

// An expression of the report's expression language, computed at print time.
class TBRExpr : public TBRCustomLabel
{
public:
    TBRExpr();
    ~TBRExpr() override;
    TBREditorClass GetEditorClass() const override { return TBREditorClass::Expr; }

    QString Expression() const { return m_expression; }
    void SetExpression(const QString &value);
    QString Mask() const { return m_mask; }
    void SetMask(const QString &value);
    // Whose records drive the aggregates (the report, or a sub-detail's controller); null =
    // the report when the expression aggregates. Not owned.
    TBRNotifySource *Master() const { return m_master; }
    void SetMaster(TBRNotifySource *master) { m_master = master; }
    bool ResetAfterPrint() const { return m_resetAfterPrint; }
    void SetResetAfterPrint(bool value) { m_resetAfterPrint = value; }
    TBREvaluator &Evaluator() { return *m_evaluator; }
    void SetRegional(const platform::text::Regional &regional) { m_regional = regional; }

    void Prepare() override;
    void Print(int ofsX, int ofsY) override;
    void Unprepare() override;
    void BandNotification(void *sender, int operation) override;
    void Reset();

private:
    std::unique_ptr<TBREvaluator> m_evaluator;
    QString m_expression;
    QString m_mask;
    TBRNotifySource *m_master = nullptr;
    bool m_resetAfterPrint = false;
    platform::text::Regional m_regional;
};

enum TBRSysDataType : int {
    brsTime,
    brsDate,
    brsDateTime,
    brsPageNumber,
    brsReportTitle,
    brsDetailCount,
    brsDetailNo
};

// A system value (time, date, page number, title, record count or number) after a prefix.
class TBRSysData : public TBRCustomLabel
{
public:
    using TClock = std::function<QDateTime()>;

    TBRSysData();
    TBRSysDataType Data() const { return m_data; }
    void SetData(TBRSysDataType value);
    QString Text() const { return m_text; }
    void SetText(const QString &value);
    // The clock of the time and date values (the system clock by default).
    void SetClock(TClock clock) { m_clock = std::move(clock); }
    void SetRegional(const platform::text::Regional &regional) { m_regional = regional; }

    void Print(int ofsX, int ofsY) override;

private:
    void setDesignCaption();

    TBRSysDataType m_data = brsTime;
    QString m_text;
    TClock m_clock;
    platform::text::Regional m_regional;
};

// ---- shapes and pictures

enum TBRShapeType : int {
    brsRectangle,
    brsCircle,
    brsVertLine,
    brsHorLine,
    brsTopAndBottom,
    brsRightAndLeft,
    brsRoundRect
};

class TBRShape : public TBRPrintable
{
public:
    TBRShape();

    TBRShapeType Shape() const { return m_shape; }
    void SetShape(TBRShapeType value) { m_shape = value; }
    const platform::gdi::Brush &Brush() const { return m_brush; }
    void SetBrush(const platform::gdi::Brush &value) { m_brush = value; }
    const platform::gdi::Pen &Pen() const { return m_pen; }
    void SetPen(const platform::gdi::Pen &value) { m_pen = value; }
    // Corner size of brsRoundRect as a fraction of the width.
    float RoundFactor() const { return m_roundFactor; }
    void SetRoundFactor(float value) { m_roundFactor = value; }
    // Stored with the layout; printing does not use it.
    int VertAdjust() const { return m_vertAdjust; }
    void SetVertAdjust(int value) { m_vertAdjust = value; }

    void Print(int ofsX, int ofsY) override;
    void Paint(platform::gdi::Canvas &canvas) override;

private:
    TBRShapeType m_shape = brsRectangle;
    platform::gdi::Brush m_brush;
    platform::gdi::Pen m_pen;
    float m_roundFactor = 0.0f;
    int m_vertAdjust = 0;
};

// Stretch-draws a picture into dest; a bitmap goes as device-independent bits with the
// colour-on-colour stretch mode unless it is monochrome.
void BRDrawPicture(platform::gdi::Canvas &canvas, const platform::gdi::Rect &dest,
                   const platform::gdi::Picture &picture);
// The picture's natural size in output pixels of the printer (screen pixels at 96 per inch).
platform::gdi::Rect BRNaturalPictureRect(const TBRPrinter &printer, int left, int top,
                                         const platform::gdi::Picture &picture);
// The picture held by field of the current record, or an empty one when the field is not a
// blob or its bytes are not a picture.
platform::gdi::Picture BRPictureFromField(const TBRDataSet &dataSet, int field);
// Whether the field holds a blob (its value is bytes).
bool BRIsBlobField(const TBRDataSet &dataSet, int field);

// A picture stored in the layout.
class TBRImage : public TBRPrintable
{
public:
    TBRImage();

    const platform::gdi::Picture &Picture() const { return m_picture; }
    void SetPicture(const platform::gdi::Picture &picture);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool value);
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool value);
    bool Center() const { return m_center; }
    void SetCenter(bool value);

    void Print(int ofsX, int ofsY) override;
    void Paint(platform::gdi::Canvas &canvas) override;

private:
    void pictureChanged();

    platform::gdi::Picture m_picture;
    bool m_autoSize = false;
    bool m_stretch = false;
    bool m_center = false;
};

// A picture held in a blob field of the current record.
class TBRDBImage : public TBRPrintable
{
public:
    TBRDBImage();

    TBRDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TBRDataSet *dataSet) { m_dataSet = dataSet; }
    QString DataField() const { return m_dataField; }
    void SetDataField(const QString &value) { m_dataField = value; }
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool value) { m_stretch = value; }
    bool Center() const { return m_center; }
    void SetCenter(bool value) { m_center = value; }
    // The resolved field (-1 when none).
    int Field() const { return m_field; }

    void Prepare() override;
    void Print(int ofsX, int ofsY) override;
    void Unprepare() override;
    void GetExpandedHeight(long double &height) override;
    void Paint(platform::gdi::Canvas &canvas) override;

private:
    TBRDataSet *m_dataSet = nullptr;
    QString m_dataField;
    bool m_stretch = false;
    bool m_center = true;
    int m_field = -1;
};
