// Data-field text, expressions with aggregates, and system data.
#include "ControlsTestSupport.h"

#include "report/BRError.h"
#include "report/BRExpr.h"

#include "platform/text/Format.h"

#include <gtest/gtest.h>

using namespace ctltest;

namespace {

class DataTest : public ::testing::Test
{
protected:
    DataTest()
    {
        // A filter with normalEnd false puts the fake report into an export run, so text controls
        // hand their lines to the filter instead of drawing them.
        report.filter = &filter;
        report.normalEnd = false;
    }

    // The control comes already attached to the fixture's report and band, and the caller owns it.
    template <class T>
    std::unique_ptr<T> make()
    {
        auto c = std::make_unique<T>();
        c->SetParent(&report, &band);
        return c;
    }
    // The lines the filter got from the last print.
    QStringList printed()
    {
        QStringList out;
        for (const auto &t : filter.texts)
            out << t.text;
        // Clearing after each read lets every case in a loop see only its own lines.
        filter.texts.clear();
        return out;
    }

    // Declared first, so the printer-less print system is set up before the filter, report and
    // band are built and is torn down after them.
    printtest::ScopedPrintSystem system {printtest::ScopedPrintSystem::noPrinters()};
    RecordingFilter filter;
    FakeReport report;
    FakeBand band;
};

} // namespace

