#include "platform/text/Rounding.h"

#include <gtest/gtest.h>
#include <cfenv>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace platform::text;

TEST(Rounding, RoundHalvesToEven)
{
    struct Case {
        long double x;
        long long expected;
    } cases[] = {{0.5L, 0}, {1.5L, 2}, {2.5L, 2}, {3.5L, 4}, {-2.5L, -2}, {-3.5L, -4},
                 {2.4999L, 2}, {2.6L, 3}, {-2.6L, -3}, {7.5L, 8}, {6.5L, 6}, {0.0L, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.x));
        EXPECT_EQ(roundEven(c.x), c.expected);
    }
}

TEST(Rounding, TruncIntAndFrac)
{
    EXPECT_EQ(truncInt(-2.7L), -2);
    EXPECT_EQ(truncInt(2.7L), 2);
    EXPECT_EQ(intPart(-2.75L), -2.0L);
    EXPECT_EQ(fracPart(-2.75L), -0.75L);
    EXPECT_EQ(fracPart(3.0L), 0.0L);
}

TEST(Rounding, OutOfRangeSaturates)
{
    EXPECT_EQ(roundEven(1e30L), std::numeric_limits<long long>::max());
    EXPECT_EQ(truncInt(-1e30L), std::numeric_limits<long long>::min());
    EXPECT_EQ(roundEven(std::numeric_limits<long double>::quiet_NaN()), 0);
}

// roundEven rounds most values inline; it must give what the library call gives, bit for bit,
// for every value a run meets and for the edges of the inline range.
TEST(Rounding, InlineRoundingAgreesWithTheLibraryCall)
{
    std::vector<long double> values;
    std::mt19937_64 random(20240305);
    // Coordinates as a run computes them: 0.1 mm to pixels at usual resolutions and zooms.
    std::uniform_int_distribution<int> native(-50000, 50000);
    std::uniform_int_distribution<int> dpi(72, 1200);
    std::uniform_int_distribution<int> zoom(1, 300);
    for (int i = 0; i < 200000; ++i)
        values.push_back(native(random) / (254.0L / 96.0L) * zoom(random) / 100.0L * (dpi(random) / 254.0L));
    // Any magnitude and sign: a random significand scaled by 2^-20 .. 2^70.
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-20, 70);
    for (int i = 0; i < 200000; ++i)
        values.push_back(std::ldexp(static_cast<long double>(unit(random)) + unit(random) * 0x1p-40L, exponent(random)));
    // Halves, and their neighbours.
    for (long long k = -2000; k <= 2000; ++k) {
        const long double half = k + 0.5L;
        values.insert(values.end(), {half, std::nextafter(half, -INFINITY), std::nextafter(half, INFINITY)});
    }
    // The edges of the inline range and of 64 bits, and the special values.
    for (const long double edge : {0x1p62L, 0x1p62L - 1, 0x1p63L, 0x1p64L, 0x1.8p63L, 0x1p52L, 0x1p53L}) {
        for (const long double v : {edge, -edge}) {
            values.insert(values.end(), {v, std::nextafter(v, -INFINITY), std::nextafter(v, INFINITY)});
            values.insert(values.end(), {v - 0.5L, v + 0.5L, v - 1.5L, v + 1.5L});
        }
    }
    values.insert(values.end(), {0.0L, -0.0L, std::numeric_limits<long double>::denorm_min(),
                                 std::numeric_limits<long double>::max(), -std::numeric_limits<long double>::max(),
                                 std::numeric_limits<long double>::infinity(),
                                 -std::numeric_limits<long double>::infinity(),
                                 std::numeric_limits<long double>::quiet_NaN()});

    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    int differences = 0;
    for (const long double v : values) {
        if (roundEven(v) != roundEvenCall(v) && ++differences <= 10)
            ADD_FAILURE() << "value " << static_cast<double>(v) << ": inline " << roundEven(v) << ", call "
                          << roundEvenCall(v);
    }
    EXPECT_EQ(differences, 0);
}
