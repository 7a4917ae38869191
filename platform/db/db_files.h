// A database file with its write-ahead log and shared-memory index beside it ("-wal", "-shm"):
// the three move, copy and go together, or a new file under the old name would pick up the old
// log. Failures throw CDaoException* (3024 no file, 3051 a file error).
#pragma once

#include <string>

namespace orvia::db {

// A consistent copy of a database that others may have open, committed log included; the
// target is replaced at once, never left half written.
void copyDatabaseFile(const std::string& source, const std::string& target);

// Removes the file and its log files; a missing file is no failure.
void removeDatabaseFile(const std::string& path);

// Moves a closed database to a name that must not exist yet (3051 when it does); its committed
// log is folded into it first.
void renameDatabaseFile(const std::string& from, const std::string& to);

// Puts a closed database file (e.g. a compacted copy) in place of another, replacing it at once.
void replaceDatabaseFile(const std::string& source, const std::string& target);

} // namespace orvia::db
