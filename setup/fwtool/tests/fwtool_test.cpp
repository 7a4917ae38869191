// fwtool's files and options, and its runs against nftables in a network namespace of the
// test's own (unshare -rn): the machine's ruleset is never touched. The namespace cases are
// skipped where user namespaces are not allowed.
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/control.h"
#include "platform/mfc/control_ids.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "setup/fwtool/fw_setup.h"
#include "setup/fwtool/fwtool_run.h"
#include "setup/fwtool/nft_table.h"

#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;
using namespace orvia::fwtool;

namespace {

// Tests the tool at three levels: the parsers by direct calls, the built program through shell
// scripts in a network namespace, and the dialog inside this process. The Firewall cases use the
// real nft found here, and each script starts from an empty ruleset and reports exit codes as
// marks such as "rc=1" that the test searches for. The dialog case replaces nft with a small shell
// script and answers the window from a timer, so it needs neither root nor a namespace.
std::string nft() {
    for (const char* p : {"/usr/sbin/nft", "/sbin/nft", "/usr/bin/nft"}) {
        if (fs::exists(p)) {
            return p;
        }
    }
    return {};
}

// Tries the very command the cases depend on: -r maps the user to root, which the program's rights
// check asks for, and -n gives a separate network stack. An empty nft path is ruled out first.
bool namespacesAllowed() {
    return !nft().empty() &&
           orvia::testing::runProgram({"unshare", "-rn", nft(), "list", "tables"}).exitCode == 0;
}

// Runs `script` in a fresh network namespace, `fwtool` standing for the program.
std::string inNamespace(const std::string& script) {
    // The two paths become shell variables, so a script can use $FWTOOL and $NFT. The runs within
    // one script share a ruleset, which is gone when the shell ends.
    std::string program = (orvia::testing::binDirectory() / "fwtool").string();
    std::string text = "FWTOOL='" + program + "'; NFT='" + nft() + "'\n" + script;
    auto result = orvia::testing::runProgram({"unshare", "-rn", "sh", "-c", text},
                                             {"QT_QPA_PLATFORM=offscreen"});
    return result.output;
}

// Skips where namespaces are missing, and otherwise writes the setup file that both namespace
// tests start from.
class Firewall : public ::testing::Test {
protected:
    void SetUp() override {
        if (!namespacesAllowed()) {
            GTEST_SKIP() << "no user and network namespaces here";
        }
        m_dir = orvia::testing::makeTempDirectory("fwtool");
        m_setup = m_dir / "fwprep.ini";
        // APP01 has no CHECK_ line and counts as installed. Its entry 04 depends on an unset
        // variable and has to be skipped. APP02 fails its check, yet its port 7777 is still
        // expected in the table because APP01 is present.
        std::ofstream(m_setup) << "[APP01]\nname=Orv printing and scanning\n"
                                  "01=port;tcp;9100;Orv Raw Print\n"
                                  "02=port;udp;2081;Orv Trap Relay\n"
                                  "03=app;path;/bin/sh;Orv Scan Service\n"
                                  "04=app;path;%ORV_UNSET_VARIABLE%/x;Skipped\n"
                                  "[APP02]\nname=Not installed\nCHECK_01=x;path;/nonexistent/x\n"
                                  "01=port;tcp;7777;Orv Absent\n";
    }
    fs::path m_dir, m_setup;
};

} // namespace

