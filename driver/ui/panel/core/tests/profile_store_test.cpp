// The profile store on a model in memory: the version-9 layout byte by byte, replacing, moving
// and deleting by name, the conversion of both version-3 record sizes, another model's store,
// damaged chunks and a failed write that leaves the store as it was.
#include "driver/ui/panel/core/profile_store.h"

#include "driver/ui/panel/core/tests/fake_model.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace orvia::panel {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::FakeModel;

// Checks the profile store through real files in a temporary folder: profiles are saved, listed,
// loaded, copied and deleted through CProfileStore, and the raw bytes are read back to pin the
// layout. Old version-3 files are built by hand with oldStore and written with writeAll, since the
// store itself writes version 9. Damage is done by changing single bytes of a good file, so the
// offsets in the tests depend on that layout. The fixture's model records supply the two names
// that a store must carry to be accepted.
Bytes text(const char* s, std::size_t size) {
    std::vector<char> field(size, 0);
    std::strncpy(field.data(), s, size - 1);
    return Bytes().put(field.data(), size);
}

std::vector<std::uint8_t> readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// a test opens it again.
void writeAll(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class ProfileStore : public ::testing::Test {
protected:
    void SetUp() override {
        // The records hold the names in 32 bytes, while a store file has 16 for each.
        model.set(11, 0, 1, text("MF4250", 32));
        model.set(14, 0, 1, text("Series", 32));
        folder = orvia::testing::makeTempDirectory("profiles");
        path = (folder / "drvprof.DAT").string();
    }
    DRVDEVMODEA settings(short copies) {
        DRVDEVMODEA s{};
        s.dm.dmSize = sizeof(DEVMODEA);
        s.dm.dmDriverExtra = DRVPRIVATE_SIZE;
        s.dm.dmCopies = copies;
        s.priv.dwSignature = DRVPRIVATE_SIGNATURE;
        // The copy count is also put into the private part, so a byte comparison has a distinct
        // value in both halves of the settings.
        s.priv.wStaple = std::uint16_t(copies);
        return s;
    }
    PROFILEENTRY entry(const char* name, const char* comment = "") {
        PROFILEENTRY e{};
        std::strcpy(e.name, name);
        std::strcpy(e.comment, comment);
        e.settingsSize = 208;
        return e;
    }
    // Settings and entry are taken by value, so the store gets pointers to copies and whatever it
    // changes there does not reach the test's own objects.
    static bool save(CProfileStore& store, DRVDEVMODEA s, PROFILEENTRY e, bool first) {
        return store.SaveProfile(&s, &e, first);
    }
    static bool remove(CProfileStore& store, PROFILEENTRY e) { return store.DeleteProfile(&e); }
    std::vector<std::string> names(CProfileStore& store) {
        store.MarkDirty();
        // The null list and zero count give an empty result if the call below fills neither; its
        // return value is not looked at.
        const PROFILEENTRY* list = nullptr;
        std::uint32_t count = 0;
        store.GetProfileList(&list, &count);
        std::vector<std::string> out;
        for (std::uint32_t i = 0; i < count; ++i)
            out.push_back(list[i].name);
        return out;
    }
    FakeModel model;
    // Must stay below model, because members are initialised in the order of declaration and the
    // binding is made from the model.
    SpecBinding binding = model.binding();
    fs::path folder;
    std::string path;
};

TEST_F(ProfileStore, AStoreIsHeaderHeadChunkOneChunkPerProfileAndEnd) {
    CProfileStore store(&binding, path);
    DRVDEVMODEA a = settings(2);
    std::strcpy(a.priv.szJobId3, "secret");
    std::strcpy(a.priv.szJobName, "kept");
    ASSERT_TRUE(save(store, a, entry("First", "one"), false));
    ASSERT_TRUE(save(store, settings(3), entry("Second"), false));
    const auto f = readAll(path);
    // The fixed 96 bytes are a 16-byte header, a head chunk of 0x48 = 72 bytes and an end chunk of
    // 8; each profile adds one chunk of 0x598 = 1432 bytes.
    ASSERT_EQ(f.size(), 96u + 1432u * 2);
    EXPECT_EQ(std::memcmp(f.data(), "WKTP\0\0\0\0\x09\0\0\0\0\0\0\0", 16), 0);
    // The head chunk holds the version 9 at file offset 28 and the number of profiles, here 2, at
    // offset 32.
    EXPECT_EQ(std::memcmp(&f[16], "hea-\x48\0\0\0\x10\0\0\0\x09\0\0\0\x02\0\0\0", 20), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[40])), "MF4250");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[56])), "Series");
    EXPECT_EQ(std::memcmp(&f[72], "\0\0\x10\0", 4), 0) << "settings revision";
    // After tag and chunk length comes the record size, 0xD0 = 208, so the settings begin 8 + 208
    // = 216 bytes into the chunk.
    EXPECT_EQ(std::memcmp(&f[88], "inf-\x98\x05\0\0\xd0\0\0\0", 12), 0);
    EXPECT_EQ(std::memcmp(&f[88 + 2 * 1432], "eof-\x08\0\0\0", 8), 0);

    // The other spelling shows that loading ignores case; the call also fills in the rest of the
    // entry, such as the comment.
    PROFILEENTRY read = entry("FIRST");
    DRVDEVMODEA back{};
    std::uint32_t revision = 0;
    ASSERT_TRUE(store.LoadSettings(&back, &read, &revision));
    EXPECT_EQ(revision, kProfileRevision);
    EXPECT_STREQ(read.comment, "one");
    EXPECT_EQ(back.priv.szJobId3[0], 0) << "a job password is never stored";
    // The password is the one field the store drops, so it is cleared in the expected settings
    // before all bytes are compared.
    std::memset(a.priv.szJobId3, 0, sizeof a.priv.szJobId3);
    EXPECT_EQ(std::memcmp(&back, &a, sizeof a), 0) << "read back byte for byte";
}

