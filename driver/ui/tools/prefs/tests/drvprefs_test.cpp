// drvprefs on the delivered model: the sheet comes up through the spooler layer's document
// properties, the Basic page's choices are stored as the printer's settings on OK (not on
// Cancel), and a job printed afterwards carries them in its header, read back by jobdump's
// reader.
#include "driver/emfplay/tests/sheet_pages.h"
#include "driver/include/drvdevmode.h"
#include "driver/include/job_records.h"
#include "driver/portquery64/tests/agent.h"
#include "driver/rendercore/tests/driver_fixture.h"
#include "driver/tools/ndfcompile/ndf_compiler.h"
#include "driver/ui/panel/core/driver_modules.h"
#include "driver/ui/panel/core/form_tray.h"
#include "driver/ui/panel/core/paper_model.h"
#include "driver/ui/panel/core/profile_store.h"
#include "driver/ui/panel/core/tests/model_fixture.h"
#include "driver/ui/panel/pages/device_page.h"
#include "driver/ui/panel/pages/overlay_dialog.h"
#include "driver/ui/panel/pages/ui_session.h"
#include "driver/ui/tools/prefs/prefs.h"
#include "driver/ui/tools/prefs/tests/list_box_text.h"

#include "platform/driverhelpers/tintlab64/colour_request.h"
#include "platform/driverhelpers/urlhop64/url_jump_request.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/control.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/file_dialog.h"
#include "platform/mfc/mfc.h"
#include "platform/mfc/msgbox.h"
#include "platform/spool/model.h"
#include "platform/spool/tests/spool_fixture.h"
#include "platform/testing/modal_answer.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QColorDialog>
#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QSlider>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

using namespace rendertest;
using prefstest::listLines;
using prefstest::windowText;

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

// Acts on the dialog of that title that holds the control, once it is shown.
void whenDialogWith(const char* title, int control, std::function<void(HWND dialog)> act) {
    orvia::testing::answerModalWhenShown(
        [act](QWidget* w) { act(orvia::mfc::hwndOfWidget(w)); },
        [title, control]() -> QWidget* {
            for (HWND h = ::FindWindowEx(nullptr, nullptr, WC_DIALOG, title); h;
                 h = ::FindWindowEx(nullptr, h, WC_DIALOG, title)) {
                if (::IsWindowVisible(h) && ::GetDlgItem(h, control)) {
                    return orvia::mfc::widgetOf(h);
                }
            }
            return nullptr;
        });
}

// Office's PRINTER_INFO_2 with the strings and the devmode behind it.
std::vector<BYTE> storedPrinterInfo() {
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinter("Office", &h, nullptr));
    DWORD needed = 0;
    GetPrinter(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    EXPECT_TRUE(GetPrinter(h, 2, info.data(), needed, &needed));
    ClosePrinter(h);
    return info;
}

DEVMODEA storedDevmode() {
    const std::vector<BYTE> info = storedPrinterInfo();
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
    orvia::jobdump::JobStream printBlank(const std::string& doc, const char* printer = "Office") {
        HDC dc = CreateDC("WINSPOOL", printer, nullptr, nullptr);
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
    EXPECT_EQ(firstCommand(after, 'u'), std::vector<std::uint8_t>{0}) << "still one-sided";
    EXPECT_EQ(storedDevmode().dmDuplex, DMDUP_SIMPLEX);
}

// The stored devmode's private part (the driver's own settings behind the public fields).
DRVPRIVATE storedPrivate() {
    const std::vector<BYTE> info = storedPrinterInfo();
    const auto* i = reinterpret_cast<const PRINTER_INFO_2A*>(info.data());
    DRVPRIVATE p{};
    if (i->pDevMode && i->pDevMode->dmDriverExtra >= sizeof p) {
        std::memcpy(&p, reinterpret_cast<const BYTE*>(i->pDevMode) + i->pDevMode->dmSize, sizeof p);
    }
    return p;
}

// Acts on a dialog of that title once it is shown.
void whenDialogShown(const char* title, std::function<void(HWND dialog)> act);

// A job of one page with a black box in its middle, read back.
orvia::jobdump::JobStream boxJob(const std::string& doc, const fs::path& dir);
long inkCount(const orvia::testing::PnmImage& page);

// The sheet closed with OK as it comes up: the printer's settings become the sheet's.
void storeTheSheetAsItIs() {
    whenSheetShown([](HWND sheet) { click(::GetDlgItem(sheet, IDOK)); });
    std::string problem;
    ASSERT_EQ(orvia::drvprefs::EditPrintingPreferences("Office", problem), orvia::drvprefs::kSaved)
        << problem;
}

// Toner save and the Font dialog on the Quality page: both are stored on OK, and toner save
// thins the ink of the next job's page.
TEST_F(Preferences, QualityPageTonerSaveAndFontsAreStoredAndTonerSaveReachesThePage) {
    storeTheSheetAsItIs();
    ASSERT_EQ(storedPrivate().wTonerSave, 0);
    const auto first = boxJob("before-toner-save", m_dir);
    ASSERT_TRUE(first.error.empty()) << first.error;
    const long before = inkCount(stackPage(first, 1, m_dir));
    bool fontShown = false;
    whenSheetShown([&](HWND sheet) {
        auto* s = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(sheet));
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->SetActivePage(2));
        HWND toner = findChild(sheet, 218);
        ASSERT_NE(toner, nullptr) << "the Quality page";
        ASSERT_TRUE(::IsWindowVisible(toner)) << "the model offers toner save";
        click(toner);
        HWND font = findChild(sheet, 221);
        ASSERT_TRUE(::IsWindowEnabled(font)) << "the Font button";
        whenDialogShown("Font", [&](HWND d) {
            fontShown = true;
            click(::GetDlgItem(d, 364)); // no device fonts
            click(::GetDlgItem(d, IDOK));
        });
        click(font);
        click(::GetDlgItem(sheet, IDOK));
    });
    std::string problem;
    ASSERT_EQ(orvia::drvprefs::EditPrintingPreferences("Office", problem), orvia::drvprefs::kSaved)
        << problem;
    EXPECT_TRUE(fontShown);
    const DRVPRIVATE stored = storedPrivate();
    EXPECT_EQ(stored.wTonerSave, 1);
    EXPECT_TRUE(stored.wFontMode & 0x8) << "no device fonts";
    const auto second = boxJob("after-toner-save", m_dir);
    ASSERT_TRUE(second.error.empty()) << second.error;
    const long after = inkCount(stackPage(second, 1, m_dir));
    ASSERT_GT(before, 10000);
    EXPECT_LT(after, before * 3 / 4) << "toner save prints the box lighter";
    EXPECT_GT(after, before / 4);
}

// The printer folder's printing preferences offer the Font dialog's substitution table and open
// it; an application's own print setup (its DocumentProperties) does not offer it.
TEST_F(Preferences, ThePrintingPreferencesOpenTheFontSubstitutionTable) {
    for (const bool preferences : {true, false}) {
        SCOPED_TRACE(preferences ? "printing preferences" : "an application's sheet");
        bool buttonShown = !preferences, tableShown = false;
        whenSheetShown([&](HWND sheet) {
            auto* s = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(sheet));
            ASSERT_NE(s, nullptr);
            ASSERT_TRUE(s->SetActivePage(2));
            HWND font = findChild(sheet, 221);
            ASSERT_NE(font, nullptr) << "the Quality page's Font button";
            whenDialogShown("Font", [&](HWND d) {
                HWND table = ::GetDlgItem(d, 365);
                buttonShown = ::IsWindowVisible(table) && ::IsWindowEnabled(table);
                if (buttonShown) {
                    whenDialogShown("Edit Substitution Table", [&](HWND t) {
                        tableShown = ::IsWindowVisible(::GetDlgItem(t, 367));
                        click(::GetDlgItem(t, IDCANCEL));
                    });
                    click(table);
                }
                click(::GetDlgItem(d, IDCANCEL));
            });
            click(font);
            click(::GetDlgItem(sheet, IDCANCEL));
        });
        if (preferences) {
            std::string problem;
            EXPECT_EQ(orvia::drvprefs::EditPrintingPreferences("Office", problem),
                      orvia::drvprefs::kCancelled)
                << problem;
        } else {
            HANDLE h = nullptr;
            ASSERT_TRUE(OpenPrinter(const_cast<LPSTR>("Office"), &h, nullptr));
            std::vector<BYTE> out(4096, 0);
            EXPECT_EQ(DocumentProperties(nullptr, h, const_cast<LPSTR>("Office"),
                                         reinterpret_cast<DEVMODEA*>(out.data()), nullptr,
                                         DM_IN_PROMPT | DM_OUT_BUFFER),
                      2)
                << "cancelled";
            ClosePrinter(h);
        }
        EXPECT_EQ(buttonShown, preferences);
        EXPECT_EQ(tableShown, preferences);
    }
}

