/*
 * Describes the log's tables to the database class and opens, creates or deletes them as groups of
 * three. Three constant column lists serve six tables: a working table reuses its base table's
 * list with a key column put in front. The descriptors are built together on the first call of
 * LogTableInfo and then shared by the functions below. Those functions steer by the error codes of
 * OpenTable and CreateTable, so a change to those codes has to be followed here.
 */
#include "fax/engine/log_tables.h"

#include <cstring>
#include <vector>

#include "fax/engine/engine_strings.h"

namespace orvia::faxengine {
namespace {

// The name is held as a string id and looked up when the descriptors are built. Size and offset
// are bytes in the base record, before any shift for a working key.
struct Column {
    unsigned nameId;
    std::int16_t kind;
    std::int32_t size;
    std::int32_t offset;
};

constexpr std::int16_t T = kLogKindText, I = kLogKindInteger, D = kLogKindDate;

// Offsets and sizes must match SENDLOGRECORD: each column starts where the previous one ends, and
// the last gives 952 + 260 = 1212, the record's size. The order counts too, since rows are read
// and written by column position.
const Column kSendColumns[] = {
    {8150, D, 24, 0},    {8151, T, 54, 24},   {8152, T, 24, 78},   {8154, T, 46, 102},
    {8169, T, 256, 148}, {8156, T, 512, 404}, {8153, D, 24, 916},  {8155, I, 4, 940},
    {8157, I, 4, 944},   {8164, I, 4, 948},   {8171, T, 260, 952},
};
// Follows RECEIVELOGRECORD and ends at 340 + 512 = 852.
const Column kReceiveColumns[] = {
    {8150, D, 24, 0},  {8158, T, 24, 24}, {8169, T, 256, 48}, {8160, D, 24, 304},
    {8161, I, 4, 328}, {8157, I, 4, 332}, {8165, I, 4, 336},  {8156, T, 512, 340},
};
// Follows UNSENDLOGRECORD and ends at 1480 + 4 = 1484.
const Column kUnsendColumns[] = {
    {8150, D, 24, 0},    {8151, T, 54, 24},    {8154, T, 46, 78},  {8169, T, 256, 124},
    {8156, T, 512, 380}, {8155, I, 4, 892},    {8162, I, 4, 896},  {8170, I, 4, 900},
    {8163, I, 4, 904},   {8166, I, 4, 908},    {8167, D, 24, 912}, {8168, D, 24, 936},
    {8171, T, 260, 960}, {8172, T, 260, 1220}, {8173, I, 4, 1480},
};
static_assert(std::size(kSendColumns) == 11 && std::size(kReceiveColumns) == 8 &&
              std::size(kUnsendColumns) == 15);

LOGFIELDINFO field(const char* name, std::int16_t kind, std::int32_t size, std::int32_t offset) {
    LOGFIELDINFO f{};
    // Copies at most one byte less than the array; the zeroed struct supplies the terminator for a
    // name that is cut.
    std::strncpy(f.name, name, sizeof f.name - 1);
    f.kind = kind;
    f.size = size;
    f.offset = offset;
    return f;
}

// A table's descriptors; a working table has its key column first and the rest 4 bytes on.
struct Table {
    std::vector<LOGFIELDINFO> fields;
    // Its fields pointer refers to this object's own vector, so a copied Table would still point
    // into the original.
    LOGTABLEINFO info{};

