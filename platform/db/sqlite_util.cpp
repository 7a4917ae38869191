/*
 * Carries values and errors between the DAO classes and SQLite. An SQLite failure goes through
 * throwSqlite, which turns the result code into a Jet number and throws; only stepRaw hands the
 * code back. Stmt owns one prepared statement from construction to destruction, with parameters
 * numbered from 1 and columns from 0. The declared column type, such as TEXT(54), is where a
 * field's type and size live: declaredType writes it, loadFields reads it back, and bindValue and
 * readValue convert according to the result.
 */
#include "platform/db/sqlite_util.h"

#include <optional>

#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/db/dao_errors.h"
#include "platform/db/dao_exception.h"

namespace orvia::db {

// Extended result codes keep the primary code in their low byte, so the mask lets one case serve a
// whole family: SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xff is 19, SQLITE_CONSTRAINT.
long jetFromSqlite(int rc) {
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return jet::kLocked;
    case SQLITE_CORRUPT:
        return jet::kCorrupt;
    case SQLITE_NOTADB:
        return jet::kUnrecognizedFormat;
    case SQLITE_FULL:
        return jet::kDiskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return jet::kFileInUse;
    case SQLITE_CONSTRAINT:
        return jet::kDuplicateKey;
    default:
        return jet::kGeneral;
    }
}

// The connection's message says more than the text for the code alone, but it describes the latest
// call on that connection, so call this before making any other call on db. With a null db only
// the generic text is available.
void throwSqlite(sqlite3* db, int rc) {
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    long number = jetFromSqlite(rc);
    // A relation's triggers refuse a change with a message of their own.
    if ((rc & 0xff) == SQLITE_CONSTRAINT && message) {
        // The comparison is for the whole message, so the trigger text must match the header
        // constant exactly; otherwise the number stays kDuplicateKey.
        if (std::string_view(message) == kRelatedRecordRequiredText)
            number = jet::kRelatedRecordRequired;
        else if (std::string_view(message) == kHasRelatedRecordsText)
            number = jet::kHasRelatedRecords;
    }
    throwDao(number, message ? message : "");
}

Stmt::Stmt(sqlite3* db, std::string_view sql) : m_db(db) {
    // The length is passed because a string_view need not end in a NUL.
    int rc = sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        // A constructor that throws gets no destructor call, so the handle is dealt with here.
        // After a failed prepare it is null, and finalizing null does nothing, which leaves the
        // connection's error message intact for throwSqlite.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throwSqlite(db, rc);
    }
}

Stmt::~Stmt() {
    sqlite3_finalize(m_stmt);
}

void Stmt::bindNull(int i) {
    sqlite3_bind_null(m_stmt, i);
}
void Stmt::bind(int i, std::int64_t v) {
    sqlite3_bind_int64(m_stmt, i, v);
}
void Stmt::bind(int i, double v) {
    sqlite3_bind_double(m_stmt, i, v);
}
void Stmt::bind(int i, std::string_view v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's string may go
    // away before step.
    sqlite3_bind_text(m_stmt, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
}

int Stmt::stepRaw() {
    return sqlite3_step(m_stmt);
}

bool Stmt::step() {
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throwSqlite(m_db, rc);
}

// sqlite3_reset keeps the bound values, so they are cleared separately; a parameter not bound
// again before the next run is then NULL rather than a leftover from the last one.
void Stmt::reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Stmt::columns() const {
    return sqlite3_column_count(m_stmt);
}
// Ask this before reading the column as another type: SQLite leaves the column type undefined
// after a conversion. readValue keeps that order.
bool Stmt::isNull(int col) const {
    return sqlite3_column_type(m_stmt, col) == SQLITE_NULL;
}
std::int64_t Stmt::integer(int col) const {
    return sqlite3_column_int64(m_stmt, col);
}
double Stmt::real(int col) const {
    return sqlite3_column_double(m_stmt, col);
}
std::string Stmt::text(int col) const {
    // The text is fetched before its byte count, because fetching may convert the value and the
    // count must be that of the converted text. NULL gives an empty string, so only isNull can
    // tell the two apart.
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
    return p ? std::string(p, size_t(sqlite3_column_bytes(m_stmt, col))) : std::string();
}

void exec(sqlite3* db, const char* sql) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throwSqlite(db, rc);
}

// The name a"b becomes "a""b". A NUL has to be refused because exec takes a C string, and the
// statement would end at that byte.
std::string quoteIdent(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == 0)
            throwDao(jet::kItemNotFound, "name holds a NUL");
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

