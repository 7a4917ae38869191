// SQLite storage of the registry hives. One connection per hive file and process, shared by
// its threads under a mutex and closed when the process ends; each operation is one
// transaction, so a writer in another process sees either all of a change or none of it. WAL
// mode lets readers go on while another process writes; the log is cut back after each
// checkpoint, so it stays small however many writes there are. Enumerations by index are
// served from one snapshot of the key's list, taken again only after the hive has changed.
// Each connection prepares a statement once and keeps it.
#include "platform/base/registry_store.h"

#include "platform/base/change_counter.h"
#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/registry.h"
#include "platform/base/sysroot.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <string_view>
#include <unistd.h>
#include <unordered_map>

namespace orvia::base::registry {
namespace {

constexpr std::int64_t kRootId = 1;
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;
// The write-ahead log is checkpointed at about 1 MB and cut back to this size afterwards.
constexpr int kCheckpointPages = 256;
constexpr std::int64_t kLogSizeLimit = 1 << 20;
// Snapshots kept per hive and kind, so that nested enumerations (a tree walk) keep theirs.
constexpr size_t kSnapshots = 8;

std::int64_t nowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Names compare by their upper-case fold (ASCII; other bytes as they stand).
std::string fold(const std::string& s) {
    std::string f = s;
    for (char& c : f) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - 'a' + 'A');
        }
    }
    return f;
}

// A connection's prepared statements, kept for its life: preparing costs more than most of the
// registry's reads. A statement that is still in use (the same text nested inside its own
// loop) gets a fresh one for the inner use. Statements hold no data between uses; every
// transaction reads what other processes committed.
class StatementCache {
public:
    explicit StatementCache(sqlite3* db) : m_db(db) {}
    ~StatementCache() { clear(); }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // The statement for `sql` (a literal: its text is the key) and whether it is the cached one.
    sqlite3_stmt* take(const char* sql, bool* cached) {
        auto it = m_cache.find(sql);
        if (it != m_cache.end() && !it->second.busy) {
            it->second.busy = true;
            *cached = true;
            return it->second.stmt;
        }
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            *cached = false;
            return nullptr;
        }
        *cached = it == m_cache.end();
        if (*cached) {
            m_cache.emplace(sql, Entry{stmt, true});
        }
        return stmt;
    }
    void give(sqlite3_stmt* stmt, bool cached) {
        if (!cached) {
            sqlite3_finalize(stmt);
            return;
        }
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        m_cache.find(sqlite3_sql(stmt))->second.busy = false;
    }
    void clear() {
        for (auto& [sql, entry] : m_cache) {
            sqlite3_finalize(entry.stmt);
        }
        m_cache.clear();
    }

private:
    struct Entry {
        sqlite3_stmt* stmt{nullptr};
        bool busy{false};
    };
    sqlite3* m_db;
    std::unordered_map<std::string_view, Entry> m_cache;
};

