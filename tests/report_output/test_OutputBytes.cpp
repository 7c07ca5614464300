// The guard of the speed work: the same input gives the same stored pages, the same PDF and
// the same spreadsheet, RTF, text and HTML exports, byte for byte. The hashes below were taken from the output as it stood before the
// engine and the filters were made faster; a change that moves them changes what is
// printed. When the output is changed on purpose, check the new output and take the hashes
// the failure prints.
#include "InvoiceReportTestData.h"
#include "WidgetTestApp.h"

#include "report/BRPrntr.h"
#include "report_output/BRExport.h"
#include "report_output/BRPDFFilt.h"
#include "report_output/BRWebFilt.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The products of the fixture layout: three groups of ten, prices 1.50, 2.50, ...
std::unique_ptr<TBRMemoryDataSet> products()
{
    auto data = std::make_unique<TBRMemoryDataSet>(
        QStringLiteral("QryUrun"),
        std::vector<TBRMemoryDataSet::Field>{{QStringLiteral("GRUP"), TBRFieldKind::String},
                                             {QStringLiteral("KOD"), TBRFieldKind::Integer},
                                             {QStringLiteral("ADI"), TBRFieldKind::String},
                                             {QStringLiteral("FIYAT"), TBRFieldKind::Float}});
    const QStringList groups{QStringLiteral("Ekmek"), QStringLiteral("Pasta"), QStringLiteral("Simit")};
    for (int g = 0; g < groups.size(); ++g)
        for (int i = 1; i <= 10; ++i)
            data->AppendRecord({groups[g], g * 100 + i, QStringLiteral("%1 %2").arg(groups[g]).arg(i), i + 0.5});
    return data;
}

std::string sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

struct Hashes {
    int pages = 0;
    std::string storedPages; // of every page's bytes in turn
    std::string pdf;
    std::string otherExports; // spreadsheet, RTF, text and HTML in turn
};

// Runs the report into stored pages, then exports it to PDF with a fixed clock.
Hashes hashesOf(TBandRep &report)
{
    Hashes out;
    report.ShowProgress = false;
    report.PreviewModal();
    report.WaitForRun();
    EXPECT_TRUE(report.LastRunError().isEmpty()) << report.LastRunError().toStdString();
    const std::shared_ptr<TBRPrinter> printer = report.SharedPrinter();
    QCryptographicHash pages(QCryptographicHash::Sha256);
    out.pages = printer ? printer->PageCount() : 0;
    for (int n = 1; n <= out.pages; ++n)
        pages.addData(printer->GetPage(n)->bytes());
    out.storedPages = pages.result().toHex().toStdString();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rapor.pdf"));
    {
        TBRPDFDocumentFilter filter(path);
        filter.SetClock([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); });
        report.ExportToFilter(filter);
    }
    const auto bytesOf = [](const QString &name) {
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll();
    };
    out.pdf = sha256(bytesOf(path));

    QCryptographicHash others(QCryptographicHash::Sha256);
    const auto exportTo = [&](TBRExportFilter &&filter, const QString &name) {
        report.ExportToFilter(filter);
        others.addData(bytesOf(dir.filePath(name)));
    };
    exportTo(TBRXLSFilter(dir.filePath(QStringLiteral("rapor.xls"))), QStringLiteral("rapor.xls"));
    exportTo(TBRRTFExportFilter(dir.filePath(QStringLiteral("rapor.rtf"))), QStringLiteral("rapor.rtf"));
    exportTo(TBRAsciiExportFilter(dir.filePath(QStringLiteral("rapor.txt"))), QStringLiteral("rapor.txt"));
    exportTo(TBRGHTMLDocumentFilter(dir.filePath(QStringLiteral("rapor.htm"))), QStringLiteral("rapor.htm"));
    out.otherExports = others.result().toHex().toStdString();
    return out;
}

void expectHashes(const Hashes &actual, const Hashes &expected)
{
    EXPECT_EQ(actual.pages, expected.pages);
    EXPECT_EQ(actual.storedPages, expected.storedPages) << "stored pages changed";
    EXPECT_EQ(actual.pdf, expected.pdf) << "PDF changed";
    EXPECT_EQ(actual.otherExports, expected.otherExports) << "spreadsheet, RTF, text or HTML changed";
}

} // namespace

TEST(OutputBytes, InvoiceReportStaysTheSame)
{
    ensureWidgetApp();
    invoicetest::InvoiceReport invoice(12);
    expectHashes(hashesOf(invoice.report()),
                 {13, "b1f9251ba63b9f8bf4bbe2673c4cc5089295a4e743167d50a7ab813f2f83e220",
                  "8c28a021994fb3dce1b5142701355193064752189b50cea1836ccbfa5803a346",
                  "93ced7e1546552e06d4ec7959d12c6f1f2ba98f9555e5896ba30573a55555633"});
}

TEST(OutputBytes, ProductListFixtureStaysTheSame)
{
    ensureWidgetApp();
    const auto data = products();
    TBRDataSetOwner owner;
    owner.AddDataSet(data.get());
    const auto definition = BRLoadDefinition(QStringLiteral(KORVADEN_FIXTURES "/reports/UrunListesi.json"), &owner);
    definition->BindHandler(QStringLiteral("RepUrunListesiBeforePrint"), [](TCustomBandRep &, bool &print) {
        print = true;
    });
    definition->BindHandler(QStringLiteral("LabFirmaPrint"),
                            [](TBRCustomLabel &, QString &value) { value = QStringLiteral("K.U.V. Fırın"); });
    definition->BindHandler(QStringLiteral("BRBandDetayBeforePrint"), [&](TBRCustomBand &, bool &print) {
        print = data->FieldValue(1).toInt() % 100 != 5;
    });
    expectHashes(hashesOf(static_cast<TBandRep &>(definition->Report())),
                 {3, "a4e11594b31f643f61a977f98108f25f829ce23eb1c985fd29fa5cb4436defd3",
                  "4eb59d0321bbe24bc00ac3cd6592cbf5490997d93916e00350298d170a1b7a88",
                  "c47d2b7bb08b7187cfe7fa4fdf0c826799ddc6e32526b1be770ffec8cf3c72b9"});
}
