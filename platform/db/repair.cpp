// Repair and compaction of a closed database file.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "platform/db/dao_errors.h"
#include "platform/db/dao_exception.h"
#include "platform/db/database.h"
#include "platform/db/sqlite_util.h"

namespace fs = std::filesystem;
using namespace orvia::db;

namespace {

// Owns one SQLite handle. Closing a null handle does nothing, so an instance never opened is fine
// to destroy.
struct Connection {
    sqlite3* db{nullptr};
    ~Connection() { sqlite3_close_v2(db); }
    void open(const std::string& path, int flags) {
        // SQLite usually hands back a handle even when opening fails; it carries the error text,
        // and the destructor still closes it.
        int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
        if (rc != SQLITE_OK)
            throwSqlite(db, rc);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
    }
};

void requireExistingFile(const std::string& path) {
    std::error_code ec;
    // The error_code form does not throw, so a missing path, a directory and an unreadable
    // location all end as kFileNotFound.
    if (!fs::is_regular_file(path, ec))
        throwDao(jet::kFileNotFound, path);
}

bool intact(sqlite3* db) {
    try {
        Stmt s(db, "PRAGMA integrity_check");
        // A sound database answers with the single row "ok"; another text or a second row means
        // damage.
        return s.step() && s.text(0) == "ok" && !s.step();
    } catch (CDaoException* e) {
        // The code is read before Delete releases the exception. A file that is not a database is
        // reported to the caller, while other errors count as damage.
        bool notDb = e->m_pErrorInfo->m_lErrorCode == jet::kUnrecognizedFormat;
        e->Delete();
        if (notDb)
            throwDao(jet::kUnrecognizedFormat);
        return false;
    }
}

// Whether reading the table from just after `after` works, and the first key found there.
int probe(sqlite3* db, const std::string& table, std::int64_t after) {
    Stmt s(db,
           "SELECT rowid FROM " + quoteIdent(table) + " WHERE rowid > ? ORDER BY rowid LIMIT 1");
    s.bind(1, after);
    // The raw result code is returned so that copyRows can treat a failed read as an answer, not
    // an exception.
    return s.stepRaw();
}

// Copies every row of the table that can be read, stepping over damaged pages: where reading
// fails, the next start that works is found by doubling the step and then narrowing it down.
void copyRows(sqlite3* from, sqlite3* to, const std::string& table, int columns) {
    std::string marks;
    for (int i = 0; i < columns; ++i)
        marks += i ? ",?" : "?";
    // OR IGNORE skips a row that breaks a unique or not-null constraint, so one bad row does not
    // stop the copy.
    Stmt insert(to, "INSERT OR IGNORE INTO " + quoteIdent(table) + " VALUES (" + marks + ")");
    std::int64_t last = std::numeric_limits<std::int64_t>::min();
    for (;;) {
        Stmt read(from,
                  "SELECT rowid, * FROM " + quoteIdent(table) + " WHERE rowid > ? ORDER BY rowid");
        read.bind(1, last);
        int rc;
        while ((rc = read.stepRaw()) == SQLITE_ROW) {
            // Noted before the insert, so a later restart continues after this row.
            last = read.integer(0);
            insert.reset();
            for (int c = 0; c < columns; ++c) {
                // Result column 0 is the rowid, so table column c is at c + 1; parameters count
                // from 1, which gives the same number.
                sqlite3_bind_value(insert.raw(), c + 1, sqlite3_column_value(read.raw(), c + 1));
            }
            insert.step();
        }
        if (rc == SQLITE_DONE)
            return;
        // The distance to the largest rowid, worked out unsigned because the signed difference
        // overflows when last is negative enough.
        const std::uint64_t room =
            std::uint64_t(std::numeric_limits<std::int64_t>::max()) - std::uint64_t(last);
        auto works = [&](std::uint64_t k) {
            int r = probe(from, table, std::int64_t(std::uint64_t(last) + std::min(k, room)));
            return r == SQLITE_ROW || r == SQLITE_DONE;
        };
        std::uint64_t step = 1;
        while (!works(step)) {
            if (step >= room)
                return; // nothing readable after the damage
            step *= 2;
        }
        // Say last is 100 and rowids 101 to 106 cannot be read. Steps 1, 2 and 4 fail and 8 works,
        // so lo is 4 and hi is 8; 6 works, 5 fails, and last becomes 106. The next round reads
        // from 107.
        std::uint64_t lo = step / 2, hi = step; // reading after lo fails, after hi works
        while (hi - lo > 1) {
            std::uint64_t mid = lo + (hi - lo) / 2;
            (works(mid) ? hi : lo) = mid;
        }
        last = std::int64_t(std::uint64_t(last) + std::min(hi, room));
    }
}

// Takes SQLite's two side files along with the database. Errors are ignored, since a missing file
// is the usual case.
void removeWithLogs(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
    fs::remove(path + "-wal", ec);
    fs::remove(path + "-shm", ec);
}

} // namespace

