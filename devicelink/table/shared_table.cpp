// The named mapping of the device manager table. The kernel layer makes every named object
// the user's alone, so the table needs no security attributes of its own.
#include "devicelink/table/shared_table.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/kernel/file_mapping.h"

namespace orvia::devman {

namespace {

bool mapWhole(SharedTable* table) {
    table->view =
        static_cast<DEVMAN_TABLE*>(MapViewOfFile(table->mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!table->view) {
        CloseHandle(table->mapping);
        table->mapping = nullptr;
        return false;
    }
    return true;
}

} // namespace

bool createTable(SharedTable* table) {
    if (table->present()) {
        return true;
    }
    table->mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                       sizeof(DEVMAN_TABLE), kDevmanTableName);
    if (table->mapping && GetLastError() == ERROR_ALREADY_EXISTS) {
        // A client still holds the old table: reuse it and what it holds.
        CloseHandle(table->mapping);
        table->mapping = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, kDevmanTableName);
    }
    if (!table->mapping) {
        return false;
    }
    return mapWhole(table);
}

bool openTable(SharedTable* table) {
    table->mapping = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, kDevmanTableName);
    if (!table->mapping) {
        return false;
    }
    return mapWhole(table);
}

void closeTable(SharedTable* table) {
    if (table->view) {
        UnmapViewOfFile(table->view);
        table->view = nullptr;
    }
    if (table->mapping) {
        CloseHandle(table->mapping);
        table->mapping = nullptr;
    }
}

} // namespace orvia::devman
