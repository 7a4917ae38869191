// drvutil through its exports: folders, whole-character cuts, ports, and the outside modules
// loaded only from its own folder.
#include "driver/drvutil/tests/drvutil_fixture.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/module.h"
#include "platform/base/sysroot.h"
#include "platform/spool/winspool.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using drvutiltest::Drvutil;

// Checks that missing parents are created, and that an existing path counts as success.
TEST_F(Drvutil, FullPathsAreMadeFromTheTopDown) {
    auto make = fn<int (*)(const char*)>("CreateFullPath32");
    const fs::path deep = root / "one" / "two" / "three";
    EXPECT_EQ(make(deep.c_str()), 1);
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_EQ(make(deep.c_str()), 1);
    // A plain file cannot be a parent folder, so the path below it has to fail.
    std::ofstream(root / "file").put('x');
    EXPECT_EQ(make((root / "file" / "below").c_str()), 0);
}

// Runs each row through both cuts, then checks the white-space test on mixed, filled and null
// text.
TEST_F(Drvutil, TextsAreCutAtWholeCharacters) {
    auto left = fn<int (*)(const char*, char*, int)>("StringLeft32");
    auto right = fn<int (*)(const char*, char*, int)>("StringRight32");
    struct Row {
        const char* text;
        int limit;
        const char* wantLeft;
        const char* wantRight;
    };
    // In the first row, limit 9 would split the two-byte last character, so the left cut falls
    // back to 8 bytes, while the right cut drops only the "a" and keeps 9. In the second, the
    // leading character needs 2 bytes, so limit 1 leaves nothing on the left.
    const Row rows[] = {
        {"abcdefgh\xc3\xa9", 9, "abcdefgh", "bcdefgh\xc3\xa9"}, // 10 bytes, last one double
        {"\xc3\xa9"
         "abc",
         1, "", "c"},
        {"short", 9, "short", "short"},
        {"\xe2\x82\xac\xe2\x82\xac", 4, "\xe2\x82\xac", "\xe2\x82\xac"},
        {"", 0, "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        char out[64];
        // The filler makes a missing terminator show up in the comparison, as no byte of the
        // buffer starts out as zero.
        std::memset(out, 'Z', sizeof out);
        EXPECT_EQ(left(r.text, out, r.limit), 0);
        EXPECT_STREQ(out, r.wantLeft);
        EXPECT_EQ(right(r.text, out, r.limit), 0);
        EXPECT_STREQ(out, r.wantRight);
    }
    auto empty = fn<int (*)(const char*)>("IsStringEmpty32");
    EXPECT_EQ(empty(" \t\xe3\x80\x80"), 1); // an ideographic space is white space too
    EXPECT_EQ(empty(" x "), 0);
    EXPECT_EQ(empty(nullptr), 1);
}

TEST_F(Drvutil, ConversionsNeedRoomForTheWholeText) {
    auto wide = fn<int (*)(const char*, char16_t*, int)>("Convert2UniCode32");
    auto narrow = fn<int (*)(const char16_t*, char*, int)>("Convert2MultiByte32");
    char16_t w[8];
    // Four UTF-16 units and the terminator need 5 places, so 8 is enough and 4 is refused.
    EXPECT_EQ(wide("Gr\xc3\xbc\xc3\x9f", w, 8), 1);
    EXPECT_EQ(std::u16string(w), u"Grüß");
    EXPECT_EQ(wide("Gr\xc3\xbc\xc3\x9f", w, 4), 0);
    // Empty text returns 0 like a refusal, yet the terminator is still written, which the next
    // check tells apart.
    EXPECT_EQ(wide("", w, 8), 0);
    EXPECT_EQ(w[0], u'\0');
    char n[8];
    EXPECT_EQ(narrow(u"Grüß", n, 8), 1);
    EXPECT_STREQ(n, "Gr\xc3\xbc\xc3\x9f");
    // The same four characters take 6 bytes in UTF-8, because two of them are double, so 7 are
    // needed with the terminator.
    EXPECT_EQ(narrow(u"Grüß", n, 6), 0);
}

TEST_F(Drvutil, FileSizesAndCopies) {
    const fs::path empty = root / "empty", full = root / "full", copy = root / "copy";
    std::ofstream(empty).flush();
    std::ofstream(full) << "12345";
    // The target exists beforehand with 3 bytes; a size of 5 afterwards proves it was replaced.
    std::ofstream(copy) << "old";
    auto size = fn<int (*)(HANDLE*)>("MyGetFileSize32");
    // An empty file is expected to give -1, not 0.
    for (auto [path, want] : {std::pair{empty, -1}, std::pair{full, 5}}) {
        HANDLE h = CreateFile(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(size(&h), want);
        CloseHandle(h);
    }
    EXPECT_EQ(fn<int (*)(const char*, const char*)>("CopyFile32")(full.c_str(), copy.c_str()), 0);
    EXPECT_EQ(fs::file_size(copy), 5u);
    // A missing source gives the general failure -1, not the -2 kept for lack of memory or disk
    // space.
    EXPECT_EQ(
        fn<int (*)(const char*, const char*)>("CopyFile32")((root / "none").c_str(), copy.c_str()),
        -1);
}

TEST_F(Drvutil, PortsCompareWithoutCaseAndWithTheColon) {
    // The start value -1 is neither answer, so a flag left unwritten would be noticed.
    int flag = -1;
    EXPECT_EQ(fn<int (*)(const char*, int*)>("CheckFilePort32")("file:", &flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(fn<int (*)(const char*, int*)>("CheckFilePort32")("NOPORT:", &flag), 0);
    EXPECT_EQ(flag, 1);
    // The printer must exist before CompFilePort32 can open it by name; the handle itself is not
    // needed for that and is closed at once.
    HANDLE h = drvutiltest::addDeskPrinter();
    ASSERT_NE(h, nullptr);
    ClosePrinter(h);
    auto comp = fn<int (*)(const char*, const char*, int*)>("CompFilePort32");
    // "file" meets the printer's port "FILE:" only with the colon added and case ignored.
    EXPECT_EQ(comp("Desk", "file", &flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(comp("Desk", "LPT1", &flag), 0);
    EXPECT_EQ(flag, 1);
    // An unknown printer is an error in the return code, not a flag of 1.
    EXPECT_EQ(comp("Nobody", "file", &flag), -1);
    char driver[260] = "unchanged";
    EXPECT_EQ(fn<int (*)(const char*, char*)>("MyGetPrinterInfo2")("Desk", driver), 1);
    EXPECT_STREQ(driver, "Orvia Test");
    HANDLE handle = nullptr;
    EXPECT_EQ(fn<int (*)(HANDLE*, const char*)>("MyGetPrinterHandle32")(&handle, "Desk"), 0);
    EXPECT_EQ(fn<int (*)(HANDLE*)>("MyClosePrinterHandle32")(&handle), 0);
    // Closing also clears the caller's handle, which is why a second close reports -1.
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(fn<int (*)(HANDLE*)>("MyClosePrinterHandle32")(&handle), -1);
}

TEST_F(Drvutil, OutsideModulesComeOnlyFromTheModulesFolder) {
    auto dept = fn<int (*)(DWORD, DWORD, DWORD)>("GetDeptCode32");
    auto pre = fn<int (*)(DWORD, DWORD, DWORD)>("GetPreCheck32");
    // Beside the program or in the current folder they are not taken.
    fs::copy_file(ORVIA_OUTSIDE_MODULE, root / "libacctlink.so");
    // The current folder now holds a libacctlink.so, so a loader that searched there would find it
    // and the 0 below would change.
    fs::current_path(root);
    EXPECT_EQ(dept(1, 2, 3), 0);
    EXPECT_EQ(pre(1, 2, 3), 0);
    // One built module is copied under both names, since each export loads a file of its own.
    fs::copy_file(ORVIA_OUTSIDE_MODULE, folder / "libacctlink.so");
    fs::copy_file(ORVIA_OUTSIDE_MODULE, folder / "libjobprobe.so");
    // Results other than 0 prove that the modules were loaded and called, and the two different
    // values show that each export reaches a different function.
    EXPECT_EQ(dept(1, 2, 3), 6);
    EXPECT_EQ(pre(1, 2, 3), 123);
}

} // namespace
