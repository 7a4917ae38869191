// The device manager table in shared memory: the client slots that unitlink takes and frees
// for every open handle, and the primitives both unitlink and linkhost use on their own view.
// A client handle is the address of its slot in the holder's view; processes exchange the
// slot index only.
#pragma once

#include "devicelink/include/devman_records.h"
#include "platform/base/types.h"

namespace orvia::devman {

// The value of "no handle".
inline DEVMAN_CLIENTSLOT* const kNoSlot = reinterpret_cast<DEVMAN_CLIENTSLOT*>(-1);

// The slot primitives on one process's view of the table. Every operation does nothing but
// answer "none" while no view is mapped. They take no lock of their own: callers hold the
// request mutex while taking and freeing slots.
class TableView {
public:
    explicit TableView(DEVMAN_TABLE* view = nullptr) : m_view(view) {}
    DEVMAN_TABLE* view() const { return m_view; }
    void setView(DEVMAN_TABLE* view) { m_view = view; }
    bool mapped() const { return m_view != nullptr; }

    // Range test [base + 16, base + 8592) and busy counter up; nullptr outside.
    DEVMAN_CLIENTSLOT* lockSlot(const void* address);
    void unlockSlot(const void* address);
    // Whether the address lies in the slot range and that slot's in-use flag is set.
    bool isOpen(const void* address);
    // First free slot: name copied (NULL as ""), in use, busy 0. kNoSlot when all are taken
    // or nothing is mapped.
    DEVMAN_CLIENTSLOT* takeSlot(const char* deviceName);
    void freeSlot(const void* address);
    DEVMAN_CLIENTSLOT* firstOpenSlot();
    // i when the address is exactly slot i, else -1.
    LONG indexOf(const void* address) const;
    DEVMAN_CLIENTSLOT* slotAt(LONG index) const;
    // linkhost's clean-up at its stop: every open slot freed, the client count 0.
    void freeAllSlots();

private:
    bool inRange(const void* address) const;

    DEVMAN_TABLE* m_view;
};

} // namespace orvia::devman
