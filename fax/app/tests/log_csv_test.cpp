// The log's CSV file, read back with Python's csv module.
#include "fax/app/log_csv.h"

#include "platform/mfc/msgbox.h"
#include "platform/testing/recording_window.h"
#include "platform/testing/test_support.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace orvia::faxapp {
namespace {

using Table = std::vector<std::vector<std::string>>;

// Python's csv reader on the file: the records, fields as read.
Table ReadWithPython(const std::filesystem::path& file) {
    const std::string command =
        "python3 -c \"import csv,sys\n"
        "for r in csv.reader(open(sys.argv[1], newline='', encoding='latin-1')):\n"
        "    sys.stdout.write(chr(31).join(r) + chr(30))\" '" +
        file.string() + "'";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    Table records;
    std::istringstream rows(out);
    for (std::string row; std::getline(rows, row, '\x1e');) {
        std::vector<std::string> fields;
        std::istringstream in(row);
        for (std::string field; std::getline(in, field, '\x1f');)
            fields.push_back(field);
        if (!row.empty() && row.back() == '\x1f')
            fields.emplace_back();
        records.push_back(fields);
    }
    return records;
}

std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class LogCsvTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        mfc::setMessageBoxHook([this](const mfc::MessageBoxRequest& r) {
            boxes.push_back(r.caption);
            return IDOK;
        });
    }
    void TearDown() override { mfc::setMessageBoxHook(nullptr); }

    std::filesystem::path folder = orvia::testing::makeTempDirectory("faxcsv");
    std::filesystem::path file = folder / "log.csv";
    FaxMessages messages{FaxMessageText};
    std::vector<std::string> boxes;
    orvia::testing::RecordingWindow view{"log view"};
};

const std::vector<std::string> kSentTitles = {"Date",  "Name",   "Number", "Subject",
                                              "Pages", "Result", "Time"};

TEST_F(LogCsvTest, FieldsReadBackAsTheListShowsThem) {
    struct Case {
        const char* name;
        std::vector<std::string> cells;
        std::vector<std::string> expected; // as the list shows them
    };
    const Case cases[] = {
        {"plain", {"2026/12/18 09:00", "Ann", "0123", "Offer", "3", "OK", "00:01:10"}, {}},
        {"quotes and commas", {"d", "Say \"hi\"", "1,2", "\"", ",", "", "x"}, {}},
        {"line breaks dropped",
         {"d", "n", "1", "two\r\nlines\n", "1", "OK", "t"},
         {"d", "n", "1", "twolines", "1", "OK", "t"}},
        {"code page bytes", {"d", "M\xfcller", "1", "s", "1", "OK", "t"}, {}},
    };
    LogListTexts list{kSentTitles, {}, {}};
    for (const Case& c : cases)
        list.cells.push_back(c.cells);
    ASSERT_TRUE(SaveCsv(messages, view, file.string(), list, true));
    EXPECT_TRUE(boxes.empty());

    const Table records = ReadWithPython(file);
    ASSERT_EQ(records.size(), std::size(cases) + 1);
    EXPECT_EQ(records[0], kSentTitles);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto& expected = cases[i].expected.empty() ? cases[i].cells : cases[i].expected;
        std::vector<std::string> shown;
        for (const std::string& cell : expected) // Python read the file as Latin-1, UTF-8 out
            shown.push_back(cell == "M\xfcller" ? "M\xc3\xbcller" : cell);
        EXPECT_EQ(records[i + 1], shown);
    }
    const std::string bytes = Bytes(file);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'),
              std::count(bytes.begin(), bytes.end(), '\r'));
}

TEST_F(LogCsvTest, SelectedRowsOnly) {
    struct Case {
        const char* name;
        std::vector<bool> selected;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"none selected", {false, false, false}, {}},
        {"first and last", {true, false, true}, {"a", "c"}},
        {"selection shorter than the list", {false, true}, {"b"}},
    };
    const std::vector<std::string> titles = {"Date", "Name"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogListTexts list{titles, {{"1", "a"}, {"2", "b"}, {"3", "c"}}, c.selected};
        ASSERT_TRUE(SaveCsv(messages, view, file.string(), list, false));
        const Table records = ReadWithPython(file);
        ASSERT_EQ(records.size(), c.names.size() + 1);
        EXPECT_EQ(records[0], titles);
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(records[i + 1].at(1), c.names[i]);
    }
    // All rows of an empty list: the header alone.
    ASSERT_TRUE(SaveCsv(messages, view, file.string(), LogListTexts{titles, {}, {}}, true));
    EXPECT_EQ(Bytes(file), "\"Date\",\"Name\"\r\n");
}

TEST_F(LogCsvTest, AFileThatCannotBeMadeIsReported) {
    const std::filesystem::path missing = folder / "no such folder" / "log.csv";
    LogListTexts list{{"Date"}, {{"1"}}, {}};
    EXPECT_FALSE(SaveCsv(messages, view, missing.string(), list, true));
    EXPECT_EQ(boxes, std::vector<std::string>{"Confirm to Save"});
    EXPECT_FALSE(std::filesystem::exists(missing));
}

} // namespace
} // namespace orvia::faxapp
