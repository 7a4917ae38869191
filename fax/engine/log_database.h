// CFaxLogDatabase: a table manager over one log database file. Callers describe a table by a
// LOGTABLEINFO and exchange rows as fixed-layout records; the manager binds each table to one of
// 64 slots and moves every value between its place in the record and its column. Every DAO
// failure is caught inside: its Jet number and text become the last error, and the operation
// returns its own code. Searches are bound queries: no criteria text ever becomes SQL.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "fax/engine/log_types.h"
#include "platform/base/types.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/recordset.h"
#include "platform/db/tabledef.h"
#include "platform/mfc/object.h"

class CFaxLogDatabase : public CObject {
public:
    static constexpr int kSlots = 64;
    // Jet 3014 (too many open tables) in its OLE status form.
    static constexpr long kNoFreeSlotError = 0x800A0BC6L;

    // databaseFolder: where the database file and the compaction's temporary file lie.
    explicit CFaxLogDatabase(std::string databaseFolder);
    ~CFaxLogDatabase() override;
    CFaxLogDatabase(const CFaxLogDatabase&) = delete;
    CFaxLogDatabase& operator=(const CFaxLogDatabase&) = delete;

    // Tables and the connection.
    int CreateTable(const LOGTABLEINFO* info, int size, SHORT* error);
    int OpenTable(const LOGTABLEINFO* info, int size, SHORT* error);
    int DeleteTable(LPCSTR databaseFile, LPCSTR tableName, SHORT* error);
    void Close(BOOL copy);
    // Renames the slot's table (the slot keeps up to 63 characters of the name): 0, or -1 with
    // 1 the database is not open, 2 a bad slot, 3 the table definition is not open, 4 a DAO
    // failure.
    int RenameTable(int slot, LPCSTR newName, SHORT* error);
    // Relations with cascading deletes, made in order: -1 for a missing array, a record size
    // other than that of LOGRELATIONINFO or the first DAO failure; 0 (nothing done while the
    // database is closed).
    int CreateRelations(const LOGRELATIONINFO* relations, int size, int count);
    // 0 when deleted or the database is closed; -1 on a DAO failure.
    int DeleteRelation(LPCSTR name);
    // Frees the slot for another table (the slot count stays).
    void CloseTable(int slot);

    // The slot's recordset.
    int OpenRecordset(int slot, LPCSTR sortColumn, int ascending);
    int OpenRecordsetWhere(int slot, const LOGCRITERIA* criteria, int criteriaSize, int count,
                           LPCSTR sortColumn, int ascending);
    BOOL CloseRecordset(int slot);

    // Rows of the open recordset.
    long ReadRecord(int slot, void* buffer, int length, SHORT* error, long key);
    long AddRecord(int slot, const void* record, int length, SHORT* error);
    int UpdateRecord(int slot, const void* record, int length, long key, SHORT* error);
    int DeleteRecord(int slot, long key, SHORT* error);
    int DeleteCurrent(int slot, SHORT* error);
    int DeleteAll(int slot, SHORT* error);

    // Counting and bulk reading; they open and close the recordset themselves. The arrays hold
    // room for maxRows records and keys: reading stops there.
    long GetRecordCount(int slot, SHORT* error);
    long GetRecordCountWhere(int slot, const LOGCRITERIA* criteria, int criteriaSize, int count,
                             SHORT* error);
    BOOL ReadAllRecords(int slot, void* records, int length, std::int32_t* keys, long maxRows,
                        SHORT* error, LPCSTR sortColumn, int ascending);
    BOOL ReadRecordsWhere(int slot, const LOGCRITERIA* criteria, int criteriaSize, int count,
                          void* records, int length, std::int32_t* keys, long maxRows, SHORT* error,
                          LPCSTR sortColumn, int ascending);

    // One-call forms: open in AutoNo order, run, close.
    long AddRecordOnce(int slot, const void* record, int length, SHORT* error);
    int UpdateRecordOnce(int slot, const void* record, int length, long key, SHORT* error);
    int DeleteRecordOnce(int slot, long key, SHORT* error);
    int DeleteAllOnce(int slot, SHORT* error);
    // DeleteRecord for each key in order until one does not delete; the last one's result
    // (-1 for no keys).
    int DeleteRecordsOnce(int slot, const std::int32_t* keys, int count, SHORT* error);

    // The first table's rows that have a partner in the second (joinFirst equals joinSecond)
    // whose filterColumn holds filterValue, and meet the conditions (on the first table's
    // columns). A handle, or null with error 2 the criteria size is wrong, 3 the conditions do
    // not build, 4 a syntax error, -1 another DAO failure.
    using JoinedHandle = const void*;
    JoinedHandle OpenJoinedRecordset(LPCSTR firstTable, LPCSTR secondTable, LPCSTR joinFirst,
                                     LPCSTR joinSecond, LPCSTR filterColumn, long filterValue,
                                     const LOGCRITERIA* criteria, int criteriaSize, int count,
                                     LPCSTR sortColumn, int ascending, SHORT* error);
    // Reads a row of the joined recordset into the buffer by the descriptors of `info` and
    // stays on it: with key 0 the first (first == 1) or the next row, with a key the first or
    // next row with that AutoNo. Its AutoNo; 0 at the end or without rows; -1 with error 2 no
    // open recordset, 3 a DAO failure, 4 a bad length or a column beyond it.
    long ReadJoinedRecord(JoinedHandle handle, int first, const LOGTABLEINFO* info, void* buffer,
                          int length, SHORT* error, long key);
    // Closes and forgets an open joined recordset.
    void CloseJoinedRecordset(JoinedHandle handle);

