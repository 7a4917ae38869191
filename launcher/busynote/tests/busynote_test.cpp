// busynote as a program: it lives while the value exists, ends at once without it, and a
// second start ends while the first still shows its note.
#include "platform/base/registry.h"
#include "platform/testing/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;
using orvia::testing::ChildProcess;

namespace {

void setValue() {
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Arventa\\Orvia", 0, nullptr, 0, KEY_ALL_ACCESS,
                   nullptr, &key, nullptr);
    DWORD one = 1;
    RegSetValueEx(key, "Showbusynote", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                  sizeof one);
    RegCloseKey(key);
}

void deleteValue() {
    HKEY key = nullptr;
    RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Arventa\\Orvia", 0, KEY_ALL_ACCESS, &key);
    RegDeleteValue(key, "Showbusynote");
    RegCloseKey(key);
}

TEST(Busynote, WithoutTheValueEndsAtOnce) {
    ChildProcess note("busynote");
    EXPECT_EQ(note.waitExit(10s), 0);
}

TEST(Busynote, ClosesAtTheTickAfterTheValueIsDeleted) {
    setValue();
    ChildProcess note("busynote");
    // Still showing a while after start.
    EXPECT_FALSE(note.waitExit(1500ms).has_value());

    // The second instance ends at once, whatever the value says.
    ChildProcess second("busynote");
    EXPECT_EQ(second.waitExit(10s), 0);
    EXPECT_FALSE(note.exitCode().has_value());

    deleteValue();
    EXPECT_EQ(note.waitExit(10s), 0);
}

} // namespace
