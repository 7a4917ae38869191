// launcher on a medium of the test's own: its installers and tools are a recording program that
// writes its arguments to a file, documents and addresses go to a recording opener.
#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/kernel/sync_objects.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/test_support.h"
#include "setup/launcher/launcher_run.h"
#include "setup/launcher/medium_command.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace orvia::medium;

namespace {

// Checks the command line's parsing and lookup directly, and whole runs on a temporary medium.
// There, shell scripts stand in for the installers and tools and write their own path and
// arguments to one record file, while hooks collect opened targets and message boxes in the
// fixture. A test lays down the programs it needs, runs a command line and compares the record. An
// absent record reads as empty text, which is how the tests see that nothing was started.
std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Medium : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = orvia::testing::makeTempDirectory("medium");
        // The launcher's folder lies two levels below the root, and the [Path] entry written below
        // has the same 13 characters as "/Tools/Launch", so that cutting it off leads back to
        // m_root.
        m_own = m_root / "Tools" / "Launch";
        fs::create_directories(m_own);
        std::ofstream(m_own / "launcher.ini")
            << "[Path]\nlauncher=\\Tools\\Launch\n[PDF]\nQuick Guide=Manual\\English\\guide.pdf\n"
               "[URL]\nURL3=https://support.example.com/\n";
        // Both hooks capture this fixture, so TearDown has to remove them before the object goes
        // away.
        orvia::base::setShellOpener([this](const std::string& target, const std::string& verb) {
            m_opened.push_back(verb + " " + target);
            return true;
        });
        orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return IDOK;
        });
    }
    void TearDown() override {
        orvia::base::setShellOpener(nullptr);
        orvia::mfc::setMessageBoxHook(nullptr);
    }
    // A program of the medium that writes each argument on a line of its own.
    fs::path recorder(const fs::path& relative) {
        fs::path program = m_root / relative;
        fs::create_directories(program.parent_path());
        fs::path record = m_root / "record.txt";
        // The script's $0 comes first in the record and tells which program ran, as all recorders
        // share the file. The temporary stream is closed at the end of the statement, before the
        // script can be started.
        std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" << record.string()
                               << "'\n";
        ::chmod(program.c_str(), 0755);
        return record;
    }
    std::string run(const std::string& line) {
        // The previous record is removed first, or a run that starts nothing would show the old
        // one. Reading right after the run works because runLauncher waits for the program.
        fs::remove(m_root / "record.txt");
        runLauncher(line, m_own);
        return fileText(m_root / "record.txt");
    }
    fs::path m_root, m_own;
    std::vector<std::string> m_opened, m_boxes;
};

} // namespace

TEST(LauncherOptions, LanguageMenuAndOperationAreCutAsTheMenuWritesThem) {
    Request r = parseRequest("/L:DEU /M:Quick Guide /O:I513");
    EXPECT_EQ(r.language, "DEU");
    EXPECT_EQ(r.menuItem, "Quick Guide");
    EXPECT_EQ(r.operation, 'I');
    EXPECT_EQ(r.number, 513);
    // The options come in another order here, and the quote after FRA must not become part of the
    // code.
    r = parseRequest("/O:W3 \"/L:FRA\"");
    EXPECT_EQ(r.language, "FRA");
    EXPECT_EQ(r.operation, 'W');
    EXPECT_EQ(r.number, 3);
    r = parseRequest("/M:Guide");
    EXPECT_EQ(r.operation, 0);
    // The lower-case pair shows the table's two ways of matching: deu is found, ita falls back to
    // 1. ENU gives 0 and so differs from the fallback.
    struct Case {
        const char* code;
        int number;
    } cases[] = {{"DEU", 2},  {"deu", 2}, {"Frc", 10}, {"ITA", 5}, {"ita", 1},
                 {"CHT", 11}, {"", 1},    {"XYZ", 1},  {"ENU", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(languageOf(c.code).number, c.number) << c.code;
    }
    EXPECT_EQ(mediumRoot("/m/Tools/Launch", "/Tools/Launch"), fs::path("/m"));
    EXPECT_EQ(mediumRoot("/m", "/a/much/longer/key"), fs::path("/m"));
}

TEST_F(Medium, InstallersGetTheLanguagesSwitchAndTheirWord) {
    // The scripts are laid down without the .exe that startOf names, and the expected records
    // carry the short name too.
    recorder("Setup/Setup");
    recorder("Manual/Setup/Setup");
    struct Case {
        const char* line;
        std::string expected;
    } cases[] = {
        {"/L:DEU /O:I1", (m_root / "Setup/Setup").string() + "\n/l0x0007\n"},
        {"/L:deu /O:I1", (m_root / "Setup/Setup").string() + "\n/l0x0007\n"},
        {"/L:FRA /O:I1", (m_root / "Setup/Setup").string() + "\n/l0x040c\n"},
        {"/L:ita /O:I513", (m_root / "Setup/Setup").string() + "\n/l0x0009\nEASYINST\n"},
        {"/L:ESP /M:Quick Guide /O:I2",
         (m_root / "Manual/Setup/Setup").string() + "\n/l0x000a\nQuick Guide\n"},
        {"/L:ESP /O:I300", (m_root / "Setup/Setup").string() + "\n/l0x000a\nMODIFYUTIL\n"},
        {"/L:ESP /O:I7", ""},
        {"/L:ESP /O:X1", ""},
    };
    // The last two cases, an unknown number and an unknown letter, must start nothing and, as the
    // check after the loop shows, report nothing either.
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.line), c.expected) << c.line;
    }
    EXPECT_TRUE(m_boxes.empty());
}

