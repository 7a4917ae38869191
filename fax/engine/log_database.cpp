// CFaxLogDatabase: slots, tables, the connection and transactions.
#include "fax/engine/log_database.h"

#include <cstring>
#include <filesystem>

#include "fax/engine/engine_strings.h"
#include "fax/engine/log_values.h"
#include "platform/db/dao_errors.h"
#include "platform/db/dao_exception.h"

namespace fs = std::filesystem;
using namespace orvia::faxengine;
namespace jet = orvia::db::jet;

namespace {

// The log tells whom the user faxed and who faxed the user: its files are the user's alone.
void keepPrivate(const std::string& path) {
    // Errors go into ec and are not reported, so a failed change of rights does not stop the
    // opening. A companion file that does not exist is passed over.
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"})
        if (fs::exists(path + suffix, ec))
            fs::permissions(path + suffix, fs::perms::owner_read | fs::perms::owner_write,
                            fs::perm_options::replace, ec);
}

// A name that fills its whole field has no closing zero, so the width bounds the search for one.
std::string fixedText(const char* field, size_t width) {
    return std::string(field, strnlen(field, width));
}

// Setting the status bits on both sides makes a bare number such as 3218 equal to the same number
// with those bits already set.
bool isJet(long number, long jetNumber) {
    return (number | jet::kStatusBits) == (jetNumber | jet::kStatusBits);
}

// Whether the failure carries that Jet error.
bool isJet(const CDaoException* e, long jetNumber) {
    return e->m_pErrorInfo && isJet(e->m_pErrorInfo->m_lErrorCode, jetNumber);
}

} // namespace

CFaxLogDatabase::CFaxLogDatabase(std::string databaseFolder)
    : m_strFolder(std::move(databaseFolder)), m_strLocale(EngineString(ids::kLocale)) {
    // Every operation runs on the window's thread: another program's lock fails it quickly
    // (3218) rather than freezing the window, and the caller keeps what it could not write.
    // Opening waits longer (OpeningWait).
    m_database.SetBusyTimeout(kLockWaitMs);
}

// Lives for the length of a CreateTable or OpenTable call, so the short wait comes back on every
// way out, the early returns included.
CFaxLogDatabase::OpeningWait::OpeningWait(CFaxLogDatabase& log) : m_database(log.m_database) {
    m_database.SetBusyTimeout(kOpenLockWaitMs);
}

CFaxLogDatabase::OpeningWait::~OpeningWait() {
    m_database.SetBusyTimeout(kLockWaitMs);
}

// Judges the last error kept. Successful calls here do not clear it, so ask only straight after a
// failure.
bool CFaxLogDatabase::LastFailureWasLock() const {
    return isJet(m_nLastError, jet::kLocked);
}

CFaxLogDatabase::~CFaxLogDatabase() {
    // Recordsets and table definitions go before the connection they use.
    m_joined.clear();
    // Walks all slots, not just those counted in m_nSlotCount.
    for (auto& s : m_slots) {
        s.recordset.reset();
        s.tableDef.reset();
    }
    m_database.Close();
}

// Takes over the exception and deletes it, so callers must test e with isJet before calling this.
void CFaxLogDatabase::keepError(CDaoException* e) {
    if (e->m_pErrorInfo) {
        m_nLastError = e->m_pErrorInfo->m_lErrorCode;
        m_strLastError = e->m_pErrorInfo->m_strDescription;
    } else {
        m_nLastError = e->m_scode;
        m_strLastError.clear();
    }
    e->Delete();
}

void CFaxLogDatabase::keepNoSlot() {
    m_nLastError = kNoFreeSlotError;
    m_strLastError = EngineString(ids::kTooManyTables);
}

// Does not reserve the slot: it counts as taken only once bindSlot has run, so a call that fails
// in between leaves it free.
int CFaxLogDatabase::findFreeSlot() {
    for (int i = 0; i < kSlots; ++i) {
        if (!m_slots[size_t(i)].inUse)
            return i;
    }
    return -1;
}

