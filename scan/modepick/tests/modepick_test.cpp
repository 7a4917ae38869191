// The selection program's dialog on its INI files: which models and languages it lists and
// presets, what View opens, the installer's command lines (a recording stand-in), the choice
// kept in the registry, and the command-line switches.
#include "platform/base/errors.h"
#include "platform/base/process.h"
#include "platform/base/registry.h"
#include "platform/base/system.h"
#include "platform/mfc/control.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/test_support.h"
#include "scan/modepick/modepick_dlg.h"
#include "scan/modepick/modepick_resources.h"

#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace orvia::modepick;

namespace {

// The last row covers three things: an unknown switch with a stray value, -MAX, which enters the M
// branch but reads "AX" and so changes nothing, and a tab as the separator after LANG.
TEST(ModepickOptions, Switches) {
    const struct {
        const char* line;
        bool installOnly, modelGiven;
        const char* model;
        const char* language;
    } cases[] = {
        {"-LANG ENG", false, false, "", "ENG"},
        {"-MODEL X -LANG ENG", false, true, "X", "ENG"},
        {"-MODEL \"Office 20\" -LANG DEU", false, true, "Office 20", "DEU"},
        {"-M INST_ONLY -LANG FRA", true, false, "", "FRA"},
        {"-MINST_ONLY", true, false, "", ""},
        {"-MODEL -LANG ENG", false, true, "", "ENG"}, // a value starting with "-" is a switch
        {"-X 1 -MAX -LANG\tENG", false, false, "", "ENG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ModepickOptions o = ParseModepickCommandLine(c.line);
        EXPECT_EQ(o.installOnly, c.installOnly);
        EXPECT_EQ(o.modelGiven, c.modelGiven);
        EXPECT_EQ(o.model, c.model);
        EXPECT_EQ(o.language, c.language);
    }
    // 300 characters go in and 259 come back: an overlong value is shortened, not rejected.
    EXPECT_EQ(ParseModepickCommandLine("-LANG " + std::string(300, 'x')).language.size(), 259u);
}

// Gives each test its own folder with INI files, one PDF and a script as the installer. Opened
// targets and message boxes are recorded in vectors instead of reaching the desktop, so a test
// drives the dialog by messages and then compares what was recorded.
class Modepick : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::mfc::ensureMfc();
        orvia::testing::useFreshSysroot();
        RegisterModepickResources();
        dir = orvia::testing::makeTempDirectory("modepick");
        folder = dir.string() + "/";
        fs::create_directories(dir / "PDF");
        // Only the English file exists, so viewing B in French has to end in the message.
        std::ofstream(dir / "PDF" / "B_ENG.pdf") << "%PDF-1.4\n";
        // DEU has no name here on purpose: a model offering ENG and DEU must list English alone.
        writeText("modepick.ini", "[LANG_RESOURCE]\nENG=English\nFRA=Francais\n"
                                  "[OI_INSTALLER]\nSETUP=OI\\setup.sh\nLANG=0009\n"
                                  "SETUP_ISS=setup.iss\nSETUP_LOG=oi.log\n");
        fs::create_directories(dir / "OI");
        // The script writes one argument per line, which lets a test check where each argument
        // ends as well as its text. The redirection replaces the file on each run.
        std::ofstream(dir / "OI" / "setup.sh")
            << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << (dir / "args.txt").string()
            << "'\n";
        fs::permissions(dir / "OI" / "setup.sh", fs::perms::owner_all);
        // The verb goes first, so an opened file is recorded as "open " plus its path. Returning
        // true reports success to the dialog.
        orvia::base::setShellOpener([this](const std::string& target, const std::string& verb) {
            opened.push_back(verb + " " + target);
            return true;
        });
        orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& r) {
            boxes.push_back(r.caption + ": " + r.text);
            return IDOK;
        });
    }
    void TearDown() override {
        if (dialog && dialog->GetSafeHwnd())
            dialog->DestroyWindow();
        // Both hooks capture this fixture, so they must be gone before it is destroyed.
        orvia::base::setShellOpener({});
        orvia::mfc::setMessageBoxHook({});
    }
    void writeText(const char* name, const std::string& text) { std::ofstream(dir / name) << text; }
    // Closes the window of the previous dialog before its object is replaced. The new one is
    // created modeless, so the test keeps control and can send messages and read Result()
    // afterwards. OIInstInfo.ini has to be written before this call.
    void open(const ModepickOptions& options = {}) {
        if (dialog && dialog->GetSafeHwnd())
            dialog->DestroyWindow();
        dialog = std::make_unique<CModepickDlg>(folder, options);
        ASSERT_TRUE(dialog->Create(IDD_MODEPICK_DIALOG, nullptr));
        dialog->ShowWindow(SW_SHOW);
    }
    CComboBox* list(int id) { return static_cast<CComboBox*>(dialog->GetDlgItem(id)); }
    std::vector<std::string> items(int id) {
        std::vector<std::string> out;
        for (int i = 0; i < list(id)->GetCount(); ++i) {
            CString t;
            list(id)->GetLBText(i, t);
            out.emplace_back(t.GetString());
        }
        return out;
    }
    // An empty string means that no entry is selected.
    std::string current(int id) {
        CString t;
        if (list(id)->GetCurSel() >= 0)
            list(id)->GetLBText(list(id)->GetCurSel(), t);
        return t.GetString();
    }
    // Selecting from code sends no CBN_SELCHANGE, so the notification is sent by hand; without it
    // the dialog would not react to the new choice.
    void choose(int id, const char* text) {
        list(id)->SelectString(-1, text);
        ::SendMessage(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                      LPARAM(list(id)->m_hWnd));
    }
    void click(int id) {
        ::SendMessage(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                      LPARAM(::GetDlgItem(dialog->m_hWnd, id)));
    }
    bool enabled(int id) { return ::IsWindowEnabled(::GetDlgItem(dialog->m_hWnd, id)) != FALSE; }
    std::string storedChoice(const char* name) {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\ARVENTA\\ORV_OI", 0, KEY_READ, &key) !=
            ERROR_SUCCESS)
            return "<none>";
        char value[300] = {};
        DWORD size = sizeof value;
        RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
        return std::string(value, size); // without a terminating zero
    }

    fs::path dir;
    std::string folder;
    std::vector<std::string> opened, boxes;
    std::unique_ptr<CModepickDlg> dialog;
};

