// Creating (linkhost) and opening (unitlink) the named mapping "TvkDevmanShareMemoryR7Q"
// that holds the device manager table.
#pragma once

#include "devicelink/include/devman_records.h"
#include "platform/base/types.h"

namespace orvia::devman {

struct SharedTable {
    HANDLE mapping{nullptr};
    DEVMAN_TABLE* view{nullptr};
    // The table counts as present only with both the mapping and the view.
    bool present() const { return mapping != nullptr && view != nullptr; }
};

// Creates the mapping zero-filled, or reuses one that exists already with its contents.
bool createTable(SharedTable* table);
// Opens an existing mapping with all access and maps the whole view.
bool openTable(SharedTable* table);
// Unmaps the view and closes the mapping; safe on a table that is not present.
void closeTable(SharedTable* table);

} // namespace orvia::devman
