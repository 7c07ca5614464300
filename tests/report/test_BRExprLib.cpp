// The function library: the 21 built-ins, their errors, and registration.
#include "report/BRExprLib.h"
#include "tests/report/ExprTestSupport.h"

#include <QRegularExpression>

namespace
{

using E = ExpectedResult;

// One row of the table below: the name SCOPED_TRACE attaches to any failure, the expression handed
// to evaluate(), and the result expectResult compares it with.
struct Case {
    const char *name;
    QString expression;
    ExpectedResult expected;
};

// COPY counts from 1 and treats a start of 0 as 1, so COPY('abcdef', 2, 3) gives 'bcd'. A length
// running past the end is clipped ('abcdef' from 5 for 10 gives 'ef'), and a start past the end or
// a negative length gives the empty string. It counts characters, not UTF-16 units: in 'a😀b₺c' the
// emoji is character 2, and in '😀x😀' character 3 is the second emoji. A float start is refused
// even when whole, as 2.0 is.
TEST(BRExprLib, BuiltInTable)
{
    // DIV rounds a float operand to a whole number before dividing, halves going to the even
    // neighbour: 7.5 becomes 8 and 8 / 2 gives 4, while 6.5 becomes 6 and gives 3. So DIV(1, 0.4)
    // divides by 0.4 rounded to 0 and fails. Integer division truncates toward zero, so -7 / 2
    // gives -3, not -4. IF checks its argument count and that its condition is a boolean, and an
    // error in the branch it does not return, such as 1 / 0, does not reach the result.
    const Case cases[] = {
        { "IF true", u"IF(1 > 0, 'a', 2)"_qs, E::string(u"a"_qs) },
        { "IF false gives the other kind whole", u"IF(1 < 0, 'a', 2)"_qs, E::integer(2) },
        { "IF without a boolean", u"IF(1, 2, 3)"_qs, E::error(u"Wrong arguments for IF"_qs) },
        { "IF with two arguments", u"IF(TRUE, 2)"_qs, E::error(u"Wrong arguments for IF"_qs) },
        { "IF computes both branches but returns one", u"IF(TRUE, 1, 1 / 0)"_qs, E::integer(1) },
        { "TYPEOF float", u"TYPEOF(1.5)"_qs, E::string(u"FLOAT"_qs) },
        { "TYPEOF error", u"TYPEOF(1/0)"_qs, E::string(u"ERROR"_qs) },
        { "TYPEOF integer", u"TYPEOF(1)"_qs, E::string(u"INTEGER"_qs) },
        { "TYPEOF string", u"TYPEOF('x')"_qs, E::string(u"STRING"_qs) },
        { "TYPEOF boolean", u"TYPEOF(FALSE)"_qs, E::string(u"BOOLEAN"_qs) },
        { "TYPEOF without argument", u"TYPEOF()"_qs, E::error(u"Wrong arguments for TypeOf"_qs) },
        { "INT of a negative float", u"INT(-2.7)"_qs, E::integer(-2) },
        { "INT of an integer", u"INT(5)"_qs, E::integer(5) },
        { "INT beyond 32 bits", u"INT(1e10)"_qs, E::integer(10000000000LL) },
        { "INT beyond 64 bits", u"INT(1e19)"_qs, E::error(u"Integer overflow in INT"_qs) },
        { "INT of a string", u"INT('x')"_qs, E::error(u"Wrong arguments for INT"_qs) },
        { "FRAC keeps the sign", u"FRAC(-2.75)"_qs, E::real(-0.75) },
        { "FRAC of an integer", u"FRAC(3)"_qs, E::real(0.0) },
        { "FRAC of a string", u"FRAC('x')"_qs, E::error() },
        { "SQRT", u"SQRT(9)"_qs, E::real(3.0) },
        { "SQRT of a negative", u"SQRT(-4)"_qs, E::error(u"Invalid argument to SQRT function"_qs) },
        { "SQRT of a string", u"SQRT('4')"_qs, E::error(u"Invalid argument to SQRT function"_qs) },
        { "DIV", u"DIV(7, 2)"_qs, E::integer(3) },
        { "DIV truncates toward zero", u"DIV(-7, 2)"_qs, E::integer(-3) },
        { "DIV rounds 7.5 to 8", u"DIV(7.5, 2)"_qs, E::integer(4) },
        { "DIV rounds 6.5 to 6", u"DIV(6.5, 2)"_qs, E::integer(3) },
        { "DIV by zero", u"DIV(1, 0)"_qs, E::error(u"Division by Zero"_qs) },
        { "DIV by a float rounding to zero", u"DIV(1, 0.4)"_qs, E::error(u"Division by Zero"_qs) },
        // INT of -2^63 is the 64-bit minimum; its quotient by -1 does not fit.
        { "DIV of the minimum by -1", u"DIV(INT(0-9223372036854775808.0), 0-1)"_qs,
            E::error(u"Integer overflow in DIV"_qs) },
        { "DIV beyond 32 bits", u"DIV(1e12, 2)"_qs, E::integer(500000000000LL) },
        { "DIV beyond 64 bits", u"DIV(1e20, 2)"_qs, E::error(u"Integer overflow in DIV"_qs) },
        { "DIV of a string", u"DIV('7', 2)"_qs, E::error(u"Wrong arguments for DIV"_qs) },
        { "STR of a boolean", u"STR(TRUE)"_qs, E::string(u"True"_qs) },
        { "STR of an integer", u"STR(42)"_qs, E::string(u"42"_qs) },
        { "STR of a float in the regional format", u"STR(1.5)"_qs, E::string(u"1,5"_qs) },
        { "STR of a large float", u"STR(1e20)"_qs, E::string(u"1E20"_qs) },
        { "STR of a string", u"STR('x')"_qs, E::error(u"Conversion error"_qs) },
        { "STR of an error", u"STR(1/0)"_qs, E::error(u"Conversion error"_qs) },
        { "UPPER follows Turkish rules", u"UPPER('istanbul ışık')"_qs, E::string(u"İSTANBUL IŞIK"_qs) },
        { "LOWER follows Turkish rules", u"LOWER('IŞIK İZMİR')"_qs, E::string(u"ışık izmir"_qs) },
        { "PRETTY", u"PRETTY('iSTANBUL')"_qs, E::string(u"İstanbul"_qs) },
        { "PRETTY of the empty string", u"PRETTY('')"_qs, E::string(QString()) },
        { "UPPER of a number", u"UPPER(1)"_qs, E::error(u"Wrong arguments for UPPER"_qs) },
        { "UPPER passes an error on", u"UPPER(1/0)"_qs, E::error(u"Cannot divide by 0"_qs) },
        { "UPPER without argument", u"UPPER()"_qs, E::error(u"Missing argument for UPPER"_qs) },
        { "LOWER with two arguments", u"LOWER('a', 'b')"_qs, E::error(u"Missing argument for LOWER"_qs) },
        { "PRETTY with two arguments", u"PRETTY('a', 'b')"_qs, E::error(u"Missing argument for PRETTY"_qs) },
        { "COPY from 0 counts from 1", u"COPY('abcdef', 0, 3)"_qs, E::string(u"abc"_qs) },
        { "COPY from 2", u"COPY('abcdef', 2, 3)"_qs, E::string(u"bcd"_qs) },
        { "COPY past the end is clipped", u"COPY('abcdef', 5, 10)"_qs, E::string(u"ef"_qs) },
        { "COPY starting past the end", u"COPY('abcdef', 10, 2)"_qs, E::string(QString()) },
        { "COPY of a negative length", u"COPY('abcdef', 2, 0-1)"_qs, E::string(QString()) },
        { "COPY counts characters", u"COPY('çğıöşü', 2, 3)"_qs, E::string(u"ğıö"_qs) },
        { "COPY counts an emoji as one character", u"COPY('a😀b₺c', 2, 2)"_qs, E::string(u"😀b"_qs) },
        { "COPY never ends inside an emoji", u"COPY('😀😀😀', 1, 2)"_qs, E::string(u"😀😀"_qs) },
        { "COPY never starts inside an emoji", u"COPY('😀x😀', 3, 1)"_qs, E::string(u"😀"_qs) },
        { "COPY with a float start", u"COPY('abcdef', 2.0, 3)"_qs, E::error() },
        { "FORMATNUMERIC", u"FORMATNUMERIC('#,##0.00', 1234.5)"_qs, E::string(u"1.234,50"_qs) },
        { "FORMATNUMERIC of an integer", u"FORMATNUMERIC('0.0', 7)"_qs, E::string(u"7,0"_qs) },
        { "FORMATNUMERIC sections", u"FORMATNUMERIC('0;(0);zero', 0-5)"_qs, E::string(u"(5)"_qs) },
        { "FORMATNUMERIC of a string", u"FORMATNUMERIC('0', 'x')"_qs, E::error() },
        { "TRUE", u"TRUE"_qs, E::boolean(true) },
        { "FALSE", u"false"_qs, E::boolean(false) },
        { "TRUE with an argument", u"TRUE(1)"_qs, E::error(u"Too many arguments"_qs) },
        { "TIME with an argument", u"TIME(1)"_qs, E::error() },
        { "COUNT outside aggregate mode", u"COUNT"_qs, E::integer(0) },
        { "nested calls", u"UPPER(COPY('kalem', 1, 1)) + COPY('kalem', 2, 4)"_qs, E::string(u"Kalem"_qs) },
    };
    // SCOPED_TRACE puts the row's name on every failure reported during this iteration, so the
    // failing row is named in the output.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectResult(evaluate(c.expression), c.expected);
    }
}