std::string fieldText(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

// Settings that ask for the job information when printing (as an application hands them in):
// the print-time export the driver's module offers asks the user with them.
TEST_F(Preferences, JobInformationAskedAtPrintTime) {
    DRVPRIVATE stored = storedPrivate();
    stored.dwJobInfoFlags |= 0x30000u;

    // The record the rendering driver hands out for the job (its job-information escape).
    JOBINFORECORD record{};
    record.size = sizeof record;
    record.flags = stored.dwJobInfoFlags;
    const std::vector<std::uint8_t> dataFile =
        readBytes(orvia::testing::binDirectory() / "mf4250.ndf");
    HMODULE module = LoadLibrary((driverFolder() / "libdrvpanel64.so").string().c_str());
    ASSERT_NE(module, nullptr);
    using AskFn = int (*)(HANDLE, const void*, JOBINFORECORD*);
    auto ask = reinterpret_cast<AskFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "uiInputUserJobInformation")));
    ASSERT_NE(ask, nullptr);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinter("Office", &printer, nullptr));
    bool asked = false;
    whenDialogShown("Input Job Information", [&](HWND d) {
        asked = true;
        ::SetWindowText(::GetDlgItem(d, 277), "Bob");
        ::SetWindowText(::GetDlgItem(d, 279), "Minutes");
        click(::GetDlgItem(d, IDOK));
    });
    EXPECT_EQ(ask(printer, dataFile.data(), &record), 1);
    ClosePrinter(printer);
    FreeLibrary(module);
    EXPECT_TRUE(asked);
    EXPECT_EQ(fieldText(record.userName, 32), "Bob");
    EXPECT_EQ(fieldText(record.jobName, 84), "Minutes");
    EXPECT_EQ(record.flags & 0x30000u, 0u) << "answered";
}

// A custom paper made from the Basic page's Custom Paper list becomes the paper; the next job
// is laid out on it.
TEST_F(Preferences, CustomPaperFromTheBasicPageSizesTheJob) {
    bool made = false;
    whenSheetShown([&](HWND sheet) {
        HWND button = findChild(sheet, 113);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(::IsWindowEnabled(button)) << "the model offers custom papers";
        whenDialogWith("Custom Paper", 1062, [&](HWND list) {
            whenDialogWith("Custom Paper", 1012, [&](HWND editor) {
                ::SetWindowText(::GetDlgItem(editor, 1012), "Label");
                click(::GetDlgItem(editor, 1023)); // millimetres
                for (auto [id, text] : {std::pair{1015, "100"}, std::pair{1018, "150"}}) {
                    HWND box = ::GetDlgItem(editor, id);
                    ::SetWindowText(box, text);
                    ::SendMessage(editor, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), LPARAM(box));
                }
                made = true;
                click(::GetDlgItem(editor, IDOK));
            });
            click(::GetDlgItem(list, 1063));
            click(::GetDlgItem(list, IDOK));
        });
        click(button);
        click(::GetDlgItem(sheet, IDOK));
    });
    std::string problem;
    ASSERT_EQ(orvia::drvprefs::EditPrintingPreferences("Office", problem), orvia::drvprefs::kSaved)
        << problem;
    ASSERT_TRUE(made);
    const DEVMODEA stored = storedDevmode();
    EXPECT_GE(stored.dmPaperSize, 456) << "a user paper";
    EXPECT_EQ(stored.dmPaperWidth, 1000);
    EXPECT_EQ(stored.dmPaperLength, 1500);
    const auto after = boxJob("after-custom-paper", m_dir);
    ASSERT_TRUE(after.error.empty()) << after.error;
    // 100 x 150 mm at 600 dots per inch is 2,362 x 3,543 dots, less the margins.
    const auto page = stackPage(after, 1, m_dir);
    EXPECT_LE(page.width, 2400);
    EXPECT_GT(page.width, 2000);
    EXPECT_LE(page.height, 3600);
    EXPECT_GT(page.height, 3000);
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

// The columns where ink starts between rows top and bottom of the image (a run of at least
// `gap` blank columns ends a run of ink).
std::vector<int> inkStarts(const QImage& image, int top, int bottom, int gap = 6) {
    std::vector<int> starts;
    int blank = gap;
    for (int x = 0; x < image.width(); ++x) {
        bool ink = false;
        for (int y = std::max(top, 0); y < std::min(bottom, image.height()) && !ink; ++y) {
            ink = qGray(image.pixel(x, y)) < 128;
        }
        if (ink && blank >= gap) {
            starts.push_back(x);
        }
        blank = ink ? 0 : blank + 1;
    }
    return starts;
}

// The screen columns where a line of a list box that is not selected starts its ink.
std::vector<int> lineInk(HWND list, int line) {
    auto* view = qobject_cast<QListWidget*>(orvia::mfc::widgetOf(list));
    if (!view || line < 0 || line >= view->count()) {
        return {};
    }
    const QRect row = view->visualItemRect(view->item(line));
    std::vector<int> starts =
        inkStarts(view->viewport()->grab().toImage(), row.top() + 1, row.bottom());
    for (int& x : starts) {
        x = view->viewport()->mapToGlobal(QPoint(x, 0)).x();
    }
    return starts;
}

int screenLeft(HWND control) {
    return orvia::mfc::widgetOf(control)->mapToGlobal(QPoint(0, 0)).x();
}

// Writes the window's picture for people to look at.
void writePicture(QWidget* window, const std::string& name) {
    fs::create_directories(ORVIA_PICTURES);
    const QImage image = window->grab().toImage();
    ASSERT_FALSE(image.isNull()) << name;
    EXPECT_TRUE(image.save(QString::fromStdString(std::string(ORVIA_PICTURES "/") + name)));
}

// The printer's "FormTrayEx" entries (none when the value is missing).
std::vector<orvia::panel::FORMTRAYENTRY> storedTrays() {
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinter("Office", &h, nullptr));
    std::vector<orvia::panel::FORMTRAYENTRY> entries(32);
    DWORD type = 0, needed = 0;
    const DWORD read = GetPrinterData(h, const_cast<LPSTR>("FormTrayEx"), &type,
                                      reinterpret_cast<LPBYTE>(entries.data()),
                                      DWORD(entries.size() * sizeof entries[0]), &needed);
    ClosePrinter(h);
    entries.resize(read == 0 ? needed / sizeof entries[0] : 0);
    return entries;
}

// The printer's properties through the spooler layer: the driver's device sheet comes up with
// its Form / Tray page; the paper chosen for the first tray is stored on OK, not on Cancel.
TEST_F(Preferences, PrinterPropertiesShowTheDeviceSheetAndItsPagesStoreOnOk) {
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        long paper = 0;
        bool shown = false;
        whenSheetShown([&](HWND sheet) {
            HWND trays = findChild(sheet, 1215), papers = findChild(sheet, 1217);
            ASSERT_NE(trays, nullptr) << "the Form / Tray page";
            ASSERT_NE(papers, nullptr);
            ASSERT_GE(::SendMessage(papers, CB_GETCOUNT, 0, 0), 2);
            paper = long(std::int32_t(::SendMessage(papers, CB_GETITEMDATA, 1, 0)));
            EXPECT_TRUE(chooseData(papers, paper));
            shown = true;
            if (ok) {
                writePicture(orvia::mfc::widgetOf(sheet), "drvprefs-printer-properties.png");
                // The list's columns start under their headers.
                HWND page = ::GetParent(trays);
                const int last = int(::SendMessage(trays, LB_GETCOUNT, 0, 0)) - 1;
                EXPECT_NE(::SendMessage(trays, LB_GETCURSEL, 0, 0), last);
                const std::vector<int> ink = lineInk(trays, last);
                EXPECT_EQ(ink.size(), 3u) << "tray, paper and media columns";
                if (ink.size() == 3) {
                    EXPECT_NEAR(ink[1], screenLeft(::GetDlgItem(page, 1213)), 8);
                    EXPECT_NEAR(ink[2], screenLeft(::GetDlgItem(page, 1214)), 8);
                }
            }
            click(::GetDlgItem(sheet, ok ? IDOK : IDCANCEL));
        });
        std::string problem;
        EXPECT_EQ(orvia::drvprefs::EditPrinterProperties("Office", problem),
                  orvia::drvprefs::kSaved)
            << problem;
        ASSERT_TRUE(shown);
        const auto stored = storedTrays();
        if (!ok) {
            EXPECT_TRUE(stored.empty()) << "Cancel stores nothing";
            continue;
        }
        ASSERT_FALSE(stored.empty());
        EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [&](const auto& e) {
            return e.paper == paper;
        })) << "the chosen paper is recorded for the first tray";
    }
    std::string problem;
    EXPECT_EQ(orvia::drvprefs::EditPrinterProperties("No such printer", problem),
              orvia::drvprefs::kFailed);
}

// The printer's stored options ("InstallOption"); empty when there are none.
std::vector<orvia::panel::OPTIONENTRY> storedOptions(const char* printer = "Office") {
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinter(printer, &h, nullptr));
    std::vector<orvia::panel::OPTIONENTRY> entries(256);
    DWORD type = 0, needed = 0;
    const DWORD read = GetPrinterData(h, const_cast<LPSTR>("InstallOption"), &type,
                                      reinterpret_cast<LPBYTE>(entries.data()),
                                      DWORD(entries.size() * sizeof entries[0]), &needed);
    ClosePrinter(h);
    entries.resize(read == 0 ? needed / sizeof entries[0] : 0);
    return entries;
}

std::uint32_t installedOf(const std::vector<orvia::panel::OPTIONENTRY>& entries, std::uint16_t kind,
                          std::uint16_t id) {
    for (const auto& e : entries) {
        if (e.kind == kind && e.id == id) {
            return e.installed;
        }
    }
    return 0;
}

int listCount(HWND list) {
    return int(::SendMessage(list, LB_GETCOUNT, 0, 0));
}

// The Device page of the sheet, made the active page.
orvia::panel::CDevice* activateDevicePage(HWND sheet) {
    auto* s = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(sheet));
    if (!s || !s->SetActivePage(1)) {
        return nullptr;
    }
    HWND box = findChild(sheet, 312);
    return box ? dynamic_cast<orvia::panel::CDevice*>(CWnd::FromHandlePermanent(::GetParent(box)))
               : nullptr;
}

// Types into the tray-count box and leaves it, as a person does.
void typeTrayCount(HWND page, const std::string& text, bool leave) {
    HWND box = ::GetDlgItem(page, 312);
    ::SetWindowText(box, text.c_str());
    ::SendMessage(page, WM_COMMAND, MAKEWPARAM(312, EN_CHANGE), LPARAM(box));
    if (leave) {
        ::SendMessage(page, WM_COMMAND, MAKEWPARAM(312, EN_KILLFOCUS), LPARAM(box));
    }
}

