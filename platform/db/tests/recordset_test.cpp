/*
 * Exercises CDaoRecordset against a real database file holding one table, SENDLOG. Rows are
 * written through one recordset and read back through another or through the sqlite3 tool, which
 * shows what is actually in the file. The tests cover conversion in both directions, refused
 * values, moving and editing, bound search conditions, sorting and the forward-only mode. Expected
 * failures are compared by Jet number.
 */
#include "platform/db/tests/dao_fixture.h"

#include "platform/db/dao_errors.h"

#include <functional>

namespace orvia::db::test {
namespace {

class RecordsetTest : public DaoTest {
protected:
    // GoogleTest builds a new fixture for each test, so each one starts with its own file and an
    // empty SENDLOG.
    void SetUp() override {
        db.Create(path);
        createLogTable(db, "SENDLOG");
    }
    // Adds one row and returns its counter key, which is field 0. The tests rely on MoveLast
    // landing on the row just added. Result is passed as text on purpose, so that it goes through
    // the conversion to a Long.
    long add(const std::string& name, int result = 0, const char* date = "2007/08/28 06:04:00") {
        CDaoRecordset rs(&db);
        rs.Open(dbOpenDynaset, {"SENDLOG"});
        rs.AddNew();
        rs.SetFieldValue("Name", COleVariant(name));
        rs.SetFieldValue("Result", COleVariant(std::to_string(result)));
        rs.SetFieldValue("Date", COleVariant(date));
        rs.Update();
        rs.MoveLast();
        return rs.GetFieldValue(0).lVal;
    }
    // Fills in the table itself, so callers may leave q.table empty, and returns the Name column
    // in the order the recordset gives it.
    std::vector<std::string> names(Query q) {
        q.table = "SENDLOG";
        CDaoRecordset rs(&db);
        rs.Open(dbOpenDynaset, q);
        std::vector<std::string> out;
        for (; !rs.IsEOF(); rs.MoveNext())
            out.push_back(rs.GetFieldValue("Name").str);
        return out;
    }
    CDaoDatabase db;
};

// Each case goes in as one variant type and must come out as the column's own: the text "-32768"
// comes back as a 16-bit integer, at the lower limit of the range.
TEST_F(RecordsetTest, ValuesOfEveryKindRoundTripAsTheyAreStored) {
    struct Case {
        const char* field;
        COleVariant in;
        COleVariant out;
        // A null pointer skips the check with the tool. The empty string in the last case is how
        // the tool prints NULL.
        const char* stored; // as the sqlite3 tool shows it
    };
    const Case cases[] = {
        {"Pages", COleVariant("-32768"), COleVariant(std::int16_t(-32768)), "-32768"},
        {"Result", COleVariant(std::int32_t(2147483647)), COleVariant(std::int32_t(2147483647)),
         "2147483647"},
        {"Ratio", COleVariant("0.5"), COleVariant(0.5f), "0.5"},
        {"Cost", COleVariant(1.25), COleVariant(1.25), "1.25"},
        {"Date", COleVariant("01:02:03"), COleVariant(COleDateTime(1899, 12, 30, 1, 2, 3)),
         "1899-12-30 01:02:03"},
        {"Date", COleVariant(COleDateTime(1850, 2, 28, 23, 59, 59)),
         COleVariant(COleDateTime(1850, 2, 28, 23, 59, 59)), "1850-02-28 23:59:59"},
        {"Name", COleVariant("it's 100% _a_; --"), COleVariant("it's 100% _a_; --"),
         "it's 100% _a_; --"},
        {"Name", COleVariant(std::string(54, 'n')), COleVariant(std::string(54, 'n')), nullptr},
        {"Subject", COleVariant(std::string(600, 's')), COleVariant(std::string(600, 's')),
         nullptr},
        {"Cost", COleVariant::null(), COleVariant::null(), ""},
    };
    for (const auto& c : cases) {
        CDaoRecordset rs(&db);
        rs.Open(dbOpenDynaset, {"SENDLOG"});
        // Only the field under test is set; the others are left out, which the table allows
        // because none is required.
        rs.AddNew();
        rs.SetFieldValue(c.field, c.in);
        rs.Update();
        rs.MoveLast();
        EXPECT_TRUE(rs.GetFieldValue(c.field) == c.out) << c.field << " " << c.in.text();
        long key = rs.GetFieldValue("AutoNo").lVal;
        if (c.stored) {
            // The command sits inside double quotes in the shell, so the quotes around the column
            // name are escaped once for C++ and once for the shell.
            std::string q = std::string("SELECT \\\"") + c.field +
                            "\\\" FROM SENDLOG WHERE AutoNo=" + std::to_string(key);
            EXPECT_EQ(sqliteTool(path, q), std::string(c.stored) + "\n") << c.field;
        }
    }
}

// Several values lie just past a limit: 32768 is one above the Integer range and 55 characters is
// one more than Name holds. The number 5 is refused for Date because that column takes only dates
// and text.
TEST_F(RecordsetTest, ValuesThatDoNotFitAreRefusedAndNothingIsWritten) {
    const struct {
        const char* field;
        COleVariant value;
        long jet;
    } cases[] = {
        {"Pages", COleVariant("32768"), jet::kConversion},
        {"Result", COleVariant("12abc"), jet::kConversion},
        {"Result", COleVariant("1; DROP TABLE SENDLOG"), jet::kConversion},
        {"Cost", COleVariant("nan"), jet::kConversion},
        {"Date", COleVariant("2007/02/30 00:00:00"), jet::kConversion},
        {"Date", COleVariant(std::int32_t(5)), jet::kConversion},
        {"Name", COleVariant(std::string(55, 'n')), jet::kFieldTooSmall},
    };
    for (const auto& c : cases) {
        CDaoRecordset rs(&db);
        rs.Open(dbOpenDynaset, {"SENDLOG"});
        rs.AddNew();
        rs.SetFieldValue(c.field, c.value);
        // SetFieldValue accepts the value; the conversion, and so the error, comes at Update.
        EXPECT_EQ(jetOf([&] { rs.Update(); }), c.jet) << c.field << " " << c.value.text();
        rs.CancelUpdate();
    }
    EXPECT_EQ(sqliteTool(path, "SELECT count(*) FROM SENDLOG"), "0\n");
    // The table is still empty here, so there is no row to move to or read, and Update has no
    // AddNew or Edit before it.
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, {"SENDLOG"});
    EXPECT_EQ(jetOf([&] { rs.Update(); }), jet::kUpdateWithoutEdit);
    EXPECT_EQ(jetOf([&] { rs.MoveFirst(); }), jet::kNoCurrentRecord);
    EXPECT_EQ(jetOf([&] { rs.GetFieldValue(0); }), jet::kNoCurrentRecord);
    EXPECT_EQ(jetOf([&] { rs.GetFieldValue("Nope"); }), jet::kItemNotFound);
    rs.AddNew();
    // The counter is assigned by the engine and cannot be set by hand, even on a new record.
    EXPECT_EQ(jetOf([&] { rs.SetFieldValue("AutoNo", COleVariant(std::int32_t(7))); }),
              jet::kInvalidOperation);
}

TEST_F(RecordsetTest, MovesFindsEditsAndDeletes) {
    long a = add("a"), b = add("b"), c = add("c");
    EXPECT_EQ(b, a + 1);
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, {"SENDLOG"});
    EXPECT_EQ(rs.GetRecordCount(), 3);
    // The key is given as text and must still match the numeric column.
    EXPECT_TRUE(rs.FindFirst("AutoNo", COleVariant(std::to_string(b))));
    EXPECT_EQ(rs.GetFieldValue("Name").str, "b");
    rs.MoveNext();
    EXPECT_EQ(rs.GetFieldValue("Name").str, "c");
    EXPECT_FALSE(rs.FindFirst("AutoNo", COleVariant(std::int32_t(c + 100))));
    EXPECT_EQ(rs.GetFieldValue("Name").str, "c"); // no match keeps the position
    // The row holds "a", so this also shows that a find ignores case.
    EXPECT_TRUE(rs.FindFirst("Name", COleVariant("A")));
    rs.Edit();
    rs.SetFieldValue("Name", COleVariant("a2"));
    rs.Update();
    EXPECT_EQ(rs.GetFieldValue("Name").str, "a2");
    // The position stays on the deleted record: reading fails until MoveNext goes on to "b".
    rs.Delete();
    EXPECT_EQ(jetOf([&] { rs.GetFieldValue(0); }), jet::kRecordDeleted);
    rs.MoveNext();
    EXPECT_EQ(rs.GetFieldValue("Name").str, "b");
    // From "b" the first move reaches "c" and the second the end. A further move from the end is
    // an error.
    rs.MoveNext();
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_EQ(jetOf([&] { rs.MoveNext(); }), jet::kNoCurrentRecord);

