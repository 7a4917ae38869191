/*
 * Runs a query against SQLite and walks its rows in one of two ways. Normally Open collects the
 * rowids into m_keys and m_pos indexes that list; loadCurrent fetches one row into m_row when a
 * field is asked for, and moving, or updating or deleting that row, drops m_row. Opened
 * forward-only, the query's statement stays in m_cursor instead, and calls that need the key list
 * are refused. Writing goes through m_pending: AddNew or Edit sets the mode, SetFieldValue fills
 * slots, and Update writes them or CancelUpdate drops them. Close must come before another Open.
 */
#include "platform/db/recordset.h"

#include <sqlite3.h>
#include <strings.h>

#include "platform/db/dao_errors.h"
#include "platform/db/dao_exception.h"
#include "platform/db/database.h"
#include "platform/db/sqlite_util.h"

using namespace orvia::db;

namespace {

// Decides both how a criterion is bound and whether its comparison gets COLLATE NOCASE, which
// folds ASCII letters only.
bool isText(const CDaoFieldInfo& f) {
    return f.m_nType == dbText || f.m_nType == dbMemo;
}

// The three pattern operators share the default case; its ESCAPE clause matches the backslashes
// likePattern puts before a literal % or _. Each text holds exactly one placeholder, which keeps
// the bind numbers in step with the conditions.
const char* opText(Op op) {
    switch (op) {
    case Op::Equal:
        return " = ?";
    case Op::NotEqual:
        return " <> ?";
    case Op::Less:
        return " < ?";
    case Op::LessEqual:
        return " <= ?";
    case Op::Greater:
        return " > ?";
    case Op::GreaterEqual:
        return " >= ?";
    default:
        return " LIKE ? ESCAPE '\\'";
    }
}

// A condition value bound for its column; a value that does not suit it is a criteria error.
void bindCriterion(Stmt& s, int index, const CDaoFieldInfo& f, Op op, const COleVariant& v) {
    if (op == Op::Contains || op == Op::BeginsWith || op == Op::EndsWith) {
        // A pattern is bound as text whatever the column's type, so a number column can be
        // searched for digits it contains.
        s.bind(index, std::string_view(likePattern(op, v.text())));
        return;
    }
    if (isText(f)) {
        s.bind(index, std::string_view(v.text()));
        return;
    }
    try {
        bindValue(s, index, f, v);
    } catch (CDaoException* e) {
        // The exception is thrown as a pointer, so it is released here before the criteria error
        // takes its place.
        e->Delete();
        throwDao(jet::kCriteriaMismatch, f.m_strName);
    }
}

} // namespace

CDaoRecordset::CDaoRecordset(CDaoDatabase* db) : m_pDatabase(db) {}

CDaoRecordset::~CDaoRecordset() = default;