class Statement {
public:
    Statement(StatementCache& cache, const char* sql) : m_cache(cache) {
        m_stmt = cache.take(sql, &m_cached);
    }
    ~Statement() {
        if (m_stmt) {
            m_cache.give(m_stmt, m_cached);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int i, std::int64_t v) {
        sqlite3_bind_int64(m_stmt, i, v);
        return *this;
    }
    Statement& bind(int i, const std::string& v) {
        sqlite3_bind_text(m_stmt, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bindBlob(int i, const std::vector<BYTE>& v) {
        sqlite3_bind_blob(m_stmt, i, v.empty() ? "" : static_cast<const void*>(v.data()),
                          int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    bool step() { return m_stmt && sqlite3_step(m_stmt) == SQLITE_ROW; }
    bool run() {
        int rc = m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR;
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }
    std::int64_t integer(int col) { return sqlite3_column_int64(m_stmt, col); }
    std::string text(int col) {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
        return p ? std::string(p, size_t(sqlite3_column_bytes(m_stmt, col))) : std::string();
    }
    std::vector<BYTE> blob(int col) {
        auto p = static_cast<const BYTE*>(sqlite3_column_blob(m_stmt, col));
        int n = sqlite3_column_bytes(m_stmt, col);
        return p ? std::vector<BYTE>(p, p + n) : std::vector<BYTE>();
    }

private:
    StatementCache& m_cache;
    sqlite3_stmt* m_stmt{nullptr};
    bool m_cached{false};
};

class Database {
public:
    explicit Database(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &m_db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
            return;
        }
        sqlite3_busy_timeout(m_db, 30000);
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
        exec(("PRAGMA journal_size_limit=" + std::to_string(kLogSizeLimit)).c_str());
        sqlite3_wal_autocheckpoint(m_db, kCheckpointPages);
        exec("BEGIN IMMEDIATE");
        exec("CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY AUTOINCREMENT,"
             " parent INTEGER NOT NULL, name TEXT NOT NULL, fold TEXT NOT NULL,"
             " class TEXT NOT NULL DEFAULT '', modified INTEGER NOT NULL,"
             " UNIQUE(parent, fold))");
        exec("CREATE TABLE IF NOT EXISTS vals(seq INTEGER PRIMARY KEY AUTOINCREMENT,"
             " key INTEGER NOT NULL, name TEXT NOT NULL, fold TEXT NOT NULL,"
             " type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, fold))");
        exec("INSERT OR IGNORE INTO keys(id, parent, name, fold, modified)"
             " VALUES(1, 0, '', '', 0)");
        exec("COMMIT");
        m_statements = std::make_unique<StatementCache>(m_db);
        m_changes = SharedChangeCounter::at(path + ".changes");
    }
    ~Database() {
        m_statements.reset(); // a connection with statements left open would not close
        sqlite3_close(m_db);
    }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool ok() const { return m_db != nullptr; }
    // A connection is used only by the process that opened it, never by a forked child.
    bool ownedHere() const { return m_owner == ::getpid(); }
    sqlite3* handle() { return m_db; }
    StatementCache& statements() { return *m_statements; }
    bool exec(const char* sql) {
        return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    std::mutex& lock() { return m_lock; }
    // The hive's count of changes shared by every process; nullptr when it cannot be kept.
    SharedChangeCounter* changes() { return m_changes; }

    // Changes whenever the hive changed, by this connection or any other; under lock().
    std::int64_t version() {
        Statement s(*m_statements, "PRAGMA data_version");
        return s.step() ? (s.integer(0) << 32) + m_ownWrites : -1;
    }
    void wrote() { ++m_ownWrites; }

    // The cached list of a key's values or subkeys, valid for one version; under lock().
    template <typename Item> struct Snapshot {
        std::int64_t key{0};
        std::int64_t version{-1};
        std::vector<Item> items;
    };
    std::list<Snapshot<Value>> valueSnapshots;
    std::list<Snapshot<KeyInfo>> subKeySnapshots;

private:
    sqlite3* m_db{nullptr};
    std::unique_ptr<StatementCache> m_statements;
    pid_t m_owner{::getpid()};
    std::int64_t m_ownWrites{0};
    SharedChangeCounter* m_changes{nullptr};
    std::mutex m_lock;
};

std::string hiveFile(Hive hive) {
    switch (hive) {
    case Hive::LocalMachine:
        return "HKLM.db";
    case Hive::Users:
        return "HKU.db";
    case Hive::CurrentUser:
        break;
    }
    return "HKCU-" + currentUserName() + ".db";
}

struct OpenHives {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<Database>> byPath;
};

OpenHives& openHives() {
    static auto* open = new OpenHives;
    return *open;
}

// At exit the connections close, so the last one checkpoints the log and removes it. A
// connection inherited through fork is left alone: closing it would act on the parent's.
void closeHives() {
    auto& open = openHives();
    std::lock_guard guard(open.lock);
    for (auto& [path, db] : open.byPath) {
        if (db && !db->ownedHere()) {
            new std::shared_ptr<Database>(std::move(db)); // never closed here
        }
    }
    open.byPath.clear();
}

std::shared_ptr<Database> database(Hive hive) {
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(closeHives); });
    auto& open = openHives();
    std::string path = (registryDirectory() / hiveFile(hive)).string();
    std::lock_guard guard(open.lock);
    auto& db = open.byPath[path];
    if (db && !db->ownedHere()) {
        new std::shared_ptr<Database>(std::move(db)); // a parent's connection: never closed here
    }
    if (!db || !db->ok()) {
        db = std::make_shared<Database>(path);
    }
    return db->ok() ? db : nullptr;
}

// Holds the hive's connection and a transaction for the length of one operation.
class Transaction {
public:
    Transaction(Hive hive, bool write) : m_db(database(hive)) {
        if (m_db) {
            m_guard = std::unique_lock(m_db->lock());
            m_open = Statement(m_db->statements(), write ? "BEGIN IMMEDIATE" : "BEGIN").run();
            // Marked under the hive's write lock, which no other writer holds now.
            m_changes = write && m_open ? m_db->changes() : nullptr;
            if (m_changes) {
                m_mark = m_changes->beginChange();
            }
        }
    }
    ~Transaction() {
        if (m_open) {
            if (Statement(m_db->statements(), m_committed ? "COMMIT" : "ROLLBACK").run() &&
                m_committed) {
                m_db->wrote();
            }
        }
        if (m_changes) {
            m_changes->endChange(m_mark);
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool ok() const { return m_open; }
    sqlite3* db() { return m_db->handle(); }
    StatementCache& statements() { return m_db->statements(); }
    Database& connection() { return *m_db; }
    void commit() { m_committed = true; }

private:
    std::shared_ptr<Database> m_db;
    std::unique_lock<std::mutex> m_guard;
    bool m_open{false};
    bool m_committed{false};
    SharedChangeCounter* m_changes{nullptr};
    std::uint64_t m_mark{0};
};

} // namespace

std::int64_t changeCount(Hive hive) {
    // Asked before each use of what a reader kept, so it reads the shared count without a
    // look at the hive; the count is found again only when the sysroot changes.
    struct Known {
        std::string root;
        SharedChangeCounter* counter{nullptr};
    };
    static std::mutex lock;
    static Known known[3];
    const std::filesystem::path& root = sysroot();
    {
        std::lock_guard guard(lock);
        const Known& k = known[int(hive)];
        if (k.counter && k.root == root.native()) {
            return k.counter->current();
        }
    }
    auto db = database(hive);
    if (!db) {
        return -1;
    }
    SharedChangeCounter* counter = db->changes();
    if (!counter) {
        // The pragma takes a read lock of its own, which is when SQLite notices other writers.
        std::lock_guard guard(db->lock());
        return db->version();
    }
    {
        std::lock_guard guard(lock);
        known[int(hive)] = {root.native(), counter};
    }
    return counter->current();
}

namespace {

bool keyExists(Transaction& tx, std::int64_t id) {
    Statement s(tx.statements(), "SELECT 1 FROM keys WHERE id=?");
    return s.bind(1, id).step();
}

std::int64_t childId(Transaction& tx, std::int64_t parent, const std::string& name) {
    Statement s(tx.statements(), "SELECT id FROM keys WHERE parent=? AND fold=?");
    return s.bind(1, parent).bind(2, fold(name)).step() ? s.integer(0) : 0;
}

// Splits "A\\B\\C" into its names; empty parts (doubled or trailing separators) are skipped.
bool splitPath(const std::string& path, std::vector<std::string>* parts) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t sep = path.find('\\', start);
        std::string part =
            path.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
        if (!part.empty()) {
            if (part.size() > kMaxKeyNameLength) {
                return false;
            }
            parts->push_back(part);
        }
        if (sep == std::string::npos) {
            break;
        }
        start = sep + 1;
    }
    return true;
}

// One build serves the 32-bit and the 64-bit programs of the suite, so the machine has one
// view of its software key: "SOFTWARE\Wow6432Node", where a 64-bit program finds what the
// 32-bit programs write, is SOFTWARE itself. The name is dropped from a path below the
// machine's SOFTWARE key (never stored, never a key of its own). True when the path named
// the view itself.
bool dropWowView(Transaction& tx, const KeyRef& parent, std::vector<std::string>* parts) {
    if (parent.hive != Hive::LocalMachine || parts->empty()) {
        return false;
    }
    size_t at = 0;
    if (parent.id == kRootId) {
        if (fold((*parts)[0]) != fold("SOFTWARE")) {
            return false;
        }
        at = 1;
    } else if (parent.id != childId(tx, kRootId, "SOFTWARE")) {
        return false;
    }
    if (at < parts->size() && fold((*parts)[at]) == fold("Wow6432Node")) {
        parts->erase(parts->begin() + long(at));
        return at == parts->size();
    }
    return false;
}

LONG walk(Transaction& tx, std::int64_t from, const std::vector<std::string>& parts,
          std::int64_t* out) {
    std::int64_t id = from;
    for (const auto& part : parts) {
        id = childId(tx, id, part);
        if (id == 0) {
            return ERROR_FILE_NOT_FOUND;
        }
    }
    *out = id;
    return ERROR_SUCCESS;
}

void touch(Transaction& tx, std::int64_t id) {
    Statement s(tx.statements(), "UPDATE keys SET modified=? WHERE id=?");
    s.bind(1, nowNanos()).bind(2, id).run();
}

void deleteSubtree(Transaction& tx, std::int64_t id) {
    std::vector<std::int64_t> children;
    {
        Statement s(tx.statements(), "SELECT id FROM keys WHERE parent=?");
        s.bind(1, id);
        while (s.step()) {
            children.push_back(s.integer(0));
        }
    }
    for (auto child : children) {
        deleteSubtree(tx, child);
    }
    Statement(tx.statements(), "DELETE FROM vals WHERE key=?").bind(1, id).run();
    Statement(tx.statements(), "DELETE FROM keys WHERE id=?").bind(1, id).run();
}

// The key's values (or subkeys) in enumeration order, read with one query the first time and
// again only when the hive has changed since.
template <typename Item, typename Load>
const std::vector<Item>& snapshot(std::list<Database::Snapshot<Item>>& cache, Transaction& tx,
                                  std::int64_t key, Load load) {
    std::int64_t version = tx.connection().version();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->key == key && it->version == version && version >= 0) {
            cache.splice(cache.begin(), cache, it);
            return cache.front().items;
        }
    }
    std::erase_if(cache, [&](const auto& s) { return s.key == key || s.version != version; });
    if (cache.size() >= kSnapshots) {
        cache.pop_back();
    }
    cache.push_front({key, version, load()});
    return cache.front().items;
}

const std::vector<Value>& valueSnapshot(Transaction& tx, std::int64_t key) {
    return snapshot<Value>(tx.connection().valueSnapshots, tx, key, [&] {
        std::vector<Value> list;
        Statement s(tx.statements(), "SELECT name, type, data FROM vals WHERE key=? ORDER BY seq");
        s.bind(1, key);
        while (s.step()) {
            list.push_back({s.text(0), DWORD(s.integer(1)), s.blob(2)});
        }
        return list;
    });
}

const std::vector<KeyInfo>& subKeySnapshot(Transaction& tx, std::int64_t key) {
    return snapshot<KeyInfo>(tx.connection().subKeySnapshots, tx, key, [&] {
        std::vector<KeyInfo> list;
        Statement s(tx.statements(),
                    "SELECT name, class, modified FROM keys WHERE parent=? ORDER BY fold");
        s.bind(1, key);
        while (s.step()) {
            list.push_back({s.text(0), s.text(1), s.integer(2)});
        }
        return list;
    });
}

// An open key in this process's handle table.
struct OpenKey : KernelObject {
    explicit OpenKey(const KeyRef& r) : ref(r) {}
    KeyRef ref;
};

// HKEY_CLASSES_ROOT is HKLM\Software\Classes, created when first used.
bool classesRoot(KeyRef* out) {
    KeyRef machine{Hive::LocalMachine, kRootId};
    bool created = false;
    return createKey(machine, "Software\\Classes", "", out, &created) == ERROR_SUCCESS;
}

} // namespace

