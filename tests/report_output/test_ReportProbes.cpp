// Small probe reports run through the whole engine and read back from what the run wrote:
// stored pages, PDF and HTML.
#include "WidgetTestApp.h"

#include "report_output/BRPDFFilt.h"
#include "report_output/BRWebFilt.h"

#include "report/BRCtrls.h"
#include "report/BRPrnPreview.h"
#include "report/BandRpt.h"

#include "platform/gdi/Metafile.h"
#include "platform/gdi/MetafilePlayer.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

constexpr long double kPointsPerPixel = 72.0L / 96.0L;

// ---- A framed label at its true size

// One title band holding a label framed on all four sides, 100 x 20 mm (283.5 x 56.7 pt).
struct FramedLabelReport {
    FramedLabelReport()
    {
        report.SetUnits(TBRUnit::Native);
        report.ShowProgress = false;
        TBRCustomBand *title = report.CreateBand(TBRBandType::rbTitle);
        title->Size().SetUnits(TBRUnit::Native);
        title->Size().SetHeight(400);
        auto label = std::make_unique<TBRLabel>();
        label->SetCaption(QStringLiteral("Fatura"));
        label->SetAutoSize(false);
        label->Size().SetLeft(100);
        label->Size().SetTop(100);
        label->Size().SetWidth(1000);
        label->Size().SetHeight(200);
        label->Frame().DrawTop = label->Frame().DrawBottom = true;
        label->Frame().DrawLeft = label->Frame().DrawRight = true;
        title->AddPrintable(std::move(label));
    }
    TBandRep report;
};

// The bounds of the dark pixels of the first stored page, played at 96 dpi, in points.
QSizeF storedFrameSize(TBandRep &report)
{
    BRSetPreviewClass({}); // pages only, no window
    report.PreviewModal();
    report.WaitForRun();
    const std::optional<platform::gdi::Metafile> page = report.SharedPrinter()->GetPage(1);
    if (!page)
        return {};
    const QRectF paper(0, 0, 2100 * 96 / 254.0, 2970 * 96 / 254.0);
    QImage image(qCeil(paper.width()), qCeil(paper.height()), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        platform::gdi::playMetafile(painter, *page, paper);
    }
    QRect dark;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                dark |= QRect(x, y, 1, 1);
    return QSizeF(dark.width() * kPointsPerPixel, dark.height() * kPointsPerPixel);
}

TEST(ReportProbes, FramedLabelKeepsItsSizeInPdfAndHtml)
{
    ensureWidgetApp();
    FramedLabelReport stored;
    const QSizeF onPage = storedFrameSize(stored.report);
    ASSERT_NEAR(onPage.width(), 283.5, 1.5);
    ASSERT_NEAR(onPage.height(), 56.7, 1.5);

    QTemporaryDir dir;
    FramedLabelReport pdf;
    const QString pdfPath = dir.filePath(QStringLiteral("cerceve.pdf"));
    {
        TBRPDFDocumentFilter pdfFilter(pdfPath);
        pdf.report.ExportToFilter(pdfFilter);
    }
    const QString content = QString::fromLatin1(readAll(pdfPath));
    const QRegularExpressionMatch stroke
        = QRegularExpression(QStringLiteral("([\\d.]+) ([\\d.]+) ([\\d.]+) ([\\d.]+) re s")).match(content);
    ASSERT_TRUE(stroke.hasMatch()) << content.left(3000).toStdString();
    EXPECT_NEAR(stroke.captured(3).toDouble(), onPage.width(), 1.0);
    EXPECT_NEAR(stroke.captured(4).toDouble(), onPage.height(), 1.0);

    FramedLabelReport html;
    const QString htmlPath = dir.filePath(QStringLiteral("cerceve.htm"));
    {
        TBRGHTMLDocumentFilter htmlFilter(htmlPath);
        html.report.ExportToFilter(htmlFilter);
    }
    const QString page = QString::fromLatin1(readAll(htmlPath));
    const QRegularExpressionMatch rule = QRegularExpression(QStringLiteral("<hr width=\"(\\d+)\"")).match(page);
    // A side of the frame: a black box (the white one is the label's background).
    const QRegularExpressionMatch side
        = QRegularExpression(QStringLiteral("height:(\\d+)px;width:\\d+px; background-color: #000000")).match(page);
    ASSERT_TRUE(rule.hasMatch() && side.hasMatch()) << page.toStdString();
    EXPECT_NEAR(rule.captured(1).toInt() * kPointsPerPixel, onPage.width(), 1.0);
    EXPECT_NEAR(side.captured(1).toInt() * kPointsPerPixel, onPage.height(), 1.0);
}

} // namespace
