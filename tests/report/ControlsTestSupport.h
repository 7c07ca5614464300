#pragma once
// Helpers of the printable-control tests: a report and a band that answer what controls
// ask of them, an export filter that records its calls, and a reader that turns a stored
// page back into simple drawing operations.
#include "PrintTestSupport.h"

#include "platform/gdi/EmfFormat.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/MetafileReader.h"
#include "report/BRCtrls.h"
#include "report/BRDataSets.h"
#include "report/BRExportIntf.h"
#include "report/BRExprEnv.h"
#include "report/BRPrntr.h"
#include "report/BRUnits.h"

#include <QList>
#include <QStringList>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace ctltest {

// A report in the middle of a run on page 1 of stored pages (96 dpi), or of a job on the
// print system's standard printer.
class FakeReport : public TBRPrintableReport
{
public:
    explicit FakeReport(TBRDestination destination = TBRDestination::StoredPages)
        : printer(TBRPrinter::Create(nullptr))
    {
        printer->SetDestination(destination);
        printer->BeginDoc();
        printer->NewPage();
    }
    ~FakeReport() override
    {
        if (printer->Status() == TBRPrinterStatus::Busy)
            printer->AbortDoc();
    }

    // Ends the run and reads page 1 back.
    platform::gdi::Metafile finish()
    {
        printer->EndDoc();
        return printer->GetPage(1).value_or(platform::gdi::Metafile());
    }

    TBRPrinter *BRPrinter() const override { return printer.get(); }
    bool NormalEnd() const override { return normalEnd; }
    bool Exporting() const override { return filter != nullptr; }
    TBRExportFilter *ExportFilter() const override { return filter; }
    int TextWidth(const platform::gdi::Font &font, const QString &) const override
    {
        return measurer.textHeight(font);
    }
    int PrinterTextWidth(const platform::gdi::Font &font, const QString &text) const override
    {
        return measurer.textWidth(font, text) + 1;
    }
    int Zoom() const override { return 100; }
    bool Designing() const override { return false; }
    int PageNumber() const override { return pageNumber; }
    QString ReportTitle() const override { return title; }
    bool HasDetailCount() const override { return hasDetailCount; }
    int RecordCount() const override { return recordCount; }
    int RecordNumber() const override { return recordNumber; }
    TBREvEnvironment *Functions() const override { return functions.get(); }
    TBRDataSetList *RunDataSets() const override { return const_cast<TBRDataSetList *>(&dataSets); }
    void AddNotifyClient(TBRPrintable *client) override { clients.push_back(client); }

    // Tells every client that a record is about to print.
    void notifyRecord()
    {
        for (TBRPrintable *c : clients)
            c->BandNotification(this, 0);
    }

    std::shared_ptr<TBRPrinter> printer;
    platform::gdi::TextMeasurer measurer {96};
    bool normalEnd = true;
    TBRExportFilter *filter = nullptr;
    int pageNumber = 1;
    QString title;
    bool hasDetailCount = true;
    int recordCount = 0;
    int recordNumber = 0;
    std::unique_ptr<TBREvEnvironment> functions = std::make_unique<TBREvEnvironment>();
    TBRDataSetList dataSets;
    std::vector<TBRPrintable *> clients;
};

// A band of a given height on a page with a given space left (both 0.1 mm), growing as the
// report's bands do.
class FakeBand : public TBRPrintableBand
{
public:
    int BandPixelWidth() const override { return pixelWidth; }
    bool CanGrow(long double extra) const override
    {
        return availableSpace >= std::llround(static_cast<double>(height + extraHeight + extra));
    }
    bool Grow(long double &result, bool &grown, long double extra) override
    {
        if (!CanGrow(extra))
            return false;
        if (!grown && extra < extraHeight) {
            result = extraHeight;
            grown = true;
            return true;
        }
        extraHeight += extra;
        result = extraHeight;
        grown = true;
        return false;
    }

    int pixelWidth = 500;
    long double height = 100;
    long double extraHeight = 0;
    long double availableSpace = 100000;
};

// Records what a report hands to an export filter.
class RecordingFilter : public TBRExportFilter
{
public:
    struct Text {
        long double x;
        long double y;
        platform::gdi::ColorRef background;
        TAlignment alignment;
        QString text;
        int fontSize; // points
    };
    struct Graphic {
        long double x = 0;
        long double y = 0;
        TBRPrintable *control = nullptr;
        // A shape's kind, brush and box (its Size values) while it was alive.
        int shape = -1;
        platform::gdi::Brush brush;
        long double left = 0, top = 0, width = 0, height = 0;
        // Its bounds in pixels, which is what the filters read.
        int pixelWidth = 0, pixelHeight = 0;
    };

    explicit RecordingFilter(const QString &extension = QStringLiteral("TXT"))
        : TBRExportFilter(QString())
        , m_extension(extension)
    {
    }
    QString FileExtension() const override { return m_extension; }
    void TextOut(long double x, long double y, const platform::gdi::Font &font, platform::gdi::ColorRef bg,
                 TAlignment alignment, const QString &text) override
    {
        texts.push_back({x, y, bg, alignment, text, font.size});
    }
    void AcceptGraphic(long double x, long double y, TBRPrintable *control) override
    {
        Graphic g;
        g.x = x;
        g.y = y;
        g.control = control;
        if (auto *shape = dynamic_cast<TBRShape *>(control)) {
            g.shape = shape->Shape();
            g.brush = shape->Brush();
            g.left = shape->Size().Left();
            g.top = shape->Size().Top();
            g.width = shape->Size().Width();
            g.height = shape->Size().Height();
        }
        g.pixelWidth = control->PixelWidth();
        g.pixelHeight = control->PixelHeight();
        graphics.push_back(g);
    }