// The Device page on the delivered model: the tray count's range and its clamp when the box is
// left, the added option tray listed at once by the Form / Tray page of the same sheet, the
// options stored on OK and not on Cancel; its picture.
TEST_F(Preferences, DevicePageInstallsOptionTraysOnOk) {
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        std::uint16_t firstTray = 0;
        int traysBefore = -1, traysAfter = -1;
        bool shown = false;
        whenSheetShown([&](HWND sheet) {
            traysBefore = listCount(findChild(sheet, 1215));
            orvia::panel::CDevice* device = activateDevicePage(sheet);
            ASSERT_NE(device, nullptr) << "the Device page follows the Form / Tray page";
            HWND page = device->m_hWnd;
            const auto& f = device->Facts();
            const int low = f.standardSources, high = f.standardSources + f.inputTrays;
            ASSERT_GE(f.inputTrays, 1) << "the model has an option tray";
            char range[32];
            std::snprintf(range, sizeof range, "( %d - %d )", low, high);
            EXPECT_EQ(windowText(::GetDlgItem(page, 314)), range);
            EXPECT_EQ(windowText(::GetDlgItem(page, 312)), std::to_string(low))
                << "no option tray at first";
            typeTrayCount(page, "7", true);
            EXPECT_EQ(windowText(::GetDlgItem(page, 312)), std::to_string(high))
                << "a number above the range becomes its top when the box is left";
            typeTrayCount(page, std::to_string(low + 1), true);
            firstTray = orvia::panel::GetInputOptionTrayId(&device->Session()->binding, 0);
            const auto* e = device->Session()->options->Lookup(orvia::panel::kOptTray, firstTray);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->installed, 1u);
            if (ok) {
                ::UpdateWindow(page);
                writePicture(orvia::mfc::widgetOf(sheet), "driver-device-page.png");
                // The picture was drawn with the page's choices.
                const auto& record = device->PictureRecord();
                EXPECT_EQ(record.size, 96u);
                EXPECT_EQ(record.standardSources, std::uint32_t(low));
                EXPECT_EQ(record.mostTrays, std::uint32_t(high));
                EXPECT_EQ(record.trays, std::uint32_t(low + 1));
                EXPECT_EQ(record.largeCapacity, 0) << "Not Installed";
            }
            auto* s = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(sheet));
            ASSERT_TRUE(s->SetActivePage(0));
            traysAfter = listCount(findChild(sheet, 1215));
            shown = true;
            click(::GetDlgItem(sheet, ok ? IDOK : IDCANCEL));
        });
        std::string problem;
        EXPECT_EQ(orvia::drvprefs::EditPrinterProperties("Office", problem),
                  orvia::drvprefs::kSaved)
            << problem;
        ASSERT_TRUE(shown);
        EXPECT_EQ(traysAfter, traysBefore + 1) << "the Form / Tray page lists the added tray";
        EXPECT_EQ(installedOf(storedOptions(), orvia::panel::kOptTray, firstTray), ok ? 1u : 0u);
    }
}

// The driver folder's data file of the model compiled from its source with `anchor` replaced by
// `replacement`, as the data file of a printer of that model variant.
void installModelVariant(const std::string& model, const std::string& anchor,
                         const std::string& replacement) {
    std::ifstream in(std::string(ORVIA_MODEL_SOURCES) + "/" + model + ".ndf.txt");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto at = text.find(anchor);
    ASSERT_NE(at, std::string::npos) << anchor;
    text.replace(at, anchor.size(), replacement);
    const auto compiled = orvia::driver::compileNdf(text);
    ASSERT_TRUE(compiled.ok) << compiled.error;
    const fs::path data = driverFolder() / (model + ".ndf");
    fs::remove(data); // a link to the build's file: replaced, not written through
    std::ofstream(data, std::ios::binary)
        .write(reinterpret_cast<const char*>(compiled.image.data()),
               std::streamsize(compiled.image.size()));
}

void setSnmpPort(DWORD port) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvalis", &key), 0);
    RegSetValueEx(key, "SNMP PORT", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port),
                  sizeof port);
    RegCloseKey(key);
}

// Auto Configuration on the Device page of a network printer asks its SNMP agent (snmpd on
// loopback): the agent's extra tray becomes an installed option tray ("changed", the page marked
// changed and the options stored on OK); asking again finds the same equipment; an agent that
// does not answer gives "Cannot communicate to printer." and changes nothing.
TEST_F(Preferences, AutoConfigurationTakesTheAgentsEquipment) {
    using orvia::portquery::test::integer;
    using orvia::portquery::test::text;
    ASSERT_TRUE(spooltest::addTcpPort("IP_office", 9100));
    addPrinter("Lan", "IP_office", "Orvia MF4250");
    std::string lines = text("1.3.6.1.2.1.25.3.2.1.3.1", "Orvalis MF4250 printer");
    int standard = 0;
    {
        orvia::panel::test::BuiltModel model("mf4250");
        ASSERT_TRUE(model.ok());
        standard = orvia::panel::CountPaperSources(model.binding());
    }
    // Every tray counts, the manual feed too: one more than the standard ones and one option
    // tray.
    for (int t = 1; t <= standard + 2; ++t) {
        lines += integer("1.3.6.1.2.1.43.8.2.1.2.1." + std::to_string(t), 4);
    }
    orvia::portquery::test::SnmpAgent agent;
    ASSERT_TRUE(agent.start(lines)) << agent.log();

    struct Box {
        std::string caption, text;
        UINT type;
    };
    std::vector<Box> boxes;
    orvia::mfc::setMessageBoxHook([&](const orvia::mfc::MessageBoxRequest& r) {
        boxes.push_back({r.caption, r.text, r.type});
        return IDOK;
    });
    struct Step {
        const char* name;
        bool answering;
        const char* text;
        UINT icon;
        bool applyEnabled;
    };
    const Step steps[] = {
        {"no answer", false, "Cannot communicate to printer.", MB_ICONEXCLAMATION, false},
        {"the agent reports an option tray", true,
         "The machine configuration has changed.\r\nPress OK to configure the options.",
         MB_ICONINFORMATION, true},
        {"asked again: the same equipment", true, "The machine configuration has not changed.",
         MB_ICONINFORMATION, true},
    };
    const DWORD deadPort = DWORD(orvia::testing::freeLoopbackPort(true));
    std::uint16_t firstTray = 0;
    bool shown = false;
    whenSheetShown(
        [&](HWND sheet) {
            orvia::panel::CDevice* device = activateDevicePage(sheet);
            ASSERT_NE(device, nullptr);
            HWND page = device->m_hWnd;
            HWND button = ::GetDlgItem(page, 331);
            ASSERT_TRUE(::IsWindowEnabled(button)) << "a network port can be asked";
            const int low = device->Facts().standardSources;
            EXPECT_EQ(windowText(::GetDlgItem(page, 312)), std::to_string(low));
            firstTray = orvia::panel::GetInputOptionTrayId(&device->Session()->binding, 0);
            for (const Step& step : steps) {
                SCOPED_TRACE(step.name);
                boxes.clear();
                setSnmpPort(step.answering ? DWORD(agent.agent().port) : deadPort);
                click(button);
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_EQ(boxes[0].caption, "Auto Configuration");
                EXPECT_EQ(boxes[0].text, step.text);
                EXPECT_EQ(boxes[0].type & 0xF0, step.icon);
                EXPECT_EQ(windowText(::GetDlgItem(page, 312)),
                          std::to_string(step.answering ? low + 1 : low))
                    << "the tray count shows the agent's tray";
                EXPECT_EQ(::IsWindowEnabled(::GetDlgItem(sheet, ID_APPLY_NOW)) != 0,
                          step.applyEnabled)
                    << "only a changed configuration marks the page changed";
                EXPECT_TRUE(::IsWindowEnabled(sheet)) << "the sheet is enabled again";
            }
            shown = true;
            click(::GetDlgItem(sheet, IDOK));
        },
        "Lan Properties");
    std::string problem;
    const int result = orvia::drvprefs::EditPrinterProperties("Lan", problem);
    orvia::mfc::setMessageBoxHook({});
    EXPECT_EQ(result, orvia::drvprefs::kSaved) << problem;
    ASSERT_TRUE(shown);
    EXPECT_EQ(installedOf(storedOptions("Lan"), orvia::panel::kOptTray, firstTray), 1u);
}

void whenDialogShown(const char* title, std::function<void(HWND dialog)> act);

// The page of the sheet that holds the control, made the active page.
HWND activatePageWith(HWND sheet, int id) {
    auto* s = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(sheet));
    for (int i = 0; s && i < 8; ++i) {
        if (!s->SetActivePage(i)) {
            break;
        }
        if (HWND control = findChild(sheet, id); control && ::IsWindowVisible(control)) {
            return ::GetParent(control);
        }
    }
    return nullptr;
}

std::string selectedLine(HWND list) {
    const int at = int(::SendMessage(list, LB_GETCURSEL, 0, 0));
    const auto lines = listLines(list);
    return at >= 0 && at < int(lines.size()) ? lines[std::size_t(at)] : std::string();
}

// Selects the line as a person does (the list reports the change).
void selectLine(HWND page, int id, const std::string& text) {
    HWND list = ::GetDlgItem(page, id);
    const auto lines = listLines(list);
    const auto at = std::find(lines.begin(), lines.end(), text);
    ASSERT_NE(at, lines.end()) << text;
    ::SendMessage(list, LB_SETCURSEL, WPARAM(at - lines.begin()), 0);
    ::SendMessage(page, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), LPARAM(list));
}

