/*
 * Lets expression tests state an expected outcome as one value and check a computed result against
 * it. A test builds an ExpectedResult with one of its factories, gets a result from evaluate, then
 * hands both to expectResult. expectResult stops at a kind mismatch and otherwise compares only
 * the field that kind uses, so the remaining fields of the expectation are ignored.
 */
#pragma once
// Shared helpers of the expression tests: an expected result and one-shot evaluation.
#include "report/BRDataSets.h"
#include "report/BRExpr.h"

#include <QString>

#include <gtest/gtest.h>

#include <cmath>

// Only the field that belongs to kind is compared; each factory leaves the others at their
// defaults.
struct ExpectedResult {
    TBREvKind kind;
    qint64 intValue = 0;
    double floatValue = 0.0;
    QString text; // string value or error message; for Error an empty text checks the kind only
    bool boolValue = false;

    static ExpectedResult integer(qint64 v) { return { TBREvKind::Integer, v, 0.0, {}, false }; }
    static ExpectedResult real(double v) { return { TBREvKind::Float, 0, v, {}, false }; }
    static ExpectedResult string(const QString &v) { return { TBREvKind::String, 0, 0.0, v, false }; }
    static ExpectedResult boolean(bool v) { return { TBREvKind::Boolean, 0, 0.0, {}, v }; }
    static ExpectedResult error(const QString &message = {})
    {
        return { TBREvKind::Error, 0, 0.0, message, false };
    }
};

inline const char *kindName(TBREvKind kind)
{
    // Indexed by the kind's integer value, so this order must match the declaration order of
    // TBREvKind.
    static const char *const names[] = { "integer", "float", "string", "boolean", "error" };
    return names[static_cast<int>(kind)];
}

inline void expectResult(const TBREvResult &actual, const ExpectedResult &expected)
{
    // ASSERT returns from this function on a kind mismatch, so the checks below never read a field
    // meant for another kind. The message prints every value field because the wrong kind alone
    // rarely shows what went wrong.
    ASSERT_EQ(actual.kind, expected.kind)
        << "got " << kindName(actual.kind) << " \"" << actual.stringValue.toStdString() << "\" / "
        << actual.intValue << " / " << actual.floatValue;
    switch (expected.kind) {
    case TBREvKind::Integer:
        EXPECT_EQ(actual.intValue, expected.intValue);
        break;
    case TBREvKind::Float:
        // EXPECT_DOUBLE_EQ allows a few units in the last place, so computed floats need not match
        // bit for bit.
        EXPECT_DOUBLE_EQ(actual.floatValue, expected.floatValue);
        break;
    case TBREvKind::String:
        EXPECT_EQ(actual.stringValue.toStdString(), expected.text.toStdString());
        break;
    case TBREvKind::Boolean:
        EXPECT_EQ(actual.boolValue, expected.boolValue);
        break;
    case TBREvKind::Error:
        if (!expected.text.isEmpty()) {
            EXPECT_EQ(actual.stringValue.toStdString(), expected.text.toStdString());
        }
        break;
    }
}

// Compiles and computes the text once.
inline TBREvResult evaluate(
    const QString &text, TBRDataSetList *dataSets = nullptr, TBREvEnvironment *environment = nullptr)
{
    // A fresh evaluator for each call, so nothing compiled or cached carries over between tests;
    // null data sets or a null environment are passed on as given.
    TBREvaluator evaluator;
    evaluator.SetDataSets(dataSets);
    evaluator.SetEnvironment(environment);
    return evaluator.Calculate(text);
}
