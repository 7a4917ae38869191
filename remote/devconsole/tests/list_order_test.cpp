// The journal and caller-ID pages' order and the Register step, without a window: the sort keys
// of column clicks, the orders they give, the usable part of a received number, and where a
// registered call goes.
#include "remote/devconsole/list_order.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>

using namespace orvia::devconsole;

namespace {

// Sorts positions rather than the entries themselves, so an expected order reads as indexes into
// the unsorted list. The comparison returns a signed number, and only a negative result puts a
// before b. A result of 0 would leave the pair in its starting order, because the sort is stable.
template <typename Entries, typename Compare>
std::vector<int> sorted(const Entries& entries, int key, Compare compare) {
    std::vector<int> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compare(entries, a, b, key) < 0; });
    return order;
}

} // namespace

TEST(ListOrder, ColumnClicksAndTheOrdersTheyGive) {
    // A key is twice the column, plus 1 for descending. Each click flips the low bit of the
    // current key, even when the column changes: from key 3 (column 1, descending) a click on
    // column 4 gives 8, ascending, and from 8 a click on column 0 gives 1.
    struct Click {
        int current, column, next;
    } clicks[] = {{0, 1, 3}, {3, 1, 2}, {2, 1, 3}, {3, 4, 8}, {8, 0, 1}, {1, 0, 0}};
    for (const Click& c : clicks) {
        EXPECT_EQ(NextSortKey(c.current, c.column), c.next) << c.current << " " << c.column;
    }

    // Entries 2 and 3 tie on name when case is ignored, and on time and pages too. That makes the
    // tie-break visible: key 3 must give 3 before 2, which the stable sort alone would not do, so
    // the comparison itself has to order equal entries by position and reverse that as well.
    std::vector<JOURNALENTRY> journal(4);
    journal[0] = {"Smith", 300, "Send", "G3", "2", "OK", "0", ""};
    journal[1] = {"anderson", 100, "Recv", "ECM", "10", "NG", "12", ""};
    journal[2] = {"bob", 200, "Send", "G3", "1", "OK", "0", ""};
    journal[3] = {"Bob", 200, "Recv", "G3", "1", "OK", "3", ""};
    struct Case {
        int key;
        std::vector<int> order;
        const char* why;
    } cases[] = {
        {0, {0, 1, 2, 3}, "entry order"},
        {1, {3, 2, 1, 0}, "entry order, descending"},
        {2, {1, 2, 3, 0}, "other party ignoring case; equal ones by entry"},
        {3, {0, 3, 2, 1}, "descending: equal ones the other way round too"},
        {4, {1, 2, 3, 0}, "start time"},
        {6, {1, 3, 0, 2}, "usage"},
        {10, {2, 3, 1, 0}, "pages as text: 10 before 2"},
        {14, {0, 2, 1, 3}, "code"},
        {16, {0, 1, 2, 3}, "a key without a column: entry order"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sorted(journal, c.key, CompareJournal), c.order) << c.why;
    }

    // The values are picked so that each key tested gives 1, 0, 2. Key 7 is the descending one:
    // the times 50, 90, 10 come out as 90, 50, 10. Under key 8, "No" precedes the two "Yes"
    // entries, which then keep their entry order.
    std::vector<CALLERIDENTRY> calls(3);
    calls[0] = {"Lee", "0456", 50, "Yes", "New"};
    calls[1] = {"adams", "0123", 90, "No", "Old"};
    calls[2] = {"LEE", "0999", 10, "Yes", "New"};
    EXPECT_EQ(sorted(calls, 2, CompareCallerIds), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(sorted(calls, 4, CompareCallerIds), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(sorted(calls, 7, CompareCallerIds), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(sorted(calls, 8, CompareCallerIds), (std::vector<int>{1, 0, 2}));
}

TEST(ListOrder, UsableNumbersAndTrailingSpaces) {
    // The usable part is the leading run of permitted characters, not a filter over the whole
    // text. "+49 30 1234" therefore gives nothing, since its first character already ends the run,
    // while the space before "(Home)" is kept.
    const struct {
        const char* number;
        const char* usable;
    } numbers[] = {
        {"0123-456 (Home)", "0123-456 "},
        {"*#*#", ""}, // no digit: empty
        {"P12F", "P12F"},
        {"p12", ""}, // lower case is outside the set
        {"+49 30 1234", ""},
        {"", ""},
    };
    for (const auto& n : numbers) {
        EXPECT_EQ(UsableNumber(n.number), n.usable) << n.number;
    }
    EXPECT_EQ(WithoutTrailingSpaces("Smith, J.   "), "Smith, J.");
    EXPECT_EQ(WithoutTrailingSpaces("    "), "");
    EXPECT_EQ(WithoutTrailingSpaces(" a b"), " a b");
}

TEST(ListOrder, ARegisteredCallGoesToTheFirstFreeSlot) {
    CDeviceData data;
    auto& keys = data.GetOneTouchKeys();
    keys.resize(4);
    keys[0] = {"Office", "0123", {}, {}, 0};
    keys[1] = {"", "", {257, 258}, {}, 0}; // a broadcast key
    keys[2] = {"Lab", "", {}, {}, 0};      // a name without a number is free
    keys[3] = {"", "", {0}, {}, 0};        // a member list starting with 0 holds no members
    auto& directory = data.GetDirectory();
    directory.resize(2);
    // Unlike a one-touch key, which is free with only a name, a directory entry has to lack its
    // number as well as its name here.
    directory[0] = {"", "555", 0};
    directory[1] = {"", "", 0};

    ASSERT_TRUE(RegisterCaller(data, kRegisterOneTouch, "Bob", "0456"));
    EXPECT_EQ(keys[2].name, "Bob");
    EXPECT_EQ(keys[2].number, "0456");
    EXPECT_EQ(keys[2].changed, 1);
    EXPECT_EQ(keys[1].changed, 0);
    // The first call filled key 2, so the search now passes it and reaches key 3.
    ASSERT_TRUE(RegisterCaller(data, kRegisterOneTouch, "Ann", "0789"));
    EXPECT_EQ(keys[3].number, "0789");
    EXPECT_FALSE(RegisterCaller(data, kRegisterOneTouch, "Cy", "1")); // full

    ASSERT_TRUE(RegisterCaller(data, kRegisterDirectory, "Bob", "0456"));
    EXPECT_EQ(directory[1].name, "Bob");
    EXPECT_EQ(directory[0].changed, 0); // a number alone is not free
    EXPECT_FALSE(RegisterCaller(data, kRegisterDirectory, "Cy", "1"));
}

TEST(ListOrder, DirectoryOrderAndADeletedEntryLeavingItsBroadcastLists) {
    // Here odd keys ascend and even ones descend, the reverse of the journal's keys: 1 and 2 for
    // the name, 3 and 4 for the number. The direction still flips across columns, so key 1
    // followed by a click on column 1 gives 4.
    struct Click {
        int current, column, next;
    } clicks[] = {{1, 0, 2}, {2, 0, 1}, {1, 1, 4}, {4, 1, 3}, {0, 1, 3}};
    for (const Click& c : clicks) {
        EXPECT_EQ(NextDirectorySortKey(c.current, c.column), c.next) << c.current;
    }
    std::vector<DIRECTORYENTRY> entries = {
        {"zoe", "30", 0}, {"Adam", "4", 0}, {"", "", 0}, {"ZOE", "10", 0}};
    auto order = [&](int key) {
        // Row 2 is left out because that entry is empty; the rows being sorted need not cover the
        // whole directory.
        std::vector<int> rows = {0, 1, 3};
        std::stable_sort(rows.begin(), rows.end(),
                         [&](int a, int b) { return CompareDirectory(entries, a, b, key) < 0; });
        return rows;
    };
    EXPECT_EQ(order(1), (std::vector<int>{1, 0, 3})); // names ignoring case, then entry order
    EXPECT_EQ(order(2), (std::vector<int>{3, 0, 1}));
    EXPECT_EQ(order(3), (std::vector<int>{3, 0, 1})); // numbers as text
    EXPECT_EQ(FirstEmptyEntry(entries), 2);
    // A number without a name is enough to make the entry count as occupied.
    entries[2].number = "1";
    EXPECT_EQ(FirstEmptyEntry(entries), -1);

    // Two one-touch keys: key 1 holds a list with directory entries 0 and 2 (codes 258, 260).
    CDeviceData data;
    // The array may share its name with the namespace, because a name before :: is looked up only
    // among namespaces, types and templates.
    BYTE sys[sys::kSize] = {};
    sys[sys::kOneTouch] = 2;
    sys[sys::kDirectory] = 3;
    sys[sys::kBroadcast] = 1;
    sys[sys::kMembers] = 4;
    ASSERT_TRUE(data.ValidateSysRecord(sys));
    auto& keys = data.GetOneTouchKeys();
    keys.resize(2);
    keys[1].members = {257, 258, 260, 0};
    // Directory codes follow the key codes, which start at 256: with two keys, entry 0 is 256 + 2
    // + 0 = 258. Its slot is closed up and a 0 added at the end, so the list keeps its four slots
    // and has no gap, which matters as the first 0 ends a list.
    RemoveDirectoryMember(data, 0);
    EXPECT_EQ(keys[1].members, (std::vector<std::int16_t>{257, 260, 0, 0}));
    EXPECT_EQ(keys[1].changed, 1);
    EXPECT_EQ(keys[0].changed, 0);
    // Cleared so that the next check shows whether removing entry 1 (code 259), which the list
    // lacks, marks the key as changed.
    keys[1].changed = 0;
    RemoveDirectoryMember(data, 1); // not a member anywhere
    EXPECT_EQ(keys[1].changed, 0);
}
