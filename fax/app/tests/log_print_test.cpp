// Printing the log through a printer DC of the spooler layer into page images, read back by
// tesseract: the banner, the page number and the rows each page holds.
#include "fax/app/log_print.h"

#include "fax/app/telesend_texts.h"
#include "fax/app/tests/log_view_fixture.h"
#include "platform/db/tests/dao_fixture.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/file_printer.h"
#include "platform/testing/recording_window.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace orvia::faxapp {
namespace {

namespace fs = std::filesystem;
using orvia::db::test::sqliteTool;

// Fonts need Qt's GUI application; made before any test, so that the window layer does not make
// a core application first.
class FontsFirst : public ::testing::Environment {
public:
    void SetUp() override {
        HDC screen = GetDC(nullptr);
        TEXTMETRIC tm{};
        GetTextMetrics(screen, &tm);
        ReleaseDC(nullptr, screen);
    }
};
const auto* const kFontsFirst = ::testing::AddGlobalTestEnvironment(new FontsFirst);

// Larger print than the program's 7 points, so the OCR reads it safely.
std::string PrintTexts(unsigned id) {
    return id == 8070 ? "10" : TelesendText(id);
}

DEVMODEA Paper(short widthTenths, short lengthTenths) {
    DEVMODEA dm{};
    dm.dmSize = sizeof dm;
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH | DM_PRINTQUALITY | DM_YRESOLUTION;
    dm.dmPaperWidth = widthTenths;
    dm.dmPaperLength = lengthTenths;
    dm.dmPrintQuality = 300;
    dm.dmYResolution = 300;
    return dm;
}

class LogPrintTest : public test::LogViewFixture {
protected:
    LogPrintTest() : LogViewFixture("faxprint") {}
    // One sysroot for the suite: the test printer is added to the first one only.
    static void SetUpTestSuite() { orvia::testing::useFreshSysroot(); }
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenLogTables()); }
    void Rows(int n) {
        std::string sql = "INSERT INTO SENDLOG (Name, [Recipient Telephone Number], Subject, "
                          "[Page number]) VALUES ";
        for (int i = 1; i <= n; ++i)
            sql += std::string(i > 1 ? "," : "") + "('Row" + std::to_string(100 + i) +
                   "', '0711', 'two\nlines', 3)";
        sqliteTool(file.string(), sql + ";");
        ASSERT_EQ(model.Fill(connection.Database(), connection.LogSlot(0), kFolderSent), n);
        model.ApplySort(0, 1);
    }
    std::string Ocr(const fs::path& png) {
        // One thread: tesseract's threads spin for minutes on a loaded machine.
        setenv("OMP_THREAD_LIMIT", "1", 1);
        const fs::path out = folder / (png.stem().string() + ".txt");
        EXPECT_EQ(
            orvia::testing::runTool({"tesseract", png.string(), "-", "--psm", "6"}, {{}, out, {}}),
            0);
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    PCFAXSETTINGS settings{};
    LogListModel model{PrintTexts, LocalePictures{}, &settings};
    SelectedRows selection;
    LogPrinter printer{PrintTexts, LocalePictures{}};
};

TEST_F(LogPrintTest, LinesAreCellsCutToTheirPrintedWidths) {
    Rows(1);
    const std::string line = printer.LineOf(model, 0);
    std::vector<std::string> cells;
    std::size_t from = 0;
    for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
        cells.push_back(line.substr(from, tab - from));
    cells.push_back(line.substr(from));
    ASSERT_EQ(cells.size(), 7u);
    EXPECT_EQ(cells[0], "Row101");
    EXPECT_EQ(cells[2], "0711");
    EXPECT_EQ(cells[3], "twolines"); // one line, at most 19 characters
    EXPECT_EQ(cells[5].substr(0, 1), "3");
}

TEST_F(LogPrintTest, SelectedRowsSplitAtTheLinesPerPage) {
    Rows(40);
    // Every row but the fourth, fifth ... up to the page's lines plus five.
    const int pageWidth = 4600, pageHeight = 1500; // tenths of a millimetre, portrait
    DEVMODEA dm = Paper(pageHeight, pageWidth);
    PrintLogHooks hooks{[] { return IDOK; },
                        [&] {
                            return std::make_optional(
                                std::make_pair(std::string(orvia::testing::filePrinter()), dm));
                        },
                        (folder / "log.png").string()};
    std::vector<int> chosen;
    for (int row = 0; row < 40; ++row)
        if (row % 4 != 3)
            chosen.push_back(row);
    for (int row : chosen)
        selection.SetSelected(row, true);
    RunPrintLogCommand(printer, model, selection, messages, frame, hooks);
    EXPECT_TRUE(boxes.empty());
    const int perPage = printer.LinesPerPage();
    ASSERT_GT(perPage, 5);
    ASSERT_EQ(printer.Pages(), (int(chosen.size()) + perPage - 1) / perPage);
    ASSERT_GE(printer.Pages(), 2);

    const std::string page1 = Ocr(folder / "log-1.png");
    const std::string page2 = Ocr(folder / "log-2.png");
    EXPECT_NE(page1.find("Sent Log"), std::string::npos) << page1;
    EXPECT_NE(page1.find("Page 1"), std::string::npos) << page1;
    EXPECT_NE(page1.find("Recipient Telephone Number"), std::string::npos) << page1;
    EXPECT_NE(page2.find("Page 2"), std::string::npos) << page2;
    // Page 2 starts with the selection's row after the first page's last, in list order, and
    // the rows that were not selected never print.
    auto names = [](const std::string& text) {
        std::vector<std::string> found;
        const std::regex row("Row1[0-9][0-9]");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), row);
             it != std::sregex_iterator(); ++it)
            found.push_back(it->str());
        return found;
    };
    auto nameOf = [](int row) { return "Row" + std::to_string(101 + row); };
    const auto second = names(page2);
    ASSERT_FALSE(second.empty()) << page2;
    EXPECT_EQ(second.front(), nameOf(chosen[std::size_t(perPage)])) << page2;
    EXPECT_EQ(second.size(),
              std::min<std::size_t>(chosen.size() - std::size_t(perPage), std::size_t(perPage)))
        << page2;
    for (int row = 3; row < 40; row += 4)
        EXPECT_EQ(page1.find(nameOf(row)) == std::string::npos &&
                      page2.find(nameOf(row)) == std::string::npos,
                  true)
            << nameOf(row);
}

TEST_F(LogPrintTest, APageTooSmallForARowPrintsNothingAndSaysSo) {
    Rows(3);
    struct Case {
        const char* name;
        DEVMODEA paper;
        bool prints;
        bool fromLeftEdge;
    };
    const Case cases[] = {
        {"a table wider than the page starts at its left edge", Paper(1500, 1000), true, true},
        {"no room for one row", Paper(100, 3000), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        PrintLogHooks hooks{[] { return IDOK; },
                            [&] {
                                return std::make_optional(std::make_pair(
                                    std::string(orvia::testing::filePrinter()), c.paper));
                            },
                            (folder / "small.png").string()};
        RunPrintLogCommand(printer, model, selection, messages, frame, hooks);
        // Nothing selected: the box asks about every row of the folder first.
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.front(), "Sent Log\nPrint all of the log.\nIs it OK?");
        EXPECT_EQ(boxes.size() == 2 && boxes.back() == "Printing ended in failure.", !c.prints);
        if (c.prints)
            EXPECT_EQ(printer.Left(), 0);
    }
}

} // namespace
} // namespace orvia::faxapp
