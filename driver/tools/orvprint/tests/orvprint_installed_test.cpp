// orvprint on the installed suite: a numbered five-page document printed with each of the
// player's layouts and decorations reaches the simulated device as the layout makes it. The
// device's stream is counted by the installed jobdump and its pictures decoded by jbgtopbm:
// every side shows the pages (or parts of them) where the layout puts them. Last, 2-up chosen
// by clicking through the printing preferences makes a plain orvprint of the document 2-up, and
// 2-up chosen on the sheet an application shows with its own settings prints its job 2-up.
#include "driver/emfplay/tests/numbered_pages.h"
#include "driver/emfplay/tests/sheet_pages.h"
#include "driver/include/drvdevmode.h"
#include "driver/rendercore/tests/driver_fixture.h"
#include "driver/ui/tools/prefs/prefs.h"
#include "platform/base/sysroot.h"
#include "platform/mfc/control.h"
#include "platform/mfc/mfc.h"
#include "platform/testing/modal_answer.h"
#include "tools/install/testing/installed_suite.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace numberedpages;
using orvia::testing::InstalledSuite;
using orvia::testing::PnmImage;

// The part of a sheet inside the rectangle.
PnmImage crop(const PnmImage& s, int x0, int y0, int x1, int y1) {
    PnmImage part;
    part.maxval = s.maxval;
    part.width = std::max(0, std::min(x1, s.width) - x0);
    part.height = std::max(0, std::min(y1, s.height) - y0);
    part.samples.resize(std::size_t(part.width) * std::size_t(part.height));
    for (int y = 0; y < part.height; ++y) {
        std::memcpy(part.samples.data() + std::size_t(y) * std::size_t(part.width),
                    s.samples.data() + std::size_t(y0 + y) * std::size_t(s.width) + x0,
                    std::size_t(part.width));
    }
    return part;
}

void clickOn(HWND control) {
    QWidget* w = orvia::mfc::widgetOf(control);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isEnabled());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// When the printer's sheet of this title shows, the user opens the Basic page's Pages per
// Sheet dialog, clicks 2 pages per sheet (`chose` then holds) and OK, then OK on the sheet.
void chooseTwoUpWhenTheSheetShows(const std::string& title, bool& chose) {
    orvia::testing::answerModalWhenShown(
        // Run later, when the sheet shows: `chose` is the caller's, which outlives the sheet.
        [&chose](QWidget* shown) {
            HWND sheet = orvia::mfc::hwndOfWidget(shown);
            HWND button = nullptr;
            ::EnumChildWindows(
                sheet,
                [](HWND child, LPARAM found) -> BOOL {
                    if (::GetDlgCtrlID(child) == 134) {
                        *reinterpret_cast<HWND*>(found) = child;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&button));
            ASSERT_NE(button, nullptr) << "the Basic page's Pages per Sheet button";
            orvia::testing::answerModalWhenShown(
                [&chose](QWidget* dialog) {
                    HWND d = orvia::mfc::hwndOfWidget(dialog);
                    clickOn(::GetDlgItem(d, 762)); // 2 pages per sheet
                    chose = true;
                    clickOn(::GetDlgItem(d, IDOK));
                },
                []() -> QWidget* {
                    HWND h = ::FindWindow(WC_DIALOG, "Pages per Sheet");
                    return h && ::IsWindowVisible(h) ? orvia::mfc::widgetOf(h) : nullptr;
                });
            clickOn(button);
            clickOn(::GetDlgItem(sheet, IDOK));
        },
        [title]() -> QWidget* {
            HWND h = ::FindWindow(WC_DIALOG, title.c_str());
            return h && ::IsWindowVisible(h) ? orvia::mfc::widgetOf(h) : nullptr;
        });
}

class InstalledOrvprint : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        orvia::mfc::ensureMfc(); // the preferences' sheet is a window of this process
        s_suite = new InstalledSuite();
    }
    static void TearDownTestSuite() {
        delete s_suite;
        s_suite = nullptr;
    }
    void SetUp() override {
        ASSERT_INSTALLED(*s_suite);
        m_dir = orvia::testing::makeTempDirectory("orvprint-installed");
        m_document = numberedDocument(m_dir, 5);
    }

    // What the device received since `from`, once it holds `sides` ended sides of a whole job.
    orvia::jobdump::JobStream deviceStream(std::size_t from, int sides) {
        orvia::jobdump::JobStream js;
        const auto until = std::chrono::steady_clock::now() + 240s;
        while (std::chrono::steady_clock::now() < until) {
            const auto bytes = rendertest::readBytes(s_suite->printCapture());
            js = orvia::jobdump::readJobStream(std::vector<std::uint8_t>(
                bytes.begin() + std::ptrdiff_t(std::min(from, bytes.size())), bytes.end()));
            if (js.pagesEnded >= sides && js.endsWithExit) {
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
        return js;
    }

    std::size_t captured() {
        std::error_code ec;
        const auto size = fs::file_size(s_suite->printCapture(), ec);
        return ec ? 0 : std::size_t(size);
    }

    // The installed orvprint on the installed printer; the decoded sides of its job.
    std::vector<PnmImage> print(const std::string& name, std::vector<std::string> options,
                                int sides, const fs::path& document = {}) {
        const std::size_t from = captured();
        std::vector<std::string> argv{"orvprint",
                                      "--printer",
                                      InstalledSuite::printer(),
                                      "--document",
                                      name,
                                      "--pbm",
                                      (document.empty() ? m_document : document).string()};
        argv.insert(argv.end(), options.begin(), options.end());
        const auto r = s_suite->run(argv, 300s);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        if (r.exitCode != 0) {
            return {};
        }
        const auto js = deviceStream(from, sides);
        EXPECT_TRUE(js.error.empty()) << js.error;
        // The installed jobdump counts the job's sides too.
        const auto bytes = rendertest::readBytes(s_suite->printCapture());
        const fs::path job = m_dir / (name + ".prn");
        std::ofstream(job, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()) + std::min(from, bytes.size()),
                   std::streamsize(bytes.size() - std::min(from, bytes.size())));
        const auto dump = s_suite->run({"jobdump", job.string()});
        const std::string count = std::to_string(sides);
        EXPECT_NE(dump.output.find("pages: " + count + " started, " + count + " ended"),
                  std::string::npos)
            << dump.output;
        std::vector<PnmImage> out;
        for (int p = 1; p <= js.pages; ++p) {
            out.push_back(rendertest::stackPage(js, p, m_dir));
        }
        EXPECT_EQ(int(out.size()), sides);
        return out;
    }

    // The pages of each side (pagesOnSide).
    static std::vector<std::vector<int>> pagesOn(const std::vector<PnmImage>& sides, int perSide) {
        std::vector<std::vector<int>> out;
        for (const PnmImage& s : sides) {
            out.push_back(pagesOnSide(s, perSide));
        }
        return out;
    }

    static InstalledSuite* s_suite;
    fs::path m_dir, m_document;
};

