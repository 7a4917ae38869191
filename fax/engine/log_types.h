// The records through which the log's users describe tables, columns and search conditions to
// the table manager, and the date/time value of a log record.
#pragma once

#include <cstddef>
#include <cstdint>

// One column: where its value lies in the caller's record and what kind it is.
struct LOGFIELDINFO {
    char name[64];       // 0
    std::int16_t kind;   // 64: 0 text, 1 integer, 2 floating point, 3 date/time; else text
    std::int32_t size;   // 68: bytes in the record; for text also the capacity in characters
    std::int32_t offset; // 72: byte offset in the record
};
static_assert(sizeof(LOGFIELDINFO) == 76);
static_assert(offsetof(LOGFIELDINFO, kind) == 64 && offsetof(LOGFIELDINFO, size) == 68 &&
              offsetof(LOGFIELDINFO, offset) == 72);

inline constexpr std::int16_t kLogKindText = 0;
inline constexpr std::int16_t kLogKindInteger = 1;
inline constexpr std::int16_t kLogKindFloat = 2;
inline constexpr std::int16_t kLogKindDate = 3;

// One table. Only crosses between callers in one process, so the pointer keeps its width.
struct LOGTABLEINFO {
    char databaseFile[64]; // relative to the database folder
    char tableName[64];
    std::int32_t fieldCount; // the AutoNo column not counted
    const LOGFIELDINFO* fields;
};
static_assert(offsetof(LOGTABLEINFO, fieldCount) == 128 && offsetof(LOGTABLEINFO, fields) == 136);

// One search condition; callers pass an array and this record's size, 327.
struct LOGCRITERIA {
    char column[64];
    char value[256];   // a date as year/month/day hours:minutes:seconds
    char op[3];        // "=", ">=", "<=", ... or "*" contains, "_*" begins, "*_" ends with
    char connector[4]; // "AND", "OR"; empty for the last condition
};
static_assert(sizeof(LOGCRITERIA) == 327);
static_assert(offsetof(LOGCRITERIA, value) == 64 && offsetof(LOGCRITERIA, op) == 320 &&
              offsetof(LOGCRITERIA, connector) == 323);

// A date and time in a record; year 0 stands for a time of day alone (a duration).
struct LOGDATETIME {
    std::int32_t year, month, day, hour, minute, second;
};
static_assert(sizeof(LOGDATETIME) == 24);

// One relation between two tables of the log's database: the table's field to the foreign
// table's field. Callers pass an array and this record's size, 296.
struct LOGRELATIONINFO {
    char name[40];
    char table[64];
    char foreignTable[64];
    char field[64];
    char foreignField[64];
};
static_assert(sizeof(LOGRELATIONINFO) == 296);
static_assert(offsetof(LOGRELATIONINFO, table) == 40 &&
              offsetof(LOGRELATIONINFO, foreignTable) == 104 &&
              offsetof(LOGRELATIONINFO, field) == 168 &&
              offsetof(LOGRELATIONINFO, foreignField) == 232);
