// CRegOpe: the open-key protocol, NULL roots, key creation and deletion.
#include "common/RegOpe.h"
#include "platform/base/errors.h"

#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

namespace {

class RegOpeTest : public ::testing::Test {
protected:
    void SetUp() override { orvia::testing::useFreshSysroot(); }
};

// The registry calls take data as BYTE pointers whatever its type; this keeps the casts out of the
// tests.
const BYTE* bytes(const void* p) {
    return static_cast<const BYTE*>(p);
}

// A NULL root can come from the constructor or from SetDefaultRoot, and both must disable the
// object. It must not fall back to the root that a default-constructed CRegOpe uses.
TEST_F(RegOpeTest, NullRootFailsEveryOperationWithoutTouchingTheRegistry) {
    CRegOpe byConstructor(nullptr);
    CRegOpe bySetter;
    bySetter.SetDefaultRoot(nullptr);
    for (CRegOpe* reg : {&byConstructor, &bySetter}) {
        DWORD v = 7, size = 4, a = 0, b = 0, c = 0, d = 0;
        char name[32];
        DWORD nameSize = sizeof name;
        EXPECT_EQ(reg->SetKeyValue("Software\\T", "v", REG_DWORD, bytes(&v), 4, 1), FALSE);
        EXPECT_EQ(reg->GetKeyValueSize("Software", "v", 1), 0u);
        EXPECT_EQ(reg->GetKeyValue("Software", "v", nullptr, reinterpret_cast<BYTE*>(&v), &size, 1),
                  FALSE);
        EXPECT_EQ(reg->QueryInfoKey("Software", &a, &b, &c, &d), FALSE);
        EXPECT_EQ(reg->EnumKey("Software", 0, name, &nameSize), FALSE);
        EXPECT_EQ(reg->DeleteKey("Software", "T"), FALSE);
        EXPECT_EQ(reg->DeleteKeyValue("Software", "v"), FALSE);
    }
    // The key is opened through the plain registry call, independent of CRegOpe. If SetKeyValue
    // had written to the current user's root in spite of the NULL root, "Software\T" would exist
    // now.
    HKEY key{};
    EXPECT_NE(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\T", 0, KEY_READ, &key), ERROR_SUCCESS);
}

// The last argument decides what happens to the key after the call: 0 leaves it open, 1 closes it.
// A NULL subkey then means the key left open, so a caller can ask for the size, allocate, and read
// without opening the key twice.
TEST_F(RegOpeTest, SizeThenReadFromTheKeyLeftOpen) {
    CRegOpe reg;
    const char text[] = "C:\\Scan";
    // The text is stored without its NUL, as 7 bytes. The zeroed buffer supplies the terminator
    // for the comparison below.
    ASSERT_TRUE(
        reg.SetKeyValue("Software\\A\\B\\C", "Folder", REG_SZ, bytes(text), sizeof text - 1, 1));
    DWORD size = reg.GetKeyValueSize("Software\\A\\B\\C", "Folder", 0);
    EXPECT_EQ(size, sizeof text - 1);
    char buffer[32] = {};
    // The capacity is both input and output: the call replaces it with the stored size, so it has
    // to be set again before another read.
    DWORD type = 0, capacity = sizeof buffer;
    ASSERT_TRUE(
        reg.GetKeyValue(nullptr, "Folder", &type, reinterpret_cast<BYTE*>(buffer), &capacity, 1));
    EXPECT_EQ(type, REG_SZ);
    EXPECT_STREQ(buffer, text);
    // The key was closed by the read: a further read without a subkey has nothing to use.
    capacity = sizeof buffer;
    EXPECT_FALSE(
        reg.GetKeyValue(nullptr, "Folder", &type, reinterpret_cast<BYTE*>(buffer), &capacity, 1));
}

// A read needs a subkey or a key left open, and a pointer to the size. The data and type pointers
// may be NULL.
TEST_F(RegOpeTest, ReadsFailWithoutAnOpenKeyOrSizePointer) {
    CRegOpe reg;
    DWORD v = 1, size = 4;
    ASSERT_TRUE(reg.SetKeyValue("Software\\R", "v", REG_DWORD, bytes(&v), 4, 1));
    EXPECT_FALSE(reg.GetKeyValue(nullptr, "v", nullptr, reinterpret_cast<BYTE*>(&v), &size, 1));
    EXPECT_FALSE(
        reg.GetKeyValue("Software\\R", "v", nullptr, reinterpret_cast<BYTE*>(&v), nullptr, 1));
    EXPECT_EQ(reg.GetKeyValueSize("Software\\R", "missing", 0), 0u);
    // The key stays open after a missing value: the next read can use it.
    EXPECT_EQ(reg.GetKeyValueSize(nullptr, "v", 1), 4u);
    // A NULL data buffer asks for type and size only.
    DWORD type = 0;
    // A size of 0 is no obstacle when there is no data buffer; the call returns the 4 bytes of the
    // DWORD in it.
    size = 0;
    EXPECT_TRUE(reg.GetKeyValue("Software\\R", "v", &type, nullptr, &size, 1));
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(size, 4u);
}

TEST_F(RegOpeTest, WritesNeedANameAndData) {
    CRegOpe reg;
    DWORD v = 1;
    EXPECT_FALSE(reg.SetKeyValue("Software\\W", nullptr, REG_DWORD, bytes(&v), 4, 1));
    EXPECT_FALSE(reg.SetKeyValue("Software\\W", "v", REG_DWORD, nullptr, 4, 1));
    EXPECT_FALSE(reg.SetKeyValue(nullptr, "v", REG_DWORD, bytes(&v), 4, 1)); // no key open
    // Writing with the key left open, then through it.
    EXPECT_TRUE(reg.SetKeyValue("Software\\W", "a", REG_DWORD, bytes(&v), 4, 0));
    EXPECT_TRUE(reg.SetKeyValue(nullptr, "b", REG_DWORD, bytes(&v), 4, 1));
    // Reading "b" back by its full path proves that the write without a subkey went to the key
    // left open by the write of "a".
    EXPECT_EQ(reg.GetKeyValueSize("Software\\W", "b", 1), 4u);
}

// The tree has two keys directly below "Software\L", one of them with further levels. The values
// sit in the lowest keys, so "Software\L" itself has none.
TEST_F(RegOpeTest, EnumerateQueryAndDeleteATree) {
    CRegOpe reg(HKEY_LOCAL_MACHINE);
    DWORD one = 1;
    for (const char* key : {"Software\\L\\First", "Software\\L\\Second\\Deep\\Deeper"}) {
        ASSERT_TRUE(reg.SetKeyValue(key, "v", REG_DWORD, bytes(&one), 4, 1));
    }
    DWORD subKeys = 0, longest = 0, values = 0, longestValue = 0;
    ASSERT_TRUE(reg.QueryInfoKey("Software\\L", &subKeys, &longest, &values, &longestValue));
    EXPECT_EQ(subKeys, 2u);
    // The longest name is "Second" with 6 characters, counted without a NUL. The deeper levels are
    // not part of the count.
    EXPECT_EQ(longest, 6u);
    EXPECT_EQ(values, 0u);
    char name[260];
    DWORD nameSize = sizeof name;
    ASSERT_TRUE(reg.EnumKey("Software\\L", 1, name, &nameSize));
    EXPECT_STREQ(name, "Second");
    // EnumKey writes the length of the name into nameSize, so the full capacity has to be restored
    // before each call.
    nameSize = sizeof name;
    EXPECT_FALSE(reg.EnumKey("Software\\L", 2, name, &nameSize));

    // "Second" still contains "Deep" and "Deeper". RegDeleteKey refuses a key with subkeys, so
    // DeleteKey has to remove the lower levels first.
    EXPECT_TRUE(reg.DeleteKey("Software\\L", "Second"));
    nameSize = sizeof name;
    EXPECT_FALSE(reg.EnumKey("Software\\L", 1, name, &nameSize));
    EXPECT_TRUE(reg.DeleteKeyValue("Software\\L\\First", "v"));
    // A second deletion of the same value reports failure, so the result tells whether something
    // was there to delete.
    EXPECT_FALSE(reg.DeleteKeyValue("Software\\L\\First", "v"));
    EXPECT_EQ(reg.GetKeyValueSize("Software\\L\\First", "v", 1), 0u);
}

// An open key belongs to the one object that opened it. If a copy took over the handle, closing it
// in one object would leave the other with a dead handle.
TEST_F(RegOpeTest, ACopyTakesTheRootButNeverTheOpenKey) {
    CRegOpe original(HKEY_LOCAL_MACHINE);
    DWORD v = 5, size = 4;
    ASSERT_TRUE(original.SetKeyValue("Software\\C", "v", REG_DWORD, bytes(&v), 4, 1));
    // The final 0 leaves the key open in the original, which is the state the copy must not
    // inherit.
    ASSERT_EQ(original.GetKeyValueSize("Software\\C", "v", 0), 4u);
    CRegOpe copy(original);
    EXPECT_FALSE(copy.GetKeyValue(nullptr, "v", nullptr, reinterpret_cast<BYTE*>(&v), &size, 1));
    EXPECT_EQ(copy.GetKeyValueSize("Software\\C", "v", 1), 4u); // same root: HKLM
    CRegOpe assigned;
    assigned = original;
    EXPECT_EQ(assigned.GetKeyValueSize("Software\\C", "v", 1), 4u);
    // The original still reads from its own open key.
    v = 0;
    EXPECT_TRUE(original.GetKeyValue(nullptr, "v", nullptr, reinterpret_cast<BYTE*>(&v), &size, 1));
    EXPECT_EQ(v, 5u);
}

} // namespace