bool isPredefined(HKEY key) {
    auto v = reinterpret_cast<std::uintptr_t>(key);
    return v >= 0x80000000u && v <= 0x80000003u;
}

bool resolveHandle(HKEY key, KeyRef* out) {
    switch (reinterpret_cast<std::uintptr_t>(key)) {
    case 0x80000000u:
        return classesRoot(out);
    case 0x80000001u:
        *out = {Hive::CurrentUser, kRootId};
        return true;
    case 0x80000002u:
        *out = {Hive::LocalMachine, kRootId};
        return true;
    case 0x80000003u:
        *out = {Hive::Users, kRootId};
        return true;
    default:
        break;
    }
    auto open = handleAs<OpenKey>(key);
    if (!open) {
        return false;
    }
    *out = open->ref;
    return true;
}

void* registerKey(const KeyRef& ref) {
    return registerHandle(std::make_shared<OpenKey>(ref));
}

bool closeKey(HKEY key) {
    if (!handleAs<OpenKey>(key)) {
        return false;
    }
    return CloseHandle(key) != FALSE;
}

LONG createKey(const KeyRef& parent, const std::string& path, const std::string& keyClass,
               KeyRef* out, bool* created) {
    std::vector<std::string> parts;
    if (!splitPath(path, &parts)) {
        return ERROR_INVALID_PARAMETER;
    }
    Transaction tx(parent.hive, true);
    if (!tx.ok()) {
        return ERROR_CANTWRITE;
    }
    if (!keyExists(tx, parent.id)) {
        return ERROR_KEY_DELETED;
    }
    dropWowView(tx, parent, &parts);
    std::int64_t id = parent.id;
    *created = false;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::int64_t next = childId(tx, id, parts[i]);
        if (next == 0) {
            Statement s(tx.statements(), "INSERT INTO keys(parent, name, fold, class, modified)"
                                         " VALUES(?, ?, ?, ?, ?)");
            s.bind(1, id).bind(2, parts[i]).bind(3, fold(parts[i]));
            s.bind(4, i + 1 == parts.size() ? keyClass : std::string()).bind(5, nowNanos());
            if (!s.run()) {
                return ERROR_CANTWRITE;
            }
            next = sqlite3_last_insert_rowid(tx.db());
            touch(tx, id);
            *created = true;
        }
        id = next;
    }
    tx.commit();
    *out = {parent.hive, id};
    return ERROR_SUCCESS;
}

