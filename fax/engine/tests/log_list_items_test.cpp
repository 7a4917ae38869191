// The log list items: values as the list shows them, comparison by column, and the sort of a
// log read back from the database against the sqlite3 tool's ORDER BY on the same file.
#include "fax/engine/log_list_items.h"

#include <algorithm>
#include <cstring>

#include "fax/engine/tests/log_fixture.h"

namespace orvia::faxengine::test {
namespace {

TEST(LogListItems, ValuesAreTakenAsTheListShowsThem) {
    SENDLOGRECORD s{};
    std::memset(s.name, 'N', sizeof s.name); // fills its width: no NUL
    std::strcpy(s.recipientNumber, "0456");
    s.pages = 12;
    s.result = 264;
    s.unsendKey = 77;
    s.duration = {0, 0, 0, 1, 2, 3};
    const CSendLogData item(s);
    EXPECT_EQ(item.m_strName, std::string(54, 'N'));
    EXPECT_EQ(item.m_strNumber, "0456");
    EXPECT_EQ(item.m_strPages, "12");
    EXPECT_EQ(item.m_strResult, "264");
    EXPECT_EQ(item.m_nUnsendKey, 77);
    EXPECT_EQ(item.m_duration.minute, 2);

    UNSENDLOGRECORD u{};
    u.retries = 3;
    u.status = 5;
    const CUnsendLogData job(u);
    EXPECT_EQ(job.m_strRetries, "3");
    EXPECT_EQ(job.m_strStatus, "5");

    char field[6];
    std::memset(field, 'x', sizeof field);
    CSendLogData::CopyToField(field, "ab", 6);
    EXPECT_EQ(std::string(field, 6), std::string("ab\0\0\0\0", 6));
    CSendLogData::CopyToField(field, "abcdefgh", 6);
    EXPECT_EQ(std::string(field, 6), "abcdef");
    CSendLogData::CopyToField(nullptr, "abc", 6); // nothing done
}

TEST(LogListItems, ItemsCompareByTheColumnsOfTheirFolder) {
    RECEIVELOGRECORD a{}, b{};
    std::strcpy(a.senderInfo, "abc");
    std::strcpy(b.senderInfo, "ABD");
    a.pages = 9;
    b.pages = 10;
    a.duration = {0, 0, 0, 0, 59, 59};
    b.duration = {0, 0, 0, 1, 0, 0};
    a.date = {2026, 12, 18, 10, 0, 1};
    b.date = {2026, 12, 18, 10, 0, 0};
    std::strcpy(a.subject, "same");
    std::strcpy(b.subject, "same");
    const CRecvLogData x(a, 0), y(b, 1);
    struct Case {
        int column;
        int expected;
    };
    // sender, date, subject, reception time, pages, result; then out of range.
    const Case cases[] = {{0, -1}, {1, 1}, {2, 0}, {3, -1}, {4, -1}, {5, 0}, {6, 0}, {-1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(x.Compare(&y, c.column), c.expected);
        EXPECT_EQ(y.Compare(&x, c.column), -c.expected);
    }
    EXPECT_EQ(x.Compare(nullptr, 0), 0);
    // Texts that differ only in case: ordered by case, consistently both ways.
    EXPECT_NE(CompareLogText("abc", "ABC"), 0);
    EXPECT_EQ(CompareLogText("abc", "ABC"), -CompareLogText("ABC", "abc"));
    EXPECT_EQ(CompareLogText("Zoë", "Zoë"), 0);

    UNSENDLOGRECORD p{}, q{};
    p.status = 4;
    q.status = 10;
    std::strcpy(p.name, "b");
    std::strcpy(q.name, "A");
    const CUnsendLogData m(p), n(q);
    EXPECT_EQ(m.Compare(&n, 0), 1);  // name, case ignored
    EXPECT_EQ(m.Compare(&n, 5), -1); // status as numbers
}

// The order the items give a sent log read back from its file is the order the sqlite3 tool
// gives with ORDER BY on the same column (ties in row order).
TEST_F(LogTest, ItemsSortAReadBackLogAsTheToolOrdersIt) {
    CFaxLogDatabase db(dir.string());
    int slots[3];
    SHORT err = 0;
    ASSERT_TRUE(OpenLogTables(db, slots, &err));
    constexpr int kRows = 500;
    ASSERT_EQ(db.OpenRecordset(slots[0], nullptr, 1), 0);
    for (int i = 0; i < kRows; ++i) {
        SENDLOGRECORD r{};
        r.date = {2020 + i % 3, 1 + i * 7 % 12, 1 + i * 13 % 28, i % 24, i * 11 % 60, i % 7};
        r.duration = {0, 0, 0, i % 2, i * 17 % 60, i * 3 % 60};
        r.pages = i * 37 % 23;
        r.result = i % 5 == 0 ? 9118 : i % 3 ? 0 : 64;
        std::snprintf(r.name, sizeof r.name, "n%d", i);
        ASSERT_GT(db.AddRecord(slots[0], &r, sizeof r, &err), 0);
    }
    db.CloseRecordset(slots[0]);
    std::vector<SENDLOGRECORD> rows(kRows);
    std::vector<std::int32_t> keys(kRows);
    ASSERT_TRUE(db.ReadAllRecords(slots[0], rows.data(), sizeof(SENDLOGRECORD), keys.data(), kRows,
                                  &err, nullptr, 1));
    db.Close(FALSE);
    const std::pair<int, const char*> columns[] = {{1, "Date"},
                                                   {4, "[Transmssion Time]"},
                                                   {5, "[Page number]"},
                                                   {6, "[Communication Result]"}};
    for (auto [column, name] : columns) {
        SCOPED_TRACE(name);
        std::vector<size_t> order(kRows);
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::vector<CSendLogData> items(rows.begin(), rows.end());
        std::stable_sort(order.begin(), order.end(), [&, column = column](size_t a, size_t b) {
            return items[a].Compare(&items[b], column) < 0;
        });
        std::string ours;
        for (size_t i : order)
            ours += std::to_string(keys[i]) + "\n";
        EXPECT_EQ(ours, sqliteTool(path, std::string("SELECT AutoNo FROM SENDLOG ORDER BY ") +
                                             name + ", AutoNo"));
    }
}

} // namespace
} // namespace orvia::faxengine::test