std::string CFaxLogDatabase::pathOf(LPCSTR databaseFile) const {
    return (fs::path(m_strFolder) / fixedText(databaseFile, 64)).string();
}

// Takes the table definition and copies the field list, so the caller's info is not needed
// afterwards.
void CFaxLogDatabase::bindSlot(int slot, const LOGTABLEINFO& info,
                               std::unique_ptr<CDaoTableDef> def) {
    Slot& s = m_slots[size_t(slot)];
    s.tableDef = std::move(def);
    s.recordset.reset();
    s.tableName = fixedText(info.tableName, sizeof info.tableName);
    s.fields.assign(info.fields, info.fields + info.fieldCount);
    s.inUse = true;
    s.inTransaction = false;
    // One more than the highest slot ever bound: binding slots 0 and 2 gives 3. Close walks up to
    // this number.
    if (m_nSlotCount < slot + 1)
        m_nSlotCount = slot + 1;
}

// The checks shared by CreateTable and OpenTable, which number the same failures differently and
// so pass in their own codes. The size must match LOGTABLEINFO exactly before info is read.
int CFaxLogDatabase::takeSlot(const LOGTABLEINFO* info, int size, SHORT* error, SHORT noSlot,
                              SHORT badInfo) {
    *error = 0;
    int slot = findFreeSlot();
    if (slot < 0) {
        keepNoSlot();
        *error = noSlot;
        return -1;
    }
    if (size != int(sizeof(LOGTABLEINFO)) || !info || info->fieldCount < 0 ||
        (info->fieldCount > 0 && !info->fields)) {
        *error = badInfo;
        return -1;
    }
    return slot;
}

// The path is remembered and the files made private only after a successful open.
bool CFaxLogDatabase::openDatabase(LPCSTR databaseFile, SHORT* error, SHORT missing, SHORT failed) {
    const std::string path = pathOf(databaseFile);
    try {
        m_database.Open(path, false, false, {});
    } catch (CDaoException* e) {
        *error = isJet(e, jet::kFileNotFound) ? missing : failed;
        keepError(e);
        return false;
    }
    m_strDatabasePath = path;
    keepPrivate(path);
    return true;
}

// Returns the slot, or -1 with error 1 for no free slot, 2 for bad info, 3 for a database that
// could not be created, 4 for a failed table and 5 for one that exists. A connection already open
// is used as it is, without a look at info's databaseFile.
int CFaxLogDatabase::CreateTable(const LOGTABLEINFO* info, int size, SHORT* error) {
    int slot = takeSlot(info, size, error, 1, 2);
    if (slot < 0)
        return -1;
    OpeningWait patient(*this);
    if (!m_database.IsOpen()) {
        const std::string path = pathOf(info->databaseFile);
        try {
            m_database.Create(path, m_strLocale, m_nOptions);
        } catch (CDaoException* e) {
            keepError(e);
            *error = 3;
            return -1;
        }
        m_strDatabasePath = path;
        keepPrivate(path);
    }
    auto def = std::make_unique<CDaoTableDef>(&m_database);
    try {
        def->Create(fixedText(info->tableName, sizeof info->tableName));
        // Every table starts with this counter column, on which the primary key below is built;
        // the caller's columns follow it. The table is added to the database only by Append.
        CDaoFieldInfo counter;
        counter.m_strName = "AutoNo";
        counter.m_nType = dbLong;
        counter.m_lSize = 0;
        counter.m_lAttributes = dbAutoIncrField;
        def->CreateField(counter);
        for (int i = 0; i < info->fieldCount; ++i)
            def->CreateField(MakeColumn(info->fields[i]));
        CDaoIndexInfo index;
        index.m_strName = "primary_key";
        index.m_fields.push_back({"AutoNo", false});
        index.m_bPrimary = true;
        def->CreateIndex(index);
        def->Append();
    } catch (CDaoException* e) {
        bool exists = isJet(e, jet::kTableExists);
        keepError(e);
        *error = exists ? 5 : 4;
        return -1;
    }
    bindSlot(slot, *info, std::move(def));
    return slot;
}