    template <size_t N>
    Table(unsigned tableId, const Column (&columns)[N], const char* key = nullptr) {
        int shift = 0;
        if (key) {
            fields.push_back(field(key, kLogKindInteger, 4, 0));
            // Makes room for the 4-byte key: the column at offset 24 moves to 28, and a sent
            // record of 1212 bytes becomes 1216.
            shift = 4;
        }
        for (const Column& c : columns)
            fields.push_back(field(EngineString(c.nameId), c.kind, c.size, c.offset + shift));
        std::strncpy(info.databaseFile, EngineString(ids::kDatabaseFile),
                     sizeof info.databaseFile - 1);
        std::strncpy(info.tableName, EngineString(tableId), sizeof info.tableName - 1);
        info.fieldCount = std::int32_t(fields.size());
        // Taken after the last push_back, because a growing vector moves its elements.
        info.fields = fields.data();
    }
};

} // namespace

const LOGTABLEINFO& LogTableInfo(LogTable table) {
    // Indexed by the enum's value, so the entries must stay in the order of LogTable. Being
    // static, they keep the returned references valid between calls.
    static const Table tables[] = {
        {ids::kSendLog, kSendColumns},
        {ids::kReceiveLog, kReceiveColumns},
        {ids::kUnsendLog, kUnsendColumns},
        {ids::kWorkSendLog, kSendColumns, "send_key"},
        {ids::kWorkReceiveLog, kReceiveColumns, "reseve_key"},
        {ids::kWorkUnsendLog, kUnsendColumns, "unsend_key"},
    };
    return tables[int(table)].info;
}

// On FALSE, slots opened earlier in the loop stay open, and entries not yet reached keep what the
// caller had in them.
BOOL OpenLogTables(CFaxLogDatabase& db, int slots[3], SHORT* error,
                   const std::function<void(LogTable)>& beforeCreate) {
    const LogTable order[3] = {LogTable::Send, LogTable::Receive, LogTable::Unsend};
    *error = 0;
    for (int i = 0; i < 3; ++i) {
        const LOGTABLEINFO& info = LogTableInfo(order[i]);
        slots[i] = db.OpenTable(&info, sizeof info, error);
        if (slots[i] >= 0)
            continue;
        // Error 2 counts as a missing file only for the first table; for a later one it ends the
        // call.
        if (i == 0 && *error == 2) {
            // No file yet: the first table makes it, then the other two.
            for (int k = 0; k < 3; ++k) {
                const LOGTABLEINFO& make = LogTableInfo(order[k]);
                slots[k] = db.CreateTable(&make, sizeof make, error);
                if (slots[k] < 0)
                    return FALSE;
            }
            return TRUE;
        }
        // Error 4 is the missing table, the one case that is mended by creating it alone.
        if (*error != 4)
            return FALSE;
        if (beforeCreate)
            beforeCreate(order[i]);
        slots[i] = db.CreateTable(&info, sizeof info, error);
        if (slots[i] < 0)
            return FALSE;
    }
    return TRUE;
}

BOOL OpenWorkTables(CFaxLogDatabase& db, int slots[3], SHORT* error) {
    const LogTable order[3] = {LogTable::WorkSend, LogTable::WorkReceive, LogTable::WorkUnsend};
    *error = 0;
    for (int i = 0; i < 3; ++i) {
        const LOGTABLEINFO& info = LogTableInfo(order[i]);
        slots[i] = db.CreateTable(&info, sizeof info, error);
        // Creation is tried first, and error 5 is taken as a table that already exists. Rows left
        // in such a table are not cleared here.
        if (slots[i] < 0 && *error == 5)
            slots[i] = db.OpenTable(&info, sizeof info, error);
        if (slots[i] < 0)
            return FALSE;
    }
    return TRUE;
}

void DeleteWorkTables(CFaxLogDatabase& db, const int slots[3]) {
    const LogTable order[3] = {LogTable::WorkSend, LogTable::WorkReceive, LogTable::WorkUnsend};
    for (int i = 0; i < 3; ++i) {
        if (slots[i] < 0)
            continue;
        const LOGTABLEINFO& info = LogTableInfo(order[i]);
        // Each deletion gets its own error variable, which is dropped, so one failure does not
        // keep the remaining tables from being deleted.
        SHORT error = 0;
        db.DeleteTable(info.databaseFile, info.tableName, &error);
    }
}

} // namespace orvia::faxengine