TEST_F(Modepick, ListsPresetsAndButtons) {
    // A names ENG and DEU, B names ENG and FRA. The models stand in the order B, A so that the
    // expected A, B shows the sorting.
    const char* twoModels = "[Model]\n1=B\n2=A\n[A]\nLANG1=ENG\nLANG2=DEU\n[B]\nLANG1=ENG\n"
                            "LANG2=FRA\n[PDF]\nPDF_PATH=PDF\\\nB_ENG=B_ENG.pdf\n";
    // The options are filled by position: installOnly, modelGiven, model, language. Model A shows
    // one language but has two LANG lines, and none is expected to be preselected; Solo has a
    // single LANG line and is expected to come up complete with both buttons enabled.
    const struct {
        const char* what;
        const char* info;
        ModepickOptions options;
        const char* choose; // a model chosen afterwards (nullptr: none)
        std::vector<std::string> models, languages;
        const char* model;    // current model ("" none)
        const char* language; // current language ("" none)
        bool buttons;
    } cases[] = {
        {"two models, nothing stored", twoModels, {}, nullptr, {"A", "B"}, {}, "", "", false},
        {"choosing A lists its named languages",
         twoModels,
         {},
         "A",
         {"A", "B"},
         {"English"},
         "A",
         "",
         false},
        {"given model and language",
         twoModels,
         {false, true, "B", "FRA"},
         nullptr,
         {"A", "B"},
         {"English", "Francais"},
         "B",
         "Francais",
         true},
        {"given model not listed",
         twoModels,
         {false, true, "Z", "ENG"},
         nullptr,
         {"A", "B"},
         {},
         "",
         "",
         false},
        {"one model with one language",
         "[Model]\n1=Solo\n[Solo]\nLANG1=ENG\n",
         {},
         nullptr,
         {"Solo"},
         {"English"},
         "Solo",
         "English",
         true},
    };
    // All rows share one registry, but none presses View or Install. The INI is rewritten before
    // each dialog is opened.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeText("OIInstInfo.ini", c.info);
        open(c.options);
        if (c.choose)
            choose(IDC_COMBO_MODEL, c.choose);
        EXPECT_EQ(items(IDC_COMBO_MODEL), c.models);
        EXPECT_EQ(items(IDC_COMBO_LANGUAGE), c.languages);
        EXPECT_EQ(current(IDC_COMBO_MODEL), c.model);
        EXPECT_EQ(current(IDC_COMBO_LANGUAGE), c.language);
        EXPECT_EQ(enabled(IDC_BUTTON_VIEW), c.buttons);
        EXPECT_EQ(enabled(IDC_BUTTON_INSTALL), c.buttons);
    }
    // Choosing A's only named language selects its code and enables both buttons.
    writeText("OIInstInfo.ini", twoModels);
    open();
    choose(IDC_COMBO_MODEL, "A");
    choose(IDC_COMBO_LANGUAGE, "English");
    EXPECT_EQ(dialog->SelectedLanguage(), "ENG");
    // The section key is the model and the language code joined by an underscore, the form of the
    // names under [PDF].
    EXPECT_EQ(dialog->SectionKey(), "A_ENG");
    EXPECT_TRUE(enabled(IDC_BUTTON_VIEW));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Modepick, ViewOpensTheInstructionsAndKeepsTheChoice) {
    writeText("OIInstInfo.ini", "[Model]\n1=B\n[B]\nLANG1=ENG\nLANG2=FRA\n"
                                "[PDF]\nPDF_PATH=PDF\\\nB_ENG=B_ENG.pdf\nB_FRA=B_FRA.pdf\n");
    open();
    // B is the only model and needs no choosing; with two languages the language does.
    choose(IDC_COMBO_LANGUAGE, "English");
    click(IDC_BUTTON_VIEW);
    ASSERT_EQ(opened.size(), 1u);
    // Dropping five characters removes "open ". Comparing as paths also shows that the backslash
    // in PDF_PATH became a real directory separator.
    EXPECT_EQ(fs::path(opened[0].substr(5)), dir / "PDF" / "B_ENG.pdf");
    EXPECT_EQ(dialog->Result(), IDOK);
    EXPECT_EQ(storedChoice("Model"), "B");
    EXPECT_EQ(storedChoice("Language"), "ENG");

    // The next start finds the stored choice; a file that is not there stays a message.
    open();
    // B would be selected as the only model anyway; English out of two languages is what proves
    // that the stored choice was read.
    EXPECT_EQ(current(IDC_COMBO_MODEL), "B");
    EXPECT_EQ(current(IDC_COMBO_LANGUAGE), "English");
    EXPECT_TRUE(enabled(IDC_BUTTON_VIEW));
    choose(IDC_COMBO_LANGUAGE, "Francais");
    click(IDC_BUTTON_VIEW);
    // Still one entry from the first View: the missing French file never reached the opener.
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(boxes,
              std::vector<std::string>{"Operating Instructions: The specified file is not found."});
    EXPECT_TRUE(dialog->IsWindowVisible());

    // Without the folder of the files View only reports.
    boxes.clear();
    // PDF_PATH is left out while B_ENG.pdf itself exists, so the missing folder setting alone
    // causes the message. With one language no choice is needed before View.
    writeText("OIInstInfo.ini", "[Model]\n1=B\n[B]\nLANG1=ENG\n[PDF]\nB_ENG=B_ENG.pdf\n");
    open();
    click(IDC_BUTTON_VIEW);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(dialog->IsWindowVisible());

    // The link opens the reader's page through the desktop.
    click(IDC_STATIC_ADOBEWEBSITE);
    ::SendMessage(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_STATIC_ADOBEWEBSITE, STN_CLICKED),
                  LPARAM(::GetDlgItem(dialog->m_hWnd, IDC_STATIC_ADOBEWEBSITE)));
    // BN_CLICKED and STN_CLICKED are both 0, so click() and the message sent by hand deliver the
    // same notification. Only the last recorded entry is compared, not their number.
    EXPECT_EQ(opened.back(), "open https://get.adobe.com/reader/");
}

