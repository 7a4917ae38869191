/*
 * Checks COleDateTime in both directions: calendar fields to a serial day number and back, and
 * text to a date. The cases cover the range from year 100 to 9999 and the days around the zero
 * point, 1899-12-30.
 */
#include <gtest/gtest.h>

#include "platform/db/ole_date.h"

namespace {

struct DateCase {
    int y, mo, d, h, mi, s;
    double days;
};

// Before the zero point the time of day counts away from zero: 06:00 on 1899-12-29 is -1.25, not
// -0.75.
TEST(OleDate, SerialDaysIncludingBefore1900) {
    const DateCase cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},     {1899, 12, 30, 6, 0, 0, 0.25},
        {1899, 12, 29, 6, 0, 0, -1.25},   {1900, 1, 1, 0, 0, 0, 2.0},
        {1800, 1, 1, 12, 0, 0, -36522.5}, {2007, 8, 28, 6, 4, 0, 39322.2527777778},
        {100, 1, 1, 0, 0, 0, -657434.0},  {9999, 12, 31, 0, 0, 0, 2958465.0},
    };
    for (const auto& c : cases) {
        COleDateTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
        ASSERT_EQ(t.m_status, COleDateTime::valid) << c.y;
        // The tolerance is 1e-9 days, under a tenth of a millisecond.
        EXPECT_NEAR(t.m_dt, c.days, 1e-9) << c.y << "-" << c.mo << "-" << c.d;
        COleDateTime back(t.m_dt);
        EXPECT_EQ(back.Format("%Y/%m/%d %H:%M:%S"),
                  COleDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s).Format("%Y/%m/%d %H:%M:%S"));
        EXPECT_EQ(back.GetYear(), c.y);
        EXPECT_EQ(back.GetMonth(), c.mo);
        EXPECT_EQ(back.GetDay(), c.d);
        EXPECT_EQ(back.GetHour(), c.h);
        EXPECT_EQ(back.GetMinute(), c.mi);
        EXPECT_EQ(back.GetSecond(), c.s);
    }
}

// A time alone falls on 1899/12/30. The refused texts include a February 29 outside a leap year,
// minute 60, mixed separators and a trailing character.
TEST(OleDate, ParsesTheFormsTheLogWritesAndRefusesOthers) {
    auto t = COleDateTime::parse("01:02:03");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Format("%Y/%m/%d %H:%M:%S"), "1899/12/30 01:02:03");
    EXPECT_TRUE(COleDateTime::parse("2007/08/28 06:04:00"));
    EXPECT_TRUE(COleDateTime::parse("1850-02-28 23:59:59"));
    EXPECT_TRUE(COleDateTime::parse("2024-02-29"));
    for (const char* bad : {"", "2023/02/29 00:00:00", "2007/13/01", "12:60:00", "2007/08/28 1",
                            "1'; DROP TABLE x", "99/01/01", "2007/08-28", "2007/08/28 06:04:00x"})
        EXPECT_FALSE(COleDateTime::parse(bad)) << bad;
}

} // namespace
