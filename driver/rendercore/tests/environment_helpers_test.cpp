// The environment's smaller helpers: a source's record, the papers a source takes, text cuts
// by whole characters and the bounded wide copy.
#include "driver/rendercore/pdev.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace orvia::rendercore;

namespace {

using Bytes = std::vector<BYTE>;

// Builds a zero-filled record with a 16-bit id count at `countAt` and the ids from `from` on. The
// count is the full list length even when the ids do not all fit: with size 124 and ids from 120,
// three ids give a count of 3, but only those at 120 and 122 are stored. `countAt` + 2 must lie
// within `size`, as that copy is not checked.
Bytes withIds(std::size_t size, std::size_t countAt, std::size_t from,
              std::initializer_list<WORD> ids) {
    Bytes r(size, 0);
    WORD n = WORD(ids.size());
    std::memcpy(r.data() + countAt, &n, 2);
    std::size_t at = from;
    for (WORD id : ids) {
        if (at + 2 <= r.size()) { // a count may claim more ids than the record holds
            std::memcpy(r.data() + at, &id, 2);
        }
        at += 2;
    }
    return r;
}

// Tray entries of 200 bytes laid end to end, each zero but for its first 16-bit value.
Bytes trays(std::initializer_list<WORD> firstValues) {
    Bytes r;
    for (WORD v : firstValues) {
        Bytes e(200, 0);
        std::memcpy(e.data(), &v, 2);
        r.insert(r.end(), e.begin(), e.end());
    }
    return r;
}

// In the custom paper case the result keeps the order of the paper's ids (256, 9), not the
// source's (9, 256). In the tray case id 11 goes because it is the first value of tray 1, the
// reserved index; id 1 belongs to tray 0 and stays.
TEST(SourcePapers, ThePapersOfTheSourceThatThePaperAllows) {
    struct Case {
        const char* name;
        SourcePaperRecords records;
        int paper;
        std::vector<WORD> want;
    } cases[] = {
        {"both lists: their common ids",
         {withIds(200, 86, 120, {1, 9, 11}), {}, withIds(300, 38, 168, {9, 11, 5}), 3, 0, {}},
         9,
         {9, 11}},
        {"no paper list: the source's",
         {{}, {}, withIds(300, 38, 168, {5, 6}), 3, 0, {}},
         9,
         {5, 6}},
        {"a custom paper takes the custom record's ids",
         {{}, withIds(160, 66, 100, {256, 9}), withIds(300, 38, 168, {9, 256}), 3, 0, {}},
         456,
         {256, 9}},
        {"more ids than trays: those of trays from the reserved index on go",
         {withIds(200, 86, 120, {1, 9, 11, 5}),
          {},
          withIds(300, 38, 168, {1, 9, 11, 5}),
          1,
          1,
          trays({1, 11, 7})},
         9,
         {1, 9, 5}},
        {"a count beyond the record stops at its end",
         {withIds(124, 86, 120, {1, 9, 11}), {}, withIds(300, 38, 168, {1, 9, 11}), 3, 0, {}},
         9,
         {1, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sourcePapersFrom(c.records, c.paper), c.want);
    }
}

TEST(SourceRecord, TheSourceItemWholeOrTheTrayItemsParts) {
    Bytes item24(36), item26(40);
    for (std::size_t i = 0; i < item24.size(); ++i) {
        item24[i] = BYTE(i + 1);
    }
    for (std::size_t i = 0; i < item26.size(); ++i) {
        item26[i] = BYTE(100 + i);
    }
    BYTE rec[36]{};
    ASSERT_TRUE(sourceRecordFrom(item24, item26, rec));
    EXPECT_EQ(Bytes(rec, rec + 36), item24);
    // Without the 36-byte item the record is pieced together from the 40-byte one: bytes 0 to 3,
    // then bytes 8 to 39, so record byte 4 holds 100 + 8 and byte 35 holds 100 + 39.
    ASSERT_TRUE(sourceRecordFrom({}, item26, rec));
    EXPECT_EQ(rec[0], 100);
    EXPECT_EQ(rec[3], 103);
    EXPECT_EQ(rec[4], 108);
    EXPECT_EQ(rec[35], 139);
    // Each item is one byte short of its size here, so neither can serve.
    EXPECT_FALSE(sourceRecordFrom(Bytes(35), Bytes(39), rec));
}

TEST(TextCuts, WholeCharactersComeOffOneEndUntilTheTextFits) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t n;
        std::string head, tail;
    } cases[] = {
        {"fits", "abc", 3, "abc", "abc"},
        {"ASCII", "abcdefghij", 4, "abcd", "ghij"},
        {"one byte over", "abcde", 4, "abcd", "bcde"},
        {"two-byte characters are not split", "\xc3\xa4\xc3\xb6\xc3\xbc", 3, "\xc3\xa4",
         "\xc3\xbc"},
        {"nothing fits", "\xe2\x82\xac", 2, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cutTextHead(c.text, c.n), c.head);
        EXPECT_EQ(cutTextTail(c.text, c.n), c.tail);
    }
}

TEST(WideCopy, AtMostCountLessOneCharactersAndZerosAfter) {
    char16_t dst[6];
    // The filler shows that the rest of the buffer is really zeroed.
    std::fill(std::begin(dst), std::end(dst), u'x');
    copyWideBounded(dst, u"abcdefgh", 6);
    // The explicit length makes the comparison include the zeros.
    EXPECT_EQ(std::u16string(dst, 6), std::u16string(u"abcde\0", 6));
    std::fill(std::begin(dst), std::end(dst), u'x');
    copyWideBounded(dst, u"ab", 6);
    EXPECT_EQ(std::u16string(dst, 6), std::u16string(u"ab\0\0\0\0", 6));
    EXPECT_FALSE(appDataFolder().empty());
    EXPECT_EQ(appDataFolder().back(), '/');
    EXPECT_EQ(userAppDataFolder(), appDataFolder());
}

} // namespace