InstalledSuite* InstalledOrvprint::s_suite = nullptr;

TEST_F(InstalledOrvprint, EachLayoutPutsThePagesWhereItSays) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int perSide;
        std::vector<std::vector<int>> sides;
    } cases[] = {
        {"2-up", {"--pages-per-sheet", "2"}, 2, twoUp(5)},
        // Two sheets, both sides: the first holds (8) 1 | 2 (7), the second (6) 3 | 4 5; the
        // pages past the fifth are empty.
        {"booklet", {"--booklet"}, 2, {{0, 1}, {2, 0}, {0, 3}, {4, 5}}},
        // Each page over four sheets; the boxes at the top left of a page are on its first.
        {"poster 2x2", {"--poster", "2"}, 1, {{1}, {0}, {0}, {0}, {2}, {0}, {0}, {0}, {3}, {0},
                                              {0}, {0}, {4}, {0}, {0}, {0}, {5}, {0}, {0}, {0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sides = print(c.name, c.options, int(c.sides.size()));
        if (int(sides.size()) == int(c.sides.size())) {
            EXPECT_EQ(pagesOn(sides, c.perSide), c.sides);
        }
    }
}

TEST_F(InstalledOrvprint, AWatermarkIsDrawnAcrossTheMiddleOfEveryPage) {
    const auto sides = print("watermark", {"--watermark", "DRAFT"}, 5);
    ASSERT_EQ(sides.size(), 5u);
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE("side " + std::to_string(k));
        const PnmImage& s = sides[std::size_t(k - 1)];
        EXPECT_EQ(boxesIn(s, 0, 0, s.width, s.height / 4), k) << "the page's own boxes";
        const sheettest::Box b =
            sheettest::blackBox(crop(s, 0, s.height * 3 / 8, s.width, s.height * 5 / 8));
        ASSERT_GE(b.right, 0) << "the watermark";
        EXPECT_GT(b.right - b.left, b.bottom - b.top) << "level text";
        EXPECT_NEAR((b.left + b.right) / 2.0, s.width / 2.0, s.width * 0.05);
    }
}

TEST_F(InstalledOrvprint, AnOverlayMadeOfOneJobIsDrawnBehindEveryPageOfTheNext) {
    // The overlay: a page with one box low on its right, where the document's pages (opaque
    // pictures of 1,200 x 1,700 dots at the top left) leave it in sight.
    PnmImage form;
    form.width = 2400;
    form.height = 3000;
    form.maxval = 1;
    form.samples.assign(std::size_t(form.width) * std::size_t(form.height), 0);
    for (int y = 2300; y < 2600; ++y) {
        for (int x = 1600; x < 1900; ++x) {
            form.samples[std::size_t(y) * std::size_t(form.width) + std::size_t(x)] = 1;
        }
    }
    const fs::path formFile = m_dir / "form.pbm";
    orvia::testing::writePnm(formFile, form);
    const std::size_t before = captured();
    const auto made =
        s_suite->run({"orvprint", "--printer", InstalledSuite::printer(), "--document",
                      "make the overlay", "--pbm", formFile.string(), "--make-overlay", "Form1"},
                     300s);
    ASSERT_EQ(made.exitCode, 0) << made.output;
    // The player writes the file once it has the recorded job.
    const fs::path folder = orvia::base::userProfileDirectory() / "AppData" / "LocalLow";
    fs::path overlay;
    for (const auto until = std::chrono::steady_clock::now() + 120s;
         overlay.empty() && std::chrono::steady_clock::now() < until;) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (it->path().filename() == "Form1.POL" && fs::file_size(it->path()) > 288) {
                overlay = it->path();
            }
        }
        if (overlay.empty()) {
            std::this_thread::sleep_for(50ms);
        }
    }
    ASSERT_FALSE(overlay.empty()) << "the player wrote the overlay";

    const auto sides = print("overlay", {"--overlay", "Form1"}, 5);
    ASSERT_EQ(sides.size(), 5u);
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE("side " + std::to_string(k));
        const PnmImage& s = sides[std::size_t(k - 1)];
        EXPECT_EQ(boxesIn(s, 0, 0, s.width, 800), k) << "the page's own boxes";
        const sheettest::Box b = sheettest::blackBox(crop(s, 1300, 1800, s.width, s.height));
        ASSERT_GE(b.right, 0) << "the overlay's box";
        EXPECT_NEAR(b.left + 1300, 1600, 60);
        EXPECT_NEAR(b.right + 1300, 1900, 60);
        EXPECT_NEAR(b.top + 1800, 2300, 60);
        EXPECT_NEAR(b.bottom + 1800, 2600, 60);
    }
    // Making the overlay printed nothing.
    const auto bytes = rendertest::readBytes(s_suite->printCapture());
    const auto js = orvia::jobdump::readJobStream(std::vector<std::uint8_t>(
        bytes.begin() + std::ptrdiff_t(std::min(before, bytes.size())), bytes.end()));
    EXPECT_EQ(js.pagesEnded, 5) << "only the overlay job's sides";
}