// The Profile page through the whole road: changed settings show as "UNTITLED" with their
// differences, Save as stores them under a name (the Input Profile Name dialog), export writes a
// file holding exactly that profile and import of it asks before replacing; after selecting
// another line and the profile again, OK stores the profile's settings and the next job prints
// with them.
TEST_F(Preferences, AProfileSavedOnTheProfilePageIsPrintedWith) {
    const auto before = printBlank("before-profile");
    ASSERT_TRUE(before.error.empty()) << before.error;
    const fs::path exported = m_dir / "Landscape.PRO";
    std::vector<std::string> dialogs, questions;
    orvia::mfc::setFileDialogHook([&](const orvia::mfc::FileDialogRequest& r) {
        dialogs.push_back((r.open ? "open " : "save ") +
                          fs::path(r.initialName).filename().string());
        return std::optional<std::string>(exported.string());
    });
    orvia::mfc::setMessageBoxHook([&](const orvia::mfc::MessageBoxRequest& r) {
        questions.push_back(r.caption + ": " + r.text);
        return IDYES;
    });
    bool done = false;
    whenSheetShown([&](HWND sheet) {
        HWND orientation = findChild(sheet, 115);
        ASSERT_NE(orientation, nullptr);
        EXPECT_TRUE(chooseData(orientation, 0x20000)) << "landscape";
        HWND page = activatePageWith(sheet, 563);
        ASSERT_NE(page, nullptr) << "the Profile page";
        HWND list = ::GetDlgItem(page, 563);
        EXPECT_EQ(selectedLine(list), "UNTITLED");
        EXPECT_EQ(windowText(::GetDlgItem(page, 571)),
                  "These settings are not saved to a Profile.");
        EXPECT_GE(::SendMessage(::GetDlgItem(page, 569), LB_GETCOUNT, 0, 0), 1)
            << "the orientation differs from the defaults";
        whenDialogShown("Input Profile Name", [&](HWND dialog) {
            HWND name = ::GetDlgItem(dialog, 612);
            ::SetWindowText(name, "Landscape");
            ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(612, EN_CHANGE), LPARAM(name));
            ::SetWindowText(::GetDlgItem(dialog, 614), "Wide pages");
            click(::GetDlgItem(dialog, IDOK));
        });
        click(::GetDlgItem(page, 564));
        EXPECT_EQ(listLines(list), (std::vector<std::string>{"DEFAULT", "Landscape"}));
        EXPECT_EQ(selectedLine(list), "Landscape");
        EXPECT_EQ(windowText(::GetDlgItem(page, 571)), "Wide pages");
        writePicture(orvia::mfc::widgetOf(sheet), "driver-profile-page.png");
        // The comment box is read-only: on the 3-D face colour.
        if (auto* box =
                qobject_cast<QAbstractScrollArea*>(orvia::mfc::widgetOf(::GetDlgItem(page, 571)))) {
            const QImage image = box->viewport()->grab().toImage();
            const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
            EXPECT_EQ(image.pixel(image.width() - 3, image.height() - 3),
                      qRgb(GetRValue(face), GetGValue(face), GetBValue(face)));
        }
        // The difference list draws its values in a second column at 80 dialog units.
        {
            RECT column{0, 0, 80, 0};
            ::MapDialogRect(page, &column);
            HWND differences = ::GetDlgItem(page, 569);
            EXPECT_EQ(::SendMessage(differences, LB_GETCURSEL, 0, 0), LB_ERR);
            const std::vector<int> ink = lineInk(differences, 0);
            ASSERT_GE(ink.size(), 2u);
            auto* view = qobject_cast<QListWidget*>(orvia::mfc::widgetOf(differences));
            const int left = view->viewport()->mapToGlobal(QPoint(0, 0)).x();
            EXPECT_GE(ink.back(), left + column.right);
            EXPECT_LT(ink.back(), left + column.right + 10);
        }

        click(::GetDlgItem(page, 566)); // export
        click(::GetDlgItem(page, 567)); // import of the same file: replace it
        // The driver's defaults of this model do not pass its own constraints (their duplex
        // setting is corrected), so "DEFAULT" shows as changed here: only the road is checked.
        selectLine(page, 563, "DEFAULT");
        selectLine(page, 563, "Landscape");
        done = true;
        click(::GetDlgItem(sheet, IDOK));
    });
    std::string problem;
    const int result = orvia::drvprefs::EditPrintingPreferences("Office", problem);
    orvia::mfc::setFileDialogHook({});
    orvia::mfc::setMessageBoxHook({});
    EXPECT_EQ(result, orvia::drvprefs::kSaved) << problem;
    ASSERT_TRUE(done);
    EXPECT_EQ(dialogs, (std::vector<std::string>{"save Landscape.PRO", "open *.PRO"}));
    EXPECT_EQ(questions, (std::vector<std::string>{
                             "Import Profile: This name \"Landscape\" already exist.\r\nDo you "
                             "want to replace it ?"}));
    // The exported file is a store of its own holding exactly the profile.
    {
        orvia::panel::test::BuiltModel model("mf4250");
        orvia::panel::CProfileStore file(model.binding(), exported.string());
        const orvia::panel::PROFILEENTRY* list = nullptr;
        std::uint32_t count = 0;
        ASSERT_TRUE(file.GetProfileList(&list, &count));
        ASSERT_EQ(count, 1u);
        EXPECT_STREQ(list[0].name, "Landscape");
    }
    EXPECT_EQ(storedDevmode().dmOrientation, DMORIENT_LANDSCAPE);
    const auto after = printBlank("after-profile");
    ASSERT_TRUE(after.error.empty()) << after.error;
    EXPECT_GT(bandWidth(after), bandWidth(before)) << "the landscape page is the wider one";
}

// The items of a combo as "data:text" (for messages).
std::string comboItems(HWND combo) {
    std::string out;
    const int count = int(::SendMessage(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char buffer[128] = {};
        ::SendMessage(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buffer));
        out +=
            std::to_string(long(std::int32_t(::SendMessage(combo, CB_GETITEMDATA, WPARAM(i), 0)))) +
            ":" + buffer + " ";
    }
    return out;
}

// The finisher installed on the Device page of the finisher model's properties; on the Output
// page the output tray, staple and punch rows offer it, and the choices made there reach the next
// job's header as its output bin, staple and punch lines.
TEST_F(Preferences, FinishingFromTheOutputPageReachesTheJob) {
    installDriver("Orvia MF4260", "mf4260");
    // A punch unit the Device page may install (the delivered data names one the unit brings
    // along only with the device's own configuration).
    installModelVariant("mf4260", "      punch=2 count", "      punch=0 count");
    if (HasFatalFailure()) {
        return;
    }
    addPrinter("Finisher", "FILE:", "Orvia MF4260");
    bool installed = false;
    whenSheetShown(
        [&](HWND sheet) {
            orvia::panel::CDevice* device = activateDevicePage(sheet);
            ASSERT_NE(device, nullptr);
            HWND page = device->m_hWnd;
            HWND outer = ::GetDlgItem(page, 324);
            EXPECT_EQ(comboItems(outer), "99:Standard 5:Finisher ") << "the model's unit names";
            ASSERT_TRUE(chooseData(outer, 5));
            HWND punch = ::GetDlgItem(page, 326);
            ASSERT_TRUE(::IsWindowEnabled(punch)) << "the finisher takes a punch unit";
            ASSERT_TRUE(chooseData(punch, 1));
            EXPECT_EQ(::SendMessage(::GetDlgItem(page, 328), CB_GETCURSEL, 0, 0), 1)
                << "the finisher's stapler is built in";
            installed = true;
            click(::GetDlgItem(sheet, IDOK));
        },
        "Finisher Properties");
    std::string problem;
    ASSERT_EQ(orvia::drvprefs::EditPrinterProperties("Finisher", problem), orvia::drvprefs::kSaved)
        << problem;
    ASSERT_TRUE(installed);

    // Each case's choices on the Output page (combo id, item data, in order) and the finishing
    // lines of the job printed next. Bin 1 takes neither staples nor holes, so the finisher's
    // own tray comes back with them.
    struct Case {
        const char* name;
        std::vector<std::pair<int, long>> choices;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"output bin", {{169, 0x0301}}, {"SET OUTBIN=\"Bin 1\"", "SET STAPLE=None"}},
        {"staple and punch",
         {{169, 0x0201}, {171, 1}, {173, 2}},
         {"SET OUTBIN=\"Finisher Tray\"", "SET STAPLE=Left", "SET PUNCH=Left",
          "SET STAPLENAME=\"Left 1 position\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool chose = false;
        whenSheetShown(
            [&](HWND sheet) {
                HWND page = activatePageWith(sheet, 169);
                ASSERT_NE(page, nullptr) << "the Output page shows the output tray row";
                ASSERT_TRUE(::IsWindowVisible(::GetDlgItem(page, 171)) &&
                            ::IsWindowVisible(::GetDlgItem(page, 173)))
                    << "the staple and punch rows";
                EXPECT_EQ(comboItems(::GetDlgItem(page, 169)), "513:Finisher 769:Bin 1 770:Bin 2 ");
                for (auto [id, data] : c.choices) {
                    EXPECT_TRUE(chooseData(::GetDlgItem(page, id), data))
                        << id << ": " << comboItems(::GetDlgItem(page, id));
                }
                writePicture(orvia::mfc::widgetOf(sheet), "drvprefs-output-finisher.png");
                chose = true;
                click(::GetDlgItem(sheet, IDOK));
            },
            "Finisher Properties");
        ASSERT_EQ(orvia::drvprefs::EditPrintingPreferences("Finisher", problem),
                  orvia::drvprefs::kSaved)
            << problem;
        ASSERT_TRUE(chose);

        const auto job =
            printBlank(std::string("finishing-") + (&c == cases ? "1" : "2"), "Finisher");
        ASSERT_TRUE(job.error.empty()) << job.error;
        std::string lines;
        for (const auto& l : job.pjl) {
            lines += l + "\n";
        }
        for (const std::string& want : c.lines) {
            EXPECT_NE(std::find(job.pjl.begin(), job.pjl.end(), want), job.pjl.end())
                << want << " in\n"
                << lines;
        }
    }
}

// The colour mode chosen on the Quality page reaches the next job's header: grayscale, then
// photo colour (on a variant of the finisher model whose header names the colour mode).
TEST_F(Preferences, ColourModeFromTheQualityPageReachesTheJob) {
    installDriver("Orvia MF4260", "mf4260");
    const std::string anchor =
        "    element id=132 0 0 0 count list element 0 sized \"SET TONERMODE=%s\" end end end\n";
    installModelVariant(
        "mf4260", anchor,
        anchor + "    element id=131 0 0 0 count list element 0 sized \"SET RENDERMODE=GRAYSCALE\" "
                 "end element 1 sized \"SET RENDERMODE=PHOTO\" end element 2 sized \"SET "
                 "RENDERMODE=COLOR\" end end end\n");
    if (HasFatalFailure()) {
        return;
    }
    addPrinter("Finisher", "FILE:", "Orvia MF4260");
    const auto headerLine = [&](const std::string& doc) {
        const auto job = printBlank(doc, "Finisher");
        EXPECT_TRUE(job.error.empty()) << job.error;
        std::string line;
        for (const auto& l : job.pjl) {
            line = l.rfind("SET RENDERMODE=", 0) == 0 ? l : line;
        }
        return line;
    };
    EXPECT_EQ(headerLine("colour"), "SET RENDERMODE=COLOR") << "the model's default";
    const std::pair<long, const char*> modes[] = {{1, "SET RENDERMODE=GRAYSCALE"},
                                                  {3, "SET RENDERMODE=PHOTO"}};
    for (auto [mode, line] : modes) {
        SCOPED_TRACE(line);
        bool chose = false;
        whenSheetShown(
            [&, mode = mode](HWND sheet) {
                HWND page = activatePageWith(sheet, 212);
                ASSERT_NE(page, nullptr) << "the Quality page";
                HWND combo = ::GetDlgItem(page, 212);
                EXPECT_TRUE(chooseData(combo, mode));
                chose = true;
                click(::GetDlgItem(sheet, IDOK));
            },
            "Finisher Properties");
        std::string problem;
        ASSERT_EQ(orvia::drvprefs::EditPrintingPreferences("Finisher", problem),
                  orvia::drvprefs::kSaved)
            << problem;
        ASSERT_TRUE(chose);
        EXPECT_EQ(headerLine("mode-" + std::to_string(mode)), line);
    }
}

// The picture file of a page: its tab text in lower case, words joined by dashes.
std::string pagePicture(const std::string& sheet, std::string caption) {
    std::string name = "drvprefs-" + sheet + "-";
    for (char c : caption) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += char(std::tolower(static_cast<unsigned char>(c)));
        } else if (name.back() != '-') {
            name += '-';
        }
    }
    return name + ".png";
}