LONG openKey(const KeyRef& parent, const std::string& path, KeyRef* out) {
    std::vector<std::string> parts;
    if (!splitPath(path, &parts)) {
        return ERROR_INVALID_PARAMETER;
    }
    Transaction tx(parent.hive, false);
    if (!tx.ok()) {
        return ERROR_CANTREAD;
    }
    if (!keyExists(tx, parent.id)) {
        return ERROR_KEY_DELETED;
    }
    dropWowView(tx, parent, &parts);
    std::int64_t id = 0;
    if (LONG rc = walk(tx, parent.id, parts, &id); rc != ERROR_SUCCESS) {
        return rc;
    }
    *out = {parent.hive, id};
    return ERROR_SUCCESS;
}

LONG deleteKey(const KeyRef& parent, const std::string& path, bool recursive) {
    std::vector<std::string> parts;
    if (!splitPath(path, &parts)) {
        return ERROR_INVALID_PARAMETER;
    }
    Transaction tx(parent.hive, true);
    if (!tx.ok()) {
        return ERROR_CANTWRITE;
    }
    if (!keyExists(tx, parent.id)) {
        return ERROR_KEY_DELETED;
    }
    if (dropWowView(tx, parent, &parts)) {
        return ERROR_ACCESS_DENIED; // the view is the software key: never deleted as a view
    }
    std::int64_t id = 0;
    if (LONG rc = walk(tx, parent.id, parts, &id); rc != ERROR_SUCCESS) {
        return rc;
    }
    if (id == kRootId) {
        return ERROR_ACCESS_DENIED;
    }
    if (recursive) {
        if (parts.empty()) { // RegDeleteTree with no name empties the key itself
            std::vector<std::int64_t> children;
            Statement s(tx.statements(), "SELECT id FROM keys WHERE parent=?");
            s.bind(1, id);
            while (s.step()) {
                children.push_back(s.integer(0));
            }
            for (auto child : children) {
                deleteSubtree(tx, child);
            }
            Statement(tx.statements(), "DELETE FROM vals WHERE key=?").bind(1, id).run();
            touch(tx, id);
            tx.commit();
            return ERROR_SUCCESS;
        }
    } else if (Statement(tx.statements(), "SELECT 1 FROM keys WHERE parent=?").bind(1, id).step()) {
        return ERROR_ACCESS_DENIED;
    }
    Statement parentOf(tx.statements(), "SELECT parent FROM keys WHERE id=?");
    std::int64_t up = parentOf.bind(1, id).step() ? parentOf.integer(0) : 0;
    deleteSubtree(tx, id);
    touch(tx, up);
    tx.commit();
    return ERROR_SUCCESS;
}

