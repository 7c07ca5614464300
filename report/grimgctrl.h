#pragma once
// The graphic printable controls: a horizontal rule, a shape that also reaches the PDF
// filter, a picture and a picture read from a blob field. Each prints through the run's
// printer object (positions from 0.1 mm through XPos/YPos) and, while the report exports,
// hands itself to the export filter's AcceptGraphic (the rule only to the HTML and PDF
// filters, the shape only to the PDF filter). Data sets are not owned.
#include "report/BRCtrls.h"

// How a database picture is fitted into the control when it is not stretched.
enum TFitMode : int { fmProportional, fmKeepWidth, fmKeepHeight, fmInsideProp };

// Whether the filter is the HTML document filter or the PDF document filter (known by the
// file extension each writes).
bool BRIsHtmlFilter(const TBRExportFilter &filter);
bool BRIsPdfFilter(const TBRExportFilter &filter);

// A line across the control at half its height. Created 100 x 10 pixels.
class TBRHRule : public TBRPrintable
{
public:
    TBRHRule();

    const platform::gdi::Brush &Brush() const { return m_brush; }
    void SetBrush(const platform::gdi::Brush &value) { m_brush = value; }
    const platform::gdi::Pen &Pen() const { return m_pen; }
    void SetPen(const platform::gdi::Pen &value) { m_pen = value; }
    // Stored with the layout; drawing does not use it.
    int VertAdjust() const { return m_vertAdjust; }
    void SetVertAdjust(int value) { m_vertAdjust = value; }

    void Print(int ofsX, int ofsY) override;
    void Paint(platform::gdi::Canvas &canvas) override;

private:
    platform::gdi::Brush m_brush;
    platform::gdi::Pen m_pen;
    int m_vertAdjust = 0;
};

// A shape; brsRoundRect draws nothing.
class TBRPDFShape : public TBRPrintable
{
public:
    const platform::gdi::Brush &Brush() const { return m_brush; }
    void SetBrush(const platform::gdi::Brush &value) { m_brush = value; }
    const platform::gdi::Pen &Pen() const { return m_pen; }
    void SetPen(const platform::gdi::Pen &value) { m_pen = value; }
    TBRShapeType ShapeType() const { return m_shapeType; }
    void SetShapeType(TBRShapeType value) { m_shapeType = value; }
    int VertAdjust() const { return m_vertAdjust; }
    void SetVertAdjust(int value) { m_vertAdjust = value; }

    void Print(int ofsX, int ofsY) override;
    void Paint(platform::gdi::Canvas &canvas) override;

private:
    platform::gdi::Brush m_brush;
    platform::gdi::Pen m_pen;
    TBRShapeType m_shapeType = brsRectangle;
    int m_vertAdjust = 0;
};

// A picture stored in the layout. Created 105 x 105 pixels.
class TBRGrImage : public TBRPrintable
{
public:
    TBRGrImage();

    const platform::gdi::Picture &Picture() const { return m_picture; }
    void SetPicture(const platform::gdi::Picture &picture);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool value);
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool value) { m_stretch = value; }
    bool Center() const { return m_center; }
    void SetCenter(bool value) { m_center = value; }
    bool ClipImage() const { return m_clipImage; }
    void SetClipImage(bool value) { m_clipImage = value; }

    void Print(int ofsX, int ofsY) override;
    void Paint(platform::gdi::Canvas &canvas) override;

private:
    void pictureChanged();

    platform::gdi::Picture m_picture;
    bool m_autoSize = false;
    bool m_stretch = false;
    bool m_center = false;
    bool m_clipImage = false;
};

// A picture held in a blob field of the current record.
class TBRGrDBImage : public TBRPrintable
{
public:
    TBRDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TBRDataSet *dataSet) { m_dataSet = dataSet; }
    QString DataField() const { return m_dataField; }
    void SetDataField(const QString &value) { m_dataField = value; }
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool value) { m_stretch = value; }
    bool Center() const { return m_center; }
    void SetCenter(bool value) { m_center = value; }
    bool ClipImage() const { return m_clipImage; }
    void SetClipImage(bool value) { m_clipImage = value; }
    TFitMode FitMode() const { return m_fitMode; }
    void SetFitMode(TFitMode value) { m_fitMode = value; }
    int Field() const { return m_field; }

    void Prepare() override;
    void Print(int ofsX, int ofsY) override;
    void Unprepare() override;
    void Paint(platform::gdi::Canvas &canvas) override;

    // The rectangle (output pixels) a picture of pictureWidth x pictureHeight pixels takes
    // in the control at the band offset, by FitMode and Center (Stretch off).
    platform::gdi::Rect FittedRect(const TBRPrinter &printer, int ofsX, int ofsY, int pictureWidth,
                                   int pictureHeight) const;

private:
    TBRDataSet *m_dataSet = nullptr;
    QString m_dataField;
    bool m_stretch = false;
    bool m_center = false;
    bool m_clipImage = false;
    TFitMode m_fitMode = fmProportional;
    int m_field = -1;
};
