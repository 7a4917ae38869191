// CDaoDatabase: one database file, shared with other programs (write-ahead log, waits up to a
// time-out for a lock). CDaoWorkspace: its transactions and the file-wide repair and compaction.
// Failures throw CDaoException* with the engine's Jet error number.
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
class CDaoDatabase;

class CDaoWorkspace {
public:
    explicit CDaoWorkspace(CDaoDatabase* db) : m_db(db) {}

    // One transaction over every table of the database; nesting is refused (3219).
    void BeginTrans();
    void CommitTrans();
    void Rollback();
    bool inTransaction() const { return m_inTrans; }

    // Checks the file and, when damaged, rebuilds it from every row that can still be read.
    // 3024 no file; 3343 when not even the table list can be read.
    static void RepairDatabase(const std::string& path);
    // A compacted copy of a closed database; 3024 no source, 3204 the target exists.
    static void CompactDatabase(const std::string& source, const std::string& target,
                                std::string_view locale = {}, int options = 0);

private:
    friend class CDaoDatabase;
    CDaoDatabase* m_db;
    bool m_inTrans{false};
};

class CDaoDatabase {
public:
    CDaoDatabase();
    CDaoDatabase(const CDaoDatabase&) = delete;
    CDaoDatabase& operator=(const CDaoDatabase&) = delete;
    ~CDaoDatabase();

    // A new file (3204 when one exists). The locale and options are kept for the caller's sake:
    // texts are stored as UTF-8 whatever they say.
    void Create(const std::string& path, std::string_view locale = {}, int options = 0);
    // 3024 no file; 3343 not a database; 3049 damaged.
    void Open(const std::string& path, bool exclusive = false, bool readOnly = false,
              std::string_view connect = {});
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    const std::string& GetName() const { return m_path; }
    // How long a statement waits for another program's lock before failing with 3218; a
    // connection used on a window's thread waits briefly and leaves retrying to its owner.
    void SetBusyTimeout(int ms);

    void DeleteTableDef(std::string_view name);
    // A relation from a field of `table` (the one side) to a field of `foreignTable` (the many
    // side): unless dbRelationDontEnforce, a foreign row needs a primary row with its value, and
    // a primary row with foreign rows is not deleted (3200) or, with dbRelationDeleteCascade,
    // takes them with it. 3012 when the name is taken, 3265 for a missing table or field.
    void CreateRelation(std::string_view name, std::string_view table,
                        std::string_view foreignTable, long attributes, std::string_view field,
                        std::string_view foreignField);
    // 3265 when there is no relation of that name.
    void DeleteRelation(std::string_view name);

    sqlite3* handle() const;

    CDaoWorkspace* m_pWorkspace;

private:
    void configure(bool exclusive, bool readOnly);

    sqlite3* m_db{nullptr};
    std::string m_path;
    int m_busyTimeoutMs;
    std::unique_ptr<CDaoWorkspace> m_workspace;
};

namespace orvia::db {
// How long a statement waits for another program's lock before failing with 3218.
inline constexpr int kBusyTimeoutMs = 15000;
} // namespace orvia::db
