// The parts of the thunk DLL that work without the 16-bit side.
#include "driver/bridge16/bridge.h"

#include "platform/base/module.h"
#include "platform/base/sysroot.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Loads the built bridge module and calls its exports by name, then checks what they return and
// what they do to the caller's memory. Each test starts on a fresh system root, so an older codec
// is found only when the test links one in. The signatures given to fn() are not checked against
// the exports and have to be kept in step by hand.
class Bridge : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        system = orvia::base::systemDirectory();
        fs::create_directories(system);
        module = LoadLibrary((orvia::testing::binDirectory() / "libbridge16.so").c_str());
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override {
        // When the load fails, SetUp stops at its assertion but TearDown still runs, with a null
        // module.
        if (module)
            FreeLibrary(module);
    }
    template <class Fn> Fn fn(const char* name) { return orvia::base::procAs<Fn>(module, name); }

    fs::path system;
    HMODULE module = nullptr;
};

TEST_F(Bridge, MemoryHelpersTouchExactlyTheirCount) {
    BYTE buf[8];
    std::memset(buf, 0x0F, sizeof buf);
    fn<void (*)(BYTE*, DWORD)>("BitInvert1632")(buf, 5);
    const BYTE inverted[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F};
    EXPECT_EQ(std::memcmp(buf, inverted, 8), 0);
    fn<void (*)(void*, int, DWORD)>("memset1632")(buf, 0xA1, 3);
    // The fill of 3 bytes ends at index 2, so index 3 keeps its inverted value.
    EXPECT_EQ(buf[2], 0xA1);
    EXPECT_EQ(buf[3], 0xF0);
}

TEST_F(Bridge, CodecAnswers193WhenItCannotRun) {
    auto codec = fn<WORD (*)(BYTE*, void*, const void*, DWORD, const char*)>("JbigCodec1632");
    BYTE block[84] = {};
    BYTE in = 0x0F, out = 0;
    // Null and empty both become oldcodec.DLL, which the fresh system folder lacks; the last two
    // names are refused for their slashes before any load.
    for (const char* name : {static_cast<const char*>(nullptr), "", "missing.DLL",
                             "../bin/oldcodec.DLL", "/tmp/oldcodec.DLL"}) {
        SCOPED_TRACE(name ? name : "(null)");
        EXPECT_EQ(codec(block, &out, &in, 1, name), orvia::bridge16::kCodecMissing);
    }
    EXPECT_EQ(out, 0);
}

TEST_F(Bridge, CodecRunsFromTheSystemFolderAndReturnsItsCounts) {
    fs::create_symlink(ORVIA_OLD_CODEC, system / "liboldcodec.so");
    auto codec = fn<WORD (*)(BYTE*, void*, const void*, DWORD, const char*)>("JbigCodec1632");
    BYTE block[84] = {};
    block[0] = 0x77;
    BYTE in = 0x0F, out = 0;
    EXPECT_EQ(codec(block, &out, &in, 21, ""), 0x2345); // the low 16 bits
    EXPECT_EQ(out, 0xF0);
    DWORD produced, value;
    std::memcpy(&produced, block + 16, 4);
    std::memcpy(&value, block + 80, 4);
    // The bridge copies back only bytes 16 to 19 (produced) and 80 to 83 (21 doubled to 42), so
    // block[0] keeps its 0x77.
    EXPECT_EQ(produced, 1u);
    EXPECT_EQ(value, 42u);
    EXPECT_EQ(block[0], 0x77);
}

TEST_F(Bridge, TheSelfTestTouchesNoBuffer) {
    BYTE small[4] = {1, 2, 3, 4};
    EXPECT_EQ(fn<int (*)(void*)>("Thunk1632")(small), 1);
    EXPECT_EQ(small[0], 1);
}

} // namespace
