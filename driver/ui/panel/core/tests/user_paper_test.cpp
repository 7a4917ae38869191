/*
 * Checks the user's list of custom papers, both in memory and as stored in UDPAPER.DAT. The file
 * tests work in a folder of their own and either save and reload a list or write the bytes by hand
 * to try headers the list itself would not produce. The id tests need no file: they set the
 * counter, add papers and look at the ids given out. A counter below 456 is raised to 456, and
 * 32767 means that the running numbers are used up and free ids have to be searched for.
 */
#include "driver/ui/panel/core/user_paper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orvia::panel {
namespace {

namespace fs = std::filesystem;

class UserPaperFile : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep tests that run side by side apart. The folder is emptied
        // first because a process id can come round again after a run that left files behind.
        dir = fs::temp_directory_path() /
              ("udpaper_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Built without the help of CUserPaper, so it can serve as the expected value for its Path().
    std::string file() const { return (dir / "UDPAPER.DAT").string(); }

    // Writes a file by hand: header fields, extra header bytes, records of `entrySize`.
    void writeRaw(std::uint16_t version, std::uint16_t headerSize, std::uint16_t entrySize,
                  std::uint16_t format, std::uint16_t nextId,
                  const std::vector<USERPAPERENTRY>& entries, const char* sig = "PDUK") {
        // The fixed fields reach up to byte 15, so at least 16 bytes are needed even when the
        // header claims fewer. The case with size 15 therefore writes a complete header that only
        // states a wrong length.
        std::vector<char> bytes(headerSize < 16 ? 16 : headerSize, 0);
        std::memcpy(bytes.data(), sig, 4);
        auto put = [&](std::size_t off, std::uint16_t v) { std::memcpy(&bytes[off], &v, 2); };
        put(4, version);
        put(6, headerSize);
        put(8, entrySize);
        put(10, format);
        put(12, static_cast<std::uint16_t>(entries.size()));
        put(14, nextId);
        for (const auto& e : entries) {
            // Bytes past the entry are 0x7f and not zero, so padding taken for paper data would
            // show up in the comparison.
            std::vector<char> rec(entrySize, '\x7f');
            // An empty vector may return a null pointer, which memcpy must not be given even for
            // zero bytes.
            if (entrySize > 0)
                std::memcpy(rec.data(), &e, std::min<std::size_t>(entrySize, sizeof e));
            bytes.insert(bytes.end(), rec.begin(), rec.end());
        }
        // The temporary stream is closed at the end of this statement, so the file is complete
        // when the test loads it. Opening it also drops the contents of the case before.
        std::ofstream(file(), std::ios::binary).write(bytes.data(), bytes.size());
    }

    fs::path dir;
};

USERPAPERENTRY paper(const char* name, std::uint16_t id, std::uint16_t w, std::uint16_t l) {
    USERPAPERENTRY e{};
    // Copies at most one byte less than the array into a zeroed entry, so the name always ends in
    // a zero.
    std::strncpy(e.name, name, sizeof e.name - 1);
    e.paperId = id;
    e.unit = 1;
    e.widthMm10 = w;
    e.lengthMm10 = l;
    // Turns tenths of a millimetre into hundredths of an inch, rounding down: 2100 * 100 / 254
    // gives 826. The product is computed as int and does not overflow 16 bits.
    e.widthIn100 = static_cast<std::uint16_t>(w * 100 / 254);
    e.lengthIn100 = static_cast<std::uint16_t>(l * 100 / 254);
    return e;
}

TEST_F(UserPaperFile, EmptyListRoundTripsIn32BytesWithItsCounter) {
    CUserPaper list;
    list.SetFolder(dir.string());
    list.SetNextId(1234);
    ASSERT_EQ(list.Save(), 1);
    EXPECT_EQ(fs::file_size(file()), 32u);

    CUserPaper back;
    // The folder is given with a trailing slash this time and must still lead to the same path.
    back.SetFolder(dir.string() + "/");
    EXPECT_EQ(back.Path(), file());
    EXPECT_EQ(back.Load(), 1);
    EXPECT_EQ(back.Count(), 0u);
    EXPECT_EQ(back.NextId(), 1234);
}

TEST_F(UserPaperFile, EntriesRoundTripAs32Plus46PerPaper) {
    CUserPaper list;
    list.SetFolder(dir.string());
    for (int i = 0; i < 3; ++i) {
        // The papers come with id 0 and get theirs from the counter: 456, 457 and 458, which
        // leaves 459 as the next one.
        auto p = paper(("Paper " + std::to_string(i)).c_str(), 0, 1000 + i, 2000 + i);
        ASSERT_EQ(list.Add(&p), 1);
    }
    ASSERT_EQ(list.Save(), 1);
    EXPECT_EQ(fs::file_size(file()), 32u + 46u * 3);

    CUserPaper back;
    back.SetFolder(dir.string());
    ASSERT_EQ(back.Load(), 1);
    ASSERT_EQ(back.Count(), 3u);
    // Compares all three records in one go, which relies on the list keeping its entries one after
    // another without gaps, 46 bytes each.
    EXPECT_EQ(std::memcmp(back.At(0), list.At(0), 46 * 3), 0);
    EXPECT_EQ(back.At(2)->paperId, 458);
    EXPECT_EQ(back.NextId(), 459);
    EXPECT_EQ(back.At(3), nullptr);
}

TEST_F(UserPaperFile, HeaderVariantsAreReadAsStored) {
    auto a = paper("Long header", 470, 1111, 2222);
    auto b = paper("Second", 471, 3333, 4444);

    struct Case {
        const char* what;
        const char* sig;
        std::uint16_t version, headerSize, entrySize, format;
        int result;
        std::size_t count;
    } cases[] = {
        {"plain", "PDUK", 1, 32, 46, 1, 1, 2},
        {"version 0", "PDUK", 0, 32, 46, 1, 1, 2},
        {"longer header, longer records", "PDUK", 1, 40, 50, 1, 1, 2},
        {"16-byte header", "PDUK", 1, 16, 46, 1, 1, 2},
        {"records shorter than ours", "PDUK", 1, 32, 40, 1, 1, 2},
        {"entry format 0 drops entries", "PDUK", 1, 32, 46, 0, 1, 0},
        {"records of no size hold no paper", "PDUK", 1, 32, 0, 1, 1, 0},
        {"version 2", "PDUK", 2, 32, 46, 1, 0, 0},
        {"entry format 2", "PDUK", 1, 32, 46, 2, 0, 0},
        {"header size 15", "PDUK", 1, 15, 46, 1, 0, 0},
        {"foreign signature", "KUDP", 1, 32, 46, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeRaw(c.version, c.headerSize, c.entrySize, c.format, 600, {a, b}, c.sig);
        CUserPaper list;
        list.SetFolder(dir.string());
        EXPECT_EQ(list.Load(), c.result);
        ASSERT_EQ(list.Count(), c.count);
        // The second entry is the telling one: with records of 50 bytes it is found only by
        // stepping as far as the header says, not by our own 46.
        if (c.count && c.entrySize >= 46) {
            EXPECT_EQ(std::memcmp(list.At(1), &b, 46), 0);
            std::uint16_t w = 0, l = 0;
            EXPECT_EQ(list.GetSize(470, &w, &l), 1);
            EXPECT_EQ(w, 1111);
            EXPECT_EQ(l, 2222);
        }
        if (c.count && c.entrySize < 46) {
            // Only what the record holds is taken; nothing is read from the next record.
            EXPECT_STREQ(list.At(1)->name, "Second");
            EXPECT_EQ(list.At(1)->lengthMm10, 0);
        }
    }
}

TEST_F(UserPaperFile, TruncatedFileKeepsTheEntriesReadBeforeTheBreak) {
    auto a = paper("A", 456, 1, 2), b = paper("B", 457, 3, 4);
    writeRaw(1, 32, 46, 1, 458, {a, b});
    // Leaves the header, the whole first record and 20 of the 46 bytes of the second, while the
    // header still announces two papers.
    fs::resize_file(file(), 32 + 46 + 20);
    CUserPaper list;
    list.SetFolder(dir.string());
    EXPECT_EQ(list.Load(), 1);
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_STREQ(list.At(0)->name, "A");
}

TEST_F(UserPaperFile, MissingFileIsAnEmptyListWithResult0) {
    CUserPaper list;
    list.SetFolder(dir.string());
    auto p = paper("x", 0, 1, 1);
    // The list is not empty before the load, so a count of 0 afterwards shows that a failed load
    // also discards the old entries.
    list.Add(&p);
    EXPECT_EQ(list.Load(), 0);
    EXPECT_EQ(list.Count(), 0u);
    CUserPaper unset;
    EXPECT_EQ(unset.Load(), 0);
    EXPECT_EQ(unset.Save(), 0);
}

TEST_F(UserPaperFile, SaveCreatesAMissingPerUserFolder) {
    CUserPaper list;
    list.SetFolder((dir / "a" / "b" / "model").string());
    auto p = paper("x", 0, 1, 1);
    list.Add(&p);
    ASSERT_EQ(list.Save(), 1);
    EXPECT_TRUE(fs::exists(dir / "a" / "b" / "model" / "UDPAPER.DAT"));
    // No temporary file may remain beside the finished one after a successful save.
    EXPECT_FALSE(fs::exists(dir / "a" / "b" / "model" / "UDPAPER.DAT.tmp"));
}

TEST(UserPaperIds, CounterStartsAt456AndIdsAreNotReusedBeforeExhaustion) {
    struct Case {
        const char* what;
        // Signed 16-bit reading matters here: 0x8001 is -32767 and so counts as below 456, not as
        // a high id.
        std::uint16_t nextId;
        std::vector<std::uint16_t> existing;
        std::uint16_t newId, nextAfter;
    } cases[] = {
        {"new list", 0, {}, 456, 457},
        {"below 456", 100, {}, 456, 457},
        {"negative as signed", 0x8001, {}, 456, 457},
        {"running counter skips freed ids", 500, {456}, 500, 501},
        {"last id before exhaustion", 32766, {}, 32766, 32767},
        {"exhausted, empty list", 32767, {}, 456, 32767},
        {"exhausted, gap after two", 32767, {456, 457}, 458, 32767},
        {"exhausted, hole in the middle", 32767, {456, 458}, 457, 32767},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CUserPaper list;
        // Existing entries with chosen ids: added while the counter points at each id.
        for (auto id : c.existing) {
            // Add takes the id from the counter, so moving the counter first is the way to give an
            // entry a chosen id. The value under test can be set only after this loop.
            list.SetNextId(id);
            auto p = paper("old", 0, 1, 1);
            ASSERT_EQ(list.Add(&p), 1);
        }
        list.SetNextId(c.nextId);
        // The 999 must be ignored; a new paper gets its id from the list.
        auto p = paper("new", 999, 1, 1);
        ASSERT_EQ(list.Add(&p), 1);
        EXPECT_EQ(list.At(list.Count() - 1)->paperId, c.newId);
        // Once at 32767 the counter stays there, and the lowest free id from 456 is used: with 456
        // and 458 taken that is 457.
        EXPECT_EQ(list.NextId(), c.nextAfter);
    }
    CUserPaper list;
    EXPECT_EQ(list.Add(nullptr), 0);
    EXPECT_EQ(list.Count(), 0u);
}

TEST(UserPaperIds, EveryIdTakenGivesId0) {
    CUserPaper list;
    list.SetNextId(456);
    auto p = paper("p", 0, 1, 1);
    for (int id = 456; id <= 32766; ++id)
        ASSERT_EQ(list.Add(&p), 1);
    EXPECT_EQ(list.NextId(), 32767);
    // With all 32311 ids from 456 to 32766 in use, Add still accepts the paper and reports
    // success, but its id is 0.
    ASSERT_EQ(list.Add(&p), 1);
    EXPECT_EQ(list.At(list.Count() - 1)->paperId, 0);
    list.RemoveAt(10); // id 466 becomes free again
    ASSERT_EQ(list.Add(&p), 1);
    EXPECT_EQ(list.At(list.Count() - 1)->paperId, 466);
}

TEST(UserPaperLookup, NamesIgnoreAsciiCaseAndIdsMustExist) {
    CUserPaper list;
    auto a = paper("A4 Custom", 0, 2100, 2970);
    auto b = paper("a4 custom", 0, 1, 1);
    list.Add(&a);
    list.Add(&b);
    const USERPAPERENTRY* hit = list.FindByName(u"a4 CUSTOM");
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->paperId, 456); // the first match wins
    // Only the whole name matches: neither a shorter beginning nor an added space finds the paper.
    EXPECT_EQ(list.FindByName(u"A4 Custo"), nullptr);
    EXPECT_EQ(list.FindByName(u"A4 Custom "), nullptr);

    std::uint16_t w = 7, l = 8;
    // A failed lookup must leave the outputs alone, which the 7 and 8 checked below confirm.
    EXPECT_EQ(list.GetSize(455, &w, &l), 0);
    EXPECT_EQ(list.GetSize(456, nullptr, &l), 0);
    list.RemoveAt(0);
    EXPECT_EQ(list.GetSize(456, &w, &l), 0);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(l, 8);
    // The second paper has moved to index 0 but keeps its id 457; ids do not follow the position.
    EXPECT_EQ(list.FindById(457)->widthMm10, 1);
    list.RemoveAt(5); // beyond the count: nothing
    EXPECT_EQ(list.Count(), 1u);
    CUserPaper empty;
    EXPECT_EQ(empty.FindById(456), nullptr);
}

} // namespace
} // namespace orvia::panel
