#include "platform/text/Rounding.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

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