// The medium's installer as a Windows medium carries it: "Setup.exe", extension and all.
TEST_F(Medium, AnInstallerNamedWithItsExtensionStarts) {
    recorder("Setup/Setup.exe");
    EXPECT_EQ(run("/L:DEU /O:I1"), (m_root / "Setup/Setup.exe").string() + "\n/l0x0007\n");
    // The text after the check is evaluated only when the check fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
}

TEST_F(Medium, ToolsComeFromTheLanguagesFolder) {
    recorder("Tools/fwprep/Deutsch/fwtool");
    recorder("Tools/fwprep/Francais/fwtool");
    recorder("Manual/modepick/Chinese_T/modepick");
    EXPECT_EQ(run("/L:DEU /O:R1"), (m_root / "Tools/fwprep/Deutsch/fwtool").string() + "\n");
    EXPECT_EQ(run("/L:FRA /O:R1"), (m_root / "Tools/fwprep/Francais/fwtool").string() + "\n");
    EXPECT_EQ(run("/L:CHT /O:R5"),
              (m_root / "Manual/modepick/Chinese_T/modepick").string() + "\n-LANG\nCHT\n");
    // No sweeper was laid down, so the start fails and the box takes the place of a record.
    EXPECT_EQ(run("/L:CHT /O:R2"), "");
    ASSERT_EQ(m_boxes.size(), 1u) << "the missing cleaner is reported";
    // Searching backwards from position 0 tests for a prefix. The code 2 is the system's "file not
    // found", and the command line with the program's path follows it.
    EXPECT_EQ(m_boxes[0].rfind("error = 2 :", 0), 0u) << m_boxes[0];
    EXPECT_NE(m_boxes[0].find("Uninstall"), std::string::npos) << m_boxes[0];
}

TEST_F(Medium, DocumentsAndAddressesGoToTheDesktopsOpener) {
    fs::create_directories(m_root / "Manual/English");
    std::ofstream(m_root / "Manual/English/guide.pdf") << "%PDF-1.4\n";
    runLauncher("/L:ENG /M:Quick Guide /O:V1", m_own);
    runLauncher("/L:ENG /M:Other /O:V1", m_own);
    runLauncher("/L:ENG /O:W3", m_own);
    runLauncher("/L:ENG /O:W4", m_own);
    // The menu item Other and the number 4 have no entry in launcher.ini and leave no trace. The
    // document's backslashes have become slashes.
    EXPECT_EQ(m_opened,
              (std::vector<std::string>{"open " + (m_root / "Manual/English/guide.pdf").string(),
                                        "open https://support.example.com/"}));
}

TEST_F(Medium, NothingStartsWhileAnotherLauncherRuns) {
    recorder("Setup/Setup");
    // Has to be the same name as the launcher's own mutex, or the two would not meet.
    HANDLE other = CreateMutex(nullptr, TRUE, "TvkOrvLauncherMutexName");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(run("/L:DEU /O:I1"), "");
    // Closing the last handle removes the mutex, so the same command line starts the installer
    // now.
    CloseHandle(other);
    EXPECT_NE(run("/L:DEU /O:I1"), "");
    EXPECT_EQ(run(""), "");
}