    std::vector<Text> texts;
    std::vector<Graphic> graphics;

private:
    QString m_extension;
};

// One drawing record of a page: its type and integer arguments (texts: reference x, y).
struct Op {
    quint32 type = 0;
    std::vector<int> args;
    QString text;
};

inline std::vector<Op> readOps(const platform::gdi::Metafile &page)
{
    namespace emr = platform::gdi::emr;
    std::vector<Op> ops;
    platform::gdi::MetafileReader reader(page.bytes());
    while (reader.next()) {
        const QByteArrayView rec = reader.record();
        Op op;
        op.type = reader.type();
        auto ints = [&](int first, int count) {
            for (int i = 0; i < count; ++i)
                op.args.push_back(platform::gdi::readI32(rec, first + 4 * i).value_or(0));
        };
        switch (op.type) {
        case emr::ExtTextOutW:
        case emr::ExtTextOutA: {
            const auto t = platform::gdi::readTextRecord(rec);
            if (!t)
                continue;
            op.args = {t->reference.x(), t->reference.y()};
            op.text = t->text;
            break;
        }
        case emr::MoveToEx:
        case emr::LineTo:
            ints(8, 2);
            break;
        case emr::Rectangle:
        case emr::Ellipse:
            ints(8, 4);
            break;
        case emr::RoundRect:
            ints(8, 6);
            break;
        case emr::BitBlt: // destination x, y, cx, cy
            ints(24, 4);
            break;
        case emr::StretchDIBits: // destination x, y, then cx, cy
            ints(24, 2);
            ints(72, 2);
            break;
        case emr::ExtSelectClipRgn:
        case emr::IntersectClipRect:
        case emr::SetTextAlign:
            ints(8, 1);
            break;
        default:
            continue;
        }
        ops.push_back(op);
    }
    return ops;
}

inline std::vector<Op> opsOfType(const std::vector<Op> &ops, quint32 type)
{
    std::vector<Op> out;
    for (const Op &op : ops)
        if (op.type == type)
            out.push_back(op);
    return out;
}

inline QStringList pageTexts(const std::vector<Op> &ops)
{
    QStringList out;
    for (const Op &op : ops)
        if (op.type == platform::gdi::emr::ExtTextOutW || op.type == platform::gdi::emr::ExtTextOutA)
            out << op.text;
    return out;
}

// A text of a stored page where it lies, in the page's device pixels: its left and right
// edges from the reference point, the text alignment in force and the character advances;
// its top from the reference point and its height, with the font's size in points, from the
// font selected for it (pages are recorded at 96 dpi).
struct PlacedText {
    QString text;
    int left = 0;
    int right = 0;
    int top = 0;
    int height = 0;
    double points = 0;
};

inline std::vector<PlacedText> placedTexts(const platform::gdi::Metafile &page)
{
    namespace emr = platform::gdi::emr;
    namespace textalign = platform::gdi::textalign;
    std::vector<PlacedText> out;
    std::map<quint32, int> fontHeights; // handle -> LOGFONT height
    int height = 0;
    quint32 align = 0;
    platform::gdi::MetafileReader reader(page.bytes());
    while (reader.next()) {
        const QByteArrayView rec = reader.record();
        switch (reader.type()) {
        case emr::ExtCreateFontIndirectW:
            fontHeights[platform::gdi::readU32(rec, 8).value_or(0)] = platform::gdi::readI32(rec, 12).value_or(0);
            break;
        case emr::SelectObject:
            if (const auto it = fontHeights.find(platform::gdi::readU32(rec, 8).value_or(0)); it != fontHeights.end())
                height = it->second;
            break;
        case emr::SetTextAlign:
            align = platform::gdi::readU32(rec, 8).value_or(0);
            break;
        case emr::ExtTextOutW:
        case emr::ExtTextOutA: {
            const auto t = platform::gdi::readTextRecord(rec);
            if (!t)
                break;
            int width = 0;
            for (int d : t->dx)
                width += d;
            PlacedText placed;
            placed.text = t->text;
            placed.left = t->reference.x();
            if ((align & textalign::HorizontalMask) == textalign::Center)
                placed.left -= width / 2;
            else if ((align & textalign::HorizontalMask) == textalign::Right)
                placed.left -= width;
            placed.right = placed.left + width;
            placed.top = t->reference.y();
            placed.height = std::abs(height);
            placed.points = std::abs(height) * 72.0 / platform::gdi::Metafile::kReferenceDpi;
            out.push_back(placed);
            break;
        }
        default:
            break;
        }
    }
    return out;
}

// A stored page as its reader sees it: every value prints whole (its characters in order
// across the page's texts, a wrapped value's lines following one another; blanks aside) and
// no text is smaller than minPoints.
inline void expectWholeAndNoSmallerThan(const platform::gdi::Metafile &page, const QStringList &values,
                                        double minPoints)
{
    QString joined;
    QStringList all;
    for (const PlacedText &p : placedTexts(page)) {
        EXPECT_GE(p.points, minPoints) << p.text.toStdString();
        joined += p.text;
        all << p.text;
    }
    joined.remove(u' ');
    for (const QString &value : values)
        EXPECT_TRUE(joined.contains(QString(value).remove(u' ')))
            << value.toStdString() << "\n" << all.join(u'|').toStdString();
}

} // namespace ctltest