TEST(FwtoolFiles, EntriesOptionsAndPaths) {
    Entry e = parseEntry("port;tcp;9100;Orv Raw Print");
    EXPECT_EQ(e.fields[0], "port");
    EXPECT_EQ(e.fields[3], "Orv Raw Print");
    e = parseEntry("app;path;/bin/sh");
    EXPECT_EQ(e.fields[2], "/bin/sh");
    EXPECT_EQ(e.fields[3], "") << "two separators: no fourth field";
    // The overlong first field leaves the fields after it empty too, so applyExceptions finds no
    // known kind and ignores the entry.
    e = parseEntry("a-very-long-first-field;path;x;y");
    EXPECT_EQ(e.fields[0], "");
    EXPECT_EQ(e.fields[1], "") << "parsing stops at the long field";

    // Covers joined letters, a "/" option, and two file names of which the second has to win
    // although it begins with "/".
    Options o = parseOptions({"-qs", "/r", "first.ini", "/media/orv/second.ini"});
    EXPECT_TRUE(o.quiet);
    EXPECT_TRUE(o.add);
    EXPECT_TRUE(o.remove);
    EXPECT_FALSE(o.requireOn);
    EXPECT_EQ(o.setupFile, "/media/orv/second.ini");

    setenv("ORV_FW_TEST_DIR", "/opt/orv", 1);
    EXPECT_EQ(resolveEntryPath("PATH", "%ORV_FW_TEST_DIR%/bin/scan"), "/opt/orv/bin/scan");
    // An unset variable and a lone percent sign both resolve to an empty path, which is how an
    // entry comes to be skipped.
    EXPECT_EQ(resolveEntryPath("path", "%ORV_FW_NOT_SET%/x"), "");
    EXPECT_EQ(resolveEntryPath("path", "%unpaired"), "");
    orvia::testing::useFreshSysroot();
    HKEY k = nullptr;
    RegCreateKey(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\OrvSpool", &k);
    const char image[] = "\"/opt/orv/spoolhelp.exe\" -service";
    // sizeof counts the closing zero, which belongs to the data of a REG_SZ value.
    RegSetValueEx(k, "ImagePath", 0, REG_SZ, reinterpret_cast<const BYTE*>(image), sizeof image);
    RegCloseKey(k);
    // The quotes and the "-service" argument must be gone from the service's image path.
    EXPECT_EQ(resolveEntryPath("service", "OrvSpool"), "/opt/orv/spoolhelp.exe");
    RegCreateKey(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Paths", &k);
    const char folder[] = "/opt/orv";
    RegSetValueEx(k, "Scan", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder), sizeof folder);
    RegCloseKey(k);
    // The last part of the key path, "Scan", is the value's name; the rest is the key. The file
    // name is joined to its data with a backslash.
    EXPECT_EQ(resolveEntryPath("HKEY_LOCAL_MACHINE\\Software\\Arventa\\Paths\\Scan", "scan.exe"),
              "/opt/orv\\scan.exe");
    EXPECT_EQ(resolveEntryPath("HKEY_NOWHERE\\Software\\Scan", "x"), "");
    EXPECT_TRUE(acceptableComment("Orv Raw Print"));
    EXPECT_FALSE(acceptableComment("a\" ; flush ruleset ; \""));
    EXPECT_FALSE(acceptableComment("line\nbreak"));
}

// Runs the same quiet command twice without -s or -r. The first run finds exceptions missing and
// adds them (1); the second finds all in place and removes them (3).
TEST_F(Firewall, QuietRunsAddAndRemoveTheSuitesTable) {
    std::string out = inNamespace("$FWTOOL -q '" + m_setup.string() +
                                  "'; echo \"rc=$?\"; $NFT list table inet orvia; "
                                  "$FWTOOL -q '" +
                                  m_setup.string() +
                                  "'; echo \"rc=$?\"; $NFT list table inet orvia; echo \"nft=$?\"");
    std::size_t first = out.find("rc=1");
    ASSERT_NE(first, std::string::npos) << out;
    // The searches start at the position of an earlier match, so the order of the output is tested
    // along with its content.
    std::size_t listed = out.find("tcp dport 9100 accept comment \"Orv Raw Print\"", first);
    EXPECT_NE(listed, std::string::npos) << out;
    EXPECT_NE(out.find("udp dport 2081 accept comment \"Orv Trap Relay\"", first),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("comment \"Orv Scan Service\"", first), std::string::npos) << out;
    EXPECT_NE(out.find("tcp dport 7777 accept", first), std::string::npos)
        << "every group's exceptions, once one group is installed\n"
        << out;
    EXPECT_EQ(out.find("Skipped"), std::string::npos) << out;
    // Everything in place: the default is to remove, and the table goes.
    std::size_t second = out.find("rc=3", listed);
    EXPECT_NE(second, std::string::npos) << out;
    // nft fails to list a table that does not exist, which shows that the last removal took the
    // table with it.
    EXPECT_NE(out.find("nft=1", second), std::string::npos) << out;
}

TEST_F(Firewall, OptionsChecksAndForeignExceptions) {
    std::string setup = "'" + m_setup.string() + "'";
    // The letters a to f mark the exit codes in order. The table is gone after c, so d removes
    // nothing and still succeeds. For f the script builds a table with the suite's port under
    // another name, and closePort refuses it with code 4.
    std::string out = inNamespace(
        // -s adds although all is in place; -r removes; removing again succeeds.
        "$FWTOOL -qs " + setup + "; echo \"a=$?\"; $FWTOOL -qs " + setup + "; echo \"b=$?\"; " +
        "$FWTOOL -qr " + setup + "; echo \"c=$?\"; $FWTOOL -qr " + setup + "; echo \"d=$?\"; " +
        // The firewall must be on: no table drops here.
        "$FWTOOL -qcs " + setup + "; echo \"e=$?\"; " +
        // Another name on the suite's port: removing fails and leaves it.
        "$NFT add table inet orvia; $NFT add chain inet orvia input '{ type filter hook input "
        "priority filter; policy accept; }'; $NFT add rule inet orvia input tcp dport 9100 "
        "accept comment '\"Someone Else\"'; $FWTOOL -qr " +
        setup +
        "; echo \"f=$?\"; "
        "$NFT list table inet orvia | grep -c 'Someone Else'");
    for (const char* expected : {"a=1", "b=1", "c=3", "d=3", "e=11", "f=4"}) {
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
    }
    // The output ends with grep's count. Searching back from size() - 2 steps over the final line
    // break and finds the one before the count, leaving "1" and its line break: the foreign rule
    // is still there.
    EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1), "1\n") << out;

    std::ofstream(m_dir / "none.ini") << "[APP01]\nname=Absent\nCHECK_01=x;path;/nonexistent\n"
                                         "01=port;tcp;7777;Orv Absent\n";
    // The "iis;www" entry becomes port -1. The check reports it missing, the default is then to
    // add, and openPort refuses the port, hence h=2.
    std::ofstream(m_dir / "web.ini") << "[APP01]\nname=Web\n01=port;iis;www;Orv Web\n";
    out = inNamespace("$FWTOOL -q '" + (m_dir / "none.ini").string() + "'; echo \"g=$?\"; " +
                      "$FWTOOL -q '" + (m_dir / "web.ini").string() + "'; echo \"h=$?\"; " +
                      "$FWTOOL -q '" + (m_dir / "missing.ini").string() + "'; echo \"i=$?\"");
    for (const char* expected : {"g=12", "h=2", "i=99"}) {
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
    }
}