TEST_F(ProfileStore, NamesReplaceMoveAndDeleteIgnoringCase) {
    CProfileStore store(&binding, path);
    for (const char* n : {"A", "B", "C"})
        ASSERT_TRUE(save(store, settings(1), entry(n), false));
    // Without the first flag a replaced profile keeps its place but takes the new spelling: A, B,
    // C becomes A, b, C. With the flag, as for "c" below, it moves to the front.
    ASSERT_TRUE(save(store, settings(5), entry("b"), false));
    EXPECT_EQ(names(store), (std::vector<std::string>{"A", "b", "C"}));
    ASSERT_TRUE(save(store, settings(6), entry("c"), true));
    EXPECT_EQ(names(store), (std::vector<std::string>{"c", "A", "b"}));
    // Deleting a name that is not there counts as success and leaves the list alone.
    ASSERT_TRUE(remove(store, entry("nobody")));
    EXPECT_EQ(names(store).size(), 3u);
    ASSERT_TRUE(remove(store, entry("A")));
    EXPECT_EQ(names(store), (std::vector<std::string>{"c", "b"}));
    // Two profiles are left and the file is exactly as long as two need, so a deleted or replaced
    // chunk leaves no gap behind.
    EXPECT_EQ(readAll(path).size(), 96u + 1432u * 2);
    ASSERT_NE(store.FindProfile("B"), nullptr);
    DRVDEVMODEA back{};
    PROFILEENTRY e = entry("B");
    ASSERT_TRUE(store.LoadSettings(&back, &e, nullptr));
    EXPECT_EQ(back.dm.dmCopies, 5);
}

// A version-3 store with records of the given size.
std::vector<std::uint8_t> oldStore(std::size_t record, std::uint32_t revision,
                                   const std::vector<DRVDEVMODEA>& profiles) {
    Bytes b;
    // The 52 is the length of the old head: four 4-byte fields, two 16-byte names and the 4-byte
    // revision.
    b.put("WKTP", 4).u32(52).u32(3).u32(std::uint32_t(profiles.size()));
    b.put(text("MF4250", 16).data.data(), 16).put(text("Series", 16).data.data(), 16).u32(revision);
    int i = 0;
    for (const auto& s : profiles) {
        const std::string name = "Old" + std::to_string(i++);
        b.put(text(name.c_str(), 64).data.data(), 64).put(text("note", 128).data.data(), 128);
        b.u32(1);
        // Name, comment and options take 64 + 128 + 4 = 196 bytes. One more field gives the record
        // of 200, three give 208; the settings size stands at a different place in each, so the
        // reader has to tell the two apart.
        if (record == 200)
            b.u32(sizeof s);
        else
            b.u32(0).u32(sizeof s).u32(0);
        b.put(&s, sizeof s);
    }
    return b.data;
}