// Builds the statement text first and binds afterwards. Conditions a = 1 AND b < 5 on table T,
// sorted by c descending, give SELECT T.rowid FROM T WHERE T.a = ? AND T.b < ? ORDER BY T.c DESC,
// T.rowid, with the names quoted. m_open is set last, so a throw on the way leaves the recordset
// closed.
void CDaoRecordset::Open(int type, const Query& query, int) {
    if (m_open)
        throwDao(jet::kInvalidOperation, "recordset already open");
    sqlite3* db = m_pDatabase->handle();
    auto fields = loadFields(db, query.table);
    if (fields.empty())
        throwDao(jet::kItemNotFound, query.table);
    m_fields = std::move(fields);
    // Stays -1 for a table without a counter column, an index no field has, so the shortcuts for
    // the key are then never taken.
    m_keyField = -1;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].m_lAttributes & dbAutoIncrField)
            m_keyField = int(i);
    }
    m_table = query.table;
    const std::string self = quoteIdent(m_table);
    const bool forward = type == dbOpenForwardOnly;
    std::string sql = "SELECT " + self + (forward ? ".*" : ".rowid") + " FROM " + self;
    if (query.join) {
        const Join& j = *query.join;
        auto other = loadFields(db, j.table);
        // Looks a name up among the joined table's columns and returns that table's own spelling,
        // so text from the query does not reach the statement unchecked.
        auto column = [&](const std::string& name) {
            for (const auto& f : other) {
                if (f.m_strName.size() == name.size() &&
                    strncasecmp(f.m_strName.data(), name.data(), name.size()) == 0)
                    return quoteIdent(j.table) + "." + quoteIdent(f.m_strName);
            }
            throwDao(jet::kItemNotFound, j.table + "." + name);
        };
        sql += " INNER JOIN " + quoteIdent(j.table) + " ON " + self + "." +
               quoteIdent(m_fields[size_t(fieldIndex(j.column))].m_strName) + " = " +
               column(j.otherColumn) + " WHERE " + column(j.filterColumn) + " = ?";
        // AND binds tighter than OR: without the parentheses, filter = ? AND a = ? OR b = ? would
        // let rows matching b past the join's filter.
        if (!query.where.empty())
            sql += " AND (";
    } else if (!query.where.empty()) {
        sql += " WHERE ";
    }
    for (size_t i = 0; i < query.where.size(); ++i) {
        const Condition& c = query.where[i];
        const CDaoFieldInfo& f = m_fields[size_t(fieldIndex(c.column))];
        // Dates are stored as text and compared with a date bound as text: without the plus,
        // the column's numeric affinity has SQLite try the bound date as a number at every row.
        if (f.m_nType == dbDate && c.op != Op::Contains && c.op != Op::BeginsWith &&
            c.op != Op::EndsWith)
            sql += "+";
        sql += self + "." + quoteIdent(f.m_strName);
        sql += opText(c.op);
        if (isText(f))
            sql += " COLLATE NOCASE";
        // The last condition's connector is ignored; each earlier one must have its own. The list
        // is not grouped, so a AND b OR c is read as (a AND b) OR c.
        bool last = i + 1 == query.where.size();
        if (!last && c.next == Connector::None)
            throwDao(jet::kSyntax, "conditions without a connector");
        if (!last)
            sql += c.next == Connector::And ? " AND " : " OR ";
    }
    if (query.join && !query.where.empty())
        sql += ")";
    sql += " ORDER BY ";
    if (!query.sortColumn.empty()) {
        sql += self + "." + quoteIdent(m_fields[size_t(fieldIndex(query.sortColumn))].m_strName);
        sql += query.ascending ? " ASC, " : " DESC, ";
    }
    // The rowid settles the order of rows with equal sort values, and is the whole order when no
    // sort column is given.
    sql += self + ".rowid";
    auto statement = std::make_unique<Stmt>(db, sql);
    Stmt& s = *statement;
    // The join's filter comes before the conditions in the statement, so it takes placeholder 1
    // and condition 0 moves to 2.
    const int first = query.join ? 2 : 1;
    if (query.join)
        s.bind(1, query.join->filterValue);
    for (size_t i = 0; i < query.where.size(); ++i) {
        const Condition& c = query.where[i];
        bindCriterion(s, int(i) + first, m_fields[size_t(fieldIndex(c.column))], c.op, c.value);
    }
    m_keys.clear();
    m_cursor.reset();
    m_cursorRows = 0;
    if (forward) {
        // The first row is fetched here, so a forward-only recordset opens on its first row and
        // MoveNext leads to the second.
        m_cursorAtEnd = !s.step();
        m_cursorRows = m_cursorAtEnd ? 0 : 1;
        m_cursor = std::move(statement);
    }
    // Running through to the end collects every key; the statement is a local and goes when Open
    // returns, so no read lock remains.
    while (!forward && s.step())
        m_keys.push_back(s.integer(0));
    m_deleted.assign(m_keys.size(), false);
    m_live = long(m_keys.size());
    // With rows this is the first one; without rows 0 equals m_keys.size(), which is already the
    // end.
    m_pos = 0;
    m_addedPos = -1;
    m_row.reset();
    m_mode = Mode::None;
    m_open = true;
}

// The prepared load and insert statements name the table just closed, so they must go before Open
// can pick another one.
void CDaoRecordset::Close() {
    m_open = false;
    m_cursor.reset();
    m_load.reset();
    m_insert.reset();
    m_insertColumns.clear();
    m_keys.clear();
    m_deleted.clear();
    m_live = 0;
    m_addedPos = -1;
    m_row.reset();
    m_mode = Mode::None;
}

void CDaoRecordset::requireOpen() const {
    if (!m_open)
        throwDao(jet::kObjectClosed, "recordset not open");
}

void CDaoRecordset::refuseForwardOnly() const {
    if (m_cursor)
        throwDao(jet::kInvalidOperation, "a forward-only recordset reads its rows once");
}

// Guards every use of m_keys[m_pos]. The position can be -1, m_keys.size(), or a row deleted
// through this recordset, where it stays until the next move.
void CDaoRecordset::requireCurrent() const {
    requireOpen();
    refuseForwardOnly();
    if (m_pos < 0 || size_t(m_pos) >= m_keys.size())
        throwDao(jet::kNoCurrentRecord);
    if (m_deleted[size_t(m_pos)])
        throwDao(jet::kRecordDeleted);
}

