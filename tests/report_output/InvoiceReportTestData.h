#pragma once
// An invoice-like report for the speed benchmarks and the output guard: A4, a page header,
// a group per customer with footer sums, six-field detail rows (about 48 a page) and page
// numbers (tests/fixtures/reports/FaturaDokumu.json), over generated invoice lines. Beside
// it, the same content drawn straight on a QPainter (the yardstick of the benchmarks).
#include "report/BRDataSets.h"
#include "report/BRDefinition.h"
#include "report/BandRpt.h"

#include <QFont>
#include <QFontMetrics>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <functional>
#include <memory>

namespace invoicetest {

constexpr int kLinesPerCustomer = 30;
// Detail rows a page holds on average between the group headers and footers.
constexpr int kLinesPerPage = 48;

inline const QStringList &products()
{
    static const QStringList names{QStringLiteral("Ekmek 250 g"), QStringLiteral("Tam buğday ekmeği 500 g"),
                                   QStringLiteral("Simit"), QStringLiteral("Poğaça (peynirli)"),
                                   QStringLiteral("Çavdar ekmeği"), QStringLiteral("Açma"),
                                   QStringLiteral("Kepekli sandviç ekmeği"), QStringLiteral("Pide İstanbul usulü")};
    return names;
}

// The lines of about `pages` pages: customers of kLinesPerCustomer lines each.
inline std::unique_ptr<TBRMemoryDataSet> invoiceLines(int pages)
{
    auto data = std::make_unique<TBRMemoryDataSet>(
        QStringLiteral("QryFatura"),
        std::vector<TBRMemoryDataSet::Field>{{QStringLiteral("MUSTERI"), TBRFieldKind::String},
                                             {QStringLiteral("TARIH"), TBRFieldKind::String},
                                             {QStringLiteral("BELGE_NO"), TBRFieldKind::Integer},
                                             {QStringLiteral("URUN"), TBRFieldKind::String},
                                             {QStringLiteral("MIKTAR"), TBRFieldKind::Integer},
                                             {QStringLiteral("FIYAT"), TBRFieldKind::Float},
                                             {QStringLiteral("TUTAR"), TBRFieldKind::Float}});
    const int lines = pages * kLinesPerPage;
    for (int i = 0; i < lines; ++i) {
        const int customer = i / kLinesPerCustomer + 1;
        const int quantity = (i * 7) % 40 + 1;
        const double price = 2.5 + (i * 13) % 97 * 0.25;
        data->AppendRecord({QStringLiteral("Müşteri %1 – Şişli şubesi").arg(customer, 5, 10, QLatin1Char('0')),
                            QStringLiteral("%1.03.2024").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                            100000 + i / 6, products().at(i % products().size()), quantity, price,
                            quantity * price});
    }
    return data;
}

// The layout loaded over the lines of about `pages` pages, ready to run.
class InvoiceReport
{
public:
    explicit InvoiceReport(int pages)
        : m_lines(invoiceLines(pages))
    {
        m_owner.AddDataSet(m_lines.get());
        m_definition = BRLoadDefinition(QStringLiteral(KORVADEN_FIXTURES "/reports/FaturaDokumu.json"), &m_owner);
        report().ShowProgress = false;
    }

    TBandRep &report() { return static_cast<TBandRep &>(m_definition->Report()); }
    TBRMemoryDataSet &lines() { return *m_lines; }