TEST_F(ProfileStore, BothOldRecordSizesAreConverted) {
    for (std::size_t record : {200u, 208u}) {
        SCOPED_TRACE(record);
        writeAll(path, oldStore(record, 0x20000, {settings(2), settings(3)}));
        CProfileStore store(&binding, path);
        // An old store can be listed before it is converted.
        EXPECT_EQ(names(store), (std::vector<std::string>{"Old0", "Old1"}));
        ASSERT_TRUE(store.ConvertOldFormat());
        const auto f = readAll(path);
        ASSERT_EQ(f.size(), 96u + 1432u * 2);
        EXPECT_EQ(std::memcmp(f.data(), "WKTP\0\0\0\0\x09", 9), 0);
        std::uint32_t revision = 0;
        std::memcpy(&revision, &f[72], 4);
        // Conversion changes the layout alone: the settings keep the revision they were stored
        // with, and raising it is left to ReviseAll.
        EXPECT_EQ(revision, 0x20000u);
        PROFILEENTRY e = entry("old1");
        DRVDEVMODEA back{};
        ASSERT_TRUE(store.LoadSettings(&back, &e, &revision));
        EXPECT_EQ(back.dm.dmCopies, 3);
        EXPECT_EQ(e.options, 1u);
        EXPECT_STREQ(e.comment, "note");
    }
}

// Damage inside one chunk costs that profile alone, as long as the chunk length still leads to the
// next one. A length that cannot be followed ends the reading with kProfileDamaged, and the
// profiles before it stay listed. A wrong model or version lists nothing.
TEST_F(ProfileStore, DamagedAndForeignStoresAreRefusedNeverHalfRead) {
    CProfileStore store(&binding, path);
    for (const char* n : {"A", "B", "C"})
        ASSERT_TRUE(save(store, settings(1), entry(n), false));
    const auto good = readAll(path);
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        std::vector<std::string> listed;
        std::uint32_t error;
    };
    // Offsets count from the first profile chunk at 88, so 88 + 1432 is profile B. Byte 7 of a
    // chunk is the top byte of its length, byte 11 that of its record size, and 216 + 38 is
    // dmDriverExtra in the stored settings.
    const Case cases[] = {
        {"another model", [](auto& f) { f[40] = 'X'; }, {}, kProfileOtherModel},
        {"another second name", [](auto& f) { f[56] = 'X'; }, {}, kProfileOtherModel},
        {"unsupported version", [](auto& f) { f[28] = 8; }, {}, kProfileBadVersion},
        {"a private part of another size",
         [](auto& f) { f[88 + 1432 + 216 + 38] = 0x10; },
         {"A", "C"},
         0},
        {"no end chunk", [](auto& f) { f.resize(f.size() - 8); }, {"A", "B", "C"}, 0},
        {"a chunk larger than the file",
         [](auto& f) { f[88 + 1432 + 7] = 0x7F; },
         {"A"},
         kProfileDamaged},
        {"a record size behind its chunk", [](auto& f) { f[88 + 8 + 3] = 0x7F; }, {"B", "C"}, 0},
        {"cut inside a chunk", [](auto& f) { f.resize(88 + 1432 + 500); }, {"A"}, kProfileDamaged},
        {"an old store announcing more than it holds",
         [](auto& f) {
             f = oldStore(208, 0, {});
             // Bytes 12 and 13 are the low half of the profile count, so the head announces 65535
             // profiles while the file ends right after it.
             f[12] = 0xFF;
             f[13] = 0xFF;
         },
         {},
         kProfileDamaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages a fresh copy, so faults do not add up from one case to the next.
        auto f = good;
        c.damage(f);
        writeAll(path, f);
        CProfileStore s(&binding, path);
        EXPECT_EQ(names(s), c.listed);
        EXPECT_EQ(s.Error(), c.error);
        EXPECT_EQ(readAll(path), f) << "a damaged store is not rewritten";
    }
}

TEST_F(ProfileStore, AFailedWriteLeavesTheStoreAsItWas) {
    CProfileStore store(&binding, path);
    ASSERT_TRUE(save(store, settings(1), entry("A"), false));
    const auto before = readAll(path);
    // A store whose folder cannot take the temporary file: here a file stands in its place.
    const fs::path blocked = folder / "blocked";
    // A plain file cannot have entries below it, so creating anything under this path fails
    // whatever rights the test runs with.
    std::ofstream(blocked) << "x";
    CProfileStore elsewhere(&binding, (blocked / "drvprof.DAT").string());
    EXPECT_FALSE(save(elsewhere, settings(2), entry("B"), false));
    EXPECT_EQ(elsewhere.Error(), kProfileCannotCreateTemp);
    EXPECT_EQ(readAll(path), before);
    // A read-only store is replaced by a save.
    fs::permissions(path, fs::perms::owner_read);
    EXPECT_TRUE(save(store, settings(2), entry("B"), false));
    EXPECT_EQ(names(store).size(), 2u);
    // An empty folder would let the loop below pass without checking anything.
    EXPECT_TRUE(fs::directory_iterator(folder) != fs::directory_iterator());
    for (const auto& e : fs::directory_iterator(folder))
        EXPECT_EQ(e.path().extension(), e.path().filename() == "blocked" ? "" : ".DAT")
            << "no temporary file is left";
}

