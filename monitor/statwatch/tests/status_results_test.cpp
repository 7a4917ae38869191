// How status results are applied: pop-ups and sounds for new errors only, the selection kept on
// the same status, the wake-up run closing itself, and the off-line state dropping the rest.
#include "fake_status.h"
#include "monitor/statwatch/status_results.h"

#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

using namespace orvia::monitor::statwatch;
using namespace statwatchtest;

namespace {

// Unlike a plain counter, this window follows its calls: a pop-up makes it visible and a hide
// makes it hidden. Later updates see that state, which decides whether a further error pops up. A
// posted close is only counted.
struct RecordingWindow : MonitorWindow {
    bool shown = false;
    int popUps = 0, sounds = 0, closes = 0, hides = 0, changes = 0, offline = 0, online = 0,
        supplies = 0;
    bool visible() const override { return shown; }
    void showForError() override {
        shown = true;
        ++popUps;
    }
    void restore() override {}
    void hide() override {
        shown = false;
        ++hides;
    }
    void postClose() override { ++closes; }
    void statusChanged() override { ++changes; }
    void deviceOffline() override { ++offline; }
    void deviceOnline() override { ++online; }
    void suppliesChanged() override { ++supplies; }
    void playWarningSound() override { ++sounds; }
};

// A status set of entries {code, level}, as a fetch would make it.
SetPtr statusSet(std::vector<std::pair<int, int>> entries, bool answered = true) {
    auto set = std::make_shared<ResultSet>();
    set->kind = Kind::Status;
    // The three arrays are statuses, messages and a last one that gets just its entry size. Sizes
    // are bytes per entry and must match the structures read from them.
    set->arrays.resize(3);
    EntryArray& s = set->arrays[0];
    s.entrySize = 44;
    s.capacity = s.count = int(entries.size());
    s.bytes.assign(entries.size() * 44, 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The code also supplies the shorter number through its remainder: {501, 5} passes 1, 501
        // and level 5.
        setStatus(s.bytes.data() + i * 44, 8, entries[i].first % 100, entries[i].first,
                  entries[i].second);
        // Written after the entry is filled, so that filling cannot overwrite it. An unanswered
        // set gets 1 in each entry.
        reinterpret_cast<STATAPI_STATUS*>(s.bytes.data() + i * 44)->queryFailed = !answered;
    }
    // One zeroed message per status, so both arrays have the same count.
    set->arrays[1].entrySize = 1028;
    set->arrays[1].capacity = set->arrays[1].count = int(entries.size());
    set->arrays[1].bytes.assign(entries.size() * 1028, 0);
    set->arrays[2].entrySize = 264;
    return set;
}

SetPtr someSet(Kind kind) {
    auto set = std::make_shared<ResultSet>();
    set->kind = kind;
    return set;
}

// Members are built in the order declared, and the results need the fake's calls, the device and
// the profile, so these three come first.
struct Fixture {
    FakeStatus fake;
    STATAPI_DEVICE device{};
    MonitorProfile profile{"Arventa"};
    StatusResults results{fake.api(), device, profile};
    RecordingWindow window;
    Fixture() {
        orvia::testing::useFreshSysroot();
        results.setWindow(&window);
    }
};

} // namespace

TEST(StatusResults, NewErrorsPopUpAndSoundOnce) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::pair<int, int>>> results;
        int popUps, sounds;
    } cases[] = {
        {"same error twice", {{{501, 5}}, {{501, 5}}}, 1, 1},
        {"error, none, error", {{{501, 5}}, {{9001, 1}}, {{501, 5}}}, 2, 2},
        {"another error", {{{501, 5}}, {{502, 5}}}, 1, 2}, // shown already: no second pop-up
        {"error not first", {{{9001, 1}, {501, 5}}}, 0, 0},
    };
    // In the case error, none, error, the harmless status hides the window again, so the second
    // 501 finds it hidden and pops up: 2 and 2. With 501 then 502 the window is still up, so there
    // is a second sound but no second pop-up. An error behind a harmless first entry causes
    // neither.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        for (const auto& r : c.results) {
            f.results.updateStatus(statusSet(r));
        }
        EXPECT_EQ(f.window.popUps, c.popUps);
        EXPECT_EQ(f.window.sounds, c.sounds);
    }

    // The settings turn both off.
    Fixture f;
    // The settings are written after the results object was built, so they must be looked up when
    // a status is applied rather than at construction.
    f.profile.writeInt("Setting", "ErrorPopup", 0);
    f.profile.writeInt("Setting", "ErrorBeep", 0);
    f.results.updateStatus(statusSet({{501, 5}}));
    EXPECT_EQ(f.window.popUps + f.window.sounds, 0);
}

