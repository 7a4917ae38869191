// The database engine's error numbers that callers test for, carried by CDaoException.
#pragma once

namespace orvia::db::jet {

inline constexpr long kTooManyTables = 3014;
inline constexpr long kTableExists = 3010;
inline constexpr long kObjectExists = 3012;
inline constexpr long kUpdateWithoutEdit = 3020;
inline constexpr long kNoCurrentRecord = 3021;
inline constexpr long kDuplicateKey = 3022;
inline constexpr long kFileNotFound = 3024;
inline constexpr long kDiskFull = 3026;
inline constexpr long kCorrupt = 3049;
inline constexpr long kFileInUse = 3051;
inline constexpr long kSyntax = 3075;
inline constexpr long kFieldTooSmall = 3163;
inline constexpr long kRecordDeleted = 3167;
inline constexpr long kHasRelatedRecords = 3200;
inline constexpr long kRelatedRecordRequired = 3201;
inline constexpr long kDatabaseExists = 3204;
inline constexpr long kLocked = 3218;
inline constexpr long kInvalidOperation = 3219;
inline constexpr long kItemNotFound = 3265;
inline constexpr long kUnrecognizedFormat = 3343;
inline constexpr long kObjectClosed = 3420;
inline constexpr long kConversion = 3421;
inline constexpr long kCriteriaMismatch = 3464;
inline constexpr long kGeneral = 3000; // reserved error: anything the engine does not name

// The OLE status form of a Jet number; comparisons OR both sides with it.
inline constexpr long kStatusBits = 0x800A0000L;

} // namespace orvia::db::jet
