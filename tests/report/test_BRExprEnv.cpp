// Expression environments: entries, look-up order, recursion, stored form, prepare counting
// and the rewriting of constants that a report does per page.
#include "report/BRError.h"
#include "report/BRExprEnv.h"
#include "tests/report/ExprTestSupport.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegularExpression>

#include <thread>

namespace
{

using E = ExpectedResult;

// Prepares an environment for the scope of a test.
class PreparedScope
{
public:
    // Preparing in the constructor and unpreparing in the destructor keeps the environment's
    // prepare count balanced on every way out of a test, including a failed ASSERT that returns
    // early; an unbalanced count would leave later Prepare calls off by one step.
    explicit PreparedScope(TBREvEnvironment &environment)
        : m_environment(environment)
    {
        m_environment.Prepare();
    }
    ~PreparedScope() { m_environment.Unprepare(); }

private:
    // Only a reference is held, so the environment must outlive the scope; each test declares the
    // scope after its environment so that it is destroyed first.
    TBREvEnvironment &m_environment;
};

// The program's title, set before anything creates the global environment.
const bool kTitleSet = [] {
    // These run during static initialization, before any test calls BRExprStartup, because the
    // global environment's AppName entry has to see the display title.
    QCoreApplication::setApplicationName(u"korvaden"_qs);
    QGuiApplication::setApplicationDisplayName(u"Korvaden Fırın"_qs);
    return true;
}();

TEST(BRExprEnv, GlobalEntriesAreStringsWithoutQuotes)
{
    // Asserting the flag makes the test depend on the initializer having run.
    ASSERT_TRUE(kTitleSet);
    // Look-ups ignore case, so "AppStartTime", "appstartdate" and the bracketed "[AppName]" all
    // reach the same upper-case entries.
    BRExprStartup();
    TBREvaluator evaluator;
    const TBREvResult time = evaluator.Calculate(u"AppStartTime"_qs);
    ASSERT_EQ(time.kind, TBREvKind::String);
    EXPECT_TRUE(QRegularExpression(u"^\\d\\d:\\d\\d:\\d\\d$"_qs).match(time.stringValue).hasMatch());
    const TBREvResult date = evaluator.Calculate(u"appstartdate"_qs);
    ASSERT_EQ(date.kind, TBREvKind::String);
    EXPECT_TRUE(
        QRegularExpression(u"^\\d\\d\\.\\d\\d\\.\\d\\d\\d\\d$"_qs).match(date.stringValue).hasMatch());
    // The application's title, not its short name.
    expectResult(evaluator.Calculate(u"[AppName]"_qs), E::string(u"Korvaden Fırın"_qs));
    // Stored names come back upper-cased, in the order they were added, and the global environment
    // holds exactly these three.
    EXPECT_EQ(BRGlobalEnvironment().StoredNames(),
        QStringList({ u"APPSTARTTIME"_qs, u"APPSTARTDATE"_qs, u"APPNAME"_qs }));
}

TEST(BRExprEnv, AddingAnExistingNameKeepsTheOldEntry)
{
    TBREvEnvironment &global = BRGlobalEnvironment();
    const int count = global.Count();
    const QString expression = global.Objects(global.IndexOf(u"APPSTARTTIME"_qs))->Expression();
    // A name that already exists, compared without regard to case, is ignored rather than
    // replaced, so both the count and the old expression stay the same.
    global.AddFunction(u"appstarttime"_qs, u"1"_qs);
    EXPECT_EQ(global.Count(), count);
    EXPECT_EQ(global.Objects(global.IndexOf(u"AppStartTime"_qs))->Expression(), expression);
}

TEST(BRExprEnv, LocalEntriesComeFirstAndTheGlobalOnesStillResolve)
{
    TBREvEnvironment local;
    // This local entry shadows the global AppName, while names the local environment lacks, such
    // as AppStartDate, still fall through to the global one.
    local.AddFunction(u"AppName"_qs, u"'yerel'"_qs);
    local.AddFunction(u"Vat"_qs, u"18"_qs);
    local.AddFunction(u"Gross"_qs, u"100 + 100 * VAT / 100"_qs);
    PreparedScope prepared(local);
    expectResult(evaluate(u"AppName"_qs, nullptr, &local), E::string(u"yerel"_qs));
    EXPECT_EQ(evaluate(u"AppStartDate"_qs, nullptr, &local).kind, TBREvKind::String);
    // VAT resolves to the local Vat: 100 * 18 = 1800, divided by 100 gives 18.0, and adding 100
    // gives 118.0, so the division yields a real even when it comes out exact.
    expectResult(evaluate(u"gross"_qs, nullptr, &local), E::real(118.0));
    expectResult(
        evaluate(u"NoSuchEntry"_qs, nullptr, &local), E::error(u"Unknown function : NoSuchEntry"_qs));
    expectResult(local.GetValue(u"VAT"_qs), E::integer(18));
    expectResult(local.GetValue(u"nothing"_qs), E::error(u"Unknown function : nothing"_qs));
}

TEST(BRExprEnv, SelfReferenceIsRefused)
{
    TBREvEnvironment local;
    local.AddFunction(u"Self"_qs, u"SELF + 1"_qs);
    local.AddFunction(u"A"_qs, u"B * 2"_qs);
    local.AddFunction(u"B"_qs, u"A + 1"_qs);
    PreparedScope prepared(local);
    // Both direct self-reference (Self) and a two-step cycle (A to B to A) give the same error
    // instead of recursing without end.
    expectResult(local.GetValue(u"SELF"_qs), E::error(u"Recursive calls not allowed"_qs));
    expectResult(evaluate(u"A"_qs, nullptr, &local), E::error(u"Recursive calls not allowed"_qs));
    // The refusal leaves the entries usable.
    expectResult(local.GetValue(u"SELF"_qs), E::error(u"Recursive calls not allowed"_qs));
}

TEST(BRExprEnv, StoredFormReadsBack)
{
    TBREvEnvironment stored;
    // Names and texts are parallel lists, and they read back exactly as they were given.
    stored.LoadStored({ u"A"_qs, u"B"_qs }, { u"1"_qs, u"A+1"_qs });
    EXPECT_EQ(stored.StoredNames(), QStringList({ u"A"_qs, u"B"_qs }));
    EXPECT_EQ(stored.StoredData(), QStringList({ u"1"_qs, u"A+1"_qs }));
    {
        PreparedScope prepared(stored);
        expectResult(stored.GetValue(u"A"_qs), E::integer(1));
        expectResult(stored.GetValue(u"B"_qs), E::integer(2));
    }

    TBREvEnvironment report;
    report.LoadStored(
        { u"PAGENUMBER"_qs, u"COLUMNNUMBER"_qs, u"REPORTTITLE"_qs }, { u"0"_qs, u"0"_qs, u"''"_qs });
    EXPECT_EQ(report.Count(), 3);

    TBREvEnvironment shortData;
    // When there are fewer texts than names, the names left without a text are dropped.
    shortData.LoadStored({ u"A"_qs, u"B"_qs, u"C"_qs }, { u"1"_qs });
    EXPECT_EQ(shortData.StoredNames(), QStringList({ u"A"_qs })); // names without a text are dropped

    TBREvEnvironment longData;
    longData.AddFunction(u"KEEP"_qs, u"1"_qs);
    // When there are more texts than names, LoadStored throws EBRError, and the entries that were
    // already there survive.
    EXPECT_THROW(longData.LoadStored({ u"A"_qs }, { u"1"_qs, u"2"_qs }), EBRError);
    EXPECT_EQ(longData.StoredNames(), QStringList({ u"KEEP"_qs })); // nothing lost on refusal
}

TEST(BRExprEnv, EntriesArePreparedOnlyOnTheStepsBetweenZeroAndOne)
{
    TBREvEnvironment env;
    env.AddFunction(u"X"_qs, u"7"_qs);
    // Before the first Prepare no constant element exists, and GetValue throws instead of
    // returning an error result.
    EXPECT_EQ(env.GetConstant(u"X"_qs), nullptr);
    EXPECT_THROW(env.GetValue(u"X"_qs), EBRError); // "Evaluator not prepared"
    env.Prepare();
    // The second Prepare only raises the count to 2; the entries are not prepared again, so the
    // element pointer stays valid after one Unprepare.
    env.Prepare();
    TBREvElement *constant = env.GetConstant(u"X"_qs);
    ASSERT_NE(constant, nullptr);
    env.Unprepare();
    EXPECT_EQ(env.GetConstant(u"X"_qs), constant); // still prepared, same queue
    env.Unprepare();
    EXPECT_FALSE(env.Prepared());
    EXPECT_FALSE(env.Objects(0)->Evaluator().Prepared());
    // The count goes below zero to -1, so the next Prepare only brings it back to 0 and prepares
    // nothing; entries are prepared only on the step from 0 to 1.
    env.Unprepare();
    EXPECT_EQ(env.PrepareCount(), -1);
    env.Prepare(); // back to 0: nothing is prepared
    EXPECT_FALSE(env.Objects(0)->Evaluator().Prepared());
    env.Prepare();
    EXPECT_TRUE(env.Objects(0)->Evaluator().Prepared());
    env.Unprepare();
}

TEST(BRExprEnv, ConstantsAreRewrittenInPlace)
{
    TBREvEnvironment report;
    report.AddFunction(u"PAGENUMBER"_qs, u"0"_qs);
    report.AddFunction(u"REPORTTITLE"_qs, u"''"_qs);
    report.AddFunction(u"TOTAL"_qs, u"1 + 2"_qs);
    PreparedScope prepared(report);
    TBREvaluator caption;
    caption.SetEnvironment(&report);
    // The caption refers to the entries in mixed case and is prepared once; later rewrites of the
    // constants show up in Value() without preparing it again.
    caption.Prepare(u"ReportTitle + ' ' + STR(PageNumber + 1)"_qs);

    TBREvElement *page = report.GetConstant(u"PAGENUMBER"_qs);
    TBREvElement *title = report.GetConstant(u"REPORTTITLE"_qs);
    TBREvEnvironment::SetIntegerConstant(page, 4);
    TBREvEnvironment::SetStringConstant(title, u"Fatura"_qs);
    // The page is 4 and 4 + 1 gives 5, so "Fatura" + " " + "5" makes "Fatura 5".
    expectResult(caption.Value(), E::string(u"Fatura 5"_qs));

    // SetConstant can change an integer constant into a string, but giving a string constant an
    // integer is ignored.
    TBREvEnvironment::SetConstant(page, TBREvResult::fromString(u"x"_qs));
    TBREvEnvironment::SetConstant(title, TBREvResult::fromInteger(3)); // not a string: ignored
    expectResult(report.GetValue(u"PAGENUMBER"_qs), E::string(u"x"_qs));
    // After the rewrite, PageNumber is "x", and "x" + 1 fails with a conversion error.
    expectResult(caption.Value(), E::error(u"Conversion error"_qs));
    TBREvEnvironment::SetIntegerConstant(title, 9); // not a constant element: ignored
    TBREvEnvironment::SetStringConstant(page, u"y"_qs);
    // The title still holds "Fatura", so the integer write to it had no effect.
    expectResult(report.GetValue(u"REPORTTITLE"_qs), E::string(u"Fatura"_qs));
    // The first element of "1 + 2" is the operator; rewriting it does nothing.
    TBREvEnvironment::SetIntegerConstant(report.GetConstant(u"TOTAL"_qs), 10);
    expectResult(report.GetValue(u"TOTAL"_qs), E::integer(3));
    // An element index past the end gives nullptr, not an error.
    EXPECT_EQ(report.Objects(2)->Element(99), nullptr);
}

TEST(BRExprEnv, ReaddingANameInAPreparedEnvironmentKeepsTheOthersIntact)
{
    TBREvEnvironment report;
    report.AddFunction(u"PAGENUMBER"_qs, u"0"_qs);
    report.AddFunction(u"REPORTTITLE"_qs, u"''"_qs);
    PreparedScope prepared(report);
    TBREvElement *title = report.GetConstant(u"REPORTTITLE"_qs);
    TBREvEnvironment::SetStringConstant(title, u"Irsaliye"_qs);
    // Adding a name that exists is ignored even while the environment is prepared, so PAGENUMBER
    // stays 0 and the title element keeps its pointer and its value.
    report.AddFunction(u"pagenumber"_qs, u"5"_qs);
    EXPECT_EQ(report.GetConstant(u"REPORTTITLE"_qs), title);
    expectResult(report.GetValue(u"REPORTTITLE"_qs), E::string(u"Irsaliye"_qs));
    report.AddFunction(u"ColumnNumber"_qs, u"PAGENUMBER + 2"_qs); // a new entry is usable at once
    // The new entry works without another Prepare, and since PAGENUMBER is still 0 it gives 0 + 2
    // = 2.
    expectResult(report.GetValue(u"COLUMNNUMBER"_qs), E::integer(2));
}

TEST(BRExprEnv, DeletingAnEntryLeavesNoDanglingReference)
{
    TBREvEnvironment local;
    local.AddFunction(u"X"_qs, u"21"_qs);
    PreparedScope prepared(local);
    TBREvaluator evaluator;
    evaluator.SetEnvironment(&local);
    evaluator.Prepare(u"X * 2"_qs);
    expectResult(evaluator.Value(), E::integer(42));
    // Deleting also ignores case; the evaluator that was prepared on X then reports an unknown
    // function instead of using the removed entry.
    local.DeleteFunction(u"x"_qs);
    EXPECT_EQ(local.Count(), 0);
    expectResult(evaluator.Value(), E::error(u"Unknown function : X"_qs));
    local.DeleteFunction(u"X"_qs); // absent: nothing happens
}

TEST(BRExprEnv, EntriesResolveFieldsOfTheEnvironmentsDataSets)
{
    TBRMemoryDataSet data(u"Qry"_qs, { { u"Amount"_qs, TBRFieldKind::Float } });
    data.AppendRecord({ 12.5 });
    TBRDataSetList list;
    list.Add(&data);
    TBREvEnvironment local;
    local.SetDataSets(&list);
    local.AddFunction(u"Doubled"_qs, u"Qry.Amount * 2"_qs);
    PreparedScope prepared(local);
    // The entry reads Qry.Amount from the list given to SetDataSets: 12.5 * 2 = 25.0.
    expectResult(evaluate(u"Doubled"_qs, nullptr, &local), E::real(25.0));

    TBREvEnvironment own;
    // Without SetDataSets, GetDataSets creates a list on the first call and returns that same list
    // afterwards; SetDataSets then replaces it.
    TBRDataSetList *created = own.GetDataSets();
    EXPECT_EQ(own.GetDataSets(), created);
    own.SetDataSets(&list);
    EXPECT_EQ(own.GetDataSets(), &list);
}

TEST(BRExprEnv, AggregatesInsideAnEntryStartOverOnReset)
{
    TBREvEnvironment local;
    local.AddFunction(u"Counter"_qs, u"COUNT"_qs);
    PreparedScope prepared(local);
    TBREvaluator &inner = local.Objects(0)->Evaluator();
    // Each UpdateAggregates call advances COUNT inside the entry's own evaluator, so two calls
    // read back as 2 until Reset starts it again at 0.
    inner.UpdateAggregates();
    inner.UpdateAggregates();
    expectResult(local.GetValue(u"COUNTER"_qs), E::integer(2));
    local.Objects(0)->Reset();
    expectResult(local.GetValue(u"COUNTER"_qs), E::integer(0));
}

TEST(BRExprEnv, TheReportThreadReadsTheGlobalEnvironment)
{
    // One run at a time: the building thread prepares and evaluates while this thread waits.
    TBREvResult result;
    // An evaluator with no environment set resolves these names through the global environment;
    // join comes before the checks so that result is read only after the thread has written it.
    std::thread run([&result] {
        TBREvaluator evaluator;
        evaluator.Prepare(u"AppStartDate + ' ' + AppStartTime"_qs);
        result = evaluator.Value();
    });
    run.join();
    EXPECT_EQ(result.kind, TBREvKind::String);
    // A date of the form DD.MM.YYYY has 10 characters, then 1 space and an 8-character HH:MM:SS
    // time, giving 19.
    EXPECT_EQ(result.stringValue.size(), 19);
}

} // namespace

