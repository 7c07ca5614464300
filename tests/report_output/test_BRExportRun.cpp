// A report generated into the text filters by the engine's export run.
#include "report_output/BRExport.h"

#include "report/BRCtrls.h"
#include "report/BRDataSets.h"
#include "report/BandRpt.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// An empty array when the file cannot be opened, so a missing export shows as a mismatch rather
// than a crash.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A title and one detail line per product, on A4 with 10 mm margins, in 0.1 mm.
class ProductReport
{
public:
    // A memory data set with two string fields and three records, the last amount not a number; it
    // is registered with the owner and set as the report's data before the title and detail bands
    // are built.
    ProductReport()
        : data(QStringLiteral("URUN"),
               {{QStringLiteral("ADI"), TBRFieldKind::String}, {QStringLiteral("TUTAR"), TBRFieldKind::String}})
    {
        data.AppendRecord({QStringLiteral("Ekmek"), QStringLiteral("1.234,50")});
        data.AppendRecord({QStringLiteral("Simit"), QStringLiteral("12")});
        data.AppendRecord({QStringLiteral("Poğaça"), QStringLiteral("yok")});
        owner.AddDataSet(&data);
        // Native units, so every size below (title 100, detail 50, controls 600 by 40) is taken as
        // given.
        report.SetUnits(TBRUnit::Native);
        report.ShowProgress = false;
        report.SetDataSetOwner(&owner);
        report.SetDataSet(&data);

        TBRCustomBand *title = report.CreateBand(TBRBandType::rbTitle);
        title->Size().SetUnits(TBRUnit::Native);
        title->Size().SetHeight(100);
        auto label = std::make_unique<TBRLabel>();
        label->SetCaption(QStringLiteral("Ürün Listesi"));
        place(*label, 0);
        title->AddPrintable(std::move(label));

        TBRCustomBand *detail = report.CreateBand(TBRBandType::rbDetail);
        detail->Size().SetUnits(TBRUnit::Native);
        detail->Size().SetHeight(50);
        detail->AddPrintable(field(QStringLiteral("ADI"), 0));
        detail->AddPrintable(field(QStringLiteral("TUTAR"), 800));
    }

    // A data-bound text for one field of the data set, placed at the given left edge of its band.
    std::unique_ptr<TBRDBText> field(const QString &name, long double left)
    {
        auto text = std::make_unique<TBRDBText>();
        text->SetDataSet(&data);
        text->SetDataField(name);
        place(*text, left);
        return text;
    }

    static void place(TBRPrintable &control, long double left)
    {
        control.Size().SetLeft(left);
        control.Size().SetTop(0);
        control.Size().SetWidth(600);
        control.Size().SetHeight(40);
    }

    TBRMemoryDataSet data;
    TBRDataSetOwner owner;
    TBandRep report;
};

TEST(BRExportRun, ReportExportsIntoPlainTextAndWorksheet)
{
    ProductReport products;
    QTemporaryDir dir;

    const QString txtPath = dir.filePath(QStringLiteral("urun.txt"));
    TBRAsciiExportFilter text(txtPath);
    products.report.ExportToFilter(text);
    // Splitting on '\n' leaves one empty piece after the final line end, removed by takeLast.
    QList<QByteArray> lines = readAll(txtPath).split('\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.takeLast().isEmpty()); // the file ends with a line end
    QList<QByteArray> trimmed;
    for (const QByteArray &line : lines) {
        // Lines end in CR LF; simplified then drops the CR and collapses the spacing between the
        // texts.
        EXPECT_TRUE(line.endsWith('\r'));
        trimmed << line.simplified();
    }
    // The expected lines are raw bytes, the non-ASCII letters written as hex escapes.
    EXPECT_EQ(trimmed, (QList<QByteArray>{"\xDCr\xFCn Listesi", "Ekmek 1.234,50", "Simit 12",
                                          "Po\xF0""a\xE7""a yok"}));

    const QString xlsPath = dir.filePath(QStringLiteral("urun.xls"));
    TBRXLSFilter sheet(xlsPath);
    products.report.ExportToFilter(sheet);
    const QByteArray bytes = readAll(xlsPath);
    // The cells in file order: (row, column, kind).
    std::vector<std::tuple<int, int, int>> cells;
    // Records are walked as a little-endian 2-byte id and a 2-byte length, followed by that many
    // bytes; a length running past the end stops the test.
    for (qsizetype pos = 0; pos + 4 <= bytes.size();) {
        const quint16 id = qFromLittleEndian<quint16>(bytes.constData() + pos);
        const quint16 length = qFromLittleEndian<quint16>(bytes.constData() + pos + 2);
        ASSERT_LE(pos + 4 + length, bytes.size());
        // For ids 0x0003 and 0x0004, the first two 16-bit words of the body are kept as row and
        // column, with the id as the kind.
        if (id == 0x0003 || id == 0x0004) {
            cells.emplace_back(qFromLittleEndian<quint16>(bytes.constData() + pos + 4),
                               qFromLittleEndian<quint16>(bytes.constData() + pos + 6), id);
        }
        pos += 4 + length;
    }
    // The title and the names carry id 4; the amounts "1.234,50" and "12" carry id 3, but "yok",
    // not a number, carries id 4.
    const std::vector<std::tuple<int, int, int>> expected{
        {0, 0, 4}, {1, 0, 4}, {1, 1, 3}, {2, 0, 4}, {2, 1, 3}, {3, 0, 4}, {3, 1, 4}};
    EXPECT_EQ(cells, expected);
    // The worksheet export leaves a function of this name registered among the report's functions.
    EXPECT_GE(products.report.Functions()->IndexOf(QStringLiteral("___XLGlobRow")), 0);
}

} // namespace
