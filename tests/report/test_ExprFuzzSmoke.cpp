// A bounded, deterministic run of the expression fuzz input over generated and mutated
// expressions. It always runs; the libFuzzer target (tests/fuzz/expr) explores further.
#include "tests/fuzz/expr/ExprFuzz.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{

const char *const kTokens[] = {
    "1",
    "2.5",
    "0",
    "2147483647",
    "2147483648",
    "1e5",
    "1e",
    "'a'",
    "'",
    "''",
    "(",
    ")",
    "[",
    "]",
    "+",
    "-",
    "*",
    "/",
    "<",
    ">",
    "=",
    "<=",
    "<>",
    ">=",
    " or ",
    " and ",
    "not ",
    ",",
    " ",
    "SUM(",
    "IF(",
    "COPY(",
    "DIV(",
    "MAX(",
    "MIN(",
    "COUNT",
    "AVERAGE(",
    "STR(",
    "UPPER(",
    "PRETTY(",
    "TYPEOF(",
    "INT(",
    "FRAC(",
    "SQRT(",
    "FORMATNUMERIC(",
    "'#,##0.00;(0)'",
    "TRUE",
    "FALSE",
    "DATE",
    "TIME",
    "Qty",
    "Price",
    "Name",
    "Paid",
    "Day",
    "Blob",
    "Qry.",
    "Qry.Qty",
    "[Qty]",
    "A",
    "B",
    "SELF",
    "F",
    "AppName",
    "ş",
    "İ",
    "_",
    ".",
    "%1",
    "\xc4\xb1",
};

const char *const kSeeds[] = {
    "IF(Qty > 1, SUM(Price) * 2, 'none')",
    "10 - 3 - 2 + 8 / 2 / 2 * 3",
    "not (1 = 1) or (2 <> 3) and TRUE",
    "COPY(UPPER('istanbul'), 0, DIV(7.5, 2)) + STR(TYPEOF([Day]))",
    "FORMATNUMERIC('#,##0.00;(0);zero', AVERAGE(Qry.Price)) + PRETTY(Name)",
    "MAX(Name) + MIN(Paid) + COUNT + INT(-2.7) + FRAC(3) + SQRT(9)",
    "((((((1))))))*(-3)",
    "B + A + SELF + F",
};

std::string generated(std::mt19937 &rng)
{
    std::string text;
    // Draws 1 to 24 tokens: a draw of 0 modulo 24 gives a single token, and 23 gives 24.
    const int count = 1 + static_cast<int>(rng() % 24);
    for (int i = 0; i < count; ++i)
        text += kTokens[rng() % std::size(kTokens)];
    return text;
}

std::string mutated(std::string text, std::mt19937 &rng)
{
    const int steps = 1 + static_cast<int>(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        // On empty text the position is 0, so inserts still work while the overwrite and erase
        // cases are skipped.
        const size_t at = text.empty() ? 0 : rng() % text.size();
        switch (rng() % 5) {
        case 0:
            if (!text.empty())
                text[at] = static_cast<char>(rng() % 256);
            break;
        case 1:
            text.insert(at, kTokens[rng() % std::size(kTokens)]);
            break;
        case 2:
            if (!text.empty())
                text.erase(at, 1 + rng() % 4);
            break;
        case 3:
            // Duplicates up to 15 bytes in place, since the copy is inserted right before its
            // source; substr stops at the end, so the copy may be shorter or empty.
            text.insert(at, text.substr(at, rng() % 16));
            break;
        default:
            // Truncates at the drawn position, which can leave the text empty when it is 0.
            text = text.substr(0, at);
            break;
        }
    }
    return text;
}

// Prepends the mode as the first byte, so fuzzExpression receives one buffer holding the mode
// followed by the expression text.
void run(std::uint8_t mode, const std::string &text)
{
    std::vector<std::uint8_t> input;
    input.push_back(mode);
    input.insert(input.end(), text.begin(), text.end());
    fuzzExpression(input.data(), input.size());
}

TEST(ExprFuzzSmoke, GeneratedAndMutatedExpressions)
{
    // A fixed seed makes every run draw the same 4000 inputs, so any crash reproduces; each mode
    // byte is the low 8 bits of a draw.
    std::mt19937 rng(20261212);
    for (int i = 0; i < 2000; ++i)
        ASSERT_NO_FATAL_FAILURE(run(static_cast<std::uint8_t>(rng()), generated(rng)));
    for (int i = 0; i < 2000; ++i) {
        const std::string seed = kSeeds[rng() % std::size(kSeeds)];
        ASSERT_NO_FATAL_FAILURE(run(static_cast<std::uint8_t>(rng()), mutated(seed, rng)));
    }
}

TEST(ExprFuzzSmoke, PathologicalShapes)
{
    // Each input here is nested or chained 1500 to 4000 deep; nothing is asserted, so only a crash
    // or a gtest failure inside fuzzExpression fails the test.
    run(2, std::string(3000, '(') + "1" + std::string(3000, ')'));
    run(2, std::string(3000, '-') + "1");
    run(2, std::string(3000, '+') + "1");
    std::string nots;
    for (int i = 0; i < 1500; ++i)
        nots += "not ";
    run(0, nots + "TRUE");
    std::string sum = "1";
    for (int i = 0; i < 1500; ++i)
        sum += "+1";
    run(0, sum);
    run(0, std::string(4000, '\''));
    run(1, std::string(4000, '\xff'));
    // IF( followed by 1000 bare commas, giving 1001 empty arguments.
    run(0, "IF(" + std::string(1000, ',') + ")");
}

TEST(ExprFuzzSmoke, FixturesOfTheFuzzTarget)
{
    const QDir fixtures(QStringLiteral(KORVADEN_FIXTURES "/expr"));
    const QStringList names = fixtures.entryList(QDir::Files, QDir::Name);
    // An empty fixture directory is flagged, but the loop below then simply runs zero times.
    EXPECT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        QFile file(fixtures.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Fixture bytes are passed raw, with no mode byte prepended, so each file's own first byte
        // sits where run() puts the mode.
        fuzzExpression(
            reinterpret_cast<const std::uint8_t *>(bytes.constData()), static_cast<size_t>(bytes.size()));
    }
}

} // namespace
