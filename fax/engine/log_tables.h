// The fax communication log: the sent log, the received log and the outbox, the log view's three
// working tables, their records and column descriptors, and how the log's users open them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "fax/engine/log_database.h"
#include "fax/engine/log_types.h"

struct SENDLOGRECORD {
    LOGDATETIME date;         // 0
    char name[54];            // 24
    char recipientInfo[24];   // 78
    char recipientNumber[46]; // 102
    char fileName[256];       // 148
    char subject[512];        // 404
    LOGDATETIME duration;     // 916: year, month and day 0
    std::int32_t pages;       // 940
    std::int32_t result;      // 944
    std::int32_t unsendKey;   // 948: AutoNo of the outbox row sent
    char deviceName[260];     // 952
};
static_assert(sizeof(SENDLOGRECORD) == 1212);
static_assert(offsetof(SENDLOGRECORD, recipientInfo) == 78 &&
              offsetof(SENDLOGRECORD, fileName) == 148 && offsetof(SENDLOGRECORD, subject) == 404 &&
              offsetof(SENDLOGRECORD, duration) == 916 && offsetof(SENDLOGRECORD, pages) == 940 &&
              offsetof(SENDLOGRECORD, unsendKey) == 948 &&
              offsetof(SENDLOGRECORD, deviceName) == 952);

struct RECEIVELOGRECORD {
    LOGDATETIME date;       // 0
    char senderInfo[24];    // 24
    char fileName[256];     // 48
    LOGDATETIME duration;   // 304
    std::int32_t pages;     // 328
    std::int32_t result;    // 332
    std::int32_t condition; // 336: 1 shown at once, 0 unread
    char subject[512];      // 340
};
static_assert(sizeof(RECEIVELOGRECORD) == 852);
static_assert(offsetof(RECEIVELOGRECORD, fileName) == 48 &&
              offsetof(RECEIVELOGRECORD, duration) == 304 &&
              offsetof(RECEIVELOGRECORD, condition) == 336 &&
              offsetof(RECEIVELOGRECORD, subject) == 340);

struct UNSENDLOGRECORD {
    LOGDATETIME date;          // 0
    char name[54];             // 24
    char recipientNumber[46];  // 78
    char fileName[256];        // 124
    char subject[512];         // 380
    std::int32_t pages;        // 892
    std::int32_t retries;      // 896
    std::int32_t status;       // 900
    std::int32_t nextSendPage; // 904
    std::int32_t timeMode;     // 908: 0 at once, 1 at the start time, 2 night delivery
    LOGDATETIME start;         // 912
    LOGDATETIME end;           // 936
    char deviceName[260];      // 960
    char listFile[260];        // 1220
    std::int32_t listCount;    // 1480
};
static_assert(sizeof(UNSENDLOGRECORD) == 1484);
static_assert(offsetof(UNSENDLOGRECORD, recipientNumber) == 78 &&
              offsetof(UNSENDLOGRECORD, fileName) == 124 &&
              offsetof(UNSENDLOGRECORD, subject) == 380 &&
              offsetof(UNSENDLOGRECORD, pages) == 892 && offsetof(UNSENDLOGRECORD, start) == 912 &&
              offsetof(UNSENDLOGRECORD, end) == 936 &&
              offsetof(UNSENDLOGRECORD, deviceName) == 960 &&
              offsetof(UNSENDLOGRECORD, listFile) == 1220 &&
              offsetof(UNSENDLOGRECORD, listCount) == 1480);

// The working tables: the AutoNo of the base row, then the base record.
struct S_SENDLOGRECORD {
    std::int32_t sendKey;
    SENDLOGRECORD row;
};
struct S_RECEIVELOGRECORD {
    std::int32_t reseveKey;
    RECEIVELOGRECORD row;
};
struct S_UNSENDLOGRECORD {
    std::int32_t unsendKey;
    UNSENDLOGRECORD row;
};
static_assert(sizeof(S_SENDLOGRECORD) == 1216 && offsetof(S_SENDLOGRECORD, row) == 4);
static_assert(sizeof(S_RECEIVELOGRECORD) == 856 && offsetof(S_RECEIVELOGRECORD, row) == 4);
static_assert(sizeof(S_UNSENDLOGRECORD) == 1488 && offsetof(S_UNSENDLOGRECORD, row) == 4);

namespace orvia::faxengine {

enum class LogTable { Send, Receive, Unsend, WorkSend, WorkReceive, WorkUnsend };

// The table's descriptor: the file of string 8048, the table's name and its columns.
const LOGTABLEINFO& LogTableInfo(LogTable table);

// Opens the three log tables in the order sent, received, outbox into slots[0..2]. A missing
// file makes all three (and the file); a missing table is made alone, after beforeCreate (may
// be empty) was told which. Any other error stops: its code is in *error, the result FALSE.
BOOL OpenLogTables(CFaxLogDatabase& db, int slots[3], SHORT* error,
                   const std::function<void(LogTable)>& beforeCreate = {});

// Makes the log view's three working tables into slots[0..2], opening the ones an earlier run
// left behind.
BOOL OpenWorkTables(CFaxLogDatabase& db, int slots[3], SHORT* error);

// Deletes the working tables whose slot is held (slot >= 0).
void DeleteWorkTables(CFaxLogDatabase& db, const int slots[3]);

} // namespace orvia::faxengine
