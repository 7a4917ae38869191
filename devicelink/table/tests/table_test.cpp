// Slot primitives and the shared mapping of the device manager table.
#include "devicelink/table/devman_table.h"
#include "devicelink/table/shared_table.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Checks the slot primitives on a private zeroed table, built anew for each test of the fixture,
// and then the named mapping through several handles in one process. The fixture's view works
// directly on that table, so tests can read and set its fields behind the primitives' back.
class TableViewTest : public ::testing::Test {
protected:
    std::unique_ptr<DEVMAN_TABLE> table = std::make_unique<DEVMAN_TABLE>();
    orvia::devman::TableView view{table.get()};
};

TEST_F(TableViewTest, TakesLowestFreeSlotUntilAllAreTaken) {
    for (int i = 0; i < kDevmanSlotCount; ++i) {
        DEVMAN_CLIENTSLOT* slot = view.takeSlot("printer");
        ASSERT_EQ(view.indexOf(slot), i);
        EXPECT_EQ(slot->inUse, 1);
    }
    EXPECT_EQ(view.takeSlot("one more"), orvia::devman::kNoSlot);

    view.freeSlot(view.slotAt(5));
    EXPECT_FALSE(view.isOpen(view.slotAt(5)));
    EXPECT_STREQ(view.slotAt(5)->deviceName, "");
    // The table was full before slot 5 was freed, so 5 is the only index that can come back.
    EXPECT_EQ(view.indexOf(view.takeSlot("again")), 5);
    EXPECT_STREQ(view.slotAt(5)->deviceName, "again");
}

TEST_F(TableViewTest, NullNameIsEmptyAndLongNamesKeep259Bytes) {
    EXPECT_STREQ(view.takeSlot(nullptr)->deviceName, "");
    std::string longName(300, 'x');
    DEVMAN_CLIENTSLOT* slot = view.takeSlot(longName.c_str());
    // The 300-byte name is cut to 259, which leaves room for the terminator.
    EXPECT_EQ(std::string(slot->deviceName), longName.substr(0, 259));
}

TEST_F(TableViewTest, AddressInsideASlotPassesTheRangeButHasNoIndex) {
    DEVMAN_CLIENTSLOT* slot = view.takeSlot("p");
    auto* inside = reinterpret_cast<char*>(slot) + 4;
    EXPECT_NE(view.lockSlot(inside), nullptr);
    view.unlockSlot(inside);
    EXPECT_EQ(view.indexOf(inside), -1);
    // Locking and unlocking through the inner address hit the slot's own counter, so it is back at
    // 0.
    EXPECT_EQ(slot->busy, 0);

    auto* base = reinterpret_cast<char*>(table.get());
    // The slots begin at offset 16, so 15 is the last byte before them; the table's size is the
    // first offset behind them.
    EXPECT_EQ(view.lockSlot(base + 15), nullptr);
    EXPECT_EQ(view.lockSlot(base + sizeof(DEVMAN_TABLE)), nullptr);
    EXPECT_EQ(view.indexOf(orvia::devman::kNoSlot), -1);
    EXPECT_FALSE(view.isOpen(orvia::devman::kNoSlot));
    EXPECT_EQ(view.slotAt(32), nullptr);
    EXPECT_EQ(view.slotAt(-1), nullptr);
}

TEST_F(TableViewTest, UnmappedViewAnswersNone) {
    orvia::devman::TableView none;
    EXPECT_EQ(none.takeSlot("p"), orvia::devman::kNoSlot);
    EXPECT_EQ(none.firstOpenSlot(), nullptr);
    EXPECT_EQ(none.slotAt(0), nullptr);
    // The address is that of a real slot, so the refusal comes from the missing view and not from
    // a bad pointer.
    EXPECT_FALSE(none.isOpen(table->slots));
}

TEST_F(TableViewTest, FreeAllSlotsEmptiesTheTable) {
    view.takeSlot("a");
    view.takeSlot("b");
    // takeSlot() leaves the client count alone, and freeAllSlots() looks for open slots only when
    // the count is above 0, so the test sets it by hand.
    table->clientCount = 2;
    view.freeAllSlots();
    EXPECT_EQ(view.firstOpenSlot(), nullptr);
    EXPECT_EQ(table->clientCount, 0);
}

TEST(SharedTableTest, CreateReusesAnExistingTableWithItsContents) {
    orvia::devman::SharedTable first;
    ASSERT_TRUE(orvia::devman::createTable(&first));
    EXPECT_EQ(first.view->clientCount, 0);
    // The count and the slot name are marks: finding them through the second and third handles
    // proves that all share one memory and that creating again did not clear it.
    first.view->clientCount = 3;
    orvia::devman::TableView(first.view).takeSlot("kept");

    orvia::devman::SharedTable second;
    ASSERT_TRUE(orvia::devman::createTable(&second));
    EXPECT_EQ(second.view->clientCount, 3);
    EXPECT_STREQ(second.view->slots[0].deviceName, "kept");

    orvia::devman::SharedTable client;
    ASSERT_TRUE(orvia::devman::openTable(&client));
    EXPECT_EQ(client.view->clientCount, 3);
    for (auto* t : {&first, &second, &client}) {
        orvia::devman::closeTable(t);
        EXPECT_FALSE(t->present());
    }
    // The mapping lives as long as something holds it. All three holders are closed by now, so
    // opening it by name has to fail.
    orvia::devman::SharedTable none;
    EXPECT_FALSE(orvia::devman::openTable(&none));
}

} // namespace