TEST_F(Modepick, TheLinkReadsAsALinkAndAClickOpensThePage) {
    writeText("OIInstInfo.ini", "[Model]\n1=B\n[B]\nLANG1=ENG\n[PDF]\nB_ENG=B_ENG.pdf\n");
    open();
    QWidget* link = orvia::mfc::widgetOf(::GetDlgItem(dialog->m_hWnd, IDC_STATIC_ADOBEWEBSITE));
    ASSERT_NE(link, nullptr);
    // Its text is drawn in pure blue: the ink drawn is blue and nothing else.
    const QImage drawn = link->grab().toImage();
    // The corner pixel serves as the background colour, which assumes that no letter reaches it.
    const QRgb paper = drawn.pixel(0, 0);
    int blue = 0, other = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            // Blue must exceed red and green by more than 40. A smoothed edge of (100, 100, 255)
            // counts as blue, a very pale one of (230, 230, 255) as other.
            const QRgb p = drawn.pixel(x, y);
            if (p == paper)
                continue;
            (qBlue(p) > qRed(p) + 40 && qBlue(p) > qGreen(p) + 40 ? blue : other)++;
        }
    EXPECT_GT(blue, 20);
    // Leaves room for pale edge pixels: with 100 blue ones, up to 24 others pass.
    EXPECT_LT(other, blue / 4);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    // The pointer over it is the hand.
    link->setCursor(Qt::BlankCursor);
    // The cursor was set to blank first, so the hand can only come from handling this move. The
    // event is sent straight to the widget and needs no real pointer.
    QMouseEvent move(QEvent::MouseMove, QPointF(4, 4), link->mapToGlobal(QPointF(4, 4)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(link, &move);
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    // A click opens the reader's page through the desktop.
    opened.clear();
    // Unlike click(), this goes through the widget's own mouse handling. The list was cleared
    // before, so one entry means that one click opens the page once.
    QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.back(), "open https://get.adobe.com/reader/");
}