    // One workspace transaction; the slot only records who began it.
    void BeginTrans(int slot);
    void CommitTrans(int slot);
    void Rollback(int slot);

    // The whole file (beside the database path): copy, repair, compact, delete, set aside.
    void CopyDatabase(LPCSTR target);
    BOOL Repair();
    BOOL Compact();
    BOOL DeleteFile();
    BOOL RenameToBackup();
    BOOL IsNotCopyName(LPCSTR path) const;
    std::string GetCopyName() const;
    std::string MakeCompactTempName() const;

    const std::string& GetDatabasePath() const { return m_strDatabasePath; }
    int GetSlotCount() const { return m_nSlotCount; }

    // The last DAO failure: its Jet number (0x800A0BC6 for no free slot) and text.
    long m_nLastError{0};
    std::string m_strLastError;
    // Whether the last failure was another program's lock: nothing is damaged, a retry may pass.
    bool LastFailureWasLock() const;
    // How long an operation waits for another program's lock.
    static constexpr int kLockWaitMs = 250;
    // How long opening the file or a table waits for one: a program that opens the log starts
    // or reopens on it, and a moment's lock (a reader that ends, a tool's write) must not end it
    // with an error.
    static constexpr int kOpenLockWaitMs = orvia::db::kBusyTimeoutMs;
    // While it lives, locks are waited for as long as an open may take (a table is opened or
    // made, or a row must not be given up); then every operation gets the brief wait again.
    class OpeningWait {
    public:
        explicit OpeningWait(CFaxLogDatabase& log);
        ~OpeningWait();
        OpeningWait(const OpeningWait&) = delete;
        OpeningWait& operator=(const OpeningWait&) = delete;

    private:
        CDaoDatabase& m_database;
    };

private:
    struct Slot {
        std::unique_ptr<CDaoTableDef> tableDef;
        std::unique_ptr<CDaoRecordset> recordset;
        std::string tableName;
        std::vector<LOGFIELDINFO> fields;   // offsets and sizes as bound
        std::vector<CDaoFieldInfo> columns; // of the open recordset, AutoNo first
        bool inUse{false};
        bool inTransaction{false};
    };

    int findFreeSlot();
    // A free slot for a table, checking its description: the given error (and -1) when no
    // slot is free or the description is not one.
    int takeSlot(const LOGTABLEINFO* info, int size, SHORT* error, SHORT noSlot, SHORT badInfo);
    void bindSlot(int slot, const LOGTABLEINFO& info, std::unique_ptr<CDaoTableDef> def);
    bool badSlot(int slot) const { return slot < 0 || slot >= m_nSlotCount; }
    std::string pathOf(LPCSTR databaseFile) const;
    // Opens the existing database file: false with error `missing` when Jet finds no such
    // file, `failed` for any other failure.
    bool openDatabase(LPCSTR databaseFile, SHORT* error, SHORT missing, SHORT failed);
    void keepError(class CDaoException* e);
    // Ends the transaction the slot began (commit or roll back); the slot is out of it even
    // when the database has closed meanwhile.
    void endTrans(int slot, bool commit);
    void keepNoSlot();
    // 0, or the OpenRecordsetWhere result: 3 the conditions do not build, 4 syntax.
    int buildQuery(int slot, const LOGCRITERIA* criteria, int count, orvia::db::Query& query);
    // The same for conditions on the columns `columnOf` describes (it throws for a column the
    // table lacks).
    using ColumnOf = std::function<void(const std::string&, CDaoFieldInfo&)>;
    int buildConditions(const LOGCRITERIA* criteria, int count, const ColumnOf& columnOf,
                        orvia::db::Query& query);
    // A bulk read opens forward-only: each row comes straight from the query.
    int openRecordset(int slot, const LOGCRITERIA* criteria, int criteriaSize, int count,
                      LPCSTR sortColumn, int ascending, int type = dbOpenDynaset);
    CDaoRecordset* openSet(int slot) const;
    // Row to record and back; false with error 4 for a column beyond the length.
    bool readRow(Slot& s, BYTE* buffer, int length, long& key);
    static bool readRow(CDaoRecordset& rs, const std::vector<CDaoFieldInfo>& columns,
                        const LOGFIELDINFO* fields, size_t fieldCount, BYTE* buffer, int length,
                        long& key);
    bool writeRow(Slot& s, const BYTE* record, int length);
    long readInto(int slot, BYTE* records, int length, std::int32_t* keys, long maxRows,
                  SHORT* error);
    template <class Op> auto once(int slot, SHORT* error, Op op) -> decltype(op());
    // What a row operation needs besides the open recordset: nothing, a buffer to read into,
    // or a record to write (an edit under way is cancelled when the write throws).
    enum class RowUse { None, Read, Write };
    // The frame of the row operations: error 1 for a bad slot, 2 without an open recordset, 4
    // for a missing or empty buffer, 3 (the DAO error kept) when the operation throws; -1 for
    // each. Otherwise the operation's own result.
    template <class Op>
    long onOpenSet(int slot, SHORT* error, RowUse use, const void* buffer, int length, Op op);

    std::string m_strFolder;
    std::string m_strDatabasePath;
    std::string m_strLocale;
    int m_nOptions{32};
    CDaoDatabase m_database;
    std::array<Slot, kSlots> m_slots;
    int m_nSlotCount{0};
    // The joined recordsets, each with the columns it reads.
    struct Joined {
        std::unique_ptr<CDaoRecordset> recordset;
        std::vector<CDaoFieldInfo> columns;
    };
    std::list<Joined> m_joined;
};
