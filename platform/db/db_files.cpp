// Whole database files: copy, remove, rename. The file's log files are handled with it.
#include "platform/db/db_files.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/db/dao_errors.h"
#include "platform/db/dao_exception.h"
#include "platform/db/database.h"
#include "platform/db/sqlite_util.h"

namespace fs = std::filesystem;

namespace orvia::db {
namespace {

struct Handle {
    sqlite3* db{nullptr};
    ~Handle() { sqlite3_close_v2(db); }
};

void requireFile(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        throwDao(jet::kFileNotFound, path);
}

void removeLogs(const std::string& path) {
    std::error_code ec;
    fs::remove(path + "-wal", ec);
    fs::remove(path + "-shm", ec);
}

// Writes the committed log into the file, so that the file alone holds the database.
void foldLog(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(path + "-wal", ec))
        return;
    Handle h;
    int rc = sqlite3_open_v2(path.c_str(), &h.db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK)
        throwSqlite(h.db, rc);
    sqlite3_busy_timeout(h.db, kBusyTimeoutMs);
    exec(h.db, "PRAGMA wal_checkpoint(TRUNCATE)");
}

} // namespace

void copyDatabaseFile(const std::string& source, const std::string& target) {
    requireFile(source);
    const std::string temp = target + ".copy";
    removeDatabaseFile(temp);
    try {
        Handle from, to;
        int rc = sqlite3_open_v2(source.c_str(), &from.db, SQLITE_OPEN_READWRITE, nullptr);
        if (rc != SQLITE_OK)
            throwSqlite(from.db, rc);
        sqlite3_busy_timeout(from.db, kBusyTimeoutMs);
        rc = sqlite3_open_v2(temp.c_str(), &to.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
        if (rc != SQLITE_OK)
            throwSqlite(to.db, rc);
        sqlite3_backup* b = sqlite3_backup_init(to.db, "main", from.db, "main");
        if (!b)
            throwSqlite(to.db, sqlite3_errcode(to.db));
        rc = sqlite3_backup_step(b, -1);
        sqlite3_backup_finish(b);
        if (rc != SQLITE_DONE)
            throwSqlite(to.db, rc);
        // The copy is a file of its own: no log file beside it.
        exec(to.db, "PRAGMA journal_mode = DELETE");
    } catch (...) {
        removeDatabaseFile(temp);
        throw;
    }
    replaceDatabaseFile(temp, target);
}

void removeDatabaseFile(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
    if (ec)
        throwDao(jet::kFileInUse, path + ": " + ec.message());
    removeLogs(path);
}

void renameDatabaseFile(const std::string& from, const std::string& to) {
    requireFile(from);
    foldLog(from);
    // link() refuses an existing target, which rename() would replace without a word.
    if (::link(from.c_str(), to.c_str()) != 0)
        throwDao(jet::kFileInUse, to + ": " + std::strerror(errno));
    if (::unlink(from.c_str()) != 0) {
        int err = errno;
        ::unlink(to.c_str());
        throwDao(jet::kFileInUse, from + ": " + std::strerror(err));
    }
    removeLogs(from);
}

void replaceDatabaseFile(const std::string& source, const std::string& target) {
    requireFile(source);
    foldLog(source);
    // The target's old log files would be read as part of the new file.
    removeLogs(target);
    std::error_code ec;
    fs::rename(source, target, ec);
    if (ec)
        throwDao(jet::kFileInUse, target + ": " + ec.message());
    removeLogs(source);
}

} // namespace orvia::db
