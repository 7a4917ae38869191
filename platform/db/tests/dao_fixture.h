// Shared by the database tests: a scratch folder, the Jet number a call throws, and the
// sqlite3 command-line tool as an outside reader of our files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/db/dao_exception.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/db/tabledef.h"
#include "platform/testing/test_support.h"

namespace orvia::db::test {

// The Jet error number the call throws, 0 when it succeeds.
template <class F> long jetOf(F&& f) {
    try {
        f();
    } catch (CDaoException* e) {
        long n = e->m_pErrorInfo->m_lErrorCode;
        e->Delete();
        return n;
    }
    return 0;
}

// Output of the sqlite3 tool run on the file with one command.
inline std::string sqliteTool(const std::filesystem::path& db, const std::string& command) {
    std::string cmd = "sqlite3 '" + db.string() + "' \"" + command + "\" 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// A log-like table: the counter, then one column of every kind.
inline void createLogTable(CDaoDatabase& db, const std::string& name, bool index = true) {
    CDaoTableDef td(&db);
    td.Create(name);
    auto field = [&](const char* n, short type, long size, long attr = dbUpdatableField) {
        CDaoFieldInfo f;
        f.m_strName = n;
        f.m_nType = type;
        f.m_lSize = size;
        f.m_lAttributes = attr;
        td.CreateField(f);
    };
    field("AutoNo", dbLong, 0, dbAutoIncrField);
    field("Date", dbDate, 24);
    field("Name", dbText, 54);
    field("Subject", dbMemo, 512);
    field("Pages", dbInteger, 2);
    field("Result", dbLong, 4);
    field("Ratio", dbSingle, 4);
    field("Cost", dbDouble, 8);
    if (index) {
        CDaoIndexInfo ix;
        ix.m_strName = "primary_key";
        ix.m_fields.push_back({"AutoNo", false});
        ix.m_bPrimary = true;
        td.CreateIndex(ix);
    }
    td.Append();
}

class DaoTest : public ::testing::Test {
protected:
    std::filesystem::path dir = orvia::testing::makeTempDirectory("dao");
    std::string path = (dir / "FaxLogENU.mdb").string();
};

} // namespace orvia::db::test