    // another connection deletes the current row under us
    rs.MoveFirst();
    // "a" is gone already, so MoveFirst stood on "b". The empty output also shows that the tool
    // ran without an error, since its error stream is captured too.
    EXPECT_EQ(sqliteTool(path, "DELETE FROM SENDLOG WHERE Name='b'"), "");
    EXPECT_EQ(jetOf([&] { rs.GetFieldValue(1); }), jet::kRecordDeleted);
    EXPECT_EQ(sqliteTool(path, "SELECT group_concat(Name) FROM SENDLOG"), "c\n");
}

// Names are chosen in pairs that would expose a wildcard: if "_" matched any character, "_b" would
// find "axb" as well as "a_b", and "%" would find every row instead of just "100%".
TEST_F(RecordsetTest, ConditionsAreBoundAndPatternsMatchLiterally) {
    for (const char* n : {"it's", "100%", "1000", "a_b", "axb", "x;y",
                          "O'Brien'; DROP TABLE SENDLOG; --", "5#2", "a*b", "back\\slash"})
        add(n);
    using V = std::vector<std::string>;
    const struct {
        Op op;
        const char* value;
        V want;
    } cases[] = {
        {Op::Equal, "it's", V{"it's"}},
        {Op::Equal, "IT'S", V{"it's"}}, // text compares without case, as the log search did
        {Op::Contains, "%", V{"100%"}},
        {Op::BeginsWith, "100", V{"100%", "1000"}},
        {Op::Contains, "_", V{"a_b"}},
        {Op::EndsWith, "_b", V{"a_b"}},
        {Op::Contains, ";", V{"x;y", "O'Brien'; DROP TABLE SENDLOG; --"}},
        {Op::Contains, "#", V{"5#2"}},
        {Op::Contains, "*", V{"a*b"}},
        {Op::Contains, "\\", V{"back\\slash"}},
        {Op::Equal, "O'Brien'; DROP TABLE SENDLOG; --", V{"O'Brien'; DROP TABLE SENDLOG; --"}},
        {Op::Equal, "' OR '1'='1", V{}},
    };
    for (const auto& c : cases) {
        Query q;
        q.where.push_back({"Name", c.op, COleVariant(c.value)});
        EXPECT_EQ(names(q), c.want) << c.value;
    }
    // All ten rows are still there after the names and values that contain SQL.
    EXPECT_EQ(sqliteTool(path, "SELECT count(*) FROM SENDLOG"), "10\n");
}