// Every page of both sheets opens from the tool, in the order the delivered model gets them,
// and a picture of each is written.
TEST_F(Preferences, EveryPageOfBothSheetsOpensWithAPicture) {
    struct Sheet {
        const char* name;
        std::function<int(std::string&)> open;
        int cancelled; // what the tool answers when the sheet is cancelled
        std::vector<std::string> captions;
    };
    const Sheet sheets[] = {
        {"document",
         [](std::string& problem) {
             return orvia::drvprefs::EditPrintingPreferences("Office", problem);
         },
         orvia::drvprefs::kCancelled,
         // No Job Type page: the job type and job information are asked when printing.
         {"Basic", "Output", "Quality", "Effects", "Profile", "Support"}},
        {"device",
         [](std::string& problem) {
             return orvia::drvprefs::EditPrinterProperties("Office", problem);
         },
         orvia::drvprefs::kSaved, // the printer's properties answer no cancel
         {"Form / Tray", "Device"}},
    };
    for (const Sheet& sheet : sheets) {
        SCOPED_TRACE(sheet.name);
        std::vector<std::string> captions;
        whenSheetShown([&](HWND window) {
            auto* s = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(window));
            ASSERT_NE(s, nullptr);
            for (int i = 0; i < s->GetPageCount(); ++i) {
                ASSERT_TRUE(s->SetActivePage(i));
                CPropertyPage* page = s->GetActivePage();
                ASSERT_NE(page, nullptr);
                ASSERT_TRUE(::IsWindow(page->m_hWnd) && ::IsWindowVisible(page->m_hWnd));
                captions.push_back(std::string(page->GetCaption()));
                ::UpdateWindow(window);
                writePicture(orvia::mfc::widgetOf(window),
                             pagePicture(sheet.name, captions.back()));
            }
            click(::GetDlgItem(window, IDCANCEL));
        });
        std::string problem;
        EXPECT_EQ(sheet.open(problem), sheet.cancelled) << problem;
        EXPECT_EQ(captions, sheet.captions);
    }
}

TEST_F(Preferences, TheToolAnswersItsUsageAndAnUnknownPrinter) {
    const std::string tool = (orvia::testing::binDirectory() / "drvprefs").string();
    auto help = orvia::testing::runProgram({tool, "--help"}, {}, 120s);
    EXPECT_EQ(help.exitCode, 0) << help.output;
    EXPECT_NE(help.output.find("usage: drvprefs"), std::string::npos);
    // Both forms the usage offers reach the printer (and find none), --device too.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"No such printer"}, {"--device", "No such printer"}}) {
        SCOPED_TRACE(args[0]);
        std::vector<std::string> argv{tool};
        argv.insert(argv.end(), args.begin(), args.end());
        auto missing = orvia::testing::runProgram(argv, {}, 120s);
        EXPECT_EQ(missing.exitCode, 2) << missing.output;
        EXPECT_NE(missing.output.find("no printer"), std::string::npos) << missing.output;
        EXPECT_EQ(missing.output.find("unknown option"), std::string::npos) << missing.output;
    }
    // --device without a printer is a wrong call, not a printer of that name.
    auto bare = orvia::testing::runProgram({tool, "--device"}, {}, 120s);
    EXPECT_EQ(bare.exitCode, 2) << bare.output;
    EXPECT_NE(bare.output.find("usage: drvprefs"), std::string::npos) << bare.output;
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
    std::function<void(const orvia::jobdump::JobStream&)> checkStream = nullptr;
};

// The paper source code each sheet side was asked for ('l' before its 'p').
std::vector<int> sourcesOfSides(const orvia::jobdump::JobStream& js) {
    std::vector<int> out;
    int source = -1;
    for (const auto& c : js.commands) {
        if (c.opcode == 'l' && !c.params.empty()) {
            source = c.params[0];
        } else if (c.opcode == 'p') {
            out.push_back(source);
        }
    }
    return out;
}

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
    // Desk's sheet: `open` gives the sheet's button that opens the dialog of that title, which
    // must be enabled (`offered` says what the model offers there); `choose` acts in the dialog
    // before its OK, and the sheet's OK stores the settings.
    void chooseInDialog(const std::function<HWND(HWND sheet)>& open, const char* offered,
                        const char* dialog, const std::function<void(HWND)>& choose) {
        bool chose = false;
        whenSheetShown(
            [&](HWND sheet) {
                HWND button = open(sheet);
                ASSERT_NE(button, nullptr) << offered;
                ASSERT_TRUE(::IsWindowEnabled(button)) << offered;
                whenDialogShown(dialog, [&](HWND d) {
                    choose(d);
                    chose = true;
                    click(::GetDlgItem(d, IDOK));
                });
                click(button);
                click(::GetDlgItem(sheet, IDOK));
            },
            "Desk Properties");
        std::string problem;
        ASSERT_EQ(orvia::drvprefs::EditPrintingPreferences("Desk", problem),
                  orvia::drvprefs::kSaved)
            << problem;
        ASSERT_TRUE(chose);
    }
    // A job of `pages` pages on Desk from an application that brings no settings of its own;
    // `draw` draws page k (from 1).
    static void printJob(const char* name, int pages, const std::function<void(HDC, int)>& draw) {
        HDC dc = CreateDC("WINSPOOL", "Desk", nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        DOCINFO di{sizeof(DOCINFO), name, nullptr, nullptr, 0};
        ASSERT_GT(StartDoc(dc, &di), 0);
        for (int k = 1; k <= pages; ++k) {
            ASSERT_GT(StartPage(dc), 0);
            draw(dc, k);
            ASSERT_GT(EndPage(dc), 0);
        }
        EXPECT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
    }
    // The Effects page's button `id`, the page made the active one.
    static HWND effectsButton(HWND sheet, int id) {
        auto* s = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(sheet));
        if (!s || !s->SetActivePage(3)) {
            return nullptr;
        }
        return findChild(sheet, id);
    }

    fs::path m_capture;
    orvia::testing::ChildProcess m_devsim;
};

class LayoutRoad : public DeviceRoad, public ::testing::WithParamInterface<LayoutRoadCase> {};