LONG getValue(const KeyRef& key, const std::string& name, Value* out) {
    Transaction tx(key.hive, false);
    if (!tx.ok()) {
        return ERROR_CANTREAD;
    }
    Statement s(tx.statements(), "SELECT name, type, data FROM vals WHERE key=? AND fold=?");
    if (!s.bind(1, key.id).bind(2, fold(name)).step()) {
        return keyExists(tx, key.id) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
    }
    out->name = s.text(0);
    out->type = DWORD(s.integer(1));
    out->data = s.blob(2);
    return ERROR_SUCCESS;
}

LONG setValue(const KeyRef& key, const Value& value) {
    if (value.name.size() > kMaxValueNameLength) {
        return ERROR_INVALID_PARAMETER;
    }
    Transaction tx(key.hive, true);
    if (!tx.ok()) {
        return ERROR_CANTWRITE;
    }
    if (!keyExists(tx, key.id)) {
        return ERROR_KEY_DELETED;
    }
    // An existing value keeps its place in the enumeration order and its first spelling.
    Statement update(tx.statements(), "UPDATE vals SET type=?, data=? WHERE key=? AND fold=?");
    update.bind(1, value.type).bindBlob(2, value.data).bind(3, key.id).bind(4, fold(value.name));
    if (!update.run()) {
        return ERROR_CANTWRITE;
    }
    if (sqlite3_changes(tx.db()) == 0) {
        Statement insert(tx.statements(),
                         "INSERT INTO vals(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?)");
        insert.bind(1, key.id).bind(2, value.name).bind(3, fold(value.name));
        insert.bind(4, value.type).bindBlob(5, value.data);
        if (!insert.run()) {
            return ERROR_CANTWRITE;
        }
    }
    touch(tx, key.id);
    tx.commit();
    return ERROR_SUCCESS;
}