TEST(StatusResults, HiddenWindowComesUpForAnErrorAndGoesAgain) {
    Fixture f;
    f.results.updateStatus(statusSet({{501, 5}}));
    EXPECT_TRUE(f.window.shown);
    EXPECT_TRUE(f.results.shownByError);
    // The window came up because of the error, so the end of the error hides it. It is not closed,
    // as this is no wake-up run.
    f.results.updateStatus(statusSet({{9001, 1}}));
    EXPECT_FALSE(f.window.shown);
    EXPECT_EQ(f.window.hides, 1);
    EXPECT_EQ(f.window.closes, 0);

    // A wake-up run without an error closes itself; a key press before would have kept it.
    Fixture w;
    // Here the window is visible without an error having brought it up, so the wake-up flag alone
    // leads to the close.
    w.window.shown = true;
    w.results.wakeup = true;
    w.results.updateStatus(statusSet({{9001, 1}}));
    EXPECT_EQ(w.window.closes, 1);
}

TEST(StatusResults, SelectionFollowsTheSameStatus) {
    Fixture f;
    f.results.updateStatus(statusSet({{10, 1}, {11, 1}, {12, 1}}));
    // Index 2 is code 12. In the next set that code sits at index 4 and the selection moves there;
    // when the code is gone, the selection falls back to 0.
    f.results.selectStatus(2);
    f.results.updateStatus(statusSet({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {12, 1}}));
    EXPECT_EQ(f.results.current(Kind::Status)->selected, 4);
    f.results.updateStatus(statusSet({{99, 1}}));
    EXPECT_EQ(f.results.current(Kind::Status)->selected, 0);
}

TEST(StatusResults, OfflineDropsEverythingButTheStatus) {
    Fixture f;
    f.results.updateStatus(statusSet({{9001, 1}}));
    EXPECT_EQ(f.window.online, 1);
    for (Kind k : {Kind::DeviceInfo, Kind::NetInfo, Kind::TonerCap, Kind::IPv6, Kind::Options}) {
        f.results.keep(k, someSet(k));
    }
    f.results.updateTonerTray(someSet(Kind::TonerTray));
    // Level -1 with queryFailed set has the form of the entry a fetch makes when the device is
    // silent.
    f.results.updateStatus(statusSet({{1, -1}}, false));
    EXPECT_FALSE(f.results.answering());
    EXPECT_EQ(f.window.offline, 1);
    // Stepping through the kinds by number relies on their values running without gaps from
    // TonerTray to IPv6.
    for (Kind k = Kind::TonerTray; k <= Kind::IPv6; k = Kind(int(k) + 1)) {
        if (k != Kind::Status) {
            EXPECT_EQ(f.results.current(k), nullptr) << int(k);
        }
    }
    EXPECT_NE(f.results.current(Kind::Status), nullptr);

    // Two failed fetches of one kind: the good result is the previous one, the second failure
    // changes nothing.
    Fixture g;
    SetPtr good = someSet(Kind::Supplies);
    g.results.keep(Kind::Supplies, good);
    g.results.keep(Kind::Supplies, nullptr);
    // The first null moves the good set to previous. If the second null moved things along too,
    // previous would become null and the good set would be lost.
    g.results.keep(Kind::Supplies, nullptr);
    EXPECT_EQ(g.results.current(Kind::Supplies), nullptr);
    EXPECT_EQ(g.results.previous(Kind::Supplies), good);
}

TEST(StatusResults, BusyResultIsDropped) {
    Fixture f;
    // Taking the busy mark by hand plays an update already under way. The result that arrives
    // meanwhile is neither stored nor queued, so current stays null and the error brings no
    // pop-up.
    ASSERT_TRUE(f.results.tryStatusBusy());
    f.results.updateStatus(statusSet({{501, 5}}));
    EXPECT_EQ(f.results.current(Kind::Status), nullptr);
    EXPECT_EQ(f.window.popUps, 0);
    f.results.releaseStatusBusy();
}
