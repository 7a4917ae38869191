// The single-instance block: a second start activates the first instance's window and hands
// over its command line only once that window is ready; the busy bit and the path field follow
// the protocol; the language module is chosen by the user's language among those present.
#include "fax/telesend/frame_keys.h"
#include "fax/telesend/instance.h"
#include "fax/telesend/language.h"
#include "platform/testing/recording_window.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace orvia::telesend {
namespace {

// A LANGID holds the primary language in its low ten bits and the sublanguage above them, so
// 0x0C07 splits into 7 and 3 and still gets the German module 9. For French the sublanguage
// counts: 0x080C is 0x0C with sublanguage 2, and module 5 is passed over for the lowest one
// present, 0. Chinese is split by sublanguage between 39 and 40, and an empty set gives -1.
TEST(TelesendLanguage, TheUsersLanguageAmongThePresentModules) {
    struct Case {
        const char* name;
        std::initializer_list<int> present;
        LANGID language;
        int chosen;
    };
    const Case cases[] = {
        {"German user, ENU and DEU", {0, 9}, 0x0407, 9},
        {"Austrian German user", {0, 9}, 0x0C07, 9},
        {"Belgian French user, ENU and FRA: lowest present", {0, 5}, 0x080C, 0},
        {"a single module whatever the language", {5}, 0x0411, 5},
        {"Chinese, sublanguage 2", {0, 39, 40}, 0x0804, 39},
        {"Chinese, sublanguage 1", {0, 39, 40}, 0x0404, 40},
        {"Romanian", {0, 56}, 0x0418, 56},
        {"a language without a module of its own", {1, 9}, 0x0413, 1},
        {"none present", {}, 0x0409, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The braces set every entry to false, so a case lists only the module indexes that are
        // present.
        std::array<bool, kLanguageIndexes> present{};
        for (int i : c.present)
            present[std::size_t(i)] = true;
        EXPECT_EQ(ChooseLanguageModule(present, c.language), c.chosen);
    }
    EXPECT_EQ(LanguageModuleName(0), "ZuvENU.dll");
    EXPECT_EQ(LanguageModuleName(56), "ZuvROM.dll");
    // An index without a module gives an empty name instead of a failure.
    EXPECT_EQ(LanguageModuleName(3), "");
}

// Each end is stripped on its own, so an unpaired quote goes too. The single quote is both first
// and last character and must be removed just once, leaving an empty string.
TEST(TelesendInstance, QuotesAroundAPathAreRemoved) {
    EXPECT_EQ(StripQuotes("\"/home/a/doc.tif\""), "/home/a/doc.tif");
    EXPECT_EQ(StripQuotes("doc.tif\""), "doc.tif");
    EXPECT_EQ(StripQuotes("\"doc.tif"), "doc.tif");
    EXPECT_EQ(StripQuotes("\""), "");
}

TEST(TelesendKeys, TheLogWindowLetsThroughOnlyItsOwnKeys) {
    struct Case {
        const char* name;
        bool sysKey;
        WPARAM key;
        bool ctrl, alt;
        bool passes;
    };
    // S, R, O, Delete, F3 and F4 pass only without Ctrl, while Space passes only with it. Windows
    // reports F10 as a system key even without Alt, hence the last row with sysKey true and alt
    // false.
    const Case cases[] = {
        {"Ctrl+S", false, 'S', true, false, false},
        {"Ctrl+R", false, 'R', true, false, false},
        {"Ctrl+O", false, 'O', true, false, false},
        {"Ctrl+Delete", false, 0x2E, true, false, false},
        {"Ctrl+F3", false, 0x72, true, false, false},
        {"Ctrl+F4", false, 0x73, true, false, false},
        {"S", false, 'S', false, false, true},
        {"R", false, 'R', false, false, true},
        {"O", false, 'O', false, false, true},
        {"Delete", false, 0x2E, false, false, true},
        {"F3", false, 0x72, false, false, true},
        {"F4", false, 0x73, false, false, true},
        {"Enter", false, 0x0D, false, false, false},
        {"Escape", false, 0x1B, false, false, false},
        {"A", false, 'A', false, false, false},
        {"7", false, '7', false, false, false},
        {"Ctrl+Space", false, 0x20, true, false, true},
        {"Space", false, 0x20, false, false, false},
        {"Up", false, 0x26, false, false, true},
        {"Right", false, 0x27, false, false, true},
        {"Tab", false, 0x09, false, false, true},
        {"Shift", false, 0x10, false, false, true},
        {"Ctrl", false, 0x11, true, false, true},
        {"Page Down", false, 0x22, false, false, true},
        {"F1", false, 0x70, false, false, true},
        {"Alt+F", true, 'F', false, true, true},
        {"Alt+E", true, 'E', false, true, true},
        {"Alt+V", true, 'V', false, true, true},
        {"Alt+T", true, 'T', false, true, true},
        {"Alt+H", true, 'H', false, true, true},
        {"Alt+Space", true, 0x20, false, true, true},
        {"Alt+F4", true, 0x73, false, true, true},
        {"Alt+X", true, 'X', false, true, false},
        {"F10 (system key without Alt)", true, 0x79, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FrameKeyPasses(c.sysKey, c.key, c.ctrl, c.alt), c.passes);
    }
}

class TelesendInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { orvia::testing::useFreshSysroot(); }
    // The callback counts the waits instead of sleeping, so a full timeout costs the test no time.
    // The count restarts with each call and covers that hand-over alone.
    HandOverResult handOver(const std::string& line) {
        sleeps = 0;
        return HandOverToFirstInstance(line, [this](unsigned ms) {
            EXPECT_EQ(ms, 1000u);
            ++sleeps;
        });
    }
    int sleeps{0};
};

// The steps build on each other: the block, its busy bit and the recorded messages carry over from
// one hand-over to the next, so their order matters.
TEST_F(TelesendInstanceTest, ASecondStartHandsOverOnceTheWindowIsReady) {
    EXPECT_FALSE(FirstInstance::OtherInstanceRuns());
    EXPECT_EQ(handOver("doc.tif"), HandOverResult::NoFirstInstance);
    EXPECT_EQ(HandToViewer(kViewReceivedDocument, "/tmp/rx.tif"), 1);

    FirstInstance first;
    ASSERT_TRUE(first.Create());
    EXPECT_TRUE(FirstInstance::OtherInstanceRuns());
    PCFAXINSTANCEINFO& block = *first.Block();
    EXPECT_EQ(block.state, kInstanceCreated);
    EXPECT_EQ(block.window, 0u);

    // The window is not ready: 99 polls, nothing posted, the busy bit left set.
    EXPECT_EQ(handOver("early.tif"), HandOverResult::NotReady);
    EXPECT_EQ(sleeps, 99);
    EXPECT_EQ(block.busy & kBusyHandOver, kBusyHandOver);
    EXPECT_EQ(block.handOver, 0);

    orvia::testing::RecordingWindow frame{"first instance"};
    first.Publish(frame);
    EXPECT_EQ(block.state, kInstanceReady);
    // The handle is stored as two 32-bit halves. A handle 0x7F1234567890 would be windowHigh
    // 0x7F12 and window 0x34567890, and the shift binds tighter than the bitwise or.
    EXPECT_EQ(std::uintptr_t(block.windowHigh) << 32 | block.window,
              reinterpret_cast<std::uintptr_t>(frame.hwnd()));

    // The busy bit of the failed hand-over holds the next one back for ten polls.
    EXPECT_EQ(handOver("\"doc.tif\""), HandOverResult::Posted);
    EXPECT_EQ(sleeps, 10);
    EXPECT_EQ(frame.messages(WM_PCFAX_INSTANCE_ACTIVATE).size(), 1u);
    // The command message is posted, so it may arrive after handOver has returned and has to be
    // waited for.
    ASSERT_TRUE(frame.waitFor(WM_PCFAX_INSTANCE_COMMAND));
    EXPECT_EQ(frame.messages(WM_PCFAX_INSTANCE_COMMAND)[0].wParam, 1u);
    EXPECT_EQ(block.handOver, 1);
    // The command line comes back with its quotes, and taking it clears the busy bit, which lets
    // the next hand-over start without waiting.
    EXPECT_EQ(first.TakeCommand(), "\"doc.tif\"");
    EXPECT_EQ(block.busy & kBusyHandOver, 0);

    // Without arguments: the window is activated, the busy bit stays set.
    EXPECT_EQ(handOver(""), HandOverResult::Activated);
    EXPECT_EQ(sleeps, 0);
    EXPECT_EQ(block.busy & kBusyHandOver, kBusyHandOver);
    EXPECT_EQ(frame.messages(WM_PCFAX_INSTANCE_COMMAND).size(), 1u);
    // The result is dropped; the call is there to clear the busy bit before the next hand-over.
    first.TakeCommand();

    // A command line the field cannot hold is not handed over cut.
    EXPECT_EQ(handOver(std::string(256, 'a')), HandOverResult::TooLong);
    // The lengths 256 and 255 mark the limit of the field. After the refusal it reads as empty, so
    // no part of the long line is left behind.
    EXPECT_EQ(first.TakeCommand(), "");
    EXPECT_EQ(handOver(std::string(255, 'b')), HandOverResult::Posted);
    EXPECT_EQ(first.TakeCommand(), std::string(255, 'b'));

    EXPECT_EQ(HandToViewer(kViewReceivedDocument, "/tmp/rx.tif"), 0);
    EXPECT_EQ(block.viewerCommand, kViewReceivedDocument);
    EXPECT_STREQ(block.path, "/tmp/rx.tif");
    // The result is 0 here as well, as for a path that fits, so only the unchanged path field
    // shows that 300 characters were not stored.
    EXPECT_EQ(HandToViewer(kViewSentDocument, std::string(300, 'c')), 0);
    EXPECT_STREQ(block.path, "/tmp/rx.tif"); // not written cut
}

} // namespace
} // namespace orvia::telesend