LONG deleteValue(const KeyRef& key, const std::string& name) {
    Transaction tx(key.hive, true);
    if (!tx.ok()) {
        return ERROR_CANTWRITE;
    }
    if (!keyExists(tx, key.id)) {
        return ERROR_KEY_DELETED;
    }
    Statement s(tx.statements(), "DELETE FROM vals WHERE key=? AND fold=?");
    s.bind(1, key.id).bind(2, fold(name)).run();
    if (sqlite3_changes(tx.db()) == 0) {
        return ERROR_FILE_NOT_FOUND;
    }
    touch(tx, key.id);
    tx.commit();
    return ERROR_SUCCESS;
}

LONG subKeyAt(const KeyRef& key, DWORD index, KeyInfo* out) {
    Transaction tx(key.hive, false);
    if (!tx.ok()) {
        return ERROR_CANTREAD;
    }
    if (!keyExists(tx, key.id)) {
        return ERROR_KEY_DELETED;
    }
    const auto& list = subKeySnapshot(tx, key.id);
    if (index >= list.size()) {
        return ERROR_NO_MORE_ITEMS;
    }
    *out = list[index];
    return ERROR_SUCCESS;
}

LONG valueAt(const KeyRef& key, DWORD index, Value* out) {
    Transaction tx(key.hive, false);
    if (!tx.ok()) {
        return ERROR_CANTREAD;
    }
    if (!keyExists(tx, key.id)) {
        return ERROR_KEY_DELETED;
    }
    const auto& list = valueSnapshot(tx, key.id);
    if (index >= list.size()) {
        return ERROR_NO_MORE_ITEMS;
    }
    *out = list[index];
    return ERROR_SUCCESS;
}