TEST_P(LayoutRoad, TheDialogsChoiceReachesTheDevice) {
    const LayoutRoadCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(chooseInDialog([&](HWND sheet) { return findChild(sheet, c.button); },
                                           "the model offers the layout", c.dialog, c.choose));
    ASSERT_NO_FATAL_FAILURE(
        printJob(c.name, c.pages, [&](HDC dc, int k) { drawPage(dc, c.pages == 1 ? 0 : k); }));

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
    if (c.checkStream) {
        c.checkStream(js);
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
                           const sheettest::Box b = sheettest::blackBox(s[0]);
                           EXPECT_NEAR(b.right - b.left, s[0].width / 2.0, s[0].width * 0.05);
                           EXPECT_NEAR((b.left + b.right) / 2.0, s[0].width / 2.0,
                                       s[0].width * 0.03);
                           EXPECT_NEAR((b.top + b.bottom) / 2.0, s[0].height / 2.0,
                                       s[0].height * 0.03);
                       }},
        LayoutRoadCase{"booklet: four pages on the two sides of one sheet", 135, "Booklet",
                       [](HWND) {}, 4, 2,
                       [](const std::vector<orvia::testing::PnmImage>& s) {
                           EXPECT_EQ(sheettest::pagesOnSheets(s, 2),
                                     (std::vector<std::vector<int>>{{4, 1}, {2, 3}}));
                       }},
        LayoutRoadCase{"printed front cover: the first page on the cover's tray", 123, "Cover Page",
                       [](HWND d) {
                           click(::GetDlgItem(d, 1162));
                           EXPECT_TRUE(chooseData(::GetDlgItem(d, 1165), 1)) << "Printed";
                           EXPECT_TRUE(chooseData(::GetDlgItem(d, 1169), 4)) << "MP tray";
                       },
                       2, 2,
                       [](const std::vector<orvia::testing::PnmImage>& s) {
                           EXPECT_EQ(sheettest::pagesOnSheets(s, 1),
                                     (std::vector<std::vector<int>>{{1}, {2}}));
                       },
                       [](const orvia::jobdump::JobStream& js) {
                           // The MP tray's code, then automatic selection.
                           EXPECT_EQ(sourcesOfSides(js), (std::vector<int>{2, 0}));
                       }},
        LayoutRoadCase{"fit to A5: the sheet is the smaller paper", 136, "Fit to Output Paper Size",
                       [](HWND d) { EXPECT_TRUE(chooseData(::GetDlgItem(d, 673), kPaperA5)); }, 1,
                       1,
                       [](const std::vector<orvia::testing::PnmImage>& s) {
                           // A5 is 148 mm wide: about 3,500 dots at 600 dpi, less the margins;
                           // the application's Letter page is 5,100.
                           EXPECT_LT(s[0].width, 3500);
                           EXPECT_GT(s[0].width, 3000);
                           const sheettest::Box b = sheettest::blackBox(s[0]);
                           EXPECT_GT(b.bottom - b.top, s[0].height * 9 / 10) << "filled";
                       }}),
    [](const ::testing::TestParamInfo<LayoutRoadCase>& i) {
        return "Button" + std::to_string(i.param.button);
    });

// A watermark chosen on the Effects page is stored with the settings and printed by the player
// on a page the application left blank: level text, moved right by a fifth of the page.
TEST_F(DeviceRoad, TheWatermarkFromTheEffectsPageIsPrintedWhereItIsPlaced) {
    ASSERT_NO_FATAL_FAILURE(
        chooseInDialog([](HWND sheet) { return effectsButton(sheet, 962); },
                       "the Effects page offers watermarks", "Watermark",
                       [](HWND d) {
                           ::SetWindowText(::GetDlgItem(d, 464), "Road");
                           ::SetWindowText(::GetDlgItem(d, 467), "CONFIDENTIAL");
                           ::SetWindowText(::GetDlgItem(d, 472), "48");
                           ::SetWindowText(::GetDlgItem(d, 476), "0");
                           ::SendMessage(d, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 20),
                                         LPARAM(::GetDlgItem(d, 495)));
                           // Black from the colour dialog (the default light grey leaves no dots on
                           // the device's black and white page).
                           orvia::testing::answerModalWhenShown([](QWidget* shown) {
                               auto* colours = qobject_cast<QColorDialog*>(shown);
                               ASSERT_NE(colours, nullptr);
                               colours->setCurrentColor(Qt::black);
                               QMetaObject::invokeMethod(colours, "accept");
                           });
                           click(::GetDlgItem(d, 481));
                       }));
    ASSERT_NO_FATAL_FAILURE(printJob("watermark", 1, [](HDC, int) {}));

    const auto js = deviceStream(1);
    ASSERT_TRUE(js.error.empty()) << js.error;
    ASSERT_EQ(js.pagesEnded, 1);
    const orvia::testing::PnmImage sheet = stackPage(js, 1, m_dir);
    const sheettest::Box b = sheettest::blackBox(sheet);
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
    const auto chooseOverlay = [&](int button, const std::function<void(HWND)>& choose) {
        chooseInDialog([button](HWND sheet) { return effectsButton(sheet, button); },
                       "the Effects page", "Overlay", choose);
    };
    const auto printOne = [&](const char* name, bool box) {
        printJob(name, 1, [box](HDC dc, int) {
            if (box) {
                const int cx = GetDeviceCaps(dc, HORZRES), cy = GetDeviceCaps(dc, VERTRES);
                HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_BRUSH));
                Rectangle(dc, cx / 10, cy / 10, cx * 3 / 10, cy * 2 / 10);
                SelectObject(dc, old);
            }
        });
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

    // The dialog's preview plays the file the player made: the first job's box, in the page's
    // upper left.
    int previewInk = -1;
    chooseOverlay(968, [&](HWND d) {
        click(::GetDlgItem(d, 412));
        HWND list = ::GetDlgItem(d, 415);
        const int item = int(::SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Form1")));
        ASSERT_GE(item, 0) << "the player's file is listed";
        ::SendMessage(list, LB_SETCURSEL, WPARAM(item), 0);
        ::SendMessage(d, WM_COMMAND, MAKEWPARAM(415, LBN_SELCHANGE), LPARAM(list));
        auto* dialog = dynamic_cast<orvia::panel::COverlay*>(CWnd::FromHandlePermanent(d));
        ASSERT_NE(dialog, nullptr);
        HDC screen = ::GetDC(nullptr);
        HDC dc = ::CreateCompatibleDC(screen);
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 200, 200);
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        EXPECT_TRUE(dialog->DrawPreview(dc, RECT{0, 0, 200, 200}));
        previewInk = 0;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 100; ++x) {
                previewInk += ::GetPixel(dc, x, y) == 0 ? 1 : 0;
            }
        }
        ::SelectObject(dc, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(dc);
        ::ReleaseDC(nullptr, screen);
    });
    EXPECT_GT(previewInk, 0) << "the box in the preview";
    printOne("print with the overlay", false);
    const auto js = deviceStream(1, before);
    ASSERT_TRUE(js.error.empty()) << js.error;
    ASSERT_EQ(js.pagesEnded, 1);
    const orvia::testing::PnmImage sheet = stackPage(js, 1, m_dir);
    const sheettest::Box b = sheettest::blackBox(sheet);
    ASSERT_GE(b.right, 0) << "the overlay is on the blank page";
    EXPECT_NEAR(b.left, sheet.width / 10.0, sheet.width * 0.03);
    EXPECT_NEAR(b.right, sheet.width * 3 / 10.0, sheet.width * 0.03);
    EXPECT_NEAR(b.top, sheet.height / 10.0, sheet.height * 0.03);
}

orvia::jobdump::JobStream boxJob(const std::string& doc, const fs::path& dir) {
    HDC dc = CreateDC("WINSPOOL", "Office", nullptr, nullptr);
    EXPECT_NE(dc, nullptr);
    const std::string out = (dir / (doc + ".prn")).string();
    DOCINFO di{sizeof(DOCINFO), doc.c_str(), out.c_str(), nullptr, 0};
    EXPECT_GT(StartDoc(dc, &di), 0);
    EXPECT_GT(StartPage(dc), 0);
    const int cx = GetDeviceCaps(dc, HORZRES), cy = GetDeviceCaps(dc, VERTRES);
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, cx / 4, cy / 4, cx * 3 / 4, cy / 2);
    SelectObject(dc, old);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    EXPECT_EQ(waitJob(doc), "printed");
    return orvia::jobdump::readJobStream(readBytes(dir / (doc + ".prn")));
}

long inkCount(const orvia::testing::PnmImage& page) {
    long ink = 0;
    const std::uint8_t* v = page.samples.data();
    for (std::size_t i = 0, n = page.samples.size(); i < n; ++i) {
        ink += v[i] != 0;
    }
    return ink;
}

// ---- The helper modules of the pages: colour adjustment, support contacts ----

// The module of the driver folder replaced by the recording test module.
void recordInsteadOf(const char* module) {
    const fs::path to = driverFolder() / module;
    fs::remove(to);
    fs::copy_file(orvia::testing::binDirectory() / "libhelper_recorder.so", to);
}

// What the recording module got: the mode it was called with and the request's bytes.
std::pair<int, std::vector<std::uint8_t>> recordedRequest(const char* exportName) {
    const fs::path file = driverFolder() / (std::string(exportName) + ".request");
    auto bytes = readBytes(file);
    fs::remove(file);
    int mode = -1;
    if (bytes.size() >= sizeof mode) {
        std::memcpy(&mode, bytes.data(), sizeof mode);
        bytes.erase(bytes.begin(), bytes.begin() + sizeof mode);
    }
    return {mode, bytes};
}

// A fixed text field as the record carries it: the text, then zeros to the end.
std::vector<std::uint8_t> field(const std::string& text, std::size_t size) {
    std::vector<std::uint8_t> f(size, 0);
    std::memcpy(f.data(), text.data(), std::min(text.size(), size - 1));
    return f;
}

std::vector<std::uint8_t> bytesAt(const std::vector<std::uint8_t>& b, std::size_t at,
                                  std::size_t n) {
    return at + n <= b.size()
               ? std::vector<std::uint8_t>(b.begin() + long(at), b.begin() + long(at + n))
               : std::vector<std::uint8_t>{};
}