bool CDaoRecordset::IsEOF() const {
    requireOpen();
    if (m_cursor)
        return m_cursorAtEnd;
    // Cast to size_t, -1 becomes a huge number, so the sign test keeps "before the first row" from
    // counting as the end. A recordset whose rows are all deleted is at both ends at once.
    return size_t(m_pos) >= m_keys.size() && m_pos >= 0 ? true : GetRecordCount() == 0;
}

bool CDaoRecordset::IsBOF() const {
    requireOpen();
    if (m_cursor)
        return m_cursorRows == 0;
    return m_pos < 0 || GetRecordCount() == 0;
}

long CDaoRecordset::GetRecordCount() const {
    requireOpen();
    if (m_cursor)
        return m_cursorRows; // the rows reached so far
    return m_live;
}

// Walks past deleted entries and assigns m_pos only once a live row is found, so a throw leaves
// the position alone.
void CDaoRecordset::MoveFirst() {
    requireOpen();
    refuseForwardOnly();
    long i = 0;
    while (size_t(i) < m_keys.size() && m_deleted[size_t(i)])
        ++i;
    if (size_t(i) >= m_keys.size())
        throwDao(jet::kNoCurrentRecord);
    m_pos = i;
    m_row.reset();
}

void CDaoRecordset::MoveLast() {
    requireOpen();
    refuseForwardOnly();
    long i = long(m_keys.size()) - 1;
    while (i >= 0 && m_deleted[size_t(i)])
        --i;
    if (i < 0)
        throwDao(jet::kNoCurrentRecord);
    m_pos = i;
    m_row.reset();
}

void CDaoRecordset::MoveNext() {
    requireOpen();
    if (m_cursor) {
        if (m_cursorAtEnd)
            throwDao(jet::kNoCurrentRecord);
        m_cursorAtEnd = !m_cursor->step();
        m_cursorRows += m_cursorAtEnd ? 0 : 1;
        return;
    }
    if (size_t(m_pos) >= m_keys.size() && m_pos >= 0)
        throwDao(jet::kNoCurrentRecord);
    // With three keys and row 1 deleted, the position goes 0, 2, 3; 3 is the end, reached without
    // an error, and only the call after that throws. From -1 the first step lands on row 0.
    do
        ++m_pos;
    while (size_t(m_pos) < m_keys.size() && m_deleted[size_t(m_pos)]);
    m_row.reset();
}

void CDaoRecordset::MovePrev() {
    requireOpen();
    refuseForwardOnly();
    if (m_pos < 0)
        throwDao(jet::kNoCurrentRecord);
    // From the end this lands on the last live row, and from the first live row on -1, which is
    // IsBOF.
    do
        --m_pos;
    while (m_pos >= 0 && m_deleted[size_t(m_pos)]);
    m_row.reset();
}

// Ignores case and either returns a valid index or throws, so callers index m_fields with the
// result unchecked.
int CDaoRecordset::fieldIndex(std::string_view name) const {
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const auto& n = m_fields[i].m_strName;
        if (n.size() == name.size() && strncasecmp(n.data(), name.data(), n.size()) == 0)
            return int(i);
    }
    throwDao(jet::kItemNotFound, std::string(name));
}

void CDaoRecordset::GetFieldInfo(int index, CDaoFieldInfo& info) const {
    requireOpen();
    if (index < 0 || size_t(index) >= m_fields.size())
        throwDao(jet::kItemNotFound, "field " + std::to_string(index));
    info = m_fields[size_t(index)];
}

void CDaoRecordset::GetFieldInfo(std::string_view name, CDaoFieldInfo& info) const {
    requireOpen();
    info = m_fields[size_t(fieldIndex(name))];
}

void CDaoRecordset::loadCurrent() {
    requireCurrent();
    // A row already read is kept, so changes by other programs show only after m_row has been
    // dropped.
    if (m_row)
        return;
    if (!m_load)
        m_load = std::make_unique<Stmt>(
            m_pDatabase->handle(), "SELECT * FROM " + quoteIdent(m_table) + " WHERE rowid = ?");
    Stmt& s = *m_load;
    // SQLite refuses to bind to a statement that has been stepped and not reset.
    s.reset();
    s.bind(1, std::int64_t(m_keys[size_t(m_pos)]));
    bool found = false;
    try {
        found = s.step();
    } catch (...) {
        s.reset();
        throw;
    }
    if (!found) {
        s.reset();
        throwDao(jet::kRecordDeleted); // another program deleted it
    }
    std::vector<COleVariant> row;
    for (size_t i = 0; i < m_fields.size() && int(i) < s.columns(); ++i)
        row.push_back(readValue(s, int(i), m_fields[i]));
    s.reset(); // holds no read lock between calls
    m_row = std::move(row);
}