namespace
{

TEST(BRExprEnv, NamesFoldTheAsciiWayAndLongChainsAreRefused)
{
    TBREvEnvironment local;
    local.AddFunction(u"tarih"_qs, u"'bugün'"_qs);
    // Upper-casing maps only ASCII letters, so "tarih" becomes "TARIH", and the dotted capital
    // "TARİH" finds no entry.
    EXPECT_EQ(local.Names(0), u"TARIH"_qs); // not the Turkish capital dotted I
    PreparedScope prepared(local);
    expectResult(evaluate(u"Tarih"_qs, nullptr, &local), E::string(u"bugün"_qs));
    expectResult(evaluate(u"[TARİH]"_qs, nullptr, &local), E::error(u"Unknown function : TARİH"_qs));
}

TEST(BRExprEnv, LongChainsOfEntriesAreRefused)
{
    // E0 refers to E1, E1 to E2, ...: a chain deeper than the nesting bound.
    TBREvEnvironment chain;
    for (int i = 0; i < 400; ++i)
        chain.AddFunction(u"E%1"_qs.arg(i), i == 399 ? u"1"_qs : u"E%1 + 1"_qs.arg(i + 1));
    PreparedScope prepared(chain);
    expectResult(chain.GetValue(u"E300"_qs), E::integer(100));
    // Starting from E0 the chain is 400 entries deep, beyond the nesting bound, while the 100
    // entries reached from E300 stay within it.
    expectResult(chain.GetValue(u"E0"_qs), E::error(u"Expression too complex"_qs));
    expectResult(chain.GetValue(u"E300"_qs), E::integer(100)); // the refusal leaves nothing behind
}

} // namespace