    // Runs into stored pages and waits for the end of the run.
    std::shared_ptr<TBRPrinter> run()
    {
        report().PreviewModal();
        report().WaitForRun();
        return report().SharedPrinter();
    }

private:
    std::unique_ptr<TBRMemoryDataSet> m_lines;
    TBRDataSetOwner m_owner;
    std::unique_ptr<TBRDefinition> m_definition;
};

// The report's content drawn straight on painters at 96 dpi, laid out as the report lays it
// out (same texts, fonts, places and page breaks), walking the lines; `page(n)` gives the
// painter of page n (1-based). Returns the page count.
inline int drawInvoiceDirectly(TBRMemoryDataSet &data, const std::function<QPainter &(int page)> &page)
{
    // 0.1 mm to pixels at 96 dpi.
    const auto px = [](int tenthsMm) { return tenthsMm * 96 / 254; };
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    QFont plain(QStringLiteral("Liberation Sans"));
    plain.setPointSize(10);
    QFont bold = plain;
    bold.setBold(true);
    QFont title = bold;
    title.setPointSize(11);
    const QStringList captions{QStringLiteral("Tarih"), QStringLiteral("Belge No"), QStringLiteral("Ürün"),
                               QStringLiteral("Miktar"), QStringLiteral("Fiyat"), QStringLiteral("Tutar")};
    const int lefts[] = {0, 250, 480, 1150, 1400, 1650};
    const int widths[] = {230, 210, 650, 200, 250, 250};
    const int kTop = 100, kLeft = 100, kBottom = 2970 - 100 - 60;

    int pageNumber = 0;
    int y = 0;
    QPainter *p = nullptr;
    // Text at the top left of its cell, or right-aligned in it, on the font's baseline.
    const QFontMetrics plainMetrics(plain), boldMetrics(bold);
    const QFontMetrics *metrics = &plainMetrics;
    const auto setFont = [&](const QFont &font) {
        p->setFont(font);
        metrics = &font == &bold ? &boldMetrics : &plainMetrics;
    };
    const auto cell = [&](int column, int top, const QString &text, bool right) {
        int x = px(kLeft + lefts[column]);
        if (right)
            x += px(widths[column]) - metrics->horizontalAdvance(text);
        p->drawText(x, px(top) + metrics->ascent(), text);
    };
    const auto newPage = [&] {
        if (p) {
            setFont(plain);
            cell(5, kBottom + 10, QStringLiteral("Sayfa %1").arg(pageNumber), true);
        }
        p = &page(++pageNumber);
        p->setFont(title);
        p->drawText(px(kLeft), px(kTop) + QFontMetrics(title).ascent(),
                    QStringLiteral("K.U.V. Fırın Ürünleri San. ve Tic. Ltd. Şti."));
        setFont(plain);
        for (int c = 0; c < 6; ++c)
            cell(c, kTop + 70, captions[c], c >= 3);
        p->drawLine(px(kLeft), px(kTop + 120), px(2100 - kLeft), px(kTop + 120));
        y = kTop + 120;
    };
    const auto fits = [&](int height) { return y + height <= kBottom; };

    newPage();
    QString customer;
    long long quantitySum = 0;
    double amountSum = 0;
    const auto footer = [&] {
        if (!fits(60))
            newPage();
        p->drawLine(px(kLeft), px(y), px(2100 - kLeft), px(y));
        setFont(plain);
        cell(3, y + 5, turkish.toString(quantitySum), true);
        setFont(bold);
        cell(5, y + 5, QStringLiteral("Toplam ") + turkish.toString(amountSum, 'f', 2), true);
        y += 60;
        quantitySum = 0;
        amountSum = 0;
    };
    for (data.First(); !data.Eof(); data.Next()) {
        const QString name = data.FieldText(0);
        if (name != customer) {
            if (!customer.isEmpty())
                footer();
            customer = name;
            if (!fits(60 + 50))
                newPage();
            setFont(bold);
            p->drawText(px(kLeft), px(y + 5) + boldMetrics.ascent(), name);
            y += 60;
        }
        if (!fits(50))
            newPage();
        setFont(plain);
        const int quantity = data.FieldValue(4).toInt();
        const double amount = data.FieldValue(6).toDouble();
        cell(0, y, data.FieldText(1), false);
        cell(1, y, data.FieldText(2), false);
        cell(2, y, data.FieldText(3), false);
        cell(3, y, QString::number(quantity), true);
        cell(4, y, turkish.toString(data.FieldValue(5).toDouble(), 'f', 2), true);
        cell(5, y, turkish.toString(amount, 'f', 2), true);
        quantitySum += quantity;
        amountSum += amount;
        y += 50;
    }
    if (!customer.isEmpty())
        footer();
    setFont(plain);
    cell(5, kBottom + 10, QStringLiteral("Sayfa %1").arg(pageNumber), true);
    return pageNumber;
}

// The same content drawn straight into a PDF by QPdfWriter (A4, no margins, 96 dpi): the
// peer the PDF export is measured against. Returns the page count.
inline int drawInvoiceIntoPdfWriter(TBRMemoryDataSet &data, const QString &path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF());
    writer.setResolution(96);
    QPainter painter;
    const int count = drawInvoiceDirectly(data, [&](int page) -> QPainter & {
        if (page == 1)
            painter.begin(&writer);
        else
            writer.newPage();
        return painter;
    });
    painter.end();
    return count;
}

} // namespace invoicetest