// A file that cannot be opened gives an empty string, which the polling in the installer test
// relies on.
std::string fileText(const fs::path& f) {
    std::ifstream in(f);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(Modepick, InstallerRunsWithTheChoice) {
    writeText("OIInstInfo.ini", "[Model]\n1=Solo\n[Solo]\nLANG1=ENG\n");
    // Install-only: no View; the silent installer gets the response and log files and is
    // waited for.
    open({true, false, "", ""});
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dialog->m_hWnd, IDC_BUTTON_VIEW)));
    EXPECT_FALSE(enabled(IDC_BUTTON_VIEW));
    ASSERT_TRUE(enabled(IDC_BUTTON_INSTALL));
    click(IDC_BUTTON_INSTALL);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(dialog->Result(), IDOK);
    char temp[MAX_PATH] = {};
    GetTempPath(sizeof temp, temp);
    // Can be read right after the click because the dialog has waited for the script. LANG=0009
    // becomes "/l0009", and -f1 and -f2 are joined to their paths without a blank. The log name
    // follows the temporary folder directly, as GetTempPath ends with a separator.
    EXPECT_EQ(fileText(dir / "args.txt"), "/l0009\nSolo_ENG\n-s\n-f1" + folder + "setup.iss\n-f2" +
                                              std::string(temp) + "oi.log\n");
    EXPECT_EQ(storedChoice("Model"), "Solo");

    // Normal mode: the installer through the shell layer, the dialog closes at once.
    fs::remove(dir / "args.txt");
    open();
    click(IDC_BUTTON_INSTALL);
    EXPECT_EQ(dialog->Result(), IDOK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Nothing waits for the installer in this mode, so the test polls for its output, for at most
    // a minute.
    while (!fs::exists(dir / "args.txt") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string args;
    // The shell creates the file before the script writes to it, so existing is not enough: up to
    // 500 tries of 20 ms, about ten seconds, wait for content.
    for (int i = 0; i < 500 && (args = fileText(dir / "args.txt")).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(args, "/l0009\nSolo_ENG\n");

    // A missing installer setting: the message, nothing started.
    writeText("modepick.ini", "[LANG_RESOURCE]\nENG=English\n[OI_INSTALLER]\nSETUP=OI\\setup.sh\n");
    // Removes the output of the previous run, which would otherwise make the final check fail.
    // SETUP is still set and its script exists; LANG, SETUP_ISS and SETUP_LOG are what the new INI
    // lacks.
    fs::remove(dir / "args.txt");
    open();
    click(IDC_BUTTON_INSTALL);
    EXPECT_EQ(boxes,
              std::vector<std::string>{"Operating Instructions: The specified file is not found."});
    EXPECT_TRUE(dialog->IsWindowVisible());
    EXPECT_FALSE(fs::exists(dir / "args.txt"));
}

} // namespace