// Settings nobody can print with are refused before anything is printed: two layouts at once,
// a poster size the player does not make, an empty text or name (the usage, 2), and an overlay
// name the driver does not take as a file name (1, saying why).
TEST_F(InstalledOrvprint, SettingsThatCannotPrintAreRefused) {
    struct Case {
        std::vector<std::string> options;
        int exitCode;
        const char* says;
    } cases[] = {
        {{"--booklet", "--poster", "2"}, 2, "usage: orvprint"},
        {{"--pages-per-sheet", "2", "--booklet"}, 2, "usage: orvprint"},
        {{"--poster", "5"}, 2, "usage: orvprint"},
        {{"--watermark", ""}, 2, "usage: orvprint"},
        {{"--overlay", "Form1", "--make-overlay", "Form2"}, 2, "usage: orvprint"},
        {{"--overlay", "../Form1"}, 1, "is not one the driver takes"},
        {{"--make-overlay", std::string(64, 'x')}, 1, "is not one the driver takes"},
    };
    const std::size_t before = captured();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.front() + " " + c.options.back());
        std::vector<std::string> argv{"orvprint", "--printer", InstalledSuite::printer(), "--pbm",
                                      m_document.string()};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        const auto r = s_suite->run(argv);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
    EXPECT_EQ(captured(), before) << "nothing reached the device";
}