// Returns the slot, or -1 with error 1 for bad info, 2 for a missing file, 3 for a failed open, 4
// for a missing table, 5 for another table error and 6 for no free slot.
int CFaxLogDatabase::OpenTable(const LOGTABLEINFO* info, int size, SHORT* error) {
    int slot = takeSlot(info, size, error, 6, 1);
    if (slot < 0)
        return -1;
    OpeningWait patient(*this);
    if (!m_database.IsOpen()) {
        std::error_code ec;
        if (!fs::exists(pathOf(info->databaseFile), ec)) {
            *error = 2;
            return -1;
        }
        // Code 2 is passed again because the file can vanish between the check above and the
        // opening.
        if (!openDatabase(info->databaseFile, error, 2, 3))
            return -1;
    }
    auto def = std::make_unique<CDaoTableDef>(&m_database);
    try {
        def->Open(fixedText(info->tableName, sizeof info->tableName));
    } catch (CDaoException* e) {
        bool missing = isJet(e, jet::kItemNotFound);
        keepError(e);
        *error = missing ? 4 : 5;
        return -1;
    }
    bindSlot(slot, *info, std::move(def));
    return slot;
}

int CFaxLogDatabase::DeleteTable(LPCSTR databaseFile, LPCSTR tableName, SHORT* error) {
    *error = 0;
    // Remembers whether this call opened the connection. After a successful delete, one that was
    // open before stays open for the other tables.
    bool opened = false;
    if (!m_database.IsOpen()) {
        if (!openDatabase(databaseFile, error, 1, 2))
            return -1;
        opened = true;
    }
    try {
        m_database.DeleteTableDef(fixedText(tableName, 64));
    } catch (CDaoException* e) {
        keepError(e);
        *error = 3;
        m_database.Close();
        return -1;
    }
    if (opened)
        m_database.Close();
    return 0;
}

// The slots stay in use and keep their names and fields; only handles and transaction marks are
// dropped. The copy is made after the connection has closed, and not at all if none was open.
void CFaxLogDatabase::Close(BOOL copy) {
    for (int i = 0; i < m_nSlotCount; ++i) {
        Slot& s = m_slots[size_t(i)];
        if (s.recordset && s.recordset->IsOpen())
            s.recordset->Close(); // the connection closes its recordsets
        if (s.tableDef && s.tableDef->IsOpen())
            s.tableDef->Close();
        s.inTransaction = false;
    }
    m_joined.clear(); // their handles are unknown from now on
    if (!m_database.IsOpen())
        return;
    m_database.Close();
    if (copy)
        CopyDatabase("");
}

// The transaction belongs to the workspace that all slots share; the slot only notes that it began
// one. A bad slot or a closed connection is passed over silently.
void CFaxLogDatabase::BeginTrans(int slot) {
    if (slot < 0 || slot >= kSlots || !m_database.IsOpen())
        return;
    try {
        m_database.m_pWorkspace->BeginTrans();
        // Set only once the workspace has begun, so after a failed start the later commit or
        // rollback does nothing.
        m_slots[size_t(slot)].inTransaction = true;
    } catch (CDaoException* e) {
        keepError(e);
    }
}

void CFaxLogDatabase::endTrans(int slot, bool commit) {
    if (slot < 0 || slot >= kSlots || !m_slots[size_t(slot)].inTransaction)
        return;
    // Cleared before the attempt: a commit that fails is not tried again, and its error is found
    // only in the last error kept.
    m_slots[size_t(slot)].inTransaction = false;
    if (!m_database.IsOpen())
        return;
    try {
        if (commit)
            m_database.m_pWorkspace->CommitTrans();
        else
            m_database.m_pWorkspace->Rollback();
    } catch (CDaoException* e) {
        keepError(e);
    }
}

void CFaxLogDatabase::CommitTrans(int slot) {
    endTrans(slot, true);
}

// Does nothing after a CommitTrans on the same slot, since the mark is already down.
void CFaxLogDatabase::Rollback(int slot) {
    endTrans(slot, false);
}
