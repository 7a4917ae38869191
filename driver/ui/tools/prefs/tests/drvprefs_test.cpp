// drvprefs on the delivered model: the sheet comes up through the spooler layer's document
// properties, the Basic page's choices are stored as the printer's settings on OK (not on
// Cancel), and a job printed afterwards carries them in its header, read back by jobdump's
// reader.
#include "driver/rendercore/tests/driver_fixture.h"
#include "driver/ui/tools/prefs/prefs.h"

#include "platform/gdi/gdi.h"
#include "platform/mfc/control.h"
#include "platform/mfc/mfc.h"
#include "platform/testing/modal_answer.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QComboBox>
#include <algorithm>
#include <functional>
#include <thread>

namespace {

using namespace rendertest;

HWND findChild(HWND parent, int id) {
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    ::EnumChildWindows(
        parent,
        [](HWND child, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            if (::GetDlgCtrlID(child) == s->id) {
                s->found = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool chooseData(HWND combo, long data) {
    const int count = int(::SendMessage(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        if (long(std::int32_t(::SendMessage(combo, CB_GETITEMDATA, WPARAM(i), 0))) == data) {
            auto* box = qobject_cast<QComboBox*>(orvia::mfc::widgetOf(combo));
            if (box) {
                box->setCurrentIndex(i);
                return true;
            }
        }
    }
    return false;
}

void click(HWND button) {
    auto* b = qobject_cast<QAbstractButton*>(orvia::mfc::widgetOf(button));
    ASSERT_NE(b, nullptr);
    b->click();
}

// Acts on the sheet once it is shown; whatever happens there, the sheet closes.
void whenSheetShown(std::function<void(HWND sheet)> act, std::string title = "Office Properties") {
    orvia::testing::answerModalWhenShown(
        [act](QWidget* w) {
            HWND sheet = orvia::mfc::hwndOfWidget(w);
            act(sheet);
            if (::IsWindow(sheet)) {
                ::PostMessage(sheet, WM_COMMAND, IDCANCEL, 0);
            }
        },
        [title]() -> QWidget* {
            HWND h = ::FindWindow(WC_DIALOG, title.c_str());
            return h && ::IsWindowVisible(h) ? orvia::mfc::widgetOf(h) : nullptr;
        });
}

DEVMODEA storedDevmode() {
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinter("Office", &h, nullptr));
    DWORD needed = 0;
    GetPrinter(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    EXPECT_TRUE(GetPrinter(h, 2, info.data(), needed, &needed));
    ClosePrinter(h);
    const auto* i = reinterpret_cast<const PRINTER_INFO_2A*>(info.data());
    DEVMODEA dm{};
    if (i->pDevMode) {
        dm = *i->pDevMode;
    }
    return dm;
}

class Preferences : public DriverTest {
protected:
    void SetUp() override {
        orvia::mfc::ensureMfc(); // the answering timers need the application first
        DriverTest::SetUp();
    }
    // One blank page on the printer's own settings; the job read back.
    orvia::jobdump::JobStream printBlank(const std::string& doc) {
        HDC dc = CreateDC("WINSPOOL", "Office", nullptr, nullptr);
        EXPECT_NE(dc, nullptr);
        const std::string out = (m_dir / (doc + ".prn")).string();
        DOCINFO di{sizeof(DOCINFO), doc.c_str(), out.c_str(), nullptr, 0};
        EXPECT_GT(StartDoc(dc, &di), 0);
        EXPECT_GT(StartPage(dc), 0);
        EXPECT_GT(EndPage(dc), 0);
        EXPECT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
        return readJob(doc);
    }
};

// The parameters of the first command record with the opcode; empty when there is none.
std::vector<std::uint8_t> firstCommand(const orvia::jobdump::JobStream& js, char opcode) {
    for (const auto& c : js.commands) {
        if (c.opcode == opcode) {
            return c.params;
        }
    }
    return {};
}

// The width in dots of the job's first band (the page's width as the device lays it out).
int bandWidth(const orvia::jobdump::JobStream& js) {
    const auto g = firstCommand(js, 'g');
    return g.size() == 4 ? g[0] | (g[1] << 8) : -1;
}

TEST_F(Preferences, OkStoresTheChoicesAndTheNextJobPrintsWithThem) {
    const auto before = printBlank("before-preferences");
    ASSERT_TRUE(before.error.empty()) << before.error;
    EXPECT_EQ(firstCommand(before, 'u'), std::vector<std::uint8_t>{0}) << "one-sided at first";

    bool chose = false;
    whenSheetShown([&](HWND sheet) {
        HWND orientation = findChild(sheet, 115), duplex = findChild(sheet, 125);
        ASSERT_NE(orientation, nullptr);
        ASSERT_NE(duplex, nullptr);
        EXPECT_TRUE(chooseData(orientation, 0x20000)) << "landscape";
        EXPECT_TRUE(chooseData(duplex, DMDUP_VERTICAL)) << "long-edge duplex";
        chose = true;
        click(::GetDlgItem(sheet, IDOK));
    });
    std::string problem;
    EXPECT_EQ(orvia::drvprefs::EditPrintingPreferences("Office", problem), orvia::drvprefs::kSaved)
        << problem;
    ASSERT_TRUE(chose);
    const DEVMODEA stored = storedDevmode();
    EXPECT_EQ(stored.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(stored.dmDuplex, DMDUP_VERTICAL);

    // A job of an application that brings no settings of its own prints with the stored ones.
    const auto after = printBlank("after-preferences");
    ASSERT_TRUE(after.error.empty()) << after.error;
    EXPECT_EQ(firstCommand(after, 'u'), std::vector<std::uint8_t>{1}) << "long-edge duplex";
    EXPECT_GT(bandWidth(after), bandWidth(before)) << "the landscape page is the wider one";
}

// Copies typed on the Output page are stored on OK and the next job prints that many.
TEST_F(Preferences, CopiesFromTheOutputPageReachTheJob) {
    const auto before = printBlank("before-copies");
    ASSERT_TRUE(before.error.empty()) << before.error;
    bool typed = false;
    whenSheetShown([&](HWND sheet) {
        auto* s = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(sheet));
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->SetActivePage(1));
        HWND copies = findChild(sheet, 162);
        ASSERT_NE(copies, nullptr) << "the Output page";
        ::SetWindowText(copies, "3");
        ::SendMessage(::GetParent(copies), WM_COMMAND, MAKEWPARAM(162, EN_KILLFOCUS),
                      LPARAM(copies));
        typed = true;
        click(::GetDlgItem(sheet, IDOK));
    });
    std::string problem;
    EXPECT_EQ(orvia::drvprefs::EditPrintingPreferences("Office", problem), orvia::drvprefs::kSaved)
        << problem;
    ASSERT_TRUE(typed);
    EXPECT_EQ(storedDevmode().dmCopies, 3);
    const auto after = printBlank("after-copies");
    ASSERT_TRUE(after.error.empty()) << after.error;
    EXPECT_TRUE(firstCommand(before, 'O').empty()) << "one copy asks for none";
    EXPECT_EQ(firstCommand(after, 'O'), (std::vector<std::uint8_t>{3, 0}));
    const auto collation = firstCommand(after, 's');
    ASSERT_EQ(collation.size(), 2u);
    EXPECT_EQ(collation[0], storedDevmode().dmCollate == 1 ? 1 : 0);
    EXPECT_EQ(after.pages, 1) << "the device makes the copies";
}

TEST_F(Preferences, CancelStoresNothing) {
    const DEVMODEA before = storedDevmode();
    whenSheetShown([&](HWND sheet) {
        HWND orientation = findChild(sheet, 115);
        ASSERT_NE(orientation, nullptr);
        EXPECT_TRUE(chooseData(orientation, 0x20000));
        click(::GetDlgItem(sheet, IDCANCEL));
    });
    std::string problem;
    EXPECT_EQ(orvia::drvprefs::EditPrintingPreferences("Office", problem),
              orvia::drvprefs::kCancelled);
    EXPECT_EQ(storedDevmode().dmOrientation, before.dmOrientation);
}

TEST_F(Preferences, TheToolAnswersItsUsageAndAnUnknownPrinter) {
    const std::string tool = (orvia::testing::binDirectory() / "drvprefs").string();
    auto help = orvia::testing::runProgram({tool, "--help"}, {}, 120s);
    EXPECT_EQ(help.exitCode, 0) << help.output;
    EXPECT_NE(help.output.find("usage: drvprefs"), std::string::npos);
    auto missing = orvia::testing::runProgram({tool, "No such printer"}, {}, 120s);
    EXPECT_EQ(missing.exitCode, 2) << missing.output;
    EXPECT_NE(missing.output.find("no printer"), std::string::npos) << missing.output;
}

// Acts on a dialog of that title once it is shown.
void whenDialogShown(const char* title, std::function<void(HWND dialog)> act) {
    orvia::testing::answerModalWhenShown([act](QWidget* w) { act(orvia::mfc::hwndOfWidget(w)); },
                                         [title]() -> QWidget* {
                                             HWND h = ::FindWindow(WC_DIALOG, title);
                                             return h && ::IsWindowVisible(h)
                                                        ? orvia::mfc::widgetOf(h)
                                                        : nullptr;
                                         });
}

// Each layout dialog's main case, chosen in the printing preferences of a printer on the
// simulated device: the settings are stored, an application's job on them is recorded, laid
// out by the player and reaches the device; the sheets are read back from the device's stream.
constexpr long kPaperA5 = 11;

struct LayoutRoadCase {
    const char* name;
    int button;         // the Basic page's layout button
    const char* dialog; // its dialog's title
    std::function<void(HWND dialog)> choose;
    int pages;  // the application's pages
    int sheets; // the device's sheet sides
    std::function<void(const std::vector<orvia::testing::PnmImage>&)> check;
};

// Page k of the application: k small boxes in a row near the top, or a box over the whole
// printable page for k = 0.
void drawPage(HDC dc, int k) {
    const int cx = GetDeviceCaps(dc, HORZRES), cy = GetDeviceCaps(dc, VERTRES);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    if (k == 0) {
        Rectangle(dc, 0, 0, cx, cy);
    }
    for (int i = 0; i < k; ++i) {
        const int x = cx / 10 + i * cx * 9 / 100;
        Rectangle(dc, x, cy / 10, x + cx * 6 / 100, cy / 10 + cy * 5 / 100);
    }
    SelectObject(dc, oldBrush);
}

struct Ink {
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
};
Ink inkOf(const orvia::testing::PnmImage& img) {
    Ink b;
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            if (img.samples[std::size_t(y) * std::size_t(img.width) + std::size_t(x)]) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
        }
    }
    return b;
}

// A printer "Desk" on the simulated device, whose recorded jobs the player prints.
class DeviceRoad : public Preferences {
protected:
    void SetUp() override {
        Preferences::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The player the driver hands recorded jobs to, from the build.
        const fs::path player = driverFolder() / "libemfplay64.so";
        fs::remove(player);
        fs::create_symlink(orvia::testing::binDirectory() / "libemfplay64.so", player);
        m_capture = m_dir / "device.bin";
        m_devsim = orvia::testing::ChildProcess(
            "devsim", {"--usb", "layoutsim", "--print-capture", m_capture.string()});
        ASSERT_TRUE(m_devsim.waitFor("ready", std::chrono::seconds(30)));
        addUsbPort("USB001", "layoutsim");
        addPrinter("Desk", "USB001", "Orvia MF4250");
    }
    void TearDown() override {
        m_devsim.writeLine("quit");
        m_devsim.waitExit(std::chrono::seconds(10));
        Preferences::TearDown();
    }
    // The device's stream once it holds `sides` ended sheet sides (or the time is up).
    // `from`: the capture's bytes of earlier jobs to pass over.
    orvia::jobdump::JobStream deviceStream(int sides, std::size_t from = 0) {
        orvia::jobdump::JobStream js;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(180);
        while (std::chrono::steady_clock::now() < until) {
            const std::vector<std::uint8_t> bytes = readBytes(m_capture);
            js = orvia::jobdump::readJobStream(std::vector<std::uint8_t>(
                bytes.begin() + std::ptrdiff_t(std::min(from, bytes.size())), bytes.end()));
            if (js.pagesEnded >= sides && js.endsWithExit) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return js;
    }
    fs::path m_capture;
    orvia::testing::ChildProcess m_devsim;
};

class LayoutRoad : public DeviceRoad, public ::testing::WithParamInterface<LayoutRoadCase> {};

TEST_P(LayoutRoad, TheDialogsChoiceReachesTheDevice) {
    const LayoutRoadCase& c = GetParam();
    bool chose = false;
    whenSheetShown(
        [&](HWND sheet) {
            HWND button = findChild(sheet, c.button);
            ASSERT_NE(button, nullptr);
            ASSERT_TRUE(::IsWindowEnabled(button)) << "the model offers the layout";
            whenDialogShown(c.dialog, [&](HWND dialog) {
                c.choose(dialog);
                chose = true;
                click(::GetDlgItem(dialog, IDOK));
            });
            click(button);
            click(::GetDlgItem(sheet, IDOK));
        },
        "Desk Properties");
    std::string problem;
    ASSERT_EQ(orvia::drvprefs::EditPrintingPreferences("Desk", problem), orvia::drvprefs::kSaved)
        << problem;
    ASSERT_TRUE(chose);

    // An application that brings no settings of its own.
    HDC dc = CreateDC("WINSPOOL", "Desk", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFO di{sizeof(DOCINFO), c.name, nullptr, nullptr, 0};
    ASSERT_GT(StartDoc(dc, &di), 0);
    for (int k = 1; k <= c.pages; ++k) {
        ASSERT_GT(StartPage(dc), 0);
        drawPage(dc, c.pages == 1 ? 0 : k);
        ASSERT_GT(EndPage(dc), 0);
    }
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);

    const auto js = deviceStream(c.sheets);
    ASSERT_TRUE(js.error.empty()) << js.error;
    EXPECT_EQ(js.pagesEnded, c.sheets);
    std::vector<orvia::testing::PnmImage> sheets;
    for (int p = 1; p <= js.pages; ++p) {
        sheets.push_back(stackPage(js, p, m_dir));
    }
    if (c.check && int(sheets.size()) == c.sheets) {
        c.check(sheets);
    }
}

INSTANTIATE_TEST_SUITE_P(
    MainCases, LayoutRoad,
    ::testing::Values(
        LayoutRoadCase{"2-up: four pages on two sides", 134, "Pages per Sheet",
                       [](HWND d) { click(::GetDlgItem(d, 762)); }, 4, 2, nullptr},
        LayoutRoadCase{"poster 2 x 2: one page over four sheets", 138, "Poster",
                       [](HWND d) { click(::GetDlgItem(d, 813)); }, 1, 4, nullptr},
        LayoutRoadCase{"zoom 50 %, centred: the page in the sheet's central quarter", 137, "Zoom",
                       [](HWND d) {
                           click(::GetDlgItem(d, 869));
                           ::SetWindowText(::GetDlgItem(d, 862), "50");
                       },
                       1, 1,
                       [](const std::vector<orvia::testing::PnmImage>& s) {
                           const Ink b = inkOf(s[0]);
                           EXPECT_NEAR(b.right - b.left, s[0].width / 2.0, s[0].width * 0.05);
                           EXPECT_NEAR((b.left + b.right) / 2.0, s[0].width / 2.0,
                                       s[0].width * 0.03);
                           EXPECT_NEAR((b.top + b.bottom) / 2.0, s[0].height / 2.0,
                                       s[0].height * 0.03);
                       }},
        LayoutRoadCase{"fit to A5: the sheet is the smaller paper", 136, "Fit to Output Paper Size",
                       [](HWND d) { EXPECT_TRUE(chooseData(::GetDlgItem(d, 673), kPaperA5)); }, 1,
                       1,
                       [](const std::vector<orvia::testing::PnmImage>& s) {
                           // A5 is 148 mm wide: about 3,500 dots at 600 dpi, less the margins;
                           // the application's Letter page is 5,100.
                           EXPECT_LT(s[0].width, 3500);
                           EXPECT_GT(s[0].width, 3000);
                           const Ink b = inkOf(s[0]);
                           EXPECT_GT(b.bottom - b.top, s[0].height * 9 / 10) << "filled";
                       }}),
    [](const ::testing::TestParamInfo<LayoutRoadCase>& i) {
        return "Button" + std::to_string(i.param.button);
    });

// A watermark chosen on the Effects page is stored with the settings and printed by the player
// on a page the application left blank: level text, moved right by a fifth of the page.
TEST_F(DeviceRoad, TheWatermarkFromTheEffectsPageIsPrintedWhereItIsPlaced) {
    bool chose = false;
    whenSheetShown(
        [&](HWND sheet) {
            auto* s = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(sheet));
            ASSERT_NE(s, nullptr);
            ASSERT_TRUE(s->SetActivePage(3));
            HWND box = findChild(sheet, 962);
            ASSERT_NE(box, nullptr) << "the Effects page";
            ASSERT_TRUE(::IsWindowEnabled(box)) << "the model offers watermarks";
            whenDialogShown("Watermark", [&](HWND d) {
                ::SetWindowText(::GetDlgItem(d, 464), "Road");
                ::SetWindowText(::GetDlgItem(d, 467), "CONFIDENTIAL");
                ::SetWindowText(::GetDlgItem(d, 472), "48");
                ::SetWindowText(::GetDlgItem(d, 476), "0");
                ::SendMessage(d, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 20),
                              LPARAM(::GetDlgItem(d, 495)));
                // Black from the colour dialog (the default light grey leaves no dots on the
                // device's black and white page).
                orvia::testing::answerModalWhenShown([](QWidget* shown) {
                    auto* colours = qobject_cast<QColorDialog*>(shown);
                    ASSERT_NE(colours, nullptr);
                    colours->setCurrentColor(Qt::black);
                    QMetaObject::invokeMethod(colours, "accept");
                });
                click(::GetDlgItem(d, 481));
                chose = true;
                click(::GetDlgItem(d, IDOK));
            });
            click(box);
            click(::GetDlgItem(sheet, IDOK));
        },
        "Desk Properties");
    std::string problem;
    ASSERT_EQ(orvia::drvprefs::EditPrintingPreferences("Desk", problem), orvia::drvprefs::kSaved)
        << problem;
    ASSERT_TRUE(chose);

    HDC dc = CreateDC("WINSPOOL", "Desk", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFO di{sizeof(DOCINFO), "watermark", nullptr, nullptr, 0};
    ASSERT_GT(StartDoc(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);

    const auto js = deviceStream(1);
    ASSERT_TRUE(js.error.empty()) << js.error;
    ASSERT_EQ(js.pagesEnded, 1);
    const orvia::testing::PnmImage sheet = stackPage(js, 1, m_dir);
    const Ink b = inkOf(sheet);
    ASSERT_GE(b.right, 0) << "the watermark is on the page";
    EXPECT_GT(b.right - b.left, b.bottom - b.top) << "level text";
    EXPECT_GT(b.right - b.left, sheet.width / 4) << "twelve letters of 48 points";
    EXPECT_NEAR((b.left + b.right) / 2.0, sheet.width * 0.7, sheet.width * 0.04);
    EXPECT_NEAR((b.top + b.bottom) / 2.0, sheet.height / 2.0, sheet.height * 0.04);
}

// An overlay made from one job on the Effects page and printed with the next: the first job's
// box is recorded into the user's overlay file, and the second job, blank itself, shows it.
TEST_F(DeviceRoad, AnOverlayMadeFromOneJobIsPrintedWithTheNext) {
    // The sheet's Effects page with its Overlay dialog, `choose` acting in the dialog.
    const auto chooseOverlay = [&](int button, std::function<void(HWND)> choose) {
        bool chose = false;
        whenSheetShown(
            [&](HWND sheet) {
                auto* s = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(sheet));
                ASSERT_NE(s, nullptr);
                ASSERT_TRUE(s->SetActivePage(3));
                HWND page = ::GetParent(findChild(sheet, 966));
                ASSERT_NE(page, nullptr) << "the Effects page";
                whenDialogShown("Overlay", [&](HWND d) {
                    choose(d);
                    chose = true;
                    click(::GetDlgItem(d, IDOK));
                });
                click(::GetDlgItem(page, button));
                click(::GetDlgItem(sheet, IDOK));
            },
            "Desk Properties");
        std::string problem;
        EXPECT_EQ(orvia::drvprefs::EditPrintingPreferences("Desk", problem),
                  orvia::drvprefs::kSaved)
            << problem;
        EXPECT_TRUE(chose);
    };
    const auto printOne = [&](const char* name, bool box) {
        HDC dc = CreateDC("WINSPOOL", "Desk", nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        DOCINFO di{sizeof(DOCINFO), name, nullptr, nullptr, 0};
        ASSERT_GT(StartDoc(dc, &di), 0);
        ASSERT_GT(StartPage(dc), 0);
        if (box) {
            const int cx = GetDeviceCaps(dc, HORZRES), cy = GetDeviceCaps(dc, VERTRES);
            HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_BRUSH));
            Rectangle(dc, cx / 10, cy / 10, cx * 3 / 10, cy * 2 / 10);
            SelectObject(dc, old);
        }
        ASSERT_GT(EndPage(dc), 0);
        EXPECT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
    };

    chooseOverlay(966, [](HWND d) {
        click(::GetDlgItem(d, 413));
        ::SetWindowText(::GetDlgItem(d, 418), "Form1");
    });
    printOne("make the overlay", true);
    const fs::path overlay = fs::path(orvia::base::userProfileDirectory()) / "AppData" / "LocalLow";
    bool made = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while (!made && std::chrono::steady_clock::now() < until) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(overlay, ec), end; !ec && it != end;
             it.increment(ec)) {
            made =
                made || (it->path().filename() == "Form1.POL" && fs::file_size(it->path()) > 288);
        }
        if (!made) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ASSERT_TRUE(made) << "the player wrote the overlay file";
    // Whatever the first job sent the device is passed over once the queue is empty.
    HANDLE desk = nullptr;
    ASSERT_TRUE(OpenPrinter("Desk", &desk, nullptr));
    DWORD jobs = 1;
    while (jobs > 0 && std::chrono::steady_clock::now() < until) {
        DWORD needed = 0;
        EnumJobs(desk, 0, 16, 1, nullptr, 0, &needed, &jobs);
        std::vector<BYTE> buffer(needed + 1);
        if (!EnumJobs(desk, 0, 16, 1, buffer.data(), needed, &needed, &jobs)) {
            jobs = needed ? 1 : 0;
        }
        if (jobs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ClosePrinter(desk);
    ASSERT_EQ(jobs, 0u) << "the overlay job ended";
    const std::size_t before = readBytes(m_capture).size();

    chooseOverlay(968, [](HWND d) { click(::GetDlgItem(d, 412)); });
    printOne("print with the overlay", false);
    const auto js = deviceStream(1, before);
    ASSERT_TRUE(js.error.empty()) << js.error;
    ASSERT_EQ(js.pagesEnded, 1);
    const orvia::testing::PnmImage sheet = stackPage(js, 1, m_dir);
    const Ink b = inkOf(sheet);
    ASSERT_GE(b.right, 0) << "the overlay is on the blank page";
    EXPECT_NEAR(b.left, sheet.width / 10.0, sheet.width * 0.03);
    EXPECT_NEAR(b.right, sheet.width * 3 / 10.0, sheet.width * 0.03);
    EXPECT_NEAR(b.top, sheet.height / 10.0, sheet.height * 0.03);
}

} // namespace