COleVariant CDaoRecordset::GetFieldValue(int index) {
    requireOpen();
    if (index < 0 || size_t(index) >= m_fields.size())
        throwDao(jet::kItemNotFound, "field " + std::to_string(index));
    if (m_cursor) {
        if (m_cursorAtEnd)
            throwDao(jet::kNoCurrentRecord);
        return readValue(*m_cursor, index, m_fields[size_t(index)]);
    }
    // During AddNew or Edit a value set but not yet written wins. An unset field reads as null in
    // a new row, while in an edited row it falls through to the stored value.
    if (m_mode != Mode::None && m_pending[size_t(index)])
        return *m_pending[size_t(index)];
    if (m_mode == Mode::Add)
        return COleVariant::null();
    // The counter of a row just added is its key: a log that adds a row and asks for its
    // number does not read the row back.
    if (index == m_keyField && m_pos == m_addedPos && !m_row &&
        m_fields[size_t(index)].m_nType == dbLong) {
        // Also reached when m_pos and m_addedPos are both -1, with nothing added and no current
        // row; this check throws then.
        requireCurrent();
        return COleVariant(std::int32_t(m_keys[size_t(m_pos)]));
    }
    loadCurrent();
    return (*m_row)[size_t(index)];
}

COleVariant CDaoRecordset::GetFieldValue(std::string_view name) {
    requireOpen();
    return GetFieldValue(fieldIndex(name));
}

void CDaoRecordset::SetFieldValue(int index, const COleVariant& value) {
    SetFieldValue(index, COleVariant(value));
}

void CDaoRecordset::SetFieldValue(int index, COleVariant&& value) {
    requireOpen();
    if (m_mode == Mode::None)
        throwDao(jet::kUpdateWithoutEdit);
    if (index < 0 || size_t(index) >= m_fields.size())
        throwDao(jet::kItemNotFound, "field " + std::to_string(index));
    if (index == m_keyField)
        throwDao(jet::kInvalidOperation, "the counter field cannot be set");
    // An empty slot and a slot holding a null differ: Update leaves the first column out of the
    // statement and writes the second. Setting a field twice keeps the later value.
    m_pending[size_t(index)] = std::move(value);
}

void CDaoRecordset::SetFieldValue(std::string_view name, const COleVariant& value) {
    requireOpen();
    SetFieldValue(fieldIndex(name), value);
}

void CDaoRecordset::AddNew() {
    requireOpen();
    refuseForwardOnly();
    // One empty slot per field; values left from an unfinished AddNew or Edit are dropped.
    m_pending.assign(m_fields.size(), std::nullopt);
    m_mode = Mode::Add;
}

void CDaoRecordset::Edit() {
    requireCurrent();
    // Reads the row unless it is already held, so one that another program deleted is refused here
    // rather than at Update.
    loadCurrent();
    m_pending.assign(m_fields.size(), std::nullopt);
    m_mode = Mode::Edit;
}

void CDaoRecordset::CancelUpdate() {
    requireOpen();
    if (m_mode == Mode::None)
        throwDao(jet::kUpdateWithoutEdit);
    m_mode = Mode::None;
    m_pending.clear();
}

