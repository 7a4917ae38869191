#include "fax/app/date_texts.h"
#include "fax/app/result_texts.h"

#include <gtest/gtest.h>

namespace orvia::faxapp {
namespace {

// Each string id reads as "<id>", so a test sees which strings a text was built from.
std::string IdText(unsigned id) {
    if (id == 16525)
        return " [%s]";
    return "<" + std::to_string(id) + ">";
}

TEST(ResultText, CodesMapToTheirStrings) {
    struct Case {
        int code;
        const char* detail;
        const char* expected;
    };
    const Case cases[] = {
        {0, "", "<16500>"},
        {64, "", "<16501>"},
        {83, "", "<16502>"},
        {112, "", "<16502>"},
        {117, "", "<16503>"},
        {224, "", "<16504>"},
        {0x100, "", "<16516>"},
        {0x102, "", "<16519>"},
        {0x103, "", "<16517>"},
        {0x104, "", "<16518>"},
        {0x109, "", "<16520>"},
        {0x10A, "", "<16521>"},
        {0x108, "3", "<16522> [3]"},
        {0x10B, "12", "<16523> [12]"},
        // A detail text holding a format never reaches a formatter.
        {0x108, "%s%n%x", "<16522> [%s%n%x]"},
        {116, "", "<16505>(74)"},
        {9012, "", "<16505>(C)"},
        {9005, "", "<16505>(5)"},
        {-1, "", "<16505>(FFFFFFFF)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetResultText(IdText, c.code, c.detail), c.expected) << c.code;
}

TEST(ResultText, AFormatSignInTheStringsStaysText) {
    const auto texts = [](unsigned id) {
        return id == 16525 ? std::string(" 100%% %d %s") : std::string("<%s>");
    };
    EXPECT_EQ(GetResultText(texts, 0x108, "x"), "<x> 100% %d %s");
}

TEST(ResultChoices, SentAndReceivedTablesInOrder) {
    struct Case {
        int kind;
        std::vector<std::pair<std::string, int>> entries;
    };
    const Case cases[] = {
        {1,
         {{"<16500>", 0},
          {"<16501>", 64},
          {"<16502>", 84},
          {"<16504>", 121},
          {"<16516>", 0x100},
          {"<16517>", 0x103},
          {"<16518>", 0x104},
          {"<16519>", 0x102},
          {"<16522>", 0x108},
          {"<16520>", 0x109},
          {"<16521>", 0x10A},
          {"<16523>", 0x10B},
          {"<16505>", 9000}}},
        {2,
         {{"<16500>", 0},
          {"<16502>", 84},
          {"<16503>", 117},
          {"<16504>", 121},
          {"<16516>", 0x100},
          {"<16517>", 0x103},
          {"<16518>", 0x104},
          {"<16519>", 0x102},
          {"<16505>", 9000}}},
        {3, {}},
        {0, {}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(GetResultChoiceCount(c.kind), int(c.entries.size())) << c.kind;
        std::vector<RESULTCHOICE> entries(c.entries.size() + 1);
        for (RESULTCHOICE& e : entries)
            e = RESULTCHOICE{"untouched", -7};
        GetResultChoices(IdText, entries.data(), c.kind);
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(entries[i].text, c.entries[i].first) << c.kind << " " << i;
            EXPECT_EQ(entries[i].code, c.entries[i].second) << c.kind << " " << i;
        }
        EXPECT_STREQ(entries.back().text, "untouched");
        EXPECT_EQ(entries.back().code, -7);
    }
}

TEST(ResultChoices, ALongStringIsCutAndTerminated) {
    const auto texts = [](unsigned) { return std::string(400, 'x'); };
    RESULTCHOICE entries[13];
    GetResultChoices(texts, entries, 1);
    EXPECT_EQ(std::string(entries[12].text), std::string(255, 'x'));
}

// Built when asked: the date class's own constants are ready only once static start-up ends.
COleDateTime December5() {
    return COleDateTime(2007, 12, 5, 15, 4, 9);
}
COleDateTime LateEvening() {
    return COleDateTime(2007, 12, 5, 23, 4, 9);
}

TEST(DateTexts, LogListFormWithoutSeconds) {
    struct Case {
        LocalePictures locale;
        COleDateTime date;
        const char* expected;
    };
    const Case cases[] = {
        {{"M/d/yyyy", "h:mm:ss tt"}, December5(), "12/5/2007 3:04 PM"},
        {{"dd.MM.yyyy", "HH:mm:ss"}, December5(), "05.12.2007 15:04"},
        {{"yyyy/MM/dd", "H:mm"}, COleDateTime(2001, 2, 3, 4, 5, 6), "2001/02/03 4:05"},
        {{"dddd, MMMM dd, yyyy", "hh:mm:ss t"},
         December5(),
         "Wednesday, December 05, 2007 03:04 P"},
        {{"d 'de' MMMM", "HH:mm"}, December5(), "5 de December 15:04"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(c.locale, c.date), c.expected) << c.locale.shortDate;
    COleDateTime invalid;
    invalid.m_status = COleDateTime::invalid;
    EXPECT_EQ(FormatDateTime({}, invalid), "");
}

TEST(DateTexts, InputFormFollowsTheShortDateOrder) {
    struct Case {
        const char* picture;
        const char* text;
        const char* pattern;
        DATEORDER order;
    };
    const Case cases[] = {
        {"M/d/yyyy", "12/05/2007", "m/d/yyyy", {2, 0, 1}},
        {"dd.MM.yy", "05.12.07", "dd.mm.yy", {2, 1, 0}},
        {"yyyy-MM-dd", "2007-12-05", "yyyy-mm-dd", {0, 1, 2}},
        {"d/M/yy", "05/12/07", "d/m/yy", {2, 1, 0}},
        // Text after the third field and a repeated field add nothing.
        {"yyyy/M/d ddd", "2007/12/05", "yyyy/m/d", {0, 1, 2}},
        {"dd%MM%yyyy", "05%12%2007", "dd%mm%yyyy", {2, 1, 0}},
    };
    for (const Case& c : cases) {
        DATEORDER order{9, 9, 9};
        std::string pattern;
        EXPECT_EQ(FormatDateForInput({c.picture, "H:mm"}, December5(), &order, &pattern), c.text)
            << c.picture;
        EXPECT_EQ(pattern, c.pattern) << c.picture;
        EXPECT_EQ(order.year, c.order.year) << c.picture;
        EXPECT_EQ(order.month, c.order.month) << c.picture;
        EXPECT_EQ(order.day, c.order.day) << c.picture;
    }
}

TEST(DateTexts, CompactFormDropsTheWeekdayOnlyWhenTooLong) {
    struct Case {
        LocalePictures locale;
        COleDateTime date;
        const char* expected;
    };
    const Case cases[] = {
        {{"dddd, MMMM dd, yyyy", "h:mm:ss tt"}, December5(), "Wed, Dec 05, 2007 3:04 PM"},
        {{"dddd, MMMM dd, yyyy", "h:mm:ss tt"}, LateEvening(), "Dec 05, 2007 11:04 PM"},
        {{"M/d/yyyy", "h:mm:ss tt"}, December5(), "12/5/2007 3:04 PM"},
        {{"dd.MM.yy", "HH:mm"}, December5(), "05.12.07 15:04"},
        // A repeated year run is ignored with the separator after it.
        {{"yyyy-MM-dd yy!", "HH:mm"}, December5(), "2007-12-05 15:04"},
        // Too long without a weekday too: the second pass is taken as it is.
        {{"MMMM dd, yyyy", "HH:mm:ss 'o''clock here'"},
         December5(),
         "Dec 05, 2007 15:04 o'clock here"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatCompactDateTime(IdText, c.locale, c.date), c.expected)
            << c.locale.shortDate;
    COleDateTime invalid;
    invalid.m_status = COleDateTime::invalid;
    EXPECT_EQ(FormatCompactDateTime(IdText, {}, invalid), "<2833>");
}

} // namespace
} // namespace orvia::faxapp
