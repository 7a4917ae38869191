// Slot primitives of the device manager table.
#include "devicelink/table/devman_table.h"

#include "platform/base/text.h"
#include "platform/kernel/interlocked.h"

#include <cstdint>
#include <cstring>

namespace orvia::devman {

namespace {

// Finds, takes and frees client slots in a mapped table, and converts between slot addresses and
// indexes. Addresses from callers pass inRange() before any arithmetic on them, and they are
// compared as integers because they may point anywhere. lockSlot() and unlockSlot() only raise and
// lower a slot's busy counter; they keep nobody out. Searches run from index 0 upwards, so the
// lowest suitable slot wins.
std::uintptr_t addressOf(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

} // namespace

bool TableView::inRange(const void* address) const {
    if (!m_view) {
        return false;
    }
    std::uintptr_t base = addressOf(m_view);
    std::uintptr_t a = addressOf(address);
    // The upper bound is the table's size, so this relies on the slots being its last member: a
    // field added behind them would pass as a slot. kNoSlot, with all its bits set, falls beyond
    // the end.
    return a >= base + offsetof(DEVMAN_TABLE, slots) && a < base + sizeof(DEVMAN_TABLE);
}

DEVMAN_CLIENTSLOT* TableView::lockSlot(const void* address) {
    if (!inRange(address)) {
        return nullptr;
    }
    // An address inside a slot counts as that slot's; the counter lives in the slot it hits.
    LONG index = static_cast<LONG>((addressOf(address) - addressOf(m_view->slots)) /
                                   sizeof(DEVMAN_CLIENTSLOT));
    // The division rounds down, so an address 4 bytes into slot 2 still gives index 2.
    DEVMAN_CLIENTSLOT* slot = &m_view->slots[index];
    InterlockedIncrement(&slot->busy);
    return slot;
}

void TableView::unlockSlot(const void* address) {
    if (!inRange(address)) {
        return;
    }
    LONG index = static_cast<LONG>((addressOf(address) - addressOf(m_view->slots)) /
                                   sizeof(DEVMAN_CLIENTSLOT));
    InterlockedDecrement(&m_view->slots[index].busy);
}

bool TableView::isOpen(const void* address) {
    DEVMAN_CLIENTSLOT* slot = lockSlot(address);
    if (!slot) {
        return false;
    }
    bool open = slot->inUse != 0;
    unlockSlot(address);
    return open;
}

DEVMAN_CLIENTSLOT* TableView::takeSlot(const char* deviceName) {
    if (!m_view) {
        return kNoSlot;
    }
    for (DEVMAN_CLIENTSLOT& slot : m_view->slots) {
        // The test and the later write of inUse are separate steps. Two callers without the
        // request mutex could both find the same slot free.
        if (slot.inUse == 0) {
            orvia::base::copyTruncatedUtf8(slot.deviceName, sizeof slot.deviceName,
                                           deviceName ? deviceName : "");
            slot.inUse = 1;
            slot.busy = 0;
            return &slot;
        }
    }
    return kNoSlot;
}

void TableView::freeSlot(const void* address) {
    DEVMAN_CLIENTSLOT* slot = lockSlot(address);
    if (!slot) {
        return;
    }
    slot->inUse = 0;
    // The whole field is cleared, not just its first byte, so nothing of the old name stays in the
    // shared memory.
    std::memset(slot->deviceName, 0, sizeof slot->deviceName);
    unlockSlot(address);
}

DEVMAN_CLIENTSLOT* TableView::firstOpenSlot() {
    if (!m_view) {
        return nullptr;
    }
    for (DEVMAN_CLIENTSLOT& slot : m_view->slots) {
        if (slot.inUse != 0) {
            return &slot;
        }
    }
    return nullptr;
}

LONG TableView::indexOf(const void* address) const {
    if (!inRange(address)) {
        return -1;
    }
    std::uintptr_t offset = addressOf(address) - addressOf(m_view->slots);
    // Stricter than lockSlot(): an address 4 bytes into slot 1 leaves remainder 4 and gives -1,
    // though lockSlot() would accept it as slot 1.
    if (offset % sizeof(DEVMAN_CLIENTSLOT) != 0) {
        return -1;
    }
    return static_cast<LONG>(offset / sizeof(DEVMAN_CLIENTSLOT));
}

DEVMAN_CLIENTSLOT* TableView::slotAt(LONG index) const {
    if (!m_view || index < 0 || index >= kDevmanSlotCount) {
        return nullptr;
    }
    return &m_view->slots[index];
}

void TableView::freeAllSlots() {
    if (!m_view) {
        return;
    }
    if (m_view->clientCount > 0) {
        for (int i = 0; i < kDevmanSlotCount; ++i) {
            // Each pass frees the lowest open slot, so the next search finds the one after it. The
            // loop's bound ends the work even if slots were being taken meanwhile.
            DEVMAN_CLIENTSLOT* slot = firstOpenSlot();
            if (!slot) {
                break;
            }
            freeSlot(slot);
        }
    }
    InterlockedExchange(&m_view->clientCount, 0);
}

} // namespace orvia::devman
