// Shared by the log database tests: a manager on a scratch database folder, a small table of
// every column kind, criteria records, and the sqlite3 tool as the outside reader.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "fax/engine/log_database.h"
#include "platform/db/tests/dao_fixture.h"

namespace orvia::faxengine::test {

using orvia::db::test::sqliteTool;

// A record of every kind the manager moves, packed as the log's records are (the double at
// 348 is not 8-aligned): Date 0, Name Text(12) 24, Memo 300 at 36, Small 16-bit 336, Count
// 32-bit 340, Ratio float 344, Cost double 348.
struct TestRecord {
    unsigned char b[356]{};

    template <class T> void put(int at, T v) { std::memcpy(b + at, &v, sizeof v); }
    template <class T> T get(int at) const {
        T v;
        std::memcpy(&v, b + at, sizeof v);
        return v;
    }
    void text(int at, const std::string& t) { std::memcpy(b + at, t.data(), t.size()); }
    std::string text(int at, int size) const {
        auto p = reinterpret_cast<const char*>(b + at);
        return std::string(p, strnlen(p, size_t(size)));
    }
    LOGDATETIME date() const { return get<LOGDATETIME>(0); }
};

inline LOGFIELDINFO field(const char* name, std::int16_t kind, int size, int offset) {
    LOGFIELDINFO f{};
    std::strncpy(f.name, name, sizeof f.name - 1);
    f.kind = kind;
    f.size = size;
    f.offset = offset;
    return f;
}

inline const LOGFIELDINFO kTestFields[] = {
    field("Date", kLogKindDate, 24, 0),      field("Name", kLogKindText, 12, 24),
    field("Memo", kLogKindText, 300, 36),    field("Small", kLogKindInteger, 2, 336),
    field("Count", kLogKindInteger, 4, 340), field("Ratio", kLogKindFloat, 4, 344),
    field("Cost", kLogKindFloat, 8, 348),
};
inline constexpr int kTestRecordSize = 356;

inline LOGTABLEINFO tableInfo(const char* table, const LOGFIELDINFO* fields = kTestFields,
                              int count = 7, const char* file = "FaxLogENU.mdb") {
    LOGTABLEINFO t{};
    std::strncpy(t.databaseFile, file, sizeof t.databaseFile - 1);
    std::strncpy(t.tableName, table, sizeof t.tableName - 1);
    t.fieldCount = count;
    t.fields = fields;
    return t;
}

inline LOGCRITERIA criterion(const char* column, const char* value, const char* op,
                             const char* connector = "") {
    LOGCRITERIA c{};
    std::strncpy(c.column, column, sizeof c.column);
    std::strncpy(c.value, value, sizeof c.value);
    std::strncpy(c.op, op, sizeof c.op);
    std::strncpy(c.connector, connector, sizeof c.connector);
    return c;
}

class LogTest : public ::testing::Test {
protected:
    std::filesystem::path dir = orvia::testing::makeTempDirectory("faxlog");
    std::string path = (dir / "FaxLogENU.mdb").string();
};

} // namespace orvia::faxengine::test