// The clock's values change from run to run, so TIME and DATE are checked by shape only: hh:mm:ss,
// and dd.mm.yyyy with points, as the default regional settings give.
TEST(BRExprLib, TimeAndDateUseTheRegionalFormats)
{
    // TIME is written without parentheses and DATE with empty ones; both call forms are accepted.
    const TBREvResult time = evaluate(u"TIME"_qs);
    ASSERT_EQ(time.kind, TBREvKind::String);
    EXPECT_TRUE(QRegularExpression(u"^\\d\\d:\\d\\d:\\d\\d$"_qs).match(time.stringValue).hasMatch())
        << time.stringValue.toStdString();
    const TBREvResult date = evaluate(u"DATE()"_qs);
    ASSERT_EQ(date.kind, TBREvKind::String);
    EXPECT_TRUE(
        QRegularExpression(u"^\\d\\d\\.\\d\\d\\.\\d\\d\\d\\d$"_qs).match(date.stringValue).hasMatch());

    // With the invariant settings STR writes a decimal point, where the default settings give
    // '1,5' for 1.5 in the table above.
    TBREvaluator evaluator;
    evaluator.SetRegional(platform::text::Regional::invariant());
    expectResult(evaluator.Calculate(u"STR(2.5)"_qs), E::string(u"2.5"_qs));
}

