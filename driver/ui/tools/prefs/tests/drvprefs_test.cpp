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
#include <QComboBox>
#include <algorithm>
#include <functional>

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
void whenSheetShown(std::function<void(HWND sheet)> act) {
    orvia::testing::answerModalWhenShown(
        [act](QWidget* w) {
            HWND sheet = orvia::mfc::hwndOfWidget(w);
            act(sheet);
            if (::IsWindow(sheet)) {
                ::PostMessage(sheet, WM_COMMAND, IDCANCEL, 0);
            }
        },
        []() -> QWidget* {
            HWND h = ::FindWindow(WC_DIALOG, "Office Properties");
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

} // namespace
