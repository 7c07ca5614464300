/*
 * Builds a three-column invoice report over an in-memory data set, every text in a framed box. The
 * constructor fills `rows` records, hands the data set to the owner and the report, then creates
 * the page header, detail and page footer bands and fills them. label() and field() make bare
 * controls; framed() turns each into a white, 55-high box with a one-unit red frame on all four
 * sides, at a given place and alignment; band() creates a band in native units. The detail fields
 * point at the public `data`, so the object has to outlive every run of `report`.
 */
#pragma once
// A report whose every text stands in a frame, as on invoices: framed labels in the page
// header and footer, and framed data fields on each detail line, left-, right- and
// centre-aligned, with white and coloured backgrounds, over two pages and more. Positions in
// 0.1 mm.
#include "report/BRCtrls.h"
#include "report/BRDataSets.h"
#include "report/BandRpt.h"

#include <memory>

namespace exporttest {

class FramedReport
{
public:
    // Record i holds "Çavdar ekmeği i", (i % 7 + 1) " adet" and i * 137 followed by ",50 Ytl"; for
    // i = 8 that is "2 adet" and "1096,50 Ytl", so quantities cycle from 1 to 7.
    explicit FramedReport(int rows)
        : data(QStringLiteral("FATURA"), {{QStringLiteral("URUN"), TBRFieldKind::String},
                                          {QStringLiteral("MIKTAR"), TBRFieldKind::String},
                                          {QStringLiteral("TUTAR"), TBRFieldKind::String}})
    {
        for (int i = 1; i <= rows; ++i)
            data.AppendRecord({QStringLiteral("Çavdar ekmeği %1").arg(i), QStringLiteral("%1 adet").arg(i % 7 + 1),
                               QStringLiteral("%1,50 Ytl").arg(i * 137)});
        // The data set is added to the owner before the owner and the data set are given to the
        // report.
        owner.AddDataSet(&data);
        report.SetUnits(TBRUnit::Native);
        report.ShowProgress = false;
        report.SetDataSetOwner(&owner);
        report.SetDataSet(&data);

        // A 140-high header holds two rows: the title spans the full 1800 at top 0, and two
        // 900-wide halves sit at top 70, ending at 125.
        TBRCustomBand *header = band(TBRBandType::rbPageHeader, 140);
        header->AddPrintable(framed(label(QStringLiteral("FATURA")), 0, 0, 1800, taCenter));
        header->AddPrintable(framed(label(QStringLiteral("Müşteri: Ayşe Yılmaz")), 0, 70, 900, taLeftJustify));
        header->AddPrintable(framed(label(QStringLiteral("Tarih: 13.12.2026")), 900, 70, 900, taRightJustify));

        // The three detail boxes touch (0 to 900, 900 to 1300, 1300 to 1800), so neighbouring
        // frames share an edge.
        TBRCustomBand *detail = band(TBRBandType::rbDetail, 60);
        detail->AddPrintable(framed(field(QStringLiteral("URUN")), 0, 0, 900, taLeftJustify));
        detail->AddPrintable(framed(field(QStringLiteral("MIKTAR")), 900, 0, 400, taCenter));
        // The amount box is kept apart so that its colour is set after framed() has made it white.
        auto amount = framed(field(QStringLiteral("TUTAR")), 1300, 0, 500, taRightJustify);
        amount->SetColor(0x00CCFFFF); // light yellow
        detail->AddPrintable(std::move(amount));

        TBRCustomBand *footer = band(TBRBandType::rbPageFooter, 70);
        footer->AddPrintable(framed(label(QStringLiteral("Genel Toplam Sonraki Sayfada")), 900, 0, 900,
                                    taRightJustify));
    }

    // Members are built in this order before the constructor body uses them, and destroyed in
    // reverse, so the report goes before the owner and the data set.
    TBRMemoryDataSet data;
    TBRDataSetOwner owner;
    TBandRep report;

private:
    TBRCustomBand *band(TBRBandType type, long double height)
    {
        TBRCustomBand *b = report.CreateBand(type);
        b->Size().SetUnits(TBRUnit::Native);
        b->Size().SetHeight(height);
        return b;
    }

    static std::unique_ptr<TBRLabel> label(const QString &caption)
    {
        auto text = std::make_unique<TBRLabel>();
        text->SetCaption(caption);
        return text;
    }

    // Not static, because the field is bound to this object's `data`.
    std::unique_ptr<TBRDBText> field(const QString &name)
    {
        auto text = std::make_unique<TBRDBText>();
        text->SetDataSet(&data);
        text->SetDataField(name);
        return text;
    }

    // An opaque, fixed-size control with all four sides of a red frame.
    template <typename Control>
    static std::unique_ptr<Control> framed(std::unique_ptr<Control> control, long double left, long double top,
                                           long double width, TAlignment alignment)
    {
        // Autosize is off and the height is fixed at 55, so each box keeps the width its caller
        // gives.
        control->SetAutoSize(false);
        control->SetAlignment(alignment);
        // Opaque with a white background; a caller can still recolour it afterwards, as the amount
        // box does.
        control->SetTransparent(false);
        control->SetColor(platform::gdi::kWhite);
        control->Size().SetLeft(left);
        control->Size().SetTop(top);
        control->Size().SetWidth(width);
        control->Size().SetHeight(55);
        TBRFrame &frame = control->Frame();
        frame.DrawTop = frame.DrawBottom = frame.DrawLeft = frame.DrawRight = true;
        frame.Width = 1;
        frame.Color = platform::gdi::rgb(255, 0, 0); // red: told apart from the black text
        return control;
    }
};

} // namespace exporttest