std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint32_t v = 0;
    if (at + 4 <= b.size()) {
        std::memcpy(&v, b.data() + at, 4);
    }
    return v;
}

const std::uint8_t* adjustmentBlock(const DRVDEVMODEW& dm) {
    return reinterpret_cast<const std::uint8_t*>(&dm.priv) + 304;
}

std::int16_t blockWord(const std::uint8_t* block, std::size_t at) {
    std::int16_t v = 0;
    std::memcpy(&v, block + at, sizeof v);
    return v;
}

// Detail hands the colour adjustment request to the module of the driver folder, byte for byte
// as laid out, in the mode the colour settings ask for; what a confirmed call writes back is
// kept (and stored on OK), any other answer changes nothing.
TEST_F(Preferences, DetailSendsTheColourRequestAndKeepsOnlyAConfirmedAnswer) {
    recordInsteadOf("libtintlab64.so");
    struct Call {
        long colourMode, management;
        int answer, mode;
        std::uint32_t flags;
    };
    const Call calls[] = {
        {2, 3, 1, kColourAdjustIcm, 0},                          // colour with ICM
        {2, 0, 0, kColourAdjustDevice, 0},                       // device colour, not confirmed
        {1, 1, 1, kColourAdjustGray, 0},                         // grayscale brightness
        {3, 0, 7, kColourAdjustDevice, kColourAdjustPhotoColour} // photo colour, answer 7
    };
    DRVDEVMODEW confirmed{};
    int made = 0;
    whenSheetShown([&](HWND sheet) {
        HWND page = activatePageWith(sheet, 212);
        ASSERT_NE(page, nullptr) << "the Quality page";
        auto* quality = static_cast<orvia::panel::CPropPage*>(CWnd::FromHandlePermanent(page));
        ASSERT_NE(quality, nullptr);
        const orvia::panel::UISESSION& s = *quality->Session();
        for (const Call& c : calls) {
            SCOPED_TRACE(c.colourMode * 10 + c.management);
            EXPECT_TRUE(chooseData(::GetDlgItem(page, 212), c.colourMode));
            if (c.colourMode != 1) {
                EXPECT_TRUE(chooseData(::GetDlgItem(page, 214), c.management));
            }
            std::ofstream(driverFolder() / "answer") << c.answer;
            const DRVDEVMODEW before = s.working;
            click(::GetDlgItem(page, 215));
            const auto [mode, r] = recordedRequest("caColorAdjust");
            EXPECT_EQ(mode, c.mode);
            ASSERT_EQ(r.size(), 528u);
            EXPECT_EQ(bytesAt(r, 0, 4), (std::vector<std::uint8_t>{'M', 'E', 'R', 'O'}));
            EXPECT_EQ(u32At(r, 4), 528u);
            EXPECT_EQ(u32At(r, 8), 0u);
            EXPECT_EQ(u32At(r, 12), c.flags);
            EXPECT_EQ(bytesAt(r, 16, 48),
                      bytesAt(std::vector<std::uint8_t>(adjustmentBlock(before),
                                                        adjustmentBlock(before) + 48),
                              0, 48));
            EXPECT_EQ(bytesAt(r, 64, 48),
                      std::vector<std::uint8_t>(adjustmentBlock(s.defaults),
                                                adjustmentBlock(s.defaults) + 48));
            EXPECT_EQ(u32At(r, 112), before.dm.dmICMMethod);
            EXPECT_EQ(u32At(r, 116), before.dm.dmICMIntent);
            EXPECT_EQ(u32At(r, 120), s.defaults.dm.dmICMMethod);
            EXPECT_EQ(u32At(r, 124), s.defaults.dm.dmICMIntent);
            EXPECT_EQ(bytesAt(r, 128, 32), field("tintlabres64.DLL", 32));
            EXPECT_EQ(bytesAt(r, 160, 32), field("tintlabc.BMP", 32));
            EXPECT_EQ(bytesAt(r, 192, 32), field("tintlabg.BMP", 32));
            EXPECT_EQ(bytesAt(r, 224, 260), field(s.helpFile, 260));
            EXPECT_EQ(bytesAt(r, 484, 36), std::vector<std::uint8_t>(36, 0));
            EXPECT_NE(bytesAt(r, 520, 8), std::vector<std::uint8_t>(8, 0)) << "the module";

            const DRVDEVMODEW& after = s.working;
            if (c.answer == 1) {
                ++made;
                EXPECT_EQ(blockWord(adjustmentBlock(after), 2), 7);
                EXPECT_EQ(blockWord(adjustmentBlock(after), 4), -3);
                EXPECT_EQ(blockWord(adjustmentBlock(after), 38), 5);
                EXPECT_EQ(after.dm.dmICMIntent,
                          c.mode == kColourAdjustIcm ? 4u : before.dm.dmICMIntent);
                EXPECT_EQ(after.dm.dmICMMethod, before.dm.dmICMMethod);
                confirmed = after;
            } else {
                EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0) << "no change";
            }
        }
        click(::GetDlgItem(sheet, IDOK));
    });
    std::string problem;
    ASSERT_EQ(orvia::drvprefs::EditPrintingPreferences("Office", problem), orvia::drvprefs::kSaved)
        << problem;
    EXPECT_EQ(made, 2);
    const DRVPRIVATE stored = storedPrivate();
    EXPECT_EQ(std::memcmp(reinterpret_cast<const std::uint8_t*>(&stored) + 304,
                          adjustmentBlock(confirmed), 48),
              0)
        << "the confirmed block is the printer's setting";
}

// With any of the four files missing from the driver folder, Detail shows the missing-file
// message and calls nothing.
TEST_F(Preferences, DetailWithAFileMissingSaysSoAndCallsNothing) {
    recordInsteadOf("libtintlab64.so");
    for (const char* missing :
         {"libtintlab64.so", "libtintlabres64.so", "tintlabc.BMP", "tintlabg.BMP"}) {
        SCOPED_TRACE(missing);
        const fs::path file = driverFolder() / missing, kept = driverFolder() / "kept";
        fs::rename(file, kept);
        std::vector<orvia::mfc::MessageBoxRequest> shown;
        orvia::mfc::setMessageBoxHook([&](const orvia::mfc::MessageBoxRequest& r) {
            shown.push_back(r);
            return IDOK;
        });
        whenSheetShown([&](HWND sheet) {
            HWND page = activatePageWith(sheet, 212);
            ASSERT_NE(page, nullptr);
            click(::GetDlgItem(page, 215));
        });
        std::string problem;
        orvia::drvprefs::EditPrintingPreferences("Office", problem);
        orvia::mfc::setMessageBoxHook(nullptr);
        fs::rename(kept, file);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, "Error");
        EXPECT_NE(shown[0].text.find("Cannot find the necessary files."), std::string::npos);
        EXPECT_FALSE(fs::exists(driverFolder() / "caColorAdjust.request")) << "no call";
    }
}

// The installed colour adjustment dialog, driven as a person does: brightness and contrast of
// device colour, the rendering intent of ICM and the gray brightness are kept when confirmed
// and dropped on Cancel; the printer stores them and an application's job starts from them.
TEST_F(Preferences, TheColourAdjustmentDialogKeepsWhatIsConfirmed) {
    const auto slide = [](HWND dialog, int id, int value) {
        auto* slider = qobject_cast<QSlider*>(orvia::mfc::widgetOf(::GetDlgItem(dialog, id)));
        ASSERT_NE(slider, nullptr) << id;
        slider->setValue(value);
    };
    int shown = 0;
    std::string brightnessText;
    DRVDEVMODEW kept{};
    whenSheetShown([&](HWND sheet) {
        HWND page = activatePageWith(sheet, 212);
        ASSERT_NE(page, nullptr);
        const orvia::panel::UISESSION& s =
            *static_cast<orvia::panel::CPropPage*>(CWnd::FromHandlePermanent(page))->Session();
        // Grayscale: a change dropped with Cancel, then one confirmed.
        EXPECT_TRUE(chooseData(::GetDlgItem(page, 212), 1));
        for (int button : {IDCANCEL, IDOK}) {
            whenDialogWith("Brightness Adjustment", 1010, [&](HWND d) {
                ++shown;
                slide(d, 1010, -6);
                if (button == IDOK) {
                    writePicture(orvia::mfc::widgetOf(d), "tintlab-grayscale.png");
                }
                click(::GetDlgItem(d, button));
            });
            click(::GetDlgItem(page, 215));
            EXPECT_EQ(blockWord(adjustmentBlock(s.working), 38), button == IDOK ? -6 : 0);
        }
        // Colour with ICM: the intent.
        EXPECT_TRUE(chooseData(::GetDlgItem(page, 212), 2));
        EXPECT_TRUE(chooseData(::GetDlgItem(page, 214), 3));
        whenDialogWith("Color Adjustment (ICM)", 1040, [&](HWND d) {
            ++shown;
            EXPECT_TRUE(chooseData(::GetDlgItem(d, 1040), 3));
            writePicture(orvia::mfc::widgetOf(d), "tintlab-icm.png");
            click(::GetDlgItem(d, IDOK));
        });
        click(::GetDlgItem(page, 215));
        EXPECT_EQ(s.working.dm.dmICMIntent, 3u);
        EXPECT_EQ(s.working.dm.dmICMMethod, 2u) << "ICM by the system, as chosen";
        // Device colour: brightness and contrast; Defaults brings the printer's defaults back
        // before the values are set again.
        EXPECT_TRUE(chooseData(::GetDlgItem(page, 214), 0));
        whenDialogWith("Color Adjustment", 1020, [&](HWND d) {
            ++shown;
            slide(d, 1010, 3);
            click(::GetDlgItem(d, 1030));
            EXPECT_EQ(static_cast<CSliderCtrl*>(CWnd::FromHandle(::GetDlgItem(d, 1010)))->GetPos(),
                      0);
            slide(d, 1010, 8);
            slide(d, 1020, -4);
            char text[16] = {};
            ::GetWindowText(::GetDlgItem(d, 1011), text, sizeof text);
            brightnessText = text;
            writePicture(orvia::mfc::widgetOf(d), "tintlab-device-colour.png");
            click(::GetDlgItem(d, IDOK));
        });
        click(::GetDlgItem(page, 215));
        EXPECT_EQ(blockWord(adjustmentBlock(s.working), 2), 8);
        EXPECT_EQ(blockWord(adjustmentBlock(s.working), 4), -4);
        EXPECT_EQ(blockWord(adjustmentBlock(s.working), 38), -6) << "kept from grayscale";
        kept = s.working;
        click(::GetDlgItem(sheet, IDOK));
    });
    std::string problem;
    ASSERT_EQ(orvia::drvprefs::EditPrintingPreferences("Office", problem), orvia::drvprefs::kSaved)
        << problem;
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(brightnessText, "+8");
    const DRVPRIVATE stored = storedPrivate();
    EXPECT_EQ(std::memcmp(reinterpret_cast<const std::uint8_t*>(&stored) + 304,
                          adjustmentBlock(kept), 48),
              0);
    EXPECT_EQ(storedDevmode().dmICMIntent, 3u);

    // The devmode an application's job starts from carries them, and such a job prints.
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinter("Office", &h, nullptr));
    std::string name = "Office";
    const LONG size = DocumentProperties(nullptr, h, name.data(), nullptr, nullptr, 0);
    ASSERT_GE(size, LONG(sizeof(DEVMODEA) + sizeof(DRVPRIVATE)));
    std::vector<BYTE> job(std::size_t(size), 0);
    auto* dm = reinterpret_cast<DEVMODEA*>(job.data());
    ASSERT_EQ(DocumentProperties(nullptr, h, name.data(), dm, nullptr, DM_OUT_BUFFER), IDOK);
    ClosePrinter(h);
    EXPECT_EQ(std::memcmp(job.data() + dm->dmSize + 304, adjustmentBlock(kept), 48), 0);
    EXPECT_EQ(dm->dmICMIntent, 3u);
    const auto printed = printBlank("after-colour-adjustment");
    EXPECT_TRUE(printed.error.empty()) << printed.error;
}