TEST_F(RecordsetTest, DateRangesSortingAndCriteriaErrors) {
    add("old", 1, "1890/01/01 00:00:00");
    add("mid", 2, "2007/08/28 06:04:00");
    add("new", 3, "2026/12/17 10:00:00");
    Query q;
    // The connector belongs to the condition before it and joins it to the next. This lower bound
    // leaves out "old", dated 1890, which lies before the zero point of the serial dates.
    q.where.push_back(
        {"Date", Op::GreaterEqual, COleVariant("1899/12/31 00:00:00"), Connector::And});
    q.where.push_back({"Date", Op::LessEqual, COleVariant("2030/01/01 00:00:00")});
    EXPECT_EQ(names(q), (std::vector<std::string>{"mid", "new"}));
    Query sorted;
    sorted.sortColumn = "Date";
    // The 1890 row must come last: the order has to hold for dates on both sides of 1899-12-30.
    sorted.ascending = false;
    EXPECT_EQ(names(sorted), (std::vector<std::string>{"new", "mid", "old"}));
    Query orq;
    orq.where.push_back({"Result", Op::Equal, COleVariant("1"), Connector::Or});
    orq.where.push_back({"Result", Op::Equal, COleVariant("3")});
    EXPECT_EQ(names(orq), (std::vector<std::string>{"old", "new"}));

    const struct {
        Condition cond;
        long jet;
    } bad[] = {
        {{"Missing", Op::Equal, COleVariant("x")}, jet::kItemNotFound},
        {{"Result", Op::Equal, COleVariant("1 OR 1=1")}, jet::kCriteriaMismatch},
        {{"Date", Op::Less, COleVariant("#2007#")}, jet::kCriteriaMismatch},
    };
    // The criteria are checked when the recordset is opened, and a failed Open leaves it closed.
    for (const auto& b : bad) {
        Query bq{"SENDLOG", {b.cond}};
        CDaoRecordset rs(&db);
        EXPECT_EQ(jetOf([&] { rs.Open(dbOpenDynaset, bq); }), b.jet);
        EXPECT_FALSE(rs.IsOpen());
    }
    // Two conditions with no connector between them are a syntax error; no And is assumed.
    Query noConnector{
        "SENDLOG",
        {{"Result", Op::Equal, COleVariant("1")}, {"Result", Op::Equal, COleVariant("2")}}};
    CDaoRecordset rs(&db);
    EXPECT_EQ(jetOf([&] { rs.Open(dbOpenDynaset, noConnector); }), jet::kSyntax);
    EXPECT_EQ(parseOp("_*"), Op::BeginsWith);
    EXPECT_FALSE(parseOp("; --"));
    EXPECT_EQ(parseConnector("or"), Connector::Or);
    EXPECT_FALSE(parseConnector("UNION"));
}