// Leaves an intact file alone. Otherwise it builds a new file beside the old one and renames it
// into place only after the copy is committed.
void CDaoWorkspace::RepairDatabase(const std::string& path) {
    requireExistingFile(path);
    {
        Connection c;
        c.open(path, SQLITE_OPEN_READWRITE);
        if (intact(c.db))
            return;
    }
    const std::string temp = path + ".repair";
    // Tables left in this file by an interrupted run would make CREATE TABLE fail.
    removeWithLogs(temp);
    try {
        // Both connections live inside the try block, so they are closed before the file is
        // removed or renamed.
        Connection from, to;
        from.open(path, SQLITE_OPEN_READONLY);
        to.open(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        struct Item {
            std::string type, name, sql;
        };
        std::vector<Item> items;
        {
            // Names beginning with sqlite_ belong to SQLite, which makes those objects itself. The
            // underscore is escaped because LIKE takes it for any character.
            Stmt s(from.db, "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL "
                            "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
            while (s.step())
                items.push_back({s.text(0), s.text(1), s.text(2)});
        }
        exec(to.db, "BEGIN");
        for (const auto& it : items) {
            if (it.type != "table")
                continue;
            exec(to.db, it.sql.c_str());
            int columns = int(loadFields(to.db, it.name).size());
            copyRows(from.db, to.db, it.name, columns);
        }
        // Indexes come after the rows, so a unique index cannot make the copy drop rows.
        for (const auto& it : items) {
            if (it.type == "index" &&
                sqlite3_exec(to.db, it.sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
                // a unique index the surviving rows break is left out rather than losing rows
            }
        }
        exec(to.db, "COMMIT");
    } catch (...) {
        removeWithLogs(temp);
        throw;
    }
    std::error_code ec;
    // A log of the old file must not be left beside the new one, which takes over its name.
    fs::remove(path + "-wal", ec);
    fs::remove(path + "-shm", ec);
    fs::rename(temp, path, ec);
    if (ec) {
        removeWithLogs(temp);
        throwDao(jet::kFileInUse, ec.message());
    }
}

// VACUUM INTO writes a compacted copy to target and leaves the contents of source as they are. The
// last two parameters are not used.
void CDaoWorkspace::CompactDatabase(const std::string& source, const std::string& target,
                                    std::string_view, int) {
    requireExistingFile(source);
    std::error_code ec;
    if (fs::exists(target, ec))
        throwDao(jet::kDatabaseExists, target);
    Connection c;
    c.open(source, SQLITE_OPEN_READWRITE);
    // Opening does not yet read the file, so this query makes a file that is not a database fail
    // before the copy starts.
    exec(c.db, "SELECT count(*) FROM sqlite_master");
    Stmt s(c.db, "VACUUM INTO ?");
    // Bound as a value, so a quote in the path needs no escaping.
    s.bind(1, std::string_view(target));
    s.step();
}