// Writes just the fields that were set. If binding or the statement fails, the mode and m_pending
// survive, so the caller can correct a value and call again, or cancel.
void CDaoRecordset::Update() {
    requireOpen();
    if (m_mode == Mode::None)
        throwDao(jet::kUpdateWithoutEdit);
    sqlite3* db = m_pDatabase->handle();
    // Indexes go in ascending order, so setting the same fields in another order gives the same
    // list and reuses the prepared insert.
    std::vector<size_t> set;
    for (size_t i = 0; i < m_pending.size(); ++i) {
        if (m_pending[i])
            set.push_back(i);
    }
    if (m_mode == Mode::Add) {
        if (!m_insert || m_insertColumns != set) {
            std::string sql = "INSERT INTO " + quoteIdent(m_table);
            if (set.empty()) {
                // SQLite does not accept an empty column list, so a row with nothing set needs its
                // own form.
                sql += " DEFAULT VALUES";
            } else {
                std::string cols, marks;
                for (size_t k = 0; k < set.size(); ++k) {
                    cols += (k ? ", " : "") + quoteIdent(m_fields[set[k]].m_strName);
                    marks += k ? ", ?" : "?";
                }
                sql += " (" + cols + ") VALUES (" + marks + ")";
            }
            // Dropped before the new one is prepared: if that throws, the null pointer makes the
            // next Update build it again.
            m_insert.reset();
            m_insert = std::make_unique<Stmt>(db, sql);
            m_insertColumns = set;
        }
        Stmt& s = *m_insert;
        s.reset();
        for (size_t k = 0; k < set.size(); ++k)
            bindValue(s, int(k + 1), m_fields[set[k]], *m_pending[set[k]]);
        try {
            s.step();
        } catch (...) {
            s.reset();
            throw;
        }
        s.reset();
        // Taken before the key is added. With three keys and the position at 3, the new row gets
        // index 3 and the position moves to 4, so the recordset stays at its end instead of
        // sliding onto the new row.
        bool atEnd = size_t(m_pos) >= m_keys.size() && m_pos >= 0;
        m_addedPos = long(m_keys.size());
        // The row joins the end of the list whatever the sort order, and without a test against
        // the query's conditions.
        m_keys.push_back(sqlite3_last_insert_rowid(db));
        m_deleted.push_back(false);
        ++m_live;
        if (atEnd)
            m_pos = long(m_keys.size());
    } else if (!set.empty()) {
        requireCurrent();
        std::string sql = "UPDATE " + quoteIdent(m_table) + " SET ";
        for (size_t k = 0; k < set.size(); ++k)
            sql += (k ? ", " : "") + quoteIdent(m_fields[set[k]].m_strName) + " = ?";
        sql += " WHERE rowid = ?";
        Stmt s(db, sql);
        for (size_t k = 0; k < set.size(); ++k)
            bindValue(s, int(k + 1), m_fields[set[k]], *m_pending[set[k]]);
        s.bind(int(set.size() + 1), std::int64_t(m_keys[size_t(m_pos)]));
        s.step();
        // SQLite counts a matched row even when its values do not change, so zero means the row is
        // gone.
        if (sqlite3_changes(db) == 0)
            throwDao(jet::kRecordDeleted);
        m_row.reset();
    }
    m_mode = Mode::None;
    m_pending.clear();
}

void CDaoRecordset::Delete() {
    requireCurrent();
    sqlite3* db = m_pDatabase->handle();
    Stmt s(db, "DELETE FROM " + quoteIdent(m_table) + " WHERE rowid = ?");
    s.bind(1, std::int64_t(m_keys[size_t(m_pos)]));
    s.step();
    // The key is marked, not erased, so m_pos and m_addedPos keep their meaning. It is marked even
    // when another program deleted the row first, and the error follows. If the statement itself
    // throws, nothing is marked.
    m_deleted[size_t(m_pos)] = true;
    --m_live;
    m_row.reset();
    if (sqlite3_changes(db) == 0)
        throwDao(jet::kRecordDeleted);
}

// Has SQLite compare one stored row, so the column's own type rules apply. A row deleted by
// another program simply does not match.
bool CDaoRecordset::rowMatches(std::int64_t key, int field, const COleVariant& value) {
    const CDaoFieldInfo& f = m_fields[size_t(field)];
    Stmt s(m_pDatabase->handle(), "SELECT 1 FROM " + quoteIdent(m_table) + " WHERE rowid = ? AND " +
                                      quoteIdent(f.m_strName) + " = ?" +
                                      (isText(f) ? " COLLATE NOCASE" : ""));
    s.bind(1, key);
    bindCriterion(s, 2, f, Op::Equal, value);
    return s.step();
}

bool CDaoRecordset::FindFirst(std::string_view column, const COleVariant& value) {
    requireOpen();
    long was = m_pos;
    // FindNext starts one past m_pos, so -1 makes it begin at row 0.
    m_pos = -1;
    if (FindNext(column, value))
        return true;
    m_pos = was; // no match leaves the position where it was
    return false;
}

bool CDaoRecordset::FindNext(std::string_view column, const COleVariant& value) {
    requireOpen();
    refuseForwardOnly();
    int field = fieldIndex(column);
    std::optional<std::int64_t> wanted;
    if (field == m_keyField) {
        // SQLite converts the wanted value to an integer once, so text "12" finds key 12; the
        // search then runs over m_keys in memory, where other columns cost a query per row.
        Stmt probe(m_pDatabase->handle(), "SELECT CAST(? AS INTEGER)");
        bindCriterion(probe, 1, m_fields[size_t(field)], Op::Equal, value);
        probe.step();
        wanted = probe.integer(0);
    }
    for (long i = m_pos + 1; size_t(i) < m_keys.size(); ++i) {
        if (m_deleted[size_t(i)])
            continue;
        if (wanted ? m_keys[size_t(i)] == *wanted : rowMatches(m_keys[size_t(i)], field, value)) {
            m_pos = i;
            m_row.reset();
            return true;
        }
    }
    return false;
}
