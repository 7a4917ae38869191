// Install on a medium of the test's own: the next program is a recording program that writes
// its folder and arguments to a file; the Select Language dialog is answered as a user would.
#include "platform/base/handles.h"
#include "platform/kernel/sync_objects.h"
#include "platform/mfc/control.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "setup/Install/install_front.h"

#include <QTimer>
#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;
using namespace orvia::install;

namespace {

constexpr UINT kLbGetCurSel = 0x0188, kLbSetCurSel = 0x0186, kLbGetText = 0x0189;

// Polls up to 200 times, 25 ms apart, so about five seconds for the started program to leave its
// record. A file that never comes gives an empty string, and the caller's comparison then fails
// instead of the test hanging.
std::string waitForFile(const fs::path& path) {
    for (int i = 0; i < 200 && !fs::exists(path); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The top-level window with the language list.
HWND languageDialog() {
    // The dialog is known by its controls, the list with id 1000 and the OK button, not by its
    // caption, which depends on the language. Returning FALSE ends the enumeration at the first
    // match; null means no such window is up yet.
    HWND found = nullptr;
    EnumWindows(
        [](HWND hwnd, LPARAM out) -> BOOL {
            if (GetDlgItem(hwnd, 1000) && GetDlgItem(hwnd, IDOK)) {
                *reinterpret_cast<HWND*>(out) = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

class InstallFront : public ::testing::Test {
protected:
    void SetUp() override {
        m_medium = orvia::testing::makeTempDirectory("install");
        // Boxes are answered with OK at once, so none can block a test, and are kept as "text |
        // caption" for comparison. The hook captures this fixture, so TearDown must remove it
        // before the object goes.
        orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& r) {
            m_boxes.push_back(r.text + " | " + r.caption);
            return IDOK;
        });
    }
    void TearDown() override { orvia::mfc::setMessageBoxHook(nullptr); }
    void config(const std::string& text) { std::ofstream(m_medium / "Install.cfg") << text; }
    // Makes a shell script that writes its working folder on the first line and each argument on a
    // line of its own, so an argument with a space still takes one line. The script fills
    // record.tmp and then renames it to record.txt, so waitForFile can't see the path while the
    // text is half written.
    fs::path recorder(const fs::path& relative) {
        fs::path program = m_medium / relative;
        fs::create_directories(program.parent_path());
        std::ofstream(program)
            << "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '"
            << (m_medium / "record.tmp").string() << "'\nmv '" << (m_medium / "record.tmp").string()
            << "' '" << record().string() << "'\n";
        ::chmod(program.c_str(), 0755);
        return program;
    }
    fs::path record() const { return m_medium / "record.txt"; }
    // Runs Install with the dialog answered by `answer` (given the dialog's window).
    void runWithDialog(int systemLanguage, std::function<void(HWND)> answer) {
        m_dialogSeen = false;
        orvia::mfc::ensureMfc();
        QTimer poll;
        poll.setInterval(20);
        // The timer fires only while an event loop runs, which is what the modal dialog inside
        // runInstallFront provides. When no dialog appears, `answer` is not called and
        // m_dialogSeen stays false.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (HWND dialog = languageDialog()) {
                // Stopped before the answer is given: messages handled during `answer` could
                // otherwise let another tick answer the dialog a second time.
                poll.stop();
                m_dialogSeen = true;
                answer(dialog);
            }
        });
        poll.start();
        runInstallFront(m_medium, systemLanguage);
        poll.stop();
    }
    fs::path m_medium;
    std::vector<std::string> m_boxes;
    bool m_dialogSeen{false};
};

std::string selectedText(HWND dialog) {
    HWND list = GetDlgItem(dialog, 1000);
    int at = int(SendMessage(list, kLbGetCurSel, 0, 0));
    char text[128] = {};
    SendMessage(list, kLbGetText, WPARAM(at), reinterpret_cast<LPARAM>(text));
    return text;
}

} // namespace

TEST(InstallLanguages, SystemLanguagesDialogOrderAndFirstSelection) {
    // The second argument is the sublanguage, and for primary language 0x04 it decides the result:
    // 1 gives number 12, 2 gives number 10.
    EXPECT_EQ(languageNumberOf(MAKELANGID(0x07, 1)), 4);
    EXPECT_EQ(languageNumberOf(MAKELANGID(0x0C, 3)), 3);
    EXPECT_EQ(languageNumberOf(MAKELANGID(0x04, 1)), 12);
    EXPECT_EQ(languageNumberOf(MAKELANGID(0x04, 2)), 10);
    EXPECT_EQ(languageNumberOf(MAKELANGID(0x16, 1)), 13);
    EXPECT_EQ(languageNumberOf(MAKELANGID(0x11, 1)), 1) << "a language the medium has not";
    MediumConfig c;
    c.offered = {1, 2, 4, 10};
    // Number 10 moves to the front; the others keep the order in which they were offered.
    EXPECT_EQ(dialogOrder(c), (std::vector<int>{10, 1, 2, 4}));
    // The result is an index into the list, not a language number. System language 4 is at index 1
    // of {2, 4}; system language 1 is not in the list, so the default 2 decides, at index 0; with
    // default 9 missing as well, the first entry is taken.
    EXPECT_EQ(initialSelection({2, 4}, 4, 0), 1);
    EXPECT_EQ(initialSelection({2, 4}, 1, 2), 0) << "the default's entry";
    EXPECT_EQ(initialSelection({2, 4}, 1, 9), 0);
    // With nothing offered the default 3 is used, and a single offered language wins over that
    // default. With two offered, 0 says that the user has to be asked.
    EXPECT_EQ(languageWithoutChoice(MediumConfig{3, {}, ""}), 3);
    EXPECT_EQ(languageWithoutChoice(MediumConfig{3, {6}, ""}), 6);
    EXPECT_EQ(languageWithoutChoice(MediumConfig{3, {6, 7}, ""}), 0);
}

TEST_F(InstallFront, OneLanguageStartsTheInstallerWithoutAsking) {
    // Default names number 1, yet German is the only language supported, so there is nothing to
    // ask. The Cancel answer below is only there to end the run should a dialog appear after all.
    config("[Main]\nDefault=1\n[Support]\nGerman=1\n");
    fs::path setup = recorder("Setup/Setup");
    runWithDialog(1, [](HWND dialog) { SendMessage(dialog, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_EQ(waitForFile(record()), setup.parent_path().string() + "\n");
    EXPECT_FALSE(m_dialogSeen);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(InstallFront, TwoLanguagesAskAndStartTheMenuOfTheChosenOne) {
    fs::create_directories(m_medium / "Bin");
    // The paths are written the Windows way, with backslashes and Menu.exe, while the recorders
    // lie at Bin/FRA/Menu and Bin/DEU/Menu. The quoted "Start Page" must arrive as one argument.
    config("[Main]\nDefault=2\nLauncherFile=Menu.exe /MENU \"Start Page\"\n"
           "[Support]\nFrench=1\nGerman=1\n[LauncherPath]\nFrench=Bin\\FRA\nGerman=Bin\\DEU\n");
    recorder("Bin/FRA/Menu");
    fs::path german = recorder("Bin/DEU/Menu");
    std::string first;
    // System language 4 is among the offered ones, so German is chosen first although Default=2
    // names French.
    runWithDialog(4, [&](HWND dialog) {
        first = selectedText(dialog);
        SendMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_TRUE(m_dialogSeen);
    EXPECT_EQ(first, "German");
    EXPECT_EQ(waitForFile(record()), german.parent_path().string() + "\n/MENU\nStart Page\n");

    // The first run's record has to go, or waitForFile would return its text at once without
    // waiting for the second program.
    fs::remove(record());
    runWithDialog(1, [&](HWND dialog) {
        first = selectedText(dialog);
        SendMessage(GetDlgItem(dialog, 1000), kLbSetCurSel, 0, 0); // French, first in the list
        SendMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(first, "French") << "the default language on an English system";
    EXPECT_EQ(waitForFile(record()), (m_medium / "Bin/FRA").string() + "\n/MENU\nStart Page\n");
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(InstallFront, CancelAMissingProgramAndASecondStart) {
    config("[Support]\nFrench=1\nGerman=1\n");
    recorder("Setup/Setup");
    runWithDialog(1, [](HWND dialog) { SendMessage(dialog, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_TRUE(m_dialogSeen);
    // A file that must not appear can't be waited for, so the test allows a wrongly started
    // program this long to write its record.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(record())) << "Cancel starts nothing";

    // With no language offered there is no choice to make, so runInstallFront can be called
    // without the polling timer. The installer's folder is removed as well, which leaves no
    // program to start; the error box goes to the hook.
    config("");
    fs::remove_all(m_medium / "Setup");
    runInstallFront(m_medium, 1);
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Execute Installer Error. | Install.exe"}));

    recorder("Setup/Setup");
    // Holding the named mutex plays the part of an Install that is already running. The handle
    // must stay open until the record has been checked, and a working Setup is put back first so
    // that only the mutex can be what prevents the start.
    HANDLE other = CreateMutex(nullptr, TRUE, "TvkInstallexeObjectName2007");
    runInstallFront(m_medium, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(record())) << "another Install runs";
    CloseHandle(other);
}