// The expected texts follow the regional settings in force during the tests, with '.' for grouping
// and ',' for decimals.
TEST_F(DataTest, DataFieldFormats)
{
    TBRMemoryDataSet data(u"QryRapor"_qs,
                          {{u"ADI"_qs, TBRFieldKind::String},
                           {u"TUTAR"_qs, TBRFieldKind::Float},
                           {u"ADET"_qs, TBRFieldKind::Integer},
                           {u"TARIH"_qs, TBRFieldKind::Date},
                           {u"ODENDI"_qs, TBRFieldKind::Boolean},
                           {u"NOTLAR"_qs, TBRFieldKind::Other},
                           {u"ACIKLAMA"_qs, TBRFieldKind::Memo},
                           {u"STOK"_qs, TBRFieldKind::Other},
                           {u"TESLIM"_qs, TBRFieldKind::Date}});
    // The blob text breaks on CRLF and the memo text on LF; STOK holds a qlonglong under an Other
    // field, and TESLIM holds a null QVariant, which stands for a null date.
    data.AppendRecord({u"Ekmek"_qs, 1234.5, 7, QDate(2026, 12, 3), true, u"bir\r\niki\r\nüç"_qs,
                       u"satır bir\nsatır iki"_qs, qlonglong(1234567), QVariant()});
    data.First();

    struct Case {
        const char *name;
        QString field;
        QString mask;
        QStringList expected;
    };
    // The mask dd/mm/yyyy gives 03.12.2026, so the mask's '/' becomes the regional date separator;
    // the unmasked float is compared with data.FieldText(1), the data set's own display text for
    // TUTAR.
    const Case cases[] = {
        {"float with a mask", u"TUTAR"_qs, u"#,##0.00"_qs, {u"1.234,50"_qs}},
        {"float without a mask: display text", u"TUTAR"_qs, QString(), {data.FieldText(1)}},
        {"string ignores the mask", u"ADI"_qs, u"0.00"_qs, {u"Ekmek"_qs}},
        {"integer through the float mask", u"ADET"_qs, u"000"_qs, {u"007"_qs}},
        {"date through the date mask", u"TARIH"_qs, u"dd/mm/yyyy"_qs, {u"03.12.2026"_qs}},
        {"boolean with a mask", u"ODENDI"_qs, u"0"_qs, {u"True"_qs}},
        {"blob field prints its lines", u"NOTLAR"_qs, QString(), {u"bir"_qs, u"iki"_qs, u"üç"_qs}},
        {"memo field prints its lines", u"ACIKLAMA"_qs, QString(), {u"satır bir"_qs, u"satır iki"_qs}},
        {"large integer through the float mask", u"STOK"_qs, u"#,##0"_qs, {u"1.234.567"_qs}},
        {"null date with a mask prints nothing", u"TESLIM"_qs, u"dd mmmm yyyy"_qs, {QString()}},
        {"null date without a mask prints nothing", u"TESLIM"_qs, QString(), {QString()}},
        {"unknown field prints nothing", u"YOK"_qs, QString(), {QString()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto text = make<TBRDBText>();
        text->SetDataSet(&data);
        text->SetDataField(c.field);
        text->SetMask(c.mask);
        // Before Prepare the caption is the field name, which is what the designer shows.
        EXPECT_EQ(text->Caption(), c.field);
        text->Prepare();
        text->Size().SetHeight(300); // room for every line
        text->Print(0, 0);
        EXPECT_EQ(printed(), c.expected);
        text->Unprepare();
        // Unprepare must restore the design caption, whatever the print showed.
        EXPECT_EQ(text->Caption(), c.field);
    }
}

TEST_F(DataTest, DataFieldFollowsTheCurrentRecord)
{
    TBRMemoryDataSet data(u"Q"_qs, {{u"ADI"_qs, TBRFieldKind::String}});
    data.AppendRecord({u"Simit"_qs});
    data.AppendRecord({u"Poğaça"_qs});
    auto text = make<TBRDBText>();
    text->SetDataSet(&data);
    // The lowercase 'adi' still finds ADI, and the value is read at each Print, so moving to the
    // next record changes the text without a new Prepare.
    text->SetDataField(u"adi"_qs);
    text->Prepare();
    data.First();
    text->Print(0, 0);
    data.Next();
    text->Print(0, 0);
    EXPECT_EQ(printed(), (QStringList {u"Simit"_qs, u"Poğaça"_qs}));
}

// The aggregate is fed once per record by report.notifyRecord; printing after records 3 and 5
// shows either each group's total (1+2+3 = 6, then 4+5 = 9) or the running total (6, then 15).
TEST_F(DataTest, ExpressionAggregatesOverGroups)
{
    TBRMemoryDataSet data(u"Q"_qs, {{u"TUTAR"_qs, TBRFieldKind::Integer}});
    for (int v : {1, 2, 3, 4, 5})
        data.AppendRecord({v});
    report.dataSets.Add(&data);

    struct Case {
        const char *name;
        bool resetAfterPrint;
        QStringList expected; // footer after records 1-3, then after 4-5
    };
    const Case cases[] = {
        {"reset after each footer", true, {u"6"_qs, u"9"_qs}},
        {"running total", false, {u"6"_qs, u"15"_qs}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case's expression registers itself on Prepare, so an entry left over from the
        // previous case would break the size check.
        report.clients.clear();
        auto expr = make<TBRExpr>();
        expr->SetExpression(u"SUM(TUTAR)"_qs);
        expr->SetResetAfterPrint(c.resetAfterPrint);
        expr->Prepare();
        // An aggregate without a master registers with the report.
        ASSERT_EQ(report.clients.size(), 1u);
        data.First();
        for (int i = 0; i < 5; ++i) {
            // The record is notified before Print, so the sum printed at i == 2 already holds the
            // third record.
            report.notifyRecord();
            if (i == 2 || i == 4)
                expr->Print(0, 0);
            data.Next();
        }
        EXPECT_EQ(printed(), c.expected);
        expr->Unprepare();
        EXPECT_EQ(expr->Caption(), u"SUM(TUTAR)"_qs);
    }
}

// The result kind decides how the mask is used: integer and float results go through number masks,
// '%m' uses the money format, and strings and booleans print unchanged.
TEST_F(DataTest, ExpressionResultKindsAndMasks)
{
    // The money case builds its expected text with the same format call and default regional
    // settings, so it does not depend on the currency in force.
    const platform::text::Regional regional;
    struct Case {
        const char *name;
        QString expression;
        QString mask;
        QString expected;
    };
    const Case cases[] = {
        {"integer, general format", u"2 * 21"_qs, QString(), u"42"_qs},
        {"integer through a float mask", u"7"_qs, u"0.00"_qs, u"7,00"_qs},
        {"float through a float mask", u"5 / 2"_qs, u"0.000"_qs, u"2,500"_qs},
        {"float through the money format", u"5 / 2"_qs, u"%m"_qs, platform::text::format(u"%m", {2.5}, regional)},
        {"string", u"'Fırın'"_qs, u"0.00"_qs, u"Fırın"_qs},
        {"boolean ignores the mask", u"1 < 2"_qs, u"0.00"_qs, u"True"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto expr = make<TBRExpr>();
        expr->SetExpression(c.expression);
        expr->SetMask(c.mask);
        expr->Prepare();
        // A non-aggregate expression does not register.
        EXPECT_TRUE(report.clients.empty());
        expr->Print(0, 0);
        EXPECT_EQ(printed(), QStringList {c.expected});
    }
    // An expression that does not compile prints its error text.
    auto bad = make<TBRExpr>();
    bad->SetExpression(u"SUM("_qs);
    // Prepare does not throw for an expression that fails to compile.
    bad->Prepare();
    bad->Print(0, 0);
    const QStringList err = printed();
    ASSERT_EQ(err.size(), 1);
    EXPECT_FALSE(err[0].isEmpty());

    auto empty = make<TBRExpr>();
    // An expression with no text shows '(none)' as its design caption.
    EXPECT_EQ(empty->Caption(), u"(none)"_qs);
    EXPECT_THROW(empty->Print(0, 0), EBRError); // not prepared
}

// With a master set, the aggregate registers with the master instead of the report; the local
// Master records every AddNotifyClient call it gets.
TEST_F(DataTest, ExpressionWithAMasterRegistersThere)
{
    struct Master : TBRNotifySource {
        void AddNotifyClient(TBRPrintable *client) override { clients.push_back(client); }
        std::vector<TBRPrintable *> clients;
    } master;
    auto expr = make<TBRExpr>();
    expr->SetExpression(u"COUNT"_qs);
    expr->SetMaster(&master);
    expr->Prepare();
    EXPECT_EQ(master.clients.size(), 1u);
    EXPECT_TRUE(report.clients.empty());
}

// The design caption is the text followed by a bracketed name of the data kind, and printing
// replaces that name with the value.
TEST_F(DataTest, SystemData)
{
    const QDateTime fixed(QDate(2026, 12, 12), QTime(18, 45, 30));
    struct Case {
        const char *name;
        TBRSysDataType data;
        bool hasDetailCount;
        QString design;
        QString expected;
    };
    // Time prints hours and minutes, and date and time adds seconds; detail count and detail
    // number need report.hasDetailCount, or the design caption is printed as it is.
    const Case cases[] = {
        {"page number", brsPageNumber, true, u"No: (Sayfa#)"_qs, u"No: 3"_qs},
        {"time", brsTime, true, u"No: (Zaman)"_qs, u"No: 18:45"_qs},
        {"date", brsDate, true, u"No: (Tarih)"_qs, u"No: 12.12.2026"_qs},
        {"date and time", brsDateTime, true, u"No: (Tarih/Zaman)"_qs, u"No: 12.12.2026 18:45:30"_qs},
        {"title", brsReportTitle, true, u"No: (Rapor Başlığı)"_qs, u"No: Cari Liste"_qs},
        {"detail count", brsDetailCount, true, u"No: (Detay Sayısı)"_qs, u"No: 12"_qs},
        {"detail number", brsDetailNo, true, u"No: (Detay Numarası)"_qs, u"No: 4"_qs},
        // Without a controller the caption is not changed.
        {"detail count of a plain report", brsDetailCount, false, u"No: (Detay Sayısı)"_qs,
         u"No: (Detay Sayısı)"_qs},
    };
    report.pageNumber = 3;
    report.title = u"Cari Liste"_qs;
    report.recordCount = 12;
    report.recordNumber = 4;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        report.hasDetailCount = c.hasDetailCount;
        auto sys = make<TBRSysData>();
        // The injected clock fixes the moment, so the time and date cases give the same text on
        // every run.
        sys->SetClock([&] { return fixed; });
        sys->SetData(c.data);
        sys->SetText(u"No: "_qs);
        EXPECT_EQ(sys->Caption(), c.design);
        sys->Prepare();
        sys->Print(0, 0);
        EXPECT_EQ(printed(), QStringList {c.expected});
        // The caption keeps the printed value until the next print.
        EXPECT_EQ(sys->Caption(), c.expected);
    }
}

// In right-to-left mode the alignment is mirrored for string, boolean and missing fields, while
// float and date fields keep theirs.
TEST_F(DataTest, RightToLeftMirrorsTextFieldsOnly)
{
    TBRMemoryDataSet data(u"Q"_qs,
                          {{u"ADI"_qs, TBRFieldKind::String},
                           {u"TUTAR"_qs, TBRFieldKind::Float},
                           {u"TARIH"_qs, TBRFieldKind::Date},
                           {u"EVET"_qs, TBRFieldKind::Boolean}});
    data.AppendRecord({u"Ekmek"_qs, 2.5, QDate(2026, 1, 2), true});
    data.First();
    struct Case {
        const char *name;
        QString field;
        TAlignment expected; // of a left-justified control read right to left
    };
    const Case cases[] = {
        {"text is mirrored", u"ADI"_qs, taRightJustify},
        {"float keeps its alignment", u"TUTAR"_qs, taLeftJustify},
        {"date keeps its alignment", u"TARIH"_qs, taLeftJustify},
        {"boolean is mirrored", u"EVET"_qs, taRightJustify},
        {"no field: mirrored", u"YOK"_qs, taRightJustify},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto text = make<TBRDBText>();
        text->SetBiDiMode(bdRightToLeft);
        text->SetDataSet(&data);
        text->SetDataField(c.field);
        text->Prepare();
        text->Print(0, 0);
        // The alignment is read from the filter's single recorded entry; clearing it afterwards
        // keeps that count at one for each case.
        ASSERT_EQ(filter.texts.size(), 1u);
        EXPECT_EQ(filter.texts[0].alignment, c.expected);
        filter.texts.clear();
    }
    // A plain label mirrors too.
    auto label = make<TBRLabel>();
    label->SetBiDiMode(bdRightToLeft);
    // The label starts right-justified, so mirroring gives left.
    label->SetAlignment(taRightJustify);
    label->SetCaption(u"x"_qs);
    label->Prepare();
    label->Print(0, 0);
    ASSERT_EQ(filter.texts.size(), 1u);
    EXPECT_EQ(filter.texts[0].alignment, taLeftJustify);
}
