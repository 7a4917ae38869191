/*
 * Checks the Windows time conversions against known tick counts and impossible dates, and the two
 * ends of a deadline's range, zero and INFINITE.
 */
#include "platform/base/timing.h"

#include <gtest/gtest.h>

TEST(Timing, FileTimeRoundTripsThroughSystemTime) {
    // SYSTEMTIME puts the day of the week before the day, so {1970, 1, 4, 1} is Thursday, 1
    // January. The expected halves count 100 ns ticks since 1601, hence zero for the first case.
    struct Case {
        SYSTEMTIME in;
        DWORD high, low;
    } cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0, 0},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 0x019DB1DE, 0xD53E8000},
        {{2000, 2, 2, 29, 23, 59, 59, 999}, 0x01BF8311, 0x163618F0},
    };
    for (const auto& c : cases) {
        FILETIME ft{};
        ASSERT_TRUE(SystemTimeToFileTime(&c.in, &ft));
        EXPECT_EQ(ft.dwHighDateTime, c.high);
        EXPECT_EQ(ft.dwLowDateTime, c.low);
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(back.wYear, c.in.wYear);
        EXPECT_EQ(back.wMonth, c.in.wMonth);
        EXPECT_EQ(back.wDay, c.in.wDay);
        EXPECT_EQ(back.wDayOfWeek, c.in.wDayOfWeek);
        EXPECT_EQ(back.wSecond, c.in.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.in.wMilliseconds);
    }
}

TEST(Timing, RejectsImpossibleDates) {
    SYSTEMTIME april31{2020, 4, 0, 31, 0, 0, 0, 0};
    SYSTEMTIME month13{2020, 13, 0, 1, 0, 0, 0, 0};
    FILETIME ft{};
    EXPECT_FALSE(SystemTimeToFileTime(&april31, &ft));
    EXPECT_FALSE(SystemTimeToFileTime(&month13, &ft));
}

TEST(Timing, DeadlineExpiresAndInfiniteNever) {
    // INFINITE must come back from remaining() unchanged, not as a count running down.
    orvia::base::Deadline zero(0), infinite(INFINITE);
    EXPECT_TRUE(zero.expired());
    EXPECT_EQ(zero.remaining(), 0u);
    EXPECT_FALSE(infinite.expired());
    EXPECT_EQ(infinite.remaining(), INFINITE);
}