LONG keyStats(const KeyRef& key, KeyStats* out) {
    Transaction tx(key.hive, false);
    if (!tx.ok()) {
        return ERROR_CANTREAD;
    }
    Statement self(tx.statements(), "SELECT class, modified FROM keys WHERE id=?");
    if (!self.bind(1, key.id).step()) {
        return ERROR_KEY_DELETED;
    }
    out->keyClass = self.text(0);
    out->modified = self.integer(1);
    Statement k(tx.statements(),
                "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0),"
                " coalesce(max(length(CAST(class AS BLOB))), 0) FROM keys WHERE parent=?");
    if (k.bind(1, key.id).step()) {
        out->subKeys = DWORD(k.integer(0));
        out->maxSubKeyLen = DWORD(k.integer(1));
        out->maxClassLen = DWORD(k.integer(2));
    }
    Statement v(tx.statements(), "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0),"
                                 " coalesce(max(length(data)), 0) FROM vals WHERE key=?");
    if (v.bind(1, key.id).step()) {
        out->values = DWORD(v.integer(0));
        out->maxValueNameLen = DWORD(v.integer(1));
        out->maxValueLen = DWORD(v.integer(2));
    }
    return ERROR_SUCCESS;
}

std::vector<KeyInfo> subKeys(const KeyRef& key) {
    Transaction tx(key.hive, false);
    if (!tx.ok() || !keyExists(tx, key.id)) {
        return {};
    }
    return subKeySnapshot(tx, key.id);
}

std::vector<Value> values(const KeyRef& key) {
    Transaction tx(key.hive, false);
    if (!tx.ok() || !keyExists(tx, key.id)) {
        return {};
    }
    return valueSnapshot(tx, key.id);
}

bool parseRoot(const std::string& fullPath, HKEY* root, std::string* rest) {
    static const struct {
        const char* name;
        HKEY key;
    } roots[] = {
        {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
        {"HKLM", HKEY_LOCAL_MACHINE},
        {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {"HKCU", HKEY_CURRENT_USER},
        {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
        {"HKCR", HKEY_CLASSES_ROOT},
        {"HKEY_USERS", HKEY_USERS},
        {"HKU", HKEY_USERS},
    };
    size_t sep = fullPath.find('\\');
    std::string first = fold(fullPath.substr(0, sep));
    for (const auto& r : roots) {
        if (first == r.name) {
            *root = r.key;
            *rest = sep == std::string::npos ? std::string() : fullPath.substr(sep + 1);
            return true;
        }
    }
    return false;
}

} // namespace orvia::base::registry