// The delivered model naming the support-contacts module (module 15, which shows the Support
// page's contacts row and the Device page's Edit Support Contacts) and, as item 5, its contacts
// file of the driver folder.
TEST_F(Preferences, SupportContactsComeFromTheModelsFileThroughTheContactsModule) {
    {
        std::ifstream in(std::string(ORVIA_MODEL_SOURCES) + "/mf4250.ndf.txt");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        const std::pair<std::string, std::string> changes[] = {
            {"item 5 \"MF 4250\" end", "item 5 \"SUPPORT.INI\" end"},
            {"    element id=1 0 \"portquery.DLL\"/16 end\n",
             "    element id=1 0 \"portquery.DLL\"/16 end\n"
             "    element id=15 0 \"urlhop64.DLL\"/16 end\n"}};
        for (const auto& [from, to] : changes) {
            const auto at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        }
        const auto compiled = orvia::driver::compileNdf(text);
        ASSERT_TRUE(compiled.ok) << compiled.error;
        const fs::path data = driverFolder() / "mf4250.ndf";
        fs::remove(data);
        std::ofstream(data, std::ios::binary)
            .write(reinterpret_cast<const char*>(compiled.image.data()),
                   std::streamsize(compiled.image.size()));
    }
    const fs::path contacts = driverFolder() / "SUPPORT.INI";
    {
        std::ofstream out(contacts);
        out << "[Contact1]\nName=Service desk\nPhone=+1 555 0100\nMail=desk@support.invalid\n"
               "Web=https://support.invalid/mf4250\n[Contact2]\nName=Sales\nPhone=+1 555 0199\n";
    }
    const auto openContacts = [](std::function<void(HWND)> act) {
        whenSheetShown([act](HWND sheet) {
            HWND page = activatePageWith(sheet, 917);
            ASSERT_NE(page, nullptr) << "the Support page shows the contacts row";
            act(page);
        });
        std::string problem;
        orvia::drvprefs::EditPrintingPreferences("Office", problem);
    };

    // The installed module lists the file's contacts.
    std::vector<std::vector<std::string>> rows;
    openContacts([&](HWND page) {
        whenDialogWith("Support Contacts", 1001, [&](HWND d) {
            auto* list = static_cast<CListCtrl*>(CWnd::FromHandle(::GetDlgItem(d, 1001)));
            for (int i = 0; i < list->GetItemCount(); ++i) {
                rows.push_back({std::string(list->GetItemText(i, 0)),
                                std::string(list->GetItemText(i, 1)),
                                std::string(list->GetItemText(i, 2))});
            }
            writePicture(orvia::mfc::widgetOf(d), "urlhop-support-contacts.png");
            click(::GetDlgItem(d, IDOK));
        });
        click(::GetDlgItem(page, 917));
    });
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{
                        {"Service desk", "+1 555 0100", "desk@support.invalid"},
                        {"Sales", "+1 555 0199", ""}}));

    // Without the file, and with a damaged one, the module says so.
    std::vector<orvia::mfc::MessageBoxRequest> shown;
    orvia::mfc::setMessageBoxHook([&](const orvia::mfc::MessageBoxRequest& r) {
        shown.push_back(r);
        return IDOK;
    });
    fs::remove(contacts);
    openContacts([](HWND page) { click(::GetDlgItem(page, 917)); });
    std::ofstream(contacts, std::ios::binary).write("[Contact1]\0Name=x\n", 18);
    openContacts([](HWND page) { click(::GetDlgItem(page, 917)); });
    // Without the module: the driver's missing-file message.
    fs::rename(driverFolder() / "liburlhop64.so", driverFolder() / "kept");
    openContacts([](HWND page) { click(::GetDlgItem(page, 917)); });
    fs::rename(driverFolder() / "kept", driverFolder() / "liburlhop64.so");
    orvia::mfc::setMessageBoxHook(nullptr);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NE(shown[0].text.find("cannot be found"), std::string::npos) << shown[0].text;
    EXPECT_NE(shown[0].text.find(contacts.string()), std::string::npos) << shown[0].text;
    EXPECT_NE(shown[1].text.find("damaged"), std::string::npos) << shown[1].text;
    EXPECT_EQ(shown[2].caption, "Error");
    EXPECT_NE(shown[2].text.find("Cannot find the necessary files."), std::string::npos);

    // The request, byte for byte: from the Support page mode 2, from the Device page mode 1.
    recordInsteadOf("liburlhop64.so");
    openContacts([](HWND page) { click(::GetDlgItem(page, 917)); });
    auto [unused, support] = recordedRequest("UrlJumpDialog");
    bool deviceButton = false;
    whenSheetShown([&](HWND sheet) {
        HWND page = activatePageWith(sheet, 335);
        ASSERT_NE(page, nullptr) << "the Device page shows Edit Support Contacts";
        deviceButton = ::IsWindowEnabled(::GetDlgItem(page, 335));
        click(::GetDlgItem(page, 335));
    });
    std::string problem;
    orvia::drvprefs::EditPrinterProperties("Office", problem);
    auto [unused2, device] = recordedRequest("UrlJumpDialog");
    EXPECT_TRUE(deviceButton);
    for (auto [request, mode] : {std::pair{support, 2u}, std::pair{device, 1u}}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(request.size(), 280u);
        EXPECT_EQ(u32At(request, 0), 280u);
        EXPECT_EQ(u32At(request, 4), mode);
        EXPECT_EQ(bytesAt(request, 8, 260), field(contacts.string(), 260));
        EXPECT_EQ(u32At(request, 268), 0u);
        EXPECT_NE(bytesAt(request, 272, 8), std::vector<std::uint8_t>(8, 0)) << "the module";
    }
}

// The device sheet's Apply updates the printer's directory publication: once for the Form /
// Tray page and once for the Device page; a printer that is not published stays so.
TEST_F(Preferences, TheDeviceSheetUpdatesThePrintersPublication) {
    const auto openAndApply = [] {
        whenSheetShown([](HWND sheet) {
            ASSERT_NE(activatePageWith(sheet, 331), nullptr) << "the Device page";
            click(::GetDlgItem(sheet, IDOK));
        });
        std::string problem;
        EXPECT_EQ(orvia::drvprefs::EditPrinterProperties("Office", problem),
                  orvia::drvprefs::kSaved)
            << problem;
    };
    openAndApply();
    auto office = orvia::spool::loadPrinter("Office");
    ASSERT_TRUE(office);
    EXPECT_EQ(office->publicationAction, DSPRINT_UPDATE) << "the pages asked";
    EXPECT_TRUE(office->objectGuid.empty()) << "an update publishes nothing";

    PRINTER_DEFAULTSA admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinter("Office", &h, &admin));
    PRINTER_INFO_7A publish{nullptr, DSPRINT_PUBLISH};
    ASSERT_TRUE(SetPrinter(h, 7, reinterpret_cast<LPBYTE>(&publish), 0));
    ClosePrinter(h);
    const DWORD before = orvia::spool::loadPrinter("Office")->publicationUpdates;
    openAndApply();
    office = orvia::spool::loadPrinter("Office");
    EXPECT_EQ(office->publicationUpdates, before + 2);
    EXPECT_FALSE(office->objectGuid.empty());
}

} // namespace