// GetEntry takes the index of registration, so IF is entry 0, COPY entry 7 and DIV entry 18. The
// count is checked with ASSERT_GE because RegisterBRFunction in the test below adds entries to
// this same library.
TEST(BRExprLib, TheBuiltInsInRegistrationOrder)
{
    const char *const names[]
        = { "IF", "STR", "UPPER", "LOWER", "PRETTY", "TIME", "DATE", "COPY", "SUM", "COUNT", "MAX", "MIN",
              "AVERAGE", "TRUE", "FALSE", "INT", "FRAC", "SQRT", "DIV", "TYPEOF", "FORMATNUMERIC" };
    const TBRFunctionLibrary &library = BRFunctionLibrary();
    ASSERT_GE(library.Count(), 21);
    for (int i = 0; i < 21; ++i) {
        SCOPED_TRACE(names[i]);
        const TBRLibraryEntry *entry = library.GetEntry(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->name, QString::fromLatin1(names[i]));
        // Each description starts with the function's name and holds a '|' between the call form
        // and its text; every built-in shares the vendor of entry 0.
        EXPECT_TRUE(entry->description.startsWith(entry->name)) << entry->description.toStdString();
        EXPECT_TRUE(entry->description.contains(u'|'));
        EXPECT_EQ(entry->vendor, library.GetEntry(0)->vendor);
    }
    // The descriptions are compared exactly as registered: DIV has spaces around its '|' and
    // between its arguments, COPY has neither.
    EXPECT_EQ(library.GetEntry(18)->description, u"DIV(<X>, <Y>) | Integer division of <X> by <Y>"_qs);
    EXPECT_EQ(library.GetEntry(0)->data, u"5BVV"_qs);
    EXPECT_EQ(library.GetEntry(7)->description, u"COPY(<X>, <St>,<Len>)|Returns a substring of string X"_qs);
    // An index equal to Count(), one past the last entry, gives nullptr.
    EXPECT_EQ(library.GetEntry(library.Count()), nullptr);
    // The category list holds 8 names, with 'Date & time' at index 1.
    EXPECT_EQ(BRFunctionCategories().value(1), u"Date & time"_qs);
    EXPECT_EQ(BRFunctionCategories().size(), 8);
}