// 2-up chosen as a user does it, in the printing preferences of the installed printer: the
// Basic page's Pages per Sheet button, 2 in its dialog, OK there and OK on the sheet. A plain
// orvprint afterwards prints the five pages on three sides. The installed drvprefs shows the
// same sheet; the clicks are made on the sheet of this process, whose driver modules are the
// installation's. This case leaves the printer's settings 2-up, so it comes last.
TEST_F(InstalledOrvprint, TwoUpChosenInThePreferencesLaysOutALaterPlainJob) {
    // The spooler is the installation's, running since the installer added the printer; a plain
    // query of the installed driver makes sure this process finds it there.
    const auto query = s_suite->run({"drvuicall", "--printer", InstalledSuite::printer(), "query"});
    ASSERT_EQ(query.exitCode, 0) << query.output;

    // The installed drvprefs shows the same sheet in a process of its own; closing it stores
    // nothing and says so.
    const std::string title = std::string(InstalledSuite::printer()) + " Properties";
    {
        orvia::testing::ChildProcess prefs =
            s_suite->start({"drvprefs", InstalledSuite::printer()});
        HWND shown = nullptr;
        for (const auto until = std::chrono::steady_clock::now() + 120s;
             !shown && prefs.started() && !prefs.exitCode() &&
             std::chrono::steady_clock::now() < until;) {
            shown = ::FindWindow(WC_DIALOG, title.c_str());
            if (!shown) {
                std::this_thread::sleep_for(50ms);
            }
        }
        ASSERT_NE(shown, nullptr) << "the installed drvprefs shows the printer's sheet";
        ASSERT_TRUE(::PostMessage(shown, WM_CLOSE, 0, 0));
        EXPECT_EQ(prefs.waitExit(60s), std::optional<int>(1)) << "cancelled";
    }

    bool chose = false;
    chooseTwoUpWhenTheSheetShows(title, chose);
    std::string problem;
    ASSERT_EQ(orvia::drvprefs::EditPrintingPreferences(InstalledSuite::printer(), problem),
              orvia::drvprefs::kSaved)
        << problem;
    ASSERT_TRUE(chose);

    const auto sides = print("preferences 2-up", {}, 3);
    if (sides.size() == 3) {
        EXPECT_EQ(pagesOn(sides, 2), twoUp(5));
    }
}

// An application that knows only the public settings hands them to the printer's sheet (as its
// print setup does): OK gives back the driver's whole devmode with the 2-up chosen on the
// sheet, and the application's four pages printed with it come out on two sides.
TEST_F(InstalledOrvprint, AnApplicationsPublicSettingsComeBackFromTheSheetWithTheChoicesMade) {
    LPSTR name = const_cast<LPSTR>(InstalledSuite::printer());
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinter(name, &printer, nullptr));
    DEVMODEA in{};
    std::strncpy(reinterpret_cast<char*>(in.dmDeviceName), name, CCHDEVICENAME - 1);
    in.dmSpecVersion = DM_SPECVERSION;
    in.dmSize = sizeof in;
    in.dmFields = DM_ORIENTATION | DM_COPIES;
    in.dmOrientation = DMORIENT_PORTRAIT;
    in.dmCopies = 1;
    const LONG size = DocumentProperties(nullptr, printer, name, nullptr, nullptr, 0);
    ASSERT_GE(size, LONG(sizeof(DEVMODEA) + sizeof(DRVPRIVATE)));
    std::vector<BYTE> out(std::size_t(size), 0);

    const std::string title = std::string(InstalledSuite::printer()) + " Properties";
    bool chose = false;
    chooseTwoUpWhenTheSheetShows(title, chose);
    EXPECT_EQ(DocumentProperties(nullptr, printer, name, reinterpret_cast<DEVMODEA*>(out.data()),
                                 &in, DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER),
              1)
        << "OK";
    ClosePrinter(printer);
    ASSERT_TRUE(chose);
    const auto* settings = reinterpret_cast<const DEVMODEA*>(out.data());
    ASSERT_EQ(settings->dmDriverExtra, sizeof(DRVPRIVATE)) << "the driver's part came back";
    DRVPRIVATE priv{};
    std::memcpy(&priv, out.data() + settings->dmSize, sizeof priv);
    EXPECT_EQ(priv.wLayout, 1);
    EXPECT_EQ(priv.wNupPages, 2);

    const std::size_t from = captured();
    HDC dc = CreateDC("WINSPOOL", name, nullptr, settings);
    ASSERT_NE(dc, nullptr);
    DOCINFO di{sizeof(DOCINFO), "application 2-up", nullptr, nullptr, 0};
    ASSERT_GT(StartDoc(dc, &di), 0);
    for (int page = 1; page <= 4; ++page) {
        ASSERT_GT(StartPage(dc), 0);
        for (int box = 0; box < page; ++box) {
            RECT r{300 + box * 400, 300, 600 + box * 400, 600};
            FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
        ASSERT_GT(EndPage(dc), 0);
    }
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    const auto js = deviceStream(from, 2);
    EXPECT_TRUE(js.error.empty()) << js.error;
    EXPECT_EQ(js.pagesEnded, 2) << "four pages two to a side";
}

} // namespace
