/*
 * Builds a three-record data set and a local environment with fixed entries. It then compiles the
 * input text, evaluating it before, during and after an aggregate pass over the records. Bits of
 * the first byte switch the text encoding, the text's use as an environment entry, the evaluator's
 * links and a late deletion. Each result is checked against fixed bounds, and any failure aborts.
 */
#include "tests/fuzz/expr/ExprFuzz.h"

#include "platform/text/Cp1254.h"
#include "report/BRDataSets.h"
#include "report/BRError.h"
#include "report/BRExpr.h"
#include "report/BRExprEnv.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <cstdlib>

namespace
{

// Longer texts only repeat what shorter ones reach, at quadratic compile cost.
constexpr std::size_t kMaxInput = 4096;

// Abort rather than throw, so a broken invariant reads as a crash to the fuzzer.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkResult(const TBREvResult &result)
{
    // No result kind may lie past Error.
    check(static_cast<int>(result.kind) <= static_cast<int>(TBREvKind::Error));
    check(result.stringValue.size() <= BRMaxStringLength);
}

// Conversion to text must succeed exactly for non-error results, and throw EBRError exactly for
// error ones.
void toText(const TBREvResult &result)
{
    try {
        const QString text = BREvResultToString(result);
        check(result.kind != TBREvKind::Error);
        (void)text;
    } catch (const EBRError &) {
        check(result.kind == TBREvKind::Error);
    }
}

} // namespace

void fuzzExpression(const std::uint8_t *data, std::size_t size)
{
    // An empty input has no mode byte.
    if (size == 0)
        return;
    // Bit 1 selects Windows-1254 over UTF-8. Bit 2 also defines the text as entry F. Bits 4 and 8
    // withhold data sets and environment from the evaluator. Bit 16 deletes F after use.
    const std::uint8_t mode = data[0];
    const QByteArray bytes(
        reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(std::min(size - 1, kMaxInput)));
    const QString text = (mode & 1) ? platform::text::fromCp1254(bytes) : QString::fromUtf8(bytes);

    TBRMemoryDataSet sales(QStringLiteral("Qry"),
        { { QStringLiteral("Qty"), TBRFieldKind::Integer }, { QStringLiteral("Price"), TBRFieldKind::Float },
            { QStringLiteral("Name"), TBRFieldKind::String },
            { QStringLiteral("Paid"), TBRFieldKind::Boolean }, { QStringLiteral("Day"), TBRFieldKind::Date },
            { QStringLiteral("Blob"), TBRFieldKind::Other } });
    // The three records mix ordinary values, the int32 extremes, negative zero, 1e308, a null
    // date, a null variant and a 300-character name.
    sales.AppendRecord({ 1, 2.5, QStringLiteral("Simit"), true, QDate(2026, 1, 31), QByteArray("b") });
    sales.AppendRecord({ -2147483647 - 1, -0.0, QStringLiteral("Poğaça"), false, QDate(), QVariant() });
    sales.AppendRecord({ 2147483647, 1e308, QString(300, QLatin1Char('x')), true, QDate(1999, 12, 31), 1 });
    TBRDataSetList dataSets;
    dataSets.Add(&sales);

    // Recorded so that the end of the block can show that the local environment left the global
    // one's prepare count as it was.
    const int globalCount = BRGlobalEnvironment().PrepareCount();
    {
        TBREvEnvironment local;
        local.SetDataSets(&dataSets);
        local.AddFunction(QStringLiteral("A"), QStringLiteral("1"));
        local.AddFunction(QStringLiteral("B"), QStringLiteral("A + Qty"));
        // An entry that names itself.
        local.AddFunction(QStringLiteral("SELF"), QStringLiteral("SELF"));
        if (mode & 2)
            local.AddFunction(QStringLiteral("F"), text);
        local.Prepare();

        TBREvaluator evaluator;
        evaluator.SetDataSets((mode & 4) ? nullptr : &dataSets);
        evaluator.SetEnvironment((mode & 8) ? nullptr : &local);
        evaluator.Prepare(text);
        checkResult(evaluator.Value());
        // Each of the three records updates aggregates before its value is read and converted.
        for (sales.First(); !sales.Eof(); sales.Next()) {
            evaluator.UpdateAggregates();
            const TBREvResult value = evaluator.Value();
            checkResult(value);
            toText(value);
        }
        evaluator.IsAggregate();
        evaluator.Reset();
        checkResult(evaluator.Value());
        // After F is deleted, the evaluator compiled against it must still give a valid result.
        if (mode & 2) {
            checkResult(local.GetValue(QStringLiteral("F")));
            if (mode & 16)
                local.DeleteFunction(QStringLiteral("F"));
            checkResult(evaluator.Value());
        }
        // The evaluator is unprepared before the environment it was given.
        evaluator.Unprepare();
        local.Unprepare();
    }
    // Checked after the block, once `local` and `evaluator` are destroyed.
    check(BRGlobalEnvironment().PrepareCount() == globalCount);
}