// A function to register: it doubles one integer argument and gives, for any other arguments, the
// error text the lookup test below expects.
class TBREvTwiceFunction : public TBREvElementFunction
{
public:
    TBREvResult Calculate() override
    {
        if (ArgumentCount() != 1 || Argument(0).kind != TBREvKind::Integer)
            return TBREvResult::error(u"Wrong arguments for TWICE"_qs);
        return TBREvResult::fromInteger(Argument(0).intValue * 2);
    }
};

// Registered second under the same name as TBREvTwiceFunction; the test expects lookups of that
// name to reach the first entry, so 21 doubles to 42 rather than tripling to 63.
class TBREvThriceFunction : public TBREvElementFunction
{
public:
    TBREvResult Calculate() override { return TBREvResult::fromInteger(Argument(0).intValue * 3); }
};

// Names match without regard to case: 'TestTwice' and 'TESTTWICE' both count as new entries, so
// Count grows by 2, and 'testtwice' reaches the first of them. An unknown name gives a
// TBREvElementError element, not a null pointer.
TEST(BRExprLib, RegisteredFunctionsAndSecondEntriesOfAName)
{
    const int before = BRFunctionLibrary().Count();
    RegisterBRFunction(BRFunctionClass<TBREvTwiceFunction>, u"TestTwice"_qs, u"TESTTWICE(<X>)|Doubles"_qs,
        u"test"_qs, u"2N"_qs);
    RegisterBRFunction(BRFunctionClass<TBREvThriceFunction>, u"TESTTWICE"_qs, u"TESTTWICE(<X>)|Other"_qs,
        u"test"_qs, u"2N"_qs);
    EXPECT_EQ(BRFunctionLibrary().Count(), before + 2);
    expectResult(evaluate(u"testtwice(21)"_qs), E::integer(42)); // the first entry wins
    expectResult(evaluate(u"TESTTWICE('x')"_qs), E::error(u"Wrong arguments for TWICE"_qs));
    EXPECT_NE(
        dynamic_cast<TBREvElementError *>(BRFunctionLibrary().GetFunction(u"NOSUCH"_qs).get()), nullptr);
    EXPECT_NE(
        dynamic_cast<TBREvTwiceFunction *>(BRFunctionLibrary().GetFunction(u"TestTwice"_qs).get()), nullptr);
}

} // namespace