namespace {

// The dialog's window: the top-level window with the exception list.
HWND exceptionDialog() {
    HWND found = nullptr;
    // A callback given as a plain function pointer cannot capture, so the address of found travels
    // in the LPARAM.
    EnumWindows(
        [](HWND hwnd, LPARAM out) -> BOOL {
            if (GetDlgItem(hwnd, 1007) && GetDlgItem(hwnd, 1002)) {
                *reinterpret_cast<HWND*>(out) = hwnd;
                // FALSE ends the enumeration at the first window that has both the list and the
                // Enable button.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

} // namespace

// The dialog in this process, against an nft that answers as one without the suite's table.
TEST(FwtoolDialog, ListsThePresentGroupsAndDoesTheChosenAction) {
    fs::path dir = orvia::testing::makeTempDirectory("fwdialog");
    fs::path fake = dir / "nft";
    std::ofstream(fake) << "#!/bin/sh\ncase \"$*\" in\n"
                           "  'list tables'|'list ruleset') exit 0 ;;\n"
                           "  '-f -') cat >> '"
                        << (dir / "script.txt").string()
                        << "'; exit 0 ;;\n"
                           "  *) echo 'Error: No such file or directory'; exit 1 ;;\nesac\n";
    // The file must be executable, as NftTable starts it directly.
    fs::permissions(fake, fs::perms::owner_all);
    std::ofstream(dir / "fwprep.ini") << "[APP01]\nname=Orv printing\n01=port;tcp;9100;Orv Raw\n"
                                         "[APP02]\nname=Absent\nCHECK_01=x;path;/nonexistent\n"
                                         "01=port;tcp;7777;Orv Absent\n";
    // The backslash and n reach the file as two characters, so the expected box text also tests
    // unescape. No title is given here; the expected caption is the registered string.
    std::ofstream(dir / "LangWFENG.ini") << "[Message]\nIDS_STR_SUCCESSADDSETTING=Added.\\nDone\n"
                                            "[APP01]\nname=Orv printing\n01=Raw printing\n"
                                            "[APP02]\nname=Absent\n01=Nothing\n";
    std::vector<std::string> boxes;
    // The hook records each box and answers it at once, otherwise the run would wait for a user.
    // It refers to the local boxes, so it has to be removed before the test ends.
    orvia::mfc::setMessageBoxHook([&](const orvia::mfc::MessageBoxRequest& r) {
        boxes.push_back(r.text + " | " + r.caption);
        return IDOK;
    });
    orvia::mfc::ensureMfc();
    // runFwtool blocks in DoModal, so the answer has to come from a timer that fires inside the
    // dialog's own loop. The timer stops before answering so that the dialog is answered once.
    auto runAnswering = [&](std::function<void(HWND)> answer) {
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (HWND dialog = exceptionDialog()) {
                poll.stop();
                answer(dialog);
            }
        });
        poll.start();
        // Default options give a windowed run, and the rights are simply stated as true, so the
        // test need not run as root.
        int result = runFwtool(Options{}, Environment{dir, fake.string(), true});
        poll.stop();
        return result;
    };
    std::vector<std::string> rows;
    bool enableChecked = false;
    EXPECT_EQ(
        runAnswering([&](HWND dialog) {
            HWND list = GetDlgItem(dialog, 1007);
            int count = int(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                char text[64] = {};
                LVITEM item{};
                // Column 1 holds the exception's description; column 0 would give the group name.
                item.iSubItem = 1;
                item.pszText = text;
                item.cchTextMax = sizeof text;
                SendMessage(list, LVM_GETITEMTEXT, WPARAM(i), reinterpret_cast<LPARAM>(&item));
                rows.push_back(text);
            }
            enableChecked = SendMessage(GetDlgItem(dialog, 1002), BM_GETCHECK, 0, 0) == BST_CHECKED;
            SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        }),
        kCancelledSomeMissing);
    // The row shows the text from the language file, not the name "Orv Raw" from the setup file.
    EXPECT_EQ(rows, (std::vector<std::string>{"Raw printing"})) << "present groups only";
    EXPECT_TRUE(enableChecked) << "something is missing: the default is to add";
    // A cancelled run returns without going through finish, so no box may appear.
    EXPECT_TRUE(boxes.empty());

    EXPECT_EQ(runAnswering([](HWND dialog) { SendMessage(dialog, WM_COMMAND, IDOK, 0); }), kAdded);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Added.\nDone | Windows Firewall Setting Tool"}));
    // Read only after the OK run: the cancelled run made no change and so fed no script to nft.
    std::ifstream script(dir / "script.txt");
    std::stringstream s;
    s << script.rdbuf();
    EXPECT_NE(s.str().find("add rule inet orvia input tcp dport 9100 accept comment \"Orv Raw\""),
              std::string::npos)
        << s.str();
    orvia::mfc::setMessageBoxHook(nullptr);
}