TEST_F(ProfileStore, CopyGivesTheProfileItsNewName) {
    CProfileStore exchange(&binding, (folder / "out.PRO").string());
    CProfileStore user(&binding, path);
    ASSERT_TRUE(save(user, settings(4), entry("Mine"), false));
    PROFILEENTRY renamed = entry("Exported", "for a colleague");
    ASSERT_TRUE(exchange.CopyProfileFrom(user, "mine", &renamed, false));
    PROFILEENTRY e = entry("Exported");
    DRVDEVMODEA back{};
    ASSERT_TRUE(exchange.LoadSettings(&back, &e, nullptr));
    EXPECT_EQ(back.dm.dmCopies, 4);
    // The name is also kept inside the private settings, 776 bytes in, and has to follow the
    // rename there too.
    EXPECT_STREQ(reinterpret_cast<const char*>(&back.priv) + 776, "Exported");
    // Copying an unknown name fails, unlike deleting one.
    EXPECT_FALSE(exchange.CopyProfileFrom(user, "nobody", nullptr, false));
}

} // namespace
} // namespace orvia::panel

namespace orvia::panel {
namespace {

// Settings an older driver revision stored are brought up to date once, all of them in one
// write; a current store is left byte for byte; a copy from an older exchange file is revised.
TEST_F(ProfileStore, OlderRevisionsAreRevisedOnceAndCopiesFromThemToo) {
    // The settings with 2 copies get colour matching 3 and the others 0, which is what gives the
    // two rows below their different ICM methods, 2 and 1.
    auto older = [&](short copies) {
        DRVDEVMODEA s = settings(copies);
        s.priv.wNupMode = 3;
        s.priv.wColorMatching = std::uint16_t(copies == 2 ? 3 : 0);
        s.priv.wMetafileSpooling = 0;
        return s;
    };
    // The stored revision is 0xA0000, below the current 0x100000, and the layout is version 3, so
    // ReviseAll has to bring both up to date.
    writeAll(path, oldStore(208, 0x20000 | 0x80000, {older(2), older(3)}));
    CProfileStore store(&binding, path);
    ASSERT_TRUE(store.ReviseAll());
    const auto f = readAll(path);
    ASSERT_EQ(f.size(), 96u + 1432u * 2);
    EXPECT_EQ(std::memcmp(&f[72], "\0\0\x10\0", 4), 0) << "current revision";
    struct Row {
        const char* name;
        DWORD icmMethod;
    } rows[] = {{"Old0", 2}, {"Old1", 1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        PROFILEENTRY e = entry(r.name);
        DRVDEVMODEA back{};
        std::uint32_t revision = 0;
        ASSERT_TRUE(store.LoadSettings(&back, &e, &revision));
        EXPECT_EQ(revision, kProfileRevision);
        EXPECT_EQ(back.priv.wNupMode, 0);
        EXPECT_EQ(back.dm.dmICMMethod, r.icmMethod);
        EXPECT_EQ(back.dm.dmICMIntent, 2u);
        EXPECT_EQ(back.priv.wMetafileSpooling, 1);
    }
    ASSERT_TRUE(store.ReviseAll());
    EXPECT_EQ(readAll(path), f) << "a current store is not written again";

    const fs::path exchangePath = folder / "old.PRO";
    writeAll(exchangePath, oldStore(200, 0x20000, {older(4)}));
    CProfileStore exchange(&binding, exchangePath.string());
    CProfileStore user(&binding, (folder / "user.DAT").string());
    // With no entry given the copy keeps its name. The exchange store was not revised beforehand,
    // so the revising has to happen during the copy.
    ASSERT_TRUE(user.CopyProfileFrom(exchange, "old0", nullptr, false));
    PROFILEENTRY e = entry("Old0");
    DRVDEVMODEA back{};
    ASSERT_TRUE(user.LoadSettings(&back, &e, nullptr));
    EXPECT_EQ(back.dm.dmCopies, 4);
    EXPECT_EQ(back.priv.wNupMode, 0);
    EXPECT_EQ(back.priv.wMetafileSpooling, 1);
}

} // namespace
} // namespace orvia::panel
