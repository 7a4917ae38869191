// The one-touch keys' labels, member texts, order, Delete, and the Broadcast dialog's slots.
#include "remote/devconsole/onetouch_keys.h"

#include "remote/devconsole/list_order.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace orvia::devconsole;

namespace {

// K one-touch keys, D directory entries, B broadcast keys with M member slots each.
void shapeDeviceData(CDeviceData& data, int K, int D, int B, int M) {
    BYTE sys[sys::kSize] = {};
    sys[sys::kOneTouch] = BYTE(K);
    sys[sys::kDirectory] = BYTE(D);
    sys[sys::kBroadcast] = BYTE(B);
    sys[sys::kMembers] = BYTE(M);
    ASSERT_TRUE(data.ValidateSysRecord(sys));
    data.GetOneTouchKeys().resize(size_t(K));
    data.GetDirectory().resize(size_t(D));
    for (int b = 0; b < B; ++b) {
        data.GetOneTouchKeys()[size_t(b)].members.assign(size_t(M), 0);
        data.GetOneTouchKeys()[size_t(b)].manual.assign(size_t(M), "");
    }
}

TEST(OneTouchKeys, BroadcastLabelsByCount) {
    struct Case {
        int count;
        std::vector<std::string> labels;
    } cases[] = {{0, {}},
                 {1, {"<MANUAL BROAD>"}},
                 {2, {"<BROADCAST>", "<MANUAL BROAD>"}},
                 {3, {"<BROADCAST 1>", "<BROADCAST 2>", "<MANUAL BROAD>"}}};
    for (const Case& c : cases)
        EXPECT_EQ(BroadcastLabels(c.count, "BROADCAST", "MANUAL BROAD"), c.labels) << c.count;
}

// Keys 0..3 (0 and 1 broadcast), directory entries 0..1, 3 slots: codes 256..259 keys,
// 260..261 entries, 262..264 typed numbers of key 1.
TEST(OneTouchKeys, MemberTextsInvalidCodesAndTheCut) {
    CDeviceData data;
    shapeDeviceData(data, 4, 2, 2, 3);
    auto& keys = data.GetOneTouchKeys();
    keys[2] = {"Anna", "11", {}, {}, 0};
    keys[3] = {std::string(300, 'x'), "12", {}, {}, 0};
    data.GetDirectory()[1] = {"Lab", "555", 0};
    keys[1].manual[1] = "0999";
    struct Case {
        std::vector<std::int16_t> members;
        bool cut;
        std::string text;
        int invalid;
    } cases[] = {
        {{258, 261, 263}, true, "<Anna><Lab><0999>", 0},
        {{258, 0, 261}, true, "<Anna>", 0},       // ends at the first empty slot
        {{258, 265, 255}, true, "<Anna><><>", 2}, // beyond the typed numbers, below 256
        {{259, 0, 0}, true, "<" + std::string(256, 'x') + "...>", 0},
        {{259, 0, 0}, false, "<" + std::string(300, 'x') + ">", 0},
    };
    for (const Case& c : cases) {
        keys[0].members = c.members;
        int invalid = 0;
        EXPECT_EQ(MemberTexts(data, 0, c.cut, &invalid), c.text) << c.members[0];
        EXPECT_EQ(invalid, c.invalid);
    }
    EXPECT_TRUE(InBroadcastUse(keys[0]));
    EXPECT_FALSE(HoldsNoMembers(keys[0]));
    EXPECT_FALSE(InBroadcastUse(keys[2]));
    EXPECT_TRUE(HoldsNoMembers(keys[2]));
    keys[0].members = {0, 0, 0};
    EXPECT_TRUE(HoldsNoMembers(keys[0]));
    keys[0].manual[0] = "1";
    EXPECT_FALSE(HoldsNoMembers(keys[0]));
}

TEST(OneTouchKeys, OrderByColumnEitherWay) {
    EXPECT_EQ(NextSortKey(0, 1), 3); // the first click sorts descending
    EXPECT_EQ(NextSortKey(3, 1), 2);
    std::vector<ONETOUCHKEY> keys = {{"", "", {257, 0}, {}, 0}, // a list in use
                                     {"bob", "30", {}, {}, 0},
                                     {"", "5", {}, {}, 0},
                                     {"Al", "4", {}, {}, 0},
                                     {"", "", {}, {}, 0}};
    auto order = [&](int key) {
        std::vector<int> rows = {0, 1, 2, 3, 4};
        std::stable_sort(rows.begin(), rows.end(),
                         [&](int a, int b) { return CompareOneTouch(keys, a, b, key) < 0; });
        return rows;
    };
    struct Case {
        int sortKey;
        std::vector<int> rows;
    } cases[] = {
        {0, {0, 1, 2, 3, 4}}, {1, {4, 3, 2, 1, 0}},
        {2, {0, 3, 1, 2, 4}}, // members first, names case-sensitive, an empty name last
        {3, {4, 2, 1, 3, 0}}, {4, {0, 1, 3, 2, 4}}, // numbers as text, an empty number last
        {5, {4, 2, 3, 1, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(order(c.sortKey), c.rows) << c.sortKey;
}

TEST(OneTouchKeys, DeleteEmptiesAKeyAndTakesItOutOfEveryList) {
    CDeviceData data;
    shapeDeviceData(data, 4, 1, 2, 3);
    auto& keys = data.GetOneTouchKeys();
    keys[0].members = {259, 258, 259};
    keys[1].members = {258, 259, 0};
    keys[1].manual = {"", "", ""};
    keys[2] = {"Anna", "11", {}, {}, 0};
    keys[3] = {"Ben", "12", {}, {}, 0};
    ClearOneTouchKey(data, 3);
    EXPECT_EQ(keys[3].name, "");
    EXPECT_EQ(keys[3].number, "");
    EXPECT_EQ(keys[3].changed, 1);
    // The first slot naming key 3 goes; the lists are written with the deleted key.
    EXPECT_EQ(keys[0].members, (std::vector<std::int16_t>{258, 259, 0}));
    EXPECT_EQ(keys[1].members, (std::vector<std::int16_t>{258, 0, 0}));
    EXPECT_EQ(keys[0].changed, 1);
    EXPECT_EQ(keys[2].changed, 0);
    // A list in use loses all its members, typed numbers included.
    keys[1].members = {258, 262, 0};
    keys[1].manual = {"", "0999", ""};
    keys[2].changed = 0;
    ClearOneTouchKey(data, 1);
    EXPECT_EQ(keys[1].members, (std::vector<std::int16_t>{0, 0, 0}));
    EXPECT_EQ(keys[1].manual, (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(keys[2].name, "Anna");
}

// Slots as the dialog reads them, and OK writing them back in slot order.
TEST(OneTouchKeys, BroadcastSlotsReadAndStored) {
    CDeviceData data;
    shapeDeviceData(data, 3, 2, 2, 4);
    auto& keys = data.GetOneTouchKeys();
    keys[2] = {"Anna", "11", {}, {}, 0};
    data.GetDirectory()[0] = {"Lab", "555", 0};
    data.GetDirectory()[1] = {"Old", "", 0}; // lost its number
    // Codes: keys 256..258, entries 259..260, typed 261..264.
    keys[1].members = {258, 260, 262, 259};
    keys[1].manual = {"", "0999", "", ""};
    const auto candidates = BroadcastCandidates(data);
    ASSERT_EQ(candidates.size(), 5u);
    EXPECT_EQ(candidates[3].code, 259);
    EXPECT_EQ(candidates[3].name, "Lab");
    auto slots = BroadcastSlots(data, 1, "<Manual>");
    ASSERT_EQ(slots.size(), 4u);
    EXPECT_EQ(slots[0].name, "Anna");
    EXPECT_EQ(slots[1].code, 0); // the entry without a number is dropped
    EXPECT_EQ(slots[2].code, 261);
    EXPECT_EQ(slots[2].name, "<Manual>");
    EXPECT_EQ(slots[2].number, "0999");
    EXPECT_EQ(slots[3].number, "555");
    // Only slots before the first empty one count as members already there.
    EXPECT_TRUE(NumberAmongMembers(slots, "11"));
    EXPECT_FALSE(NumberAmongMembers(slots, "555"));
    EXPECT_FALSE(NumberAmongMembers(slots, "1-1"));
    slots[1] = {261, "<Manual>", "0123"};
    StoreBroadcastSlots(data, 1, slots);
    EXPECT_EQ(keys[1].members, (std::vector<std::int16_t>{258, 262, 263, 259}));
    EXPECT_EQ(keys[1].manual, (std::vector<std::string>{"", "0123", "0999", ""}));
    slots[0] = {};
    StoreBroadcastSlots(data, 1, slots);
    EXPECT_EQ(keys[1].members, (std::vector<std::int16_t>{261, 262, 259, 0}));
    EXPECT_EQ(keys[1].manual, (std::vector<std::string>{"0123", "0999", "", ""}));

    std::vector<BroadcastEntry> rows = {{1, "bob", "2"}, {2, "Al", "10"}, {3, "BOB", "1"}};
    auto order = [&](int key) {
        std::vector<int> at = {0, 1, 2};
        std::stable_sort(at.begin(), at.end(), [&](int a, int b) {
            return CompareBroadcastEntries(rows, a, b, key) < 0;
        });
        return at;
    };
    EXPECT_EQ(order(1), (std::vector<int>{1, 0, 2})); // names ignoring case, then position
    EXPECT_EQ(order(2), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(order(3), (std::vector<int>{2, 1, 0}));
}

} // namespace
