// Saving the journal and caller-ID list: the file's name and kind, appending to a file that
// exists, entries the device never sent, and text columns.
#include "platform/testing/test_support.h"
#include "remote/devconsole/date_time.h"
#include "remote/devconsole/device_data.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace orvia::devconsole;
namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ListExport, NamesAppendingAndEntriesNeverSent) {
    CDeviceData data;
    std::vector<BYTE> sys(128, 0);
    sys[60] = 3; // three journal entries, one of them never sent
    ASSERT_TRUE(data.ValidateSysRecord(sys.data()));
    ASSERT_FALSE(data.AllocateData(TRUE)); // no setup block: the lists are there all the same
    auto& journal = data.GetJournal();
    ASSERT_EQ(journal.size(), 3u);
    std::time_t t = 0;
    ASSERT_TRUE(ParseDateTime("2026.03.04 09:05", t, 0));
    journal[0] = {"Ann", t, "Send", "G3", "1", "OK", "0", ""};
    journal[2] = {"Bo", kInvalidTime, "Recv", "ECM", "2", "NG", "5", ""};

    const fs::path dir = orvia::testing::makeTempDirectory("listsave");
    std::string chosen = (dir / "log").string();
    std::string offered;
    bool appendAnswer = true;
    int questions = 0;
    ListFileHost host;
    host.saveDialog = [&](const std::string& name) {
        offered = name;
        return chosen;
    };
    host.askAppend = [&] {
        ++questions;
        return appendAnswer;
    };
    host.iniValue = [](const char*, const char* key) {
        return std::string(key) == "IDC_LIST_OTHER" ? "Other party,120" : "";
    };
    ASSERT_TRUE(data.SaveListAs(4, host));
    EXPECT_EQ(offered, "Journal");
    EXPECT_EQ(questions, 0); // a new file
    const std::string first = readText(dir / "log.txt");
    const std::string entries =
        " 1   Ann                   03/04 09:05     Send       G3          1       OK         "
        "           0\r\n"
        " 3   Bo                    ?????????       Recv       ECM         2       NG         "
        "           5\r\n";
    EXPECT_EQ(first, std::string("     Other party") + std::string(80, ' ') + "\r\n\r\n" + entries);
    // Yes to the question: the entries again, without the titles.
    chosen = (dir / "log.txt").string();
    ASSERT_TRUE(data.SaveListAs(4, host));
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(readText(dir / "log.txt"), first + entries);
    // No: the file is replaced.
    appendAnswer = false;
    ASSERT_TRUE(data.SaveListAs(4, host));
    EXPECT_EQ(readText(dir / "log.txt"), first);
    // Cancelled, or another kind: nothing written.
    chosen.clear();
    EXPECT_FALSE(data.SaveListAs(4, host));
    EXPECT_FALSE(data.SaveListAs(3, host));
    host.usesCallDisplay = true;
    data.SaveListAs(5, host);
    EXPECT_EQ(offered, "Call Display");
}

} // namespace
