#include "platform/db/database.h"

#include <sqlite3.h>

#include <filesystem>

#include "platform/db/dao_errors.h"
#include "platform/db/dao_exception.h"
#include "platform/db/sqlite_util.h"

namespace fs = std::filesystem;
using namespace orvia::db;

namespace {

// A database object, as DAO's, is used by one thread at a time: its connection takes no lock of
// its own around every call.
constexpr int kOneThread = SQLITE_OPEN_NOMUTEX;

} // namespace

void CDaoWorkspace::BeginTrans() {
    sqlite3* db = m_db->handle();
    if (m_inTrans)
        throwDao(jet::kInvalidOperation, "transaction already begun");
    // Immediate: the write lock is taken now, so a later write cannot fail half way for a lock.
    exec(db, "BEGIN IMMEDIATE");
    m_inTrans = true;
}

void CDaoWorkspace::CommitTrans() {
    sqlite3* db = m_db->handle();
    if (!m_inTrans)
        throwDao(jet::kInvalidOperation, "no transaction");
    exec(db, "COMMIT");
    m_inTrans = false;
}

void CDaoWorkspace::Rollback() {
    sqlite3* db = m_db->handle();
    if (!m_inTrans)
        throwDao(jet::kInvalidOperation, "no transaction");
    m_inTrans = false;
    exec(db, "ROLLBACK");
}

CDaoDatabase::CDaoDatabase()
    : m_busyTimeoutMs(kBusyTimeoutMs), m_workspace(std::make_unique<CDaoWorkspace>(this)) {
    m_pWorkspace = m_workspace.get();
}

CDaoDatabase::~CDaoDatabase() {
    Close();
}

sqlite3* CDaoDatabase::handle() const {
    if (!m_db)
        throwDao(jet::kObjectClosed, "database not open");
    return m_db;
}

void CDaoDatabase::SetBusyTimeout(int ms) {
    m_busyTimeoutMs = ms;
    if (m_db)
        sqlite3_busy_timeout(m_db, ms);
}

void CDaoDatabase::configure(bool exclusive, bool readOnly) {
    sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
    sqlite3_extended_result_codes(m_db, 0);
    // Reading the table list proves the header; a damaged schema page shows here too.
    exec(m_db, "SELECT count(*) FROM sqlite_master");
    if (exclusive)
        exec(m_db, "PRAGMA locking_mode = EXCLUSIVE");
    if (!readOnly)
        exec(m_db, "PRAGMA journal_mode = WAL");
    exec(m_db, "PRAGMA synchronous = NORMAL");
    // A bounded page cache: what a connection holds does not grow with the rows it writes or
    // reads (a log of a million rows appends in the same memory as one of a thousand); the
    // system's file cache keeps the rest of a file that is searched again and again.
    exec(m_db, "PRAGMA cache_size = -8192");
}

void CDaoDatabase::Create(const std::string& path, std::string_view, int) {
    if (m_db)
        throwDao(jet::kInvalidOperation, "database already open");
    std::error_code ec;
    if (fs::exists(path, ec))
        throwDao(jet::kDatabaseExists, path);
    int rc = sqlite3_open_v2(path.c_str(), &m_db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | kOneThread, nullptr);
    try {
        if (rc != SQLITE_OK)
            throwSqlite(m_db, rc);
        configure(false, false);
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
    m_path = path;
}

void CDaoDatabase::Open(const std::string& path, bool exclusive, bool readOnly, std::string_view) {
    if (m_db)
        throwDao(jet::kInvalidOperation, "database already open");
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        throwDao(jet::kFileNotFound, path);
    int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | kOneThread;
    int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
    try {
        if (rc != SQLITE_OK)
            throwSqlite(m_db, rc);
        configure(exclusive, readOnly);
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
    m_path = path;
}

void CDaoDatabase::Close() {
    if (!m_db)
        return;
    if (m_workspace->m_inTrans) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_workspace->m_inTrans = false;
    }
    // Statements are finalised by their owners; v2 defers the close until the last one goes.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void CDaoDatabase::DeleteTableDef(std::string_view name) {
    sqlite3* db = handle();
    if (!tableExists(db, name))
        throwDao(jet::kItemNotFound, std::string(name));
    exec(db, ("DROP TABLE " + quoteIdent(name)).c_str());
}
