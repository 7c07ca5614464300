// The expression language: parsing (with its right-leaning split), promotion, operators,
// error texts, data-set fields and aggregates.
#include "report/BRDataSets.h"
#include "report/BRError.h"
#include "report/BRExpr.h"
#include "report/BRExprEnv.h"
#include "report/BRExprLib.h"
#include "report/BRStack.h"
#include "tests/report/ExprTestSupport.h"

#include <QDate>
#include <QRegularExpression>

#include <functional>
#include <typeinfo>

namespace
{

using E = ExpectedResult;

// One row of a table test: a label for SCOPED_TRACE, the expression text, and the result expected
// from evaluating it. The data-field and aggregate tables below reuse it.
struct Case {
    const char *name;
    QString expression;
    ExpectedResult expected;
};

// Builds the error text the number reader reports for a piece it cannot parse. The result must
// match the evaluator's message character for character, because expectResult compares the texts
// exactly.
QString illegal(const QString &text)
{
    return QStringLiteral("Illegal character in numeric contant \"%1\"").arg(text);
}

// Each row is evaluated with no data sets. Mixed operands are promoted: an integer with a float
// gives a float, anything with a string is joined as text, and "1 = TRUE" compares the texts "1"
// and "True", so it is false.
TEST(BRExpr, LanguageTable)
{
    // The right-leaning split also covers division. "8 / 2 / 2" becomes 8 / (2 * 2) = 2.0, and "8
    // / 2 * 2" becomes 8 / (2 / 2) = 8.0. Likewise "10 - 3 + 2" becomes 10 - (3 - 2) = 9.
    const Case cases[] = {
        { "empty text is one blank", u""_qs, E::string(u" "_qs) },
        { "precedence", u"2 + 3 * 4"_qs, E::integer(14) },
        { "parentheses", u"(2 + 3) * 4"_qs, E::integer(20) },
        // The right side of "-" is read again with its signs exchanged: 10 - (3 + 2).
        { "minus chain", u"10 - 3 - 2"_qs, E::integer(5) },
        { "minus then plus", u"10 - 3 + 2"_qs, E::integer(9) },
        { "divide chain", u"8 / 2 / 2"_qs, E::real(2.0) },
        { "divide then multiply", u"8 / 2 * 2"_qs, E::real(8.0) },
        { "integer division gives a float", u"7 / 2"_qs, E::real(3.5) },
        { "integer with float", u"1 + 1.5"_qs, E::real(2.5) },
        { "float with integer", u"1.5 * 2"_qs, E::real(3.0) },
        { "string with integer", u"'a' + 1"_qs, E::string(u"a1"_qs) },
        { "integer with string", u"1 + 'a'"_qs, E::string(u"1a"_qs) },
        { "integer compared with boolean as texts", u"1 = TRUE"_qs, E::boolean(false) },
        { "boolean as text", u"TRUE + 'x'"_qs, E::string(u"Truex"_qs) },
        { "float as regional text", u"'x' + 1.5"_qs, E::string(u"x1,5"_qs) },
        { "string order", u"'abc' < 'abd'"_qs, E::boolean(true) },
        { "strings are case-sensitive", u"'a' = 'A'"_qs, E::boolean(false) },
        { "shorter prefix is smaller", u"'ab' < 'abc'"_qs, E::boolean(true) },
        { "longer is not equal", u"'ab' <> 'abc'"_qs, E::boolean(true) },
        // Windows-1254 byte order: G-breve (D0) comes before U-umlaut (DC), the euro sign (80)
        // before C-cedilla (C7), although their Unicode order is the other way round.
        { "single-byte order of national letters", u"'Ğ' < 'Ü'"_qs, E::boolean(true) },
        { "single-byte order of the euro sign", u"'€' < 'Ç'"_qs, E::boolean(true) },
        { "and binds tighter than or", u"TRUE and FALSE or TRUE"_qs, E::boolean(true) },
        { "or of parenthesised comparisons", u"(1 = 1) or (2 = 3)"_qs, E::boolean(true) },
        // One comparison per level: the right side "1 or 2 = 2" is no comparison, and its
        // last factor "2 = 2" reaches the number reader.
        { "comparisons need parentheses", u"1 = 1 or 2 = 2"_qs, E::error(illegal(u"2 = 2"_qs)) },
        { "less or equal", u"2 <= 2"_qs, E::boolean(true) },
        { "greater or equal", u"1 >= 2"_qs, E::boolean(false) },
        { "greater", u"2.5 > 2"_qs, E::boolean(true) },
        { "not equal", u"3 <> 3"_qs, E::boolean(false) },
        { "boolean equality", u"TRUE = TRUE"_qs, E::boolean(true) },
        { "not", u"not TRUE"_qs, E::boolean(false) },
        { "not in capitals", u"NOT FALSE"_qs, E::boolean(true) },
        { "not of a number", u"not 5"_qs, E::error(u"Invalid use of NOT"_qs) },
        { "a name beginning with not", u"nothing"_qs, E::error(u"Invalid use of NOT"_qs) },
        { "bitwise or", u"5 or 3"_qs, E::integer(7) },
        { "bitwise and", u"5 and 3"_qs, E::integer(1) },
        { "or of floats", u"1.5 or 2"_qs,
            E::error(u"Operator OR is not compatible with numeric expressions"_qs) },
        { "and of strings", u"'a' and 'b'"_qs,
            E::error(u"Operator AND is not compatible with string expressions"_qs) },
        { "string minus", u"'a' - 'b'"_qs, E::error(u"Cannot subtract string expressions"_qs) },
        { "string times", u"'a' * 'b'"_qs, E::error(u"Cannot multiply string expressions"_qs) },
        { "string divide", u"'a' / 'b'"_qs, E::error(u"Cannot divide string expressions"_qs) },
        { "boolean plus", u"TRUE + FALSE"_qs, E::error(u"Cannot add boolean expressions"_qs) },
        { "boolean order", u"TRUE < FALSE"_qs,
            E::error(u"Operator < is not compatible with boolean expressions"_qs) },
        { "boolean order 2", u"TRUE >= FALSE"_qs,
            E::error(u"Operator >= is not compatible with boolean expressions"_qs) },
        { "divide by integer zero", u"1 / 0"_qs, E::error(u"Cannot divide by 0"_qs) },
        { "divide by float zero", u"1.5 / 0.0"_qs, E::error(u"Cannot divide by 0"_qs) },
        { "the left error wins", u"(1 / 0) + (TRUE + TRUE)"_qs, E::error(u"Cannot divide by 0"_qs) },
        { "a right error", u"1 + (TRUE + TRUE)"_qs, E::error(u"Cannot add boolean expressions"_qs) },
        // Integers are 64-bit, as the database's large integers are; beyond that is an error.
        { "integers beyond 32 bits", u"2147483647 + 1"_qs, E::integer(2147483648LL) },
        { "integer products beyond 32 bits", u"65536 * 65536"_qs, E::integer(4294967296LL) },
        { "five billion", u"5000000000"_qs, E::integer(5000000000LL) },
        { "five billion from a product", u"50000 * 100000"_qs, E::integer(5000000000LL) },
        { "largest integer", u"9223372036854775807"_qs, E::integer(9223372036854775807LL) },
        { "too large for 64 bits", u"9223372036854775808"_qs, E::real(9223372036854775808.0) },
        { "integer sum overflow", u"9223372036854775807 + 1"_qs, E::error(u"Integer overflow in +"_qs) },
        { "integer difference overflow", u"(0 - 9223372036854775807) - 2"_qs,
            E::error(u"Integer overflow in -"_qs) },
        { "integer product overflow", u"4294967296 * 4294967296"_qs, E::error(u"Integer overflow in *"_qs) },
        // A float beyond the float range is an error, as a division by zero is.
        { "float product overflow", u"1e308 * 10"_qs, E::error(u"Floating point overflow"_qs) },
        { "float sum overflow", u"1.7e308 + 1.7e308"_qs, E::error(u"Floating point overflow"_qs) },
        { "float quotient overflow", u"1e308 / 0.1"_qs, E::error(u"Floating point overflow"_qs) },
        { "no INF through STR", u"STR(1e308 * 10)"_qs, E::error(u"Conversion error"_qs) },
        { "point whatever the regional separator", u"1.5"_qs, E::real(1.5) },
        { "exponent", u"1e5"_qs, E::real(100000.0) },
        // The additive level splits at the exponent's minus sign.
        { "negative exponent", u"1e-5"_qs, E::error(illegal(u"1e"_qs)) },
        { "two points", u"1.2.3"_qs, E::error(illegal(u"1.2.3"_qs)) },
        { "letters after digits", u"12abc"_qs, E::error(illegal(u"12abc"_qs)) },
        { "unary minus", u"-5"_qs, E::integer(-5) },
        { "unary plus", u"+5"_qs, E::integer(5) },
        { "minus of a parenthesis", u"-(2 + 3) * 2"_qs, E::integer(-10) },
        // A sign right after an operator: "2*" - "3".
        { "sign after an operator", u"2*-3"_qs, E::error(illegal(u"2*"_qs)) },
        { "sign inside parentheses", u"(2)*(-3)"_qs, E::integer(-6) },
        // "10--3": the right side "-3" has its sign exchanged to "+3", a unary plus.
        { "double minus", u"10--3"_qs, E::integer(7) },
        // With a blank the "+" is no longer the first character: " " + "3".
        { "double minus with blanks", u"10 - -3"_qs, E::error(u"Missing operand"_qs) },
        { "unterminated string", u"'abc"_qs, E::error(u"Missing '"_qs) },
        { "lone quote", u"'"_qs, E::error(u"Missing '"_qs) },
        { "unterminated parenthesis", u"(1 + 2"_qs, E::error(u"Missing )"_qs) },
        { "unterminated bracket", u"[abc"_qs, E::error(u"Missing ]"_qs) },
        { "underscore", u"_x"_qs, E::error(u"Error in expression : _x"_qs) },
        { "empty parentheses", u"()"_qs, E::error(u"Missing operand"_qs) },
        { "blank text", u"   "_qs, E::error(u"Missing operand"_qs) },
        { "missing right operand", u"1 + "_qs, E::error(u"Missing operand"_qs) },
        // The last character is never an operator.
        { "operator as the last character", u"1 +"_qs, E::error(illegal(u"1 +"_qs)) },
        { "doubled quote is kept", u"'it''s'"_qs, E::string(u"it''s"_qs) },
        { "operators inside quotes", u"'a + b = c'"_qs, E::string(u"a + b = c"_qs) },
        { "operators inside brackets", u"[a + b]"_qs, E::error(u"Unknown function : a + b"_qs) },
        { "unknown name", u"nosuchname"_qs, E::error(u"Unknown function : nosuchname"_qs) },
        { "unknown function with arguments", u"myfunc(1)"_qs, E::error(u"Unknown function : myfunc"_qs) },
        { "empty parentheses resolve as a name", u"MYVAR()"_qs, E::error(u"Unknown function : MYVAR"_qs) },
        { "call without closing parenthesis", u"abc(1"_qs, E::error(u"Unknown function : "_qs) },
        { "function without arguments", u"SUM()"_qs, E::error() },
        { "bracketed function name", u"[DATE]"_qs, E::error(u"Unknown function : DATE"_qs) },
        { "function names ignore case", u"if(true, 1, 2)"_qs, E::integer(1) },
        // The argument splitter does not look at brackets.
        { "comma inside a bracketed name", u"COPY([a,b], 1, 2)"_qs,
            E::error(u"Wrong arguments for COPY"_qs) },
        { "empty argument", u"IF(TRUE,,2)"_qs, E::error(u"Missing operand"_qs) },
        { "concatenation is cut to 255",
            u"'"_qs + QString(200, u'a') + u"' + '"_qs + QString(100, u'b') + u"'"_qs,
            E::string(QString(200, u'a') + QString(55, u'b')) },
        { "long literal is cut to 255", u"'"_qs + QString(300, u'x') + u"'"_qs,
            E::string(QString(255, u'x')) },
        { "an emoji at the cut goes whole", u"'"_qs + QString(254, u'x') + u"😀😀'"_qs,
            E::string(QString(254, u'x')) },
    };
    // Some rows depend on 64-bit limits. "9223372036854775808" is one past the int64 maximum, so
    // the number reader falls back to a float. The text cut counts UTF-16 units: 254 x's plus an
    // emoji (two units) would be 256, and splitting the pair at 255 is avoided by dropping the
    // whole emoji.
    for (const Case &c : cases) {
        // SCOPED_TRACE labels any failure with the row's name, so a failing row can be found among
        // the many that share one loop.
        SCOPED_TRACE(c.name);
        expectResult(evaluate(c.expression), c.expected);
    }
}

// Without parentheses, DATE still resolves to the date function and returns the current day as
// dd.MM.yyyy text. The bracketed form "[DATE]" in the table is looked up as a name instead and
// fails.
TEST(BRExpr, DateWithoutParenthesesCallsTheFunction)
{
    const TBREvResult date = evaluate(u"DATE"_qs);
    ASSERT_EQ(date.kind, TBREvKind::String);
    EXPECT_EQ(date.stringValue, QDate::currentDate().toString(u"dd.MM.yyyy"_qs));
}

TEST(BRExpr, NestingBeyondTheBoundIsAnErrorNotACrash)
{
    const E tooDeep = E::error(u"Expression too complex: more than 250 nested levels"_qs);
    // For example, nested(2, "(", "1") yields "((1))": the opener repeated, then the inner text,
    // then one closing parenthesis per level.
    const auto nested = [](int levels, const QString &open, const QString &inner) {
        return open.repeated(levels) + inner + QString(levels, u')');
    };
    struct Case {
        const char *name;
        QString expression;
        E expected;
    };
    // Function calls count as levels just as parentheses do. In "sums inside the bound", 250
    // nested "(1+" wrap an inner 1, so the result is 250 + 1 = 251.
    const Case cases[] = {
        { "parentheses at the bound", nested(250, u"("_qs, u"1"_qs), E::integer(1) },
        { "parentheses past the bound", nested(251, u"("_qs, u"1"_qs), tooDeep },
        { "far past the bound", nested(5000, u"("_qs, u"1"_qs), tooDeep },
        { "calls at the bound", nested(250, u"UPPER("_qs, u"'a'"_qs), E::string(u"A"_qs) },
        { "calls past the bound", nested(251, u"UPPER("_qs, u"'a'"_qs), tooDeep },
        { "sums inside the bound", nested(250, u"(1+"_qs, u"1"_qs), E::integer(251) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectResult(evaluate(c.expression), c.expected);
    }
    // A chain too long for the compiler is refused too.
    QString longSum = u"1"_qs;
    // This builds 5001 terms, beyond the 1997 that ExpressionDepth shows are accepted. The refusal
    // carries the short message without the nesting suffix.
    for (int i = 0; i < 5000; ++i)
        longSum += u"+1"_qs;
    expectResult(evaluate(longSum), E::error(u"Expression too complex"_qs));
}

// Prepare compiles an expression into a queue in prefix order. Each function or operator comes
// before its operands, commas leave no element, and each function's arguments end with an
// argument-end marker.
TEST(BRExpr, QueueIsInPrefixOrder)
{
    TBRMemoryDataSet data(
        u"Qry"_qs, { { u"Qty"_qs, TBRFieldKind::Integer }, { u"Price"_qs, TBRFieldKind::Float } });
    data.AppendRecord({ 2, 1.5 });
    TBRDataSetList list;
    list.Add(&data);
    TBREvaluator evaluator;
    evaluator.SetDataSets(&list);
    evaluator.Prepare(u"IF(Qty > 1, SUM(Price) * 2, 'none')"_qs);
    const TBRFiFo *queue = evaluator.FiFo();
    ASSERT_NE(queue, nullptr);
    // Traced from the expression: IF, then ">" with Qty and 1, then "*" with SUM (Price, end of
    // SUM's arguments) and 2, then 'none', then the end of IF's arguments.
    const std::vector<const std::type_info *> expected
        = { &typeid(TBREvIfFunction), &typeid(TBREvElementOperator), &typeid(TBREvElementDataField),
              &typeid(TBREvElementConstant), &typeid(TBREvElementOperator), &typeid(TBREvSumFunction),
              &typeid(TBREvElementDataField), &typeid(TBREvElementArgumentEnd), &typeid(TBREvElementConstant),
              &typeid(TBREvElementString), &typeid(TBREvElementArgumentEnd) };
    ASSERT_EQ(queue->Count(), static_cast<int>(expected.size()));
    for (int i = 0; i < queue->Count(); ++i) {
        SCOPED_TRACE(i);
        // typeid on the dereferenced item yields its dynamic class, so the check is on the
        // concrete element type, not the pointer's type.
        EXPECT_EQ(typeid(*queue->Items(i)), *expected[static_cast<size_t>(i)]);
    }
    // The SUM inside the expression makes the whole evaluator an aggregate one.
    EXPECT_TRUE(evaluator.IsAggregate());
    // Qty is 2, so IF takes SUM(Price) * 2. With no UpdateAggregates call the sum is the integer
    // 0, and so is the product.
    expectResult(evaluator.Value(), E::integer(0)); // SUM read before any record is the integer 0
}

// Asking an unprepared evaluator for a value throws EBRError. Turning an error result into text
// also throws, with "Error in expression : " put before the message.
TEST(BRExpr, NotPreparedAndErrorTextsRaise)
{
    TBREvaluator evaluator;
    try {
        evaluator.Value();
        FAIL() << "no exception";
    } catch (const EBRError &e) {
        EXPECT_EQ(e.message(), u"Evaluator not prepared"_qs);
    }
    try {
        BREvResultToString(TBREvResult::error(u"Cannot divide by 0"_qs));
        FAIL() << "no exception";
    } catch (const EBRError &e) {
        EXPECT_EQ(e.message(), u"Error in expression : Cannot divide by 0"_qs);
    }
    // A message is data: markers inside it are not filled again.
    expectResult(evaluate(u"nosuch%1name%2"_qs), E::error(u"Unknown function : nosuch%1name%2"_qs));
    // The double 0.1 + 0.2 is not exactly 0.3, yet the text is "0,3": the conversion prints fewer
    // digits than full precision and uses a comma.
    EXPECT_EQ(BREvResultToString(TBREvResult::fromFloat(0.1 + 0.2)), u"0,3"_qs);
    // Booleans turn into "True" and "False" with a capital letter, as the "Truex" row of the table
    // also shows.
    EXPECT_EQ(BREvResultToString(TBREvResult::fromBoolean(false)), u"False"_qs);
    EXPECT_EQ(BREvResultToString(TBREvResult::fromInteger(-12)), u"-12"_qs);
}

// The global environment is shared by all evaluators and counts the prepared ones. Counts are
// compared with the value read on entry rather than with zero.
TEST(BRExpr, PrepareAndUnprepareBalanceTheGlobalEnvironment)
{
    const int before = BRGlobalEnvironment().PrepareCount();
    {
        TBREvaluator a;
        TBREvaluator b;
        a.Prepare(u"1"_qs);
        b.Prepare(u"AppName"_qs);
        a.Prepare(u"2"_qs); // a second Prepare unprepares first
        // Only two evaluators are prepared at this point, because a's second Prepare released its
        // first one.
        EXPECT_EQ(BRGlobalEnvironment().PrepareCount(), before + 2);
        EXPECT_TRUE(BRGlobalEnvironment().Prepared());
        // "AppName" resolves through the global environment while b is prepared, and it gives a
        // string.
        EXPECT_EQ(b.Value().kind, TBREvKind::String);
        a.Unprepare();
        a.Unprepare(); // unpreparing twice counts once
        EXPECT_EQ(BRGlobalEnvironment().PrepareCount(), before + 1);
    } // b unprepares when destroyed
    // a was already unprepared, so only b's destruction subtracts here, and the count returns to
    // its entry value.
    EXPECT_EQ(BRGlobalEnvironment().PrepareCount(), before);
}

// ---- data-set fields

class DataFields : public ::testing::Test
{
protected:
    // Both data sets have a field named Name. m_sales is added to the list first, so a plain
    // "Name" resolves there. Picture has kind Other, which the evaluator cannot turn into a value.
    DataFields()
        : m_sales(u"QrySatis"_qs,
            { { u"Qty"_qs, TBRFieldKind::Integer }, { u"Price"_qs, TBRFieldKind::Float },
                { u"Name"_qs, TBRFieldKind::String }, { u"Paid"_qs, TBRFieldKind::Boolean },
                { u"Day"_qs, TBRFieldKind::Date }, { u"Picture"_qs, TBRFieldKind::Other } })
        , m_accounts(
              u"QryKisi"_qs, { { u"Name"_qs, TBRFieldKind::String }, { u"Code"_qs, TBRFieldKind::Integer } })
    {
        // One record per data set. The date is expected back as the text "12.12.2026".
        m_sales.AppendRecord({ 3, 2.5, u"Simit"_qs, true, QDate(2026, 12, 12), QByteArray("x") });
        m_accounts.AppendRecord({ u"Ayşe"_qs, 17 });
        m_list.Add(&m_sales);
        m_list.Add(&m_accounts);
    }

    TBRMemoryDataSet m_sales;
    TBRMemoryDataSet m_accounts;
    TBRDataSetList m_list;
};

TEST_F(DataFields, ResolveByNameAndDottedName)
{
    // Worked rows: qrykisi.CODE + qty is 17 + 3 = 20. Inside IF, Qty = 3 > 1, so the result is
    // SUM(Price) * 2 = 0, since no aggregate pass ran. An unknown data set and an unknown field
    // both report the whole dotted name as an unknown function.
    const Case cases[] = {
        { "integer field", u"Qty * 2"_qs, E::integer(6) },
        { "float field", u"Price"_qs, E::real(2.5) },
        { "string field from the first data set with it", u"Name"_qs, E::string(u"Simit"_qs) },
        { "dotted name picks the data set", u"QryKisi.Name"_qs, E::string(u"Ayşe"_qs) },
        { "names ignore case", u"qrykisi.CODE + qty"_qs, E::integer(20) },
        { "bracketed field", u"[Price] * 2"_qs, E::real(5.0) },
        { "boolean field", u"not Paid"_qs, E::boolean(false) },
        { "date field as its text", u"Day"_qs, E::string(u"12.12.2026"_qs) },
        { "unknown field class", u"Picture"_qs, E::error(u"Field Picture is of unknown type"_qs) },
        { "unknown data set", u"Nope.Name"_qs, E::error(u"Unknown function : Nope.Name"_qs) },
        { "unknown field of a known data set", u"QryKisi.Qty"_qs,
            E::error(u"Unknown function : QryKisi.Qty"_qs) },
        { "fields inside a function", u"IF(Qty > 1, SUM(Price) * 2, 'none')"_qs, E::integer(0) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectResult(evaluate(c.expression, &m_list), c.expected);
    }
}

TEST_F(DataFields, ValuesFollowTheCurrentRecordAndNullsReadAsEmpty)
{
    // The second record holds only nulls. Nulls read as empty values, so Qty gives 0 and Name
    // gives an empty string.
    m_sales.AppendRecord({ QVariant(), QVariant(), QVariant(), QVariant() });
    TBREvaluator evaluator;
    evaluator.SetDataSets(&m_list);
    evaluator.Prepare(u"STR(Qty) + '/' + Name"_qs);
    expectResult(evaluator.Value(), E::string(u"3/Simit"_qs));
    // Value reads the data set's current record on each call, so moving to the next record changes
    // the result without a new Prepare.
    m_sales.Next();
    expectResult(evaluator.Value(), E::string(u"0/"_qs));
}

// Until SetDataSets is called, the evaluator hands out an empty list of its own, the same pointer
// on every call. The setter replaces it with the caller's list.
TEST_F(DataFields, ListOwnershipFollowsTheSetter)
{
    TBREvaluator evaluator;
    TBRDataSetList *own = evaluator.GetDataSets();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->Count(), 0);
    EXPECT_EQ(evaluator.GetDataSets(), own);
    evaluator.SetDataSets(&m_list);
    EXPECT_EQ(evaluator.GetDataSets(), &m_list);
    evaluator.SetDataSets(nullptr);
    // With a null list, no data set holds Qty, so the name is reported as an unknown function.
    expectResult(evaluator.Calculate(u"Qty"_qs), E::error(u"Unknown function : Qty"_qs));
}

// ---- aggregates

class Aggregates : public ::testing::Test
{
protected:
    // Three records: N sums to 6, F sums to 7.5, and S runs b, c, a, so its largest value is "c"
    // and its smallest is "a".
    Aggregates()
        : m_data(u"Qry"_qs,
            { { u"N"_qs, TBRFieldKind::Integer }, { u"F"_qs, TBRFieldKind::Float },
                { u"B"_qs, TBRFieldKind::Boolean }, { u"S"_qs, TBRFieldKind::String } })
    {
        m_data.AppendRecord({ 1, 1.5, true, u"b"_qs });
        m_data.AppendRecord({ 2, 2.5, false, u"c"_qs });
        m_data.AppendRecord({ 3, 3.5, true, u"a"_qs });
        m_list.Add(&m_data);
    }

    // Walks every record in aggregate mode and returns the value at the last record.
    TBREvResult run(TBREvaluator &evaluator)
    {
        // Each UpdateAggregates call folds the current record into every aggregate of the prepared
        // expression.
        for (m_data.First(); !m_data.Eof(); m_data.Next())
            evaluator.UpdateAggregates();
        return evaluator.Value();
    }

    TBREvResult runOnce(const QString &expression)
    {
        TBREvaluator evaluator;
        evaluator.SetDataSets(&m_list);
        evaluator.Prepare(expression);
        // Reset starts each aggregate from its empty state. BeforeAnyRecordAndAfterReset shows
        // that AVERAGE reads differently before and after its first Reset.
        evaluator.Reset();
        return run(evaluator);
    }

    TBRMemoryDataSet m_data;
    TBRDataSetList m_list;
};

TEST_F(Aggregates, Table)
{
    // Worked rows: SUM(N) * 10 + COUNT = 6 * 10 + 3 = 63. In SUM(IF(N = 2, 0.5, N)) the total is 1
    // + 0.5 + 3 = 4.5 and turns into a float. In the boolean row, only the first record gives a
    // number (5); the later TRUE values are skipped. MAX(1 / (N - 1)) fails at N = 1, and that
    // error stays.
    const Case cases[] = {
        { "sum of integers", u"SUM(N)"_qs, E::integer(6) },
        { "sum of floats", u"SUM(F)"_qs, E::real(7.5) },
        { "average of integers is a float", u"AVERAGE(N)"_qs, E::real(2.0) },
        { "count", u"COUNT"_qs, E::integer(3) },
        { "max", u"MAX(N)"_qs, E::integer(3) },
        { "min", u"MIN(F)"_qs, E::real(1.5) },
        { "min of booleans", u"MIN(B)"_qs, E::boolean(false) },
        { "max of booleans", u"MAX(B)"_qs, E::boolean(true) },
        { "max of strings", u"MAX(S)"_qs, E::string(u"c"_qs) },
        { "min of strings", u"MIN(S)"_qs, E::string(u"a"_qs) },
        { "sum in an expression", u"SUM(N) * 10 + COUNT"_qs, E::integer(63) },
        { "integer total with a float joining", u"SUM(IF(N = 2, 0.5, N))"_qs, E::real(4.5) },
        { "sum of strings", u"SUM(S)"_qs, E::error(u"Wrong arguments for SUM"_qs) },
        { "sum ignores later booleans", u"SUM(IF(N = 1, 5, TRUE))"_qs, E::integer(5) },
        { "sum with two arguments", u"SUM(N, F)"_qs, E::error(u"Wrong arguments for SUM"_qs) },
        { "count with an argument", u"COUNT(N)"_qs, E::error(u"COUNT - Too many arguments"_qs) },
        { "average of a string", u"AVERAGE(S)"_qs, E::error(u"Wrong arguments for AVERAGE"_qs) },
        { "average of strings after a number", u"AVERAGE(IF(N = 1, 1, S))"_qs,
            E::error(u"Wrong arguments for AVERAGE"_qs) },
        { "max keeps an error", u"MAX(1 / (N - 1))"_qs, E::error(u"Cannot divide by 0"_qs) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectResult(runOnce(c.expression), c.expected);
    }
}

TEST_F(Aggregates, BeforeAnyRecordAndAfterReset)
{
    TBREvaluator sum;
    sum.SetDataSets(&m_list);
    sum.Prepare(u"SUM(N)"_qs);
    // Read before any record, SUM is the integer 0.
    expectResult(sum.Value(), E::integer(0));
    expectResult(run(sum), E::integer(6));
    // A second run without Reset keeps adding to the same total: 6 + 6 = 12.
    expectResult(run(sum), E::integer(12)); // no reset: the total goes on
    sum.Reset();
    expectResult(sum.Value(), E::integer(0));
    expectResult(run(sum), E::integer(6));

    TBREvaluator average;
    average.SetDataSets(&m_list);
    average.Prepare(u"AVERAGE(N)"_qs);
    // Before its first Reset, AVERAGE reads as the integer 0. After Reset it reads as the float
    // 0.0, and after a run it is (1 + 2 + 3) / 3 = 2.0.
    expectResult(average.Value(), E::integer(0)); // before the first reset
    average.Reset();
    expectResult(average.Value(), E::real(0.0));
    expectResult(run(average), E::real(2.0));
}

// Each SUM takes in every record, whichever branch IF chooses for that record.
TEST_F(Aggregates, BothBranchesOfIfTakeInEveryRecord)
{
    TBREvaluator evaluator;
    evaluator.SetDataSets(&m_list);
    evaluator.Prepare(u"IF(N = 1, SUM(N), SUM(F))"_qs);
    evaluator.Reset();
    // At the last record N = 3, so IF picks SUM(F) = 7.5.
    expectResult(run(evaluator), E::real(7.5)); // at the last record N = 3
    m_data.First();
    // Back at the first record N = 1, so IF picks SUM(N). That sum also took in all three records,
    // giving 6.
    expectResult(evaluator.Value(), E::integer(6));
    // Outside aggregate mode the values are only read.
    expectResult(evaluator.Value(), E::integer(6));
}

// Empty fields are no values: MIN, MAX, AVERAGE and SUM leave them out (COUNT counts
// records). Amounts as large as a 64-bit column holds add up in 64 bits.
TEST(AggregatesOverEmptyFields, AreLeftOut)
{
    // Column values by record: Tutar is 39, null, 50; Fiyat is null, 2.5, 7.5; Buyuk is 4e18,
    // null, 4e18.
    TBRMemoryDataSet data(u"Qry"_qs, { { u"Tutar"_qs, TBRFieldKind::Integer }, { u"Fiyat"_qs, TBRFieldKind::Float },
                                         { u"Buyuk"_qs, TBRFieldKind::Integer } });
    data.AppendRecord({ 39, QVariant(), 4000000000000000000LL });
    data.AppendRecord({ QVariant(), 2.5, QVariant() });
    data.AppendRecord({ 50, 7.5, 4000000000000000000LL });
    TBRDataSetList list;
    list.Add(&data);
    const auto runOver = [&](const QString &expression) {
        TBREvaluator evaluator;
        evaluator.SetDataSets(&list);
        evaluator.Prepare(expression);
        evaluator.Reset();
        for (data.First(); !data.Eof(); data.Next())
            evaluator.UpdateAggregates();
        return evaluator.Value();
    };
    // The average divides by the two values present: (39 + 50) / 2 = 44.5, not by 3. SUM(Buyuk) is
    // 8e18, which still fits in 64 bits. Doubling it gives 1.6e19, past the int64 maximum, so the
    // "+" operator reports the overflow.
    const Case cases[] = {
        { "min", u"MIN(Tutar)"_qs, E::integer(39) },
        { "max", u"MAX(Fiyat)"_qs, E::real(7.5) },
        { "min of floats with an empty first value", u"MIN(Fiyat)"_qs, E::real(2.5) },
        { "average", u"AVERAGE(Tutar)"_qs, E::real(44.5) },
        { "sum", u"SUM(Tutar)"_qs, E::integer(89) },
        { "count counts records", u"COUNT"_qs, E::integer(3) },
        { "sum of large integers", u"SUM(Buyuk)"_qs, E::integer(8000000000000000000LL) },
        { "sum beyond 64 bits", u"SUM(Buyuk) + SUM(Buyuk)"_qs, E::error(u"Integer overflow in +"_qs) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectResult(runOver(c.expression), c.expected);
    }
    // A group whose values are all empty has no smallest value and no average.
    data.First();
    TBREvaluator onlyEmpty;
    onlyEmpty.SetDataSets(&list);
    onlyEmpty.Prepare(u"MIN(Fiyat)"_qs);
    onlyEmpty.Reset();
    onlyEmpty.UpdateAggregates();
    // Only the first record, where Fiyat is null, was taken in. MIN then reads the integer 0, as
    // an aggregate does before any record.
    expectResult(onlyEmpty.Value(), E::integer(0));
}

// Running totals that leave the 64-bit range are an error, not a wrapped number.
TEST(AggregatesOverEmptyFields, SumOverflowIsAnError)
{
    TBRMemoryDataSet data(u"Qry"_qs, { { u"N"_qs, TBRFieldKind::Integer } });
    // The int64 maximum plus 1 leaves the range, so the running total becomes an error that names
    // SUM rather than a plain addition.
    data.AppendRecord({ 9223372036854775807LL });
    data.AppendRecord({ 1 });
    TBRDataSetList list;
    list.Add(&data);
    TBREvaluator evaluator;
    evaluator.SetDataSets(&list);
    evaluator.Prepare(u"SUM(N)"_qs);
    evaluator.Reset();
    for (data.First(); !data.Eof(); data.Next())
        evaluator.UpdateAggregates();
    expectResult(evaluator.Value(), E::error(u"Integer overflow in SUM"_qs));
}

// ---- depth and the stack

namespace
{

// Runs fn on a thread with that stack size and waits for it.
void onThread(std::size_t stackSize, const std::function<void()> &fn)
{
    // BRReportThread runs fn on a thread with the given stack size. join waits for it, so anything
    // fn writes through references is set when onThread returns.
    BRReportThread(fn, stackSize).join();
}

// For example, chain("1", "+1", 3) gives "1+1+1". The piece is added terms - 1 times, so terms
// counts the operands.
QString chain(const QString &first, const QString &piece, int terms)
{
    QString s = first;
    for (int i = 1; i < terms; ++i)
        s += piece;
    return s;
}

} // namespace

// The deepest expressions the bounds allow, compiled and computed on the report thread: each
// needs at most half of that thread's stack. The stack is measured per run in the build at
// hand, so the sanitizer builds, whose frames are larger, check their own stack size.
TEST(ExpressionDepth, TheDeepestExpressionsFitTheReportThreadWithAMargin)
{
    const auto nested = [](int levels, const QString &open, const QString &inner) {
        return open.repeated(levels) + inner + QString(levels, u')');
    };
    // Worked rows: with the split, "3000-1-1..." is read as 3000 - (1 + 1 + ...) = 3000 - 1996 =
    // 1004. 250 nested "(-1+" around 1 give -250 + 1 = -249. 600 negations are an even number, so
    // the result stays TRUE.
    const Case cases[] = {
        { "sum of 1997 terms", chain(u"1"_qs, u"+1"_qs, 1997), E::integer(1997) },
        { "difference of 1997 terms", chain(u"3000"_qs, u"-1"_qs, 1997), E::integer(3000 - 1996) },
        { "quotient of 1997 terms", chain(u"1"_qs, u"/1"_qs, 1997), E::real(1.0) },
        { "comparison of two long sums", chain(u"1"_qs, u"+1"_qs, 990) + u" = "_qs + chain(u"1"_qs, u"+1"_qs, 990),
            E::boolean(true) },
        { "600 negations", u"not "_qs.repeated(600) + u"TRUE"_qs, E::boolean(true) },
        { "250 parentheses around sums", nested(250, u"(1+"_qs, u"1"_qs), E::integer(251) },
        { "250 nested calls", nested(250, u"UPPER("_qs, u"'a'"_qs), E::string(u"A"_qs) },
        { "250 nested negative sums", nested(250, u"(-1+"_qs, u"1"_qs), E::integer(-249) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TBREvResult result;
        std::size_t used = 0;
        onThread(kBRReportStackSize, [&] {
            // The depth record is cleared before the run, so the deepest use read afterwards
            // belongs to this expression alone.
            BRResetStackDepth();
            TBREvaluator evaluator;
            evaluator.Prepare(c.expression);
            result = evaluator.Value();
            used = BRDeepestStackUse();
        });
        expectResult(result, c.expected);
        EXPECT_GT(used, 0u);
        // The test requires that the deepest use be at most half of the report thread's stack.
        EXPECT_LE(used * 2, kBRReportStackSize) << used << " bytes of stack";
        // Stores the measured byte count in the test report under the row's name.
        RecordProperty(c.name, std::to_string(used));
    }
    // One term more than the bounds allow is refused, whatever the stack.
    expectResult(evaluate(chain(u"1"_qs, u"+1"_qs, 1998)), E::error(u"Expression too complex"_qs));
}

// A thread with a smaller stack than the bounds need gets an error instead of a crash, in the
// compiler, in the evaluator and through chains of environment entries, and still computes
// what fits.
TEST(ExpressionDepth, DepthStopsAtTheStackOfTheRunningThread)
{
    const E tooComplex = E::error(u"Expression too complex"_qs);
    TBREvResult deep;
    TBREvResult shallow;
    // Half a megabyte above the reserve and what a new thread takes before it runs (its
    // thread-local storage lies in the stack, large in the sanitizer builds): the longest
    // chain needs about twice that.
    std::size_t startUse = 0;
    // A thread with 4 << 20 bytes of stack measures what a fresh thread has used before any
    // expression. BRStackHasRoom records the depth at that point.
    onThread(4u << 20, [&] {
        BRResetStackDepth();
        BRStackHasRoom();
        startUse = BRDeepestStackUse();
    });
    // 512u << 10 is 524288 bytes. The 1997-term sum needs about twice that part, so it is refused
    // while a short sum still fits.
    const std::size_t smallStack = startUse + kBRStackReserve + (512u << 10);
    onThread(smallStack, [&] {
        deep = evaluate(chain(u"1"_qs, u"+1"_qs, 1997));
        // The 10-term sum runs on the same thread after the refusal, showing the thread can still
        // compute what fits.
        shallow = evaluate(chain(u"1"_qs, u"+1"_qs, 10));
    });
    expectResult(deep, tooComplex);
    expectResult(shallow, E::integer(10));

    // 3000 entries that each name the next: each is a level deeper than the one before.
    TBREvEnvironment environment;
    // E0 is E1 + 1, and so on down to E3000, which is 0. The value would be 3000, but each entry
    // adds a level, so both stack sizes end with the same refusal.
    for (int i = 0; i < 3000; ++i)
        environment.AddFunction(u"E%1"_qs.arg(i), u"E%1 + 1"_qs.arg(i + 1));
    environment.AddFunction(u"E3000"_qs, u"0"_qs);
    // The environment is prepared before evaluators use it, and it is unprepared once the loop
    // ends.
    environment.Prepare();
    for (const std::size_t stack : { kBRReportStackSize, smallStack }) {
        SCOPED_TRACE(stack);
        TBREvResult result;
        onThread(stack, [&] {
            TBREvaluator evaluator;
            evaluator.SetEnvironment(&environment);
            evaluator.Prepare(u"E0"_qs);
            result = evaluator.Value();
        });
        expectResult(result, tooComplex);
    }
    environment.Unprepare();
}

} // namespace