// A forward-only recordset gives the rows a dynaset of the same query gives, in the same order
// and with the same values, reads each once, and refuses every move but the next.
TEST_F(RecordsetTest, ForwardOnlyReadsWhatTheDynasetReadsOnce) {
    // Result holds the character code of the name, 97 for "a" up to 100 for "d". The condition
    // Result >= 98 therefore drops "a", and sorting by Name in descending order gives d, c, b.
    for (const char* n : {"d", "b", "a", "c"})
        add(n, int(n[0]), "2007/08/28 06:04:00");
    Query q{"SENDLOG", {{"Result", Op::GreaterEqual, COleVariant("98")}}, "Name", false};
    EXPECT_EQ(names(q), (std::vector<std::string>{"d", "c", "b"}));
    CDaoRecordset rs(&db);
    rs.Open(dbOpenForwardOnly, q);
    std::vector<std::string> read;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        read.push_back(rs.GetFieldValue("Name").str);
        // The code in Result must equal the first letter of the name read just before, so both
        // values come from the same row.
        EXPECT_EQ(rs.GetFieldValue("Result").lVal, read.back()[0]);
    }
    EXPECT_EQ(read, names(q));
    // Counted after the loop, when all three rows have been read.
    EXPECT_EQ(rs.GetRecordCount(), 3);
    // Returns the Jet number of the exception, or 0 when nothing is thrown or the exception
    // carries no error info.
    auto refused = [&](const std::function<void()>& op) -> long {
        try {
            op();
        } catch (CDaoException* e) {
            long n = e->m_pErrorInfo ? e->m_pErrorInfo->m_lErrorCode : 0;
            e->Delete();
            return n;
        }
        return 0;
    };
    EXPECT_EQ(refused([&] { rs.MoveNext(); }), jet::kNoCurrentRecord);
    EXPECT_EQ(refused([&] { rs.GetFieldValue(0); }), jet::kNoCurrentRecord);
    // These are refused because of the recordset's type: the number is kInvalidOperation even
    // though the position is at the end, where MoveNext gives kNoCurrentRecord.
    for (const auto& op : std::vector<std::function<void()>>{
             [&] { rs.MoveFirst(); }, [&] { rs.MovePrev(); }, [&] { rs.MoveLast(); },
             [&] { rs.AddNew(); }, [&] { rs.Edit(); }, [&] { rs.Delete(); },
             [&] { rs.FindFirst("Name", COleVariant("a")); }})
        EXPECT_EQ(refused(op), jet::kInvalidOperation);
    rs.Close();
    CDaoRecordset none(&db);
    // With no matching row the recordset opens normally and is at its end from the start.
    none.Open(dbOpenForwardOnly, {"SENDLOG", {{"Name", Op::Equal, COleVariant("zz")}}});
    EXPECT_TRUE(none.IsEOF());
    EXPECT_EQ(none.GetRecordCount(), 0);
}

} // namespace
} // namespace orvia::db::test