namespace {

struct TypeName {
    short type;
    const char* name;
};
// Each name gives SQLite the affinity that suits the values: text for Text, Memo and Date.
const TypeName kTypes[] = {{dbInteger, "SMALLINT"}, {dbLong, "INTEGER"},  {dbSingle, "FLOAT"},
                           {dbDouble, "DOUBLE"},    {dbDate, "DATETIME"}, {dbText, "TEXT"},
                           {dbMemo, "LONGTEXT"}};

// Accepts a whole decimal number with spaces around it: " 42 " gives 42, while "12abc" fails
// because strtoll stops at the "a" and not at the end.
bool parseLong(std::string_view t, long long& out) {
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);
    if (t.empty() || t.size() > 24)
        return false;
    std::string s(t);
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    out = std::strtoll(s.c_str(), &end, 10);
    return errno == 0 && end && *end == 0;
}

bool parseDouble(std::string_view t, double& out) {
    std::string s(t);
    if (s.empty() || s.size() > 64)
        return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    while (end && *end == ' ')
        ++end;
    // strtod itself accepts "nan" and "inf" and returns infinity for "1e999"; isfinite turns all
    // of these away.
    return end && *end == 0 && end != s.c_str() && std::isfinite(out);
}

// Counts characters by skipping continuation bytes (10xxxxxx), so "é", stored as C3 A9, counts as
// 1.
size_t utf8Length(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

} // namespace

// A Text field of size 54 gives "TEXT(54)". The size is written even when it is 0, and a type
// outside kTypes throws.
std::string declaredType(const CDaoFieldInfo& f) {
    for (const auto& t : kTypes) {
        if (t.type == f.m_nType)
            return std::string(t.name) + "(" + std::to_string(f.m_lSize) + ")";
    }
    throwDao(jet::kInvalidOperation, "unknown field type");
}

void parseDeclaredType(std::string_view decl, CDaoFieldInfo& f) {
    size_t open = decl.find('(');
    // npos is the largest size_t, so min picks whichever of "(" and space is present, or the whole
    // string when neither is. "TEXT(54)" gives the name "TEXT" and, further down, the size 54.
    std::string_view name = decl.substr(0, std::min(open, decl.find(' ')));
    f.m_nType = dbText;
    for (const auto& t : kTypes) {
        // The length check is needed because strnicmp compares only as many characters as the
        // declaration has: "DOUB" or an empty name would otherwise match. A name that matches
        // nothing stays dbText.
        if (sqlite3_strnicmp(t.name, name.data(), int(name.size())) == 0 &&
            std::string_view(t.name).size() == name.size())
            f.m_nType = t.type;
    }
    f.m_lSize = 0;
    if (open != std::string_view::npos)
        f.m_lSize = std::atol(std::string(decl.substr(open + 1)).c_str());
}

std::vector<CDaoFieldInfo> loadFields(sqlite3* db, std::string_view table) {
    Stmt s(db, "SELECT name, type, pk FROM pragma_table_info(?) ORDER BY cid");
    s.bind(1, table);
    std::vector<CDaoFieldInfo> fields;
    while (s.step()) {
        CDaoFieldInfo f;
        f.m_strName = s.text(0);
        parseDeclaredType(s.text(1), f);
        // A counter is declared as plain INTEGER, with no size, and is the primary key; that
        // combination identifies it here. An ordinary Long carries its size, as in INTEGER(4).
        if (s.integer(2) != 0 && f.m_nType == dbLong && f.m_lSize == 0) {
            f.m_lSize = 4;
            f.m_lAttributes = dbAutoIncrField;
        }
        f.m_nOrdinalPosition = short(fields.size());
        fields.push_back(std::move(f));
    }
    return fields;
}

