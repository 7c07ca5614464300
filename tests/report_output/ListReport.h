/*
 * Builds a list report over one in-memory data set: the constructor fills `rows` records, sets the
 * top and bottom margins, and creates a page header, a detail band of two fields and a page
 * footer. The band pointers and the data, owner and report stay public, so tests can change bands
 * or add controls before a run. field() and label() make controls placed by place() at one 600 by
 * 40 size, and they are public for adding more of them.
 */
#pragma once
// A list report for export tests: a page header, one detail line per record ("Satır N" and
// an amount), and a page footer, on A4 with margins of choice, in 0.1 mm.
#include "report/BRCtrls.h"
#include "report/BRDataSets.h"
#include "report/BandRpt.h"

#include <functional>
#include <memory>

namespace exporttest {

class ListReport
{
public:
    // Public so that tests can work out how far a run of rows reaches down the page.
    static constexpr int kDetailHeight = 60;

    explicit ListReport(int rows, long double topMargin = 100, long double bottomMargin = 100)
        : data(QStringLiteral("SATIR"),
               {{QStringLiteral("ADI"), TBRFieldKind::String}, {QStringLiteral("TUTAR"), TBRFieldKind::String}})
    {
        // Row i holds "Satır i" and the text "i,50", so row 3 shows "Satır 3" and "3,50"; the
        // amounts are strings and take no number mask.
        for (int i = 1; i <= rows; ++i)
            data.AppendRecord({QStringLiteral("Satır %1").arg(i), QStringLiteral("%1,50").arg(i)});
        owner.AddDataSet(&data);
        report.SetUnits(TBRUnit::Native);
        report.Page().SetTopMargin(topMargin);
        report.Page().SetBottomMargin(bottomMargin);
        report.ShowProgress = false;
        report.SetDataSetOwner(&owner);
        report.SetDataSet(&data);

        // The header and the footer are each 80 high, with a 40-high label at their top.
        header = report.CreateBand(TBRBandType::rbPageHeader);
        header->Size().SetUnits(TBRUnit::Native);
        header->Size().SetHeight(80);
        header->AddPrintable(label(QStringLiteral("Liste Başlığı"), 0));

        detail = report.CreateBand(TBRBandType::rbDetail);
        detail->Size().SetUnits(TBRUnit::Native);
        detail->Size().SetHeight(kDetailHeight);
        detail->AddPrintable(field(QStringLiteral("ADI"), 0));
        // The amount starts at 800, leaving a 200 gap after the 600-wide name.
        detail->AddPrintable(field(QStringLiteral("TUTAR"), 800));

        footer = report.CreateBand(TBRBandType::rbPageFooter);
        footer->Size().SetUnits(TBRUnit::Native);
        footer->Size().SetHeight(80);
        footer->AddPrintable(label(QStringLiteral("Sayfa Sonu"), 0));
    }

    std::unique_ptr<TBRDBText> field(const QString &name, long double left)
    {
        auto text = std::make_unique<TBRDBText>();
        text->SetDataSet(&data);
        text->SetDataField(name);
        place(*text, left);
        return text;
    }

    static std::unique_ptr<TBRLabel> label(const QString &caption, long double left)
    {
        auto text = std::make_unique<TBRLabel>();
        text->SetCaption(caption);
        place(*text, left);
        return text;
    }

    // Every control gets top 0, width 600 and height 40, which fits both the 60-high detail band
    // and the 80-high header and footer.
    static void place(TBRPrintable &control, long double left)
    {
        control.Size().SetLeft(left);
        control.Size().SetTop(0);
        control.Size().SetWidth(600);
        control.Size().SetHeight(40);
    }

    // `data` comes before `owner` and `report`, so it is built first and destroyed last.
    TBRMemoryDataSet data;
    TBRDataSetOwner owner;
    TBandRep report;
    TBRCustomBand *header = nullptr;
    TBRCustomBand *detail = nullptr;
    TBRCustomBand *footer = nullptr;
};

} // namespace exporttest
