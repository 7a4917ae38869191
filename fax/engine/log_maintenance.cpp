// CFaxLogDatabase: the database file as a whole. Each operation closes the connection first;
// the log's users open their tables again afterwards. The file moves with its log files.
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "fax/engine/log_database.h"
#include "platform/db/dao_exception.h"
#include "platform/db/db_files.h"

namespace fs = std::filesystem;
namespace db = orvia::db;

std::string CFaxLogDatabase::GetCopyName() const {
    fs::path p(m_strDatabasePath);
    std::string name = p.filename().string();
    size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return (p.parent_path() / (name + "Back.MDB")).string();
}

BOOL CFaxLogDatabase::IsNotCopyName(LPCSTR path) const {
    return strcasecmp(path ? path : "", GetCopyName().c_str()) != 0;
}

void CFaxLogDatabase::CopyDatabase(LPCSTR target) {
    std::string to = target && *target ? std::string(target) : GetCopyName();
    try {
        db::copyDatabaseFile(m_strDatabasePath, to);
    } catch (CDaoException* e) {
        e->Delete(); // the copy's success is not reported
    }
}

BOOL CFaxLogDatabase::Repair() {
    Close(FALSE);
    try {
        CDaoWorkspace::RepairDatabase(m_strDatabasePath);
    } catch (CDaoException* e) {
        keepError(e);
        return FALSE;
    }
    return TRUE;
}

std::string CFaxLogDatabase::MakeCompactTempName() const {
    // Created exclusively under an unpredictable name, so nothing else can own it.
    std::string pattern = (fs::path(m_strFolder) / "dbXXXXXX.MDB").string();
    int fd = mkstemps(pattern.data(), 4);
    if (fd < 0)
        return {};
    ::close(fd);
    return pattern;
}

BOOL CFaxLogDatabase::Compact() {
    Close(FALSE);
    std::string temp = MakeCompactTempName();
    if (temp.empty()) {
        m_nLastError = 3051;
        m_strLastError = "no temporary file in " + m_strFolder;
        return FALSE;
    }
    std::error_code ec;
    fs::remove(temp, ec); // the compaction makes it
    try {
        CDaoWorkspace::CompactDatabase(m_strDatabasePath, temp, m_strLocale, m_nOptions);
    } catch (CDaoException* e) {
        keepError(e);
        db::removeDatabaseFile(temp);
        return FALSE;
    }
    // Put in place by a rename: the log is never half copied over.
    try {
        db::replaceDatabaseFile(temp, m_strDatabasePath);
    } catch (CDaoException* e) {
        keepError(e);
        fs::remove(temp, ec);
        return FALSE;
    }
    return TRUE;
}

BOOL CFaxLogDatabase::DeleteFile() {
    if (m_database.IsOpen())
        Close(TRUE);
    try {
        db::removeDatabaseFile(m_strDatabasePath);
    } catch (CDaoException* e) {
        keepError(e);
        return FALSE;
    }
    return TRUE;
}

BOOL CFaxLogDatabase::RenameToBackup() {
    Close(FALSE);
    fs::path p(m_strDatabasePath);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y_%m_%d_%H_%M", &local);
    std::string name =
        "BackUp_" + std::string(stamp) + "_" + p.stem().string() + "_" + p.extension().string();
    try {
        db::renameDatabaseFile(m_strDatabasePath, (p.parent_path() / name).string());
    } catch (CDaoException* e) {
        keepError(e);
        return FALSE;
    }
    return TRUE;
}