bool tableExists(sqlite3* db, std::string_view table) {
    Stmt s(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
    s.bind(1, table);
    return s.step();
}

std::string storedDate(const COleDateTime& d) {
    return d.Format("%Y-%m-%d %H:%M:%S");
}

namespace {

// The stored form of a date in the text a log writes ("2021/03/01 10:00:00", with "-" too, or a
// time of day alone), made without the round trip through the date's number; nothing for any
// other text, which takes that road.
std::optional<std::string> storedDateOfText(std::string_view t) {
    auto number = [&](size_t at, size_t n, int& v) {
        v = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return false;
            v = v * 10 + (t[i] - '0');
        }
        return true;
    };
    int y = 1899, mo = 12, d = 30, h = 0, mi = 0, se = 0;
    if (t.size() == 19) {
        // Both date separators must be the same, so "2007/08-28 06:04:00" does not match.
        if ((t[4] != '/' && t[4] != '-') || t[7] != t[4] || t[10] != ' ' || t[13] != ':' ||
            t[16] != ':' || !number(0, 4, y) || !number(5, 2, mo) || !number(8, 2, d) ||
            !number(11, 2, h) || !number(14, 2, mi) || !number(17, 2, se))
            return std::nullopt;
    } else if (t.size() == 8) {
        if (t[2] != ':' || t[5] != ':' || !number(0, 2, h) || !number(3, 2, mi) ||
            !number(6, 2, se))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    COleDateTime valid;
    // A well-formed text can still name a day that does not exist, such as February 30.
    if (valid.SetDateTime(y, mo, d, h, mi, se) != 0)
        return std::nullopt;
    std::string out = "0000-00-00 00:00:00";
    auto put = [&](size_t at, size_t n, int v) {
        // Digits are written from the right, so unused places become zeros: month 3 gives "03".
        for (size_t i = at + n; i-- > at; v /= 10)
            out[i] = char('0' + v % 10);
    };
    put(0, 4, y);
    put(5, 2, mo);
    put(8, 2, d);
    put(11, 2, h);
    put(14, 2, mi);
    put(17, 2, se);
    return out;
}

} // namespace

void bindValue(Stmt& s, int index, const CDaoFieldInfo& f, const COleVariant& v) {
    if (v.isNull()) {
        s.bindNull(index);
        return;
    }
    // Every failed conversion reports kConversion with the field's name.
    auto fail = [&]() { throwDao(jet::kConversion, f.m_strName); };
    switch (f.m_nType) {
    case dbInteger:
    case dbLong: {
        long long n = 0;
        switch (v.vt) {
        case VT_I2:
            n = v.iVal;
            break;
        case VT_I4:
            n = v.lVal;
            break;
        case VT_R4:
            // llround takes halves away from zero: 2.5 becomes 3 and -2.5 becomes -3. The range is
            // checked on the rounded number.
            n = std::llround(v.fltVal);
            break;
        case VT_R8:
            n = std::llround(v.dblVal);
            break;
        case VT_BSTR:
            if (!parseLong(v.str, n))
                fail();
            break;
        default:
            fail();
        }
        long long lo = f.m_nType == dbInteger ? std::numeric_limits<std::int16_t>::min()
                                              : std::numeric_limits<std::int32_t>::min();
        long long hi = f.m_nType == dbInteger ? std::numeric_limits<std::int16_t>::max()
                                              : std::numeric_limits<std::int32_t>::max();
        if (n < lo || n > hi)
            fail();
        s.bind(index, std::int64_t(n));
        return;
    }
    case dbSingle:
    case dbDouble: {
        double d = 0;
        switch (v.vt) {
        case VT_I2:
            d = v.iVal;
            break;
        case VT_I4:
            d = v.lVal;
            break;
        case VT_R4:
            d = v.fltVal;
            break;
        case VT_R8:
            d = v.dblVal;
            break;
        case VT_BSTR:
            if (!parseDouble(v.str, d))
                fail();
            break;
        default:
            fail();
        }
        // Narrowing first stores the value a Single can hold, so a later read as float gives the
        // same number.
        if (f.m_nType == dbSingle)
            d = double(float(d));
        s.bind(index, d);
        return;
    }
    case dbDate: {
        COleDateTime d;
        if (v.vt == VT_DATE) {
            d = COleDateTime(v.date);
        } else if (v.vt == VT_BSTR) {
            if (auto stored = storedDateOfText(v.str)) {
                s.bind(index, std::string_view(*stored));
                return;
            }
            auto p = COleDateTime::parse(v.str);
            if (!p)
                fail();
            d = *p;
        } else {
            fail();
        }
        // Year 100 is the earliest accepted here.
        if (d.GetYear() < 100)
            fail();
        s.bind(index, std::string_view(storedDate(d)));
        return;
    }
    default: {
        // A text value is bound from its own string (the statement copies it).
        std::string converted;
        const std::string& t = v.vt == VT_BSTR ? v.str : (converted = v.text());
        // The limit counts characters, not bytes, and applies to Text only. Size 0 means no limit,
        // and a Memo may exceed its declared size.
        if (f.m_nType == dbText && f.m_lSize > 0 && utf8Length(t) > size_t(f.m_lSize))
            throwDao(jet::kFieldTooSmall, f.m_strName);
        s.bind(index, std::string_view(t));
        return;
    }
    }
}

COleVariant readValue(const Stmt& s, int col, const CDaoFieldInfo& f) {
    if (s.isNull(col))
        return COleVariant::null();
    switch (f.m_nType) {
    case dbInteger:
        return COleVariant(std::int16_t(s.integer(col)));
    case dbLong:
        return COleVariant(std::int32_t(s.integer(col)));
    case dbSingle:
        return COleVariant(float(s.real(col)));
    case dbDouble:
        return COleVariant(s.real(col));
    case dbDate: {
        auto d = COleDateTime::parse(s.text(col));
        // The raw text is returned instead of an error, so callers can receive a string variant
        // from a Date column.
        if (!d) // written by another program in a form we do not read
            return COleVariant(s.text(col));
        return COleVariant(*d);
    }
    default:
        return COleVariant(s.text(col));
    }
}

} // namespace orvia::db
