// Installing printers from an INF into a test's sysroot: what the spooler holds afterwards, what
// a second call adds (nothing), what a failure takes back, and the printer's CUPS queue on a
// private scheduler.
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/base/system.h"
#include "platform/mfc/msgbox.h"
#include "platform/spool/names.h"
#include "platform/spool/winspool.h"
#include "platform/testing/child_process.h"
#include "platform/testing/private_cupsd.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/test_support.h"
#include "setup/setupkit/cups_queue.h"
#include "setup/setupkit/printer_install.h"
#include "setup/setupkit/setupkit.h"
#include "setup/setupkit/spool_lookup.h"
#include "setup/testing/spool_records.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace fs = std::filesystem;
using namespace orvia::setupkit;

namespace {

using orvia::setuptest::driverFolder;

// Installs printers from this small INF and reads back what the spooler, the registry and a CUPS
// server hold afterwards. The fixture gives each test a fresh sysroot, some of the INF's files and
// the port USB001, and collects message boxes in m_boxes, so a test can count them and read their
// text. CUPS_SERVER names a socket nobody serves until a test starts a private scheduler and sets
// it anew. Most calls go through install(), which also checks the flag; the last test leaves the
// fixture and runs a separate program without a display.
const char* kInf = "[Version]\nSignature=\"$Windows NT$\"\nClass=Printer\n"
                   "[Manufacturer]\nArventa=Models\n"
                   "[Models]\n"
                   "\"Orv MF4250\" = MF4250, USBPRINT\\OrvMF4250\n"
                   "\"Orv Plain\" = PLAIN\n"
                   "[MF4250]\n"
                   "CopyFiles=@mf4250.ndf,Files\n"
                   "DriverFile=rendercore64.DLL\n"
                   "ConfigFile=drventry64.DLL\n"
                   "DataFile=mf4250.ndf\n"
                   "LanguageMonitor=\"Orv Monitor,portwatch.DLL\"\n"
                   "PrintProcessor=\"OrvProc,orvproc.DLL\"\n"
                   "DefaultDataType=RAW\n"
                   "[PLAIN]\n"
                   "DriverFile=plain.DLL\n"
                   "[Files]\n"
                   "drvpanel64.DLL\n"
                   "missing64.DLL\n"
                   "notes.txt\n"
                   "[DestinationDirs]\nDefaultDestDir=66000\n";

// A missing printer key and a missing value both give nullopt. To prove that a printer lacks a
// mark, a test must also show that the printer exists.
std::optional<DWORD> printerValue(const std::string& printer, const char* value) {
    HKEY k = nullptr;
    std::string key = std::string(orvia::spool::kPrintersKey) + "\\" + printer;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD v = 0, size = sizeof v, type = 0;
    LONG rc = RegQueryValueEx(k, value, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS ? std::optional<DWORD>(v) : std::nullopt;
}

class PrinterInstall : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = orvia::testing::makeTempDirectory("install");
        // The driver files, the monitor's module and the port made below all belong to the
        // sysroot, so it is switched before any of them.
        orvia::testing::useFreshSysroot();
        // No CUPS server unless a test starts its own: never the machine's.
        setenv("CUPS_SERVER", (m_dir / "no-cups.sock").c_str(), 1);
        m_inf = m_dir / "orvmf.inf";
        std::ofstream(m_inf) << kInf;
        fs::path folder = driverFolder();
        fs::create_directories(folder);
        std::ofstream(folder / "mf4250.ndf") << "model";
        std::ofstream(folder / "notes.txt") << "notes";
        // The INF lists drvpanel64.DLL, and this library is what stands for it on disk. No file is
        // made for missing64.DLL, so that it can be seen to drop out of the driver's files.
        std::ofstream(folder / "libdrvpanel64.so") << "not a real module";
        // The language monitor's module, where the spooler looks for it.
        char system[MAX_PATH] = {};
        GetSystemDirectory(system, sizeof system);
        fs::create_directories(system);
        std::ofstream(fs::path(system) / "portwatch.DLL") << "module";
        // Answering IDOK lets the call go on without a window. The text is kept as "text |
        // caption", the form the failure cases compare with.
        orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& r) {
            m_boxes.push_back(r.text + " | " + r.caption);
            return IDOK;
        });
        addPort("USB001", orvia::spool::kUsbPortMonitor);
    }
    void TearDown() override {
        // The hook holds a pointer to this fixture, so it must be gone before the fixture is.
        orvia::mfc::setMessageBoxHook(nullptr);
        // The environment belongs to the whole process, so the setting would otherwise reach the
        // tests that run after this one.
        unsetenv("CUPS_SERVER");
    }
    static void addPort(const char* name, const char* monitor) {
        // The spooler's structures take writable strings even for input; the casts only satisfy
        // the types.
        PORT_INFO_1A p{const_cast<LPSTR>(name)};
        AddPortEx(nullptr, 1, reinterpret_cast<LPBYTE>(&p), const_cast<LPSTR>(monitor));
    }
    // The printer buffer goes both ways: a name in it is used as given, and an empty one is filled
    // with the name chosen, here the model's. It must be writable and should hold MAX_PATH
    // characters.
    int install(const char* driver, char* printer, const char* port, const char* env = "",
                int network = 0) {
        // Starting from 7 shows that the call itself sets the flag to 0. The failing installations
        // come through here too, so this holds for them as well.
        int flag = 7;
        int r = Orv_InstallPrinterFromInf(nullptr, network, &flag, driver, printer, port,
                                          m_inf.c_str(), env);
        EXPECT_EQ(flag, 0);
        return r;
    }
    fs::path m_dir;
    fs::path m_inf;
    std::vector<std::string> m_boxes;
};

} // namespace

TEST_F(PrinterInstall, AModelBecomesDriverPrinterAndPortOnceOnly) {
    // The user's default printer stays the default.
    char name[MAX_PATH] = "Desk";
    // The plain model has no files to copy, no monitor and no print processor; it is only here so
    // that a default printer exists before the real installation.
    ASSERT_EQ(install("Orv Plain", name, "USB001"), 1) << m_boxes.front();
    ASSERT_TRUE(SetDefaultPrinter("Desk"));

    char printer[MAX_PATH] = "";
    // LPT7: isn't among the ports the fixture adds, so the installation has to create it, as the
    // port check below shows.
    ASSERT_EQ(install("Orv MF4250", printer, "LPT7:"), 1) << m_boxes.front();
    EXPECT_STREQ(printer, "Orv MF4250");
    EXPECT_TRUE(m_boxes.empty());
    auto p = printerNamed("Orv MF4250");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->driver, "Orv MF4250");
    EXPECT_EQ(p->port, "LPT7:");
    // Compared without case, as the spooler's names may differ from the INF's in that alone.
    EXPECT_EQ(strcasecmp(p->printProcessor.c_str(), "OrvProc"), 0);
    EXPECT_TRUE(portListed("LPT7:"));
    char def[MAX_PATH] = {};
    DWORD size = sizeof def;
    ASSERT_TRUE(GetDefaultPrinter(def, &size));
    EXPECT_STREQ(def, "Desk");

    auto drivers = installedDrivers("Windows x64");
    ASSERT_TRUE(drivers);
    const InstalledDriver* d = nullptr;
    for (const auto& x : *drivers) {
        // The pointer refers into the list held by drivers, so that list must stay alive and
        // unchanged while d is used.
        d = x.name == "Orv MF4250" ? &x : d;
    }
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(fs::path(d->driverPath).filename(), "rendercore64.DLL");
    EXPECT_EQ(fs::path(d->configFile).filename(), "drventry64.DLL");
    EXPECT_EQ(d->monitorName, "Orv Monitor");
    // Only the dependent files that lie in the driver folder (a module by its library's name).
    std::vector<std::string> dependent;
    for (const auto& f : d->dependentFiles) {
        dependent.push_back(fs::path(f).filename().string());
    }
    // Traced through the INF: the CopyFiles entry with @ gives mf4250.ndf, then the Files section
    // gives drvpanel64.DLL, found through libdrvpanel64.so, and notes.txt. missing64.DLL has
    // neither a file nor a library and is left out. The order is the INF's.
    EXPECT_EQ(dependent, (std::vector<std::string>{"mf4250.ndf", "drvpanel64.DLL", "notes.txt"}));

    // Again: everything is found, nothing is added, no message.
    auto before = localPrinters();
    char again[MAX_PATH] = "";
    EXPECT_EQ(install("Orv MF4250", again, "LPT7:"), 1);
    EXPECT_STREQ(again, "Orv MF4250");
    // The buffer was empty again, so the call arrived at the same name and found the printer
    // there; a numbered second printer would raise this count.
    EXPECT_EQ(localPrinters()->size(), before->size());
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(PrinterInstall, AFailureIsShownOnceAndTakesBackWhatTheCallAdded) {
    struct Case {
        const char* name;
        const char* driver;
        const char* port;
        const char* environment;
        int network;
        const char* message;
    };
    // The cases stop at different stages: adding the printer, reading the model from the INF,
    // adding the driver. The first gets furthest and so has the most to take back. The second
    // message ends before its error code, so that the code isn't pinned.
    const Case cases[] = {
        {"a printer the spooler refuses ten times", "Orv MF4250", "IP_10.9.9.9", "", 1,
         "Failed AddPrinter 'Orv MF4250' to port 'IP_10.9.9.9' (0x00000704) | Setup"},
        {"a model the INF does not have", "Orv Other", "USB001", "", 0,
         "Failed InfGetDriverInfo (0x"},
        {"an environment this system does not keep", "Orv MF4250", "USB001", "Windows NT x86", 0,
         "Failed AddPrinterDriver 'Orv MF4250' (0x0000070d) | Setup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One fixture serves all the cases, so boxes of the case before would spoil the count.
        m_boxes.clear();
        char printer[MAX_PATH] = "";
        EXPECT_EQ(install(c.driver, printer, c.port, c.environment, c.network), 0);
        ASSERT_EQ(m_boxes.size(), 1u);
        // rfind with position 0 finds the text only at the very start, which makes this a
        // comparison of beginnings.
        EXPECT_EQ(m_boxes[0].rfind(c.message, 0), 0u) << m_boxes[0];
        EXPECT_FALSE(printerNamed("Orv MF4250"));
        EXPECT_FALSE(driverInstalled("Orv MF4250", "Windows x64"));
        DWORD needed = 0, returned = 0;
        // The first call has no room for data and only reports the size needed; the second fills a
        // buffer of that size.
        EnumPrintProcessors(nullptr, nullptr, 1, nullptr, 0, &needed, &returned);
        std::vector<BYTE> buffer(needed);
        ASSERT_TRUE(
            EnumPrintProcessors(nullptr, nullptr, 1, buffer.data(), needed, &needed, &returned));
        EXPECT_EQ(returned, 1u) << "only the built-in processor";
    }
    // Called directly, because install() always passes a flag. With neither a flag nor a printer
    // buffer the call must still return, with 0.
    EXPECT_EQ(Orv_InstallPrinterFromInf(nullptr, 0, nullptr, "Orv MF4250", nullptr, "USB001",
                                        m_inf.c_str(), ""),
              0);
}

TEST_F(PrinterInstall, AComPlaceholderIsResolvedToAPortThatExists) {
    struct Step {
        const char* from;
        const char* to;
    };
    LibraryFacts nt5;
    nt5.nt = true;
    nt5.majorVersion = 6;
    LibraryFacts nt4;
    nt4.nt = true;
    nt4.majorVersion = 4;
    LibraryFacts win98;
    win98.minorVersion = 10;
    // Each list is a walk from one placeholder to the next name to try. The COM numbers count
    // down, and after COM1: the walk turns to a USB name, or on the version 4 facts straight to
    // COM8:.
    const std::pair<const LibraryFacts*, std::vector<std::string>> sequences[] = {
        {&nt5, {"COM4:", "COM3:", "COM2:", "COM1:", "USB001", "COM8:", "COM7:", "COM6:", "COM5:"}},
        {&nt4, {"COM2:", "COM1:", "COM8:", "COM7:"}},
        {&win98, {"COM1:", "PCUSB1", "COM8:"}},
    };
    for (const auto& [facts, expected] : sequences) {
        // Only the first name is given; after that each answer is the next question, so one wrong
        // step shows up in the rest of the list.
        std::vector<std::string> seen{expected.front()};
        while (seen.size() < expected.size()) {
            seen.push_back(nextPlaceholderPort(seen.back(), *facts));
        }
        EXPECT_EQ(seen, expected);
    }
    EXPECT_TRUE(isComPlaceholder("com4:"));
    // A placeholder has a single digit; COM10: is taken as a real port name.
    EXPECT_FALSE(isComPlaceholder("COM10:"));
    EXPECT_FALSE(isComPlaceholder("USB001"));

    char printer[MAX_PATH] = "Placed";
    ASSERT_EQ(install("Orv MF4250", printer, "COM4:"), 1);
    // USB001 is the port the fixture added. From COM4: the walk passes COM3:, COM2: and COM1:,
    // none of which exists here, and stops there.
    EXPECT_EQ(printerNamed("Placed")->port, "USB001");
    EXPECT_FALSE(portListed("COM4:")) << "the placeholder is never made a port";
}

TEST_F(PrinterInstall, MonochromePrintersAreMarkedAndTurnedGrey) {
    char colour[MAX_PATH] = "Colour";
    char mono[MAX_PATH] = "Mono";
    int flag = 5;
    // One call makes two printers from the same model and port, the colour one first; the buffers
    // give their names.
    ASSERT_EQ(Orv_InstallPrinterFromInfSeparateColorAndMono(nullptr, 0, &flag, "Orv MF4250", colour,
                                                            mono, "USB001", m_inf.c_str(), ""),
              1);
    EXPECT_EQ(flag, 5) << "left as it was: no call set it";
    EXPECT_EQ(printerNamed("Mono")->port, "USB001");
    // The mark is a registry value under the printer's own key. The colour printer has no such
    // value at all, not a zero.
    EXPECT_EQ(printerValue("Mono", "ORV_MonoMode"), std::optional<DWORD>(1));
    EXPECT_EQ(printerValue("Colour", "ORV_MonoMode"), std::nullopt);

    // The grey words of a devmode with a driver part; a devmode without one is refused.
    HANDLE h = nullptr;
    // Changing a printer's settings needs more than the access a default open gives.
    PRINTER_DEFAULTSA all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinter("Colour", &h, &all));
    // The driver's part follows the public structure directly, so both live in one block. dmSize
    // and dmDriverExtra below must add up to its length, since they tell a reader where the block
    // ends.
    std::vector<BYTE> dm(sizeof(DEVMODEA) + 400, 0);
    auto* d = reinterpret_cast<DEVMODEA*>(dm.data());
    d->dmSize = sizeof(DEVMODEA);
    d->dmDriverExtra = 400;
    d->dmSpecVersion = 0x401;
    DWORD needed = 0;
    GetPrinter(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinter(h, 2, info.data(), needed, &needed));
    // Only the devmode pointer is replaced, so every other setting goes back as it was read. The
    // block it points to must live until SetPrinter has returned.
    reinterpret_cast<PRINTER_INFO_2A*>(info.data())->pDevMode = d;
    ASSERT_TRUE(SetPrinter(h, 2, info.data(), 0));
    ClosePrinter(h);
    EXPECT_EQ(Orv_ChangeColorModeToGray(nullptr, "Colour"), 1);
    ASSERT_TRUE(OpenPrinter("Colour", &h, &all));
    GetPrinter(h, 2, nullptr, 0, &needed);
    // Cleared so that nothing left from the first reading can pass for the new answer.
    info.assign(needed, 0);
    ASSERT_TRUE(GetPrinter(h, 2, info.data(), needed, &needed));
    ClosePrinter(h);
    const BYTE* stored =
        reinterpret_cast<const BYTE*>(reinterpret_cast<PRINTER_INFO_2A*>(info.data())->pDevMode);
    ASSERT_NE(stored, nullptr);
    WORD words[2] = {};
    // Both offsets count from the start of the devmode and fall in the driver's part: DEVMODEA
    // takes 156 bytes and the 400 after it end at 556. The block was stored with zeros there, so a
    // 1 can only come from the change to grey. Copying the bytes avoids reading a WORD through a
    // pointer of another type.
    std::memcpy(&words[0], stored + 452, 2);
    std::memcpy(&words[1], stored + 458, 2);
    EXPECT_EQ(words[0], 1);
    EXPECT_EQ(words[1], 1);
    EXPECT_EQ(Orv_ChangeColorModeToGray(nullptr, "Nobody"), 0);

    // A colour installation that fails adds no second printer.
    char c2[MAX_PATH] = "Colour2";
    char m2[MAX_PATH] = "Mono2";
    EXPECT_EQ(Orv_InstallPrinterFromInfSeparateColorAndMono(nullptr, 0, &flag, "Orv Missing", c2,
                                                            m2, "USB001", m_inf.c_str(), ""),
              0);
    EXPECT_FALSE(printerNamed("Mono2"));
}

TEST_F(PrinterInstall, ALanguageMonitorWithoutItsModuleIsRegisteredAgain) {
    // The monitor has the name the INF uses but a module that lies nowhere, while SetUp did put
    // the INF's portwatch.DLL in the system folder. Finding the name alone must therefore not be
    // enough for the installation.
    MONITOR_INFO_2A m{const_cast<LPSTR>("Orv Monitor"), nullptr, const_cast<LPSTR>("gone.DLL")};
    ASSERT_TRUE(AddMonitor(nullptr, 2, reinterpret_cast<LPBYTE>(&m)));
    char printer[MAX_PATH] = "";
    ASSERT_EQ(install("Orv MF4250", printer, "USB001"), 1);
    HKEY k = nullptr;
    // The registry is read directly because the monitor's name stays the same; only its Driver
    // value shows which module is registered.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE,
                           "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Orv Monitor", 0,
                           KEY_READ, &k),
              ERROR_SUCCESS);
    char module[MAX_PATH] = {};
    DWORD size = sizeof module, type = 0;
    RegQueryValueEx(k, "Driver", nullptr, &type, reinterpret_cast<BYTE*>(module), &size);
    RegCloseKey(k);
    EXPECT_STREQ(module, "portwatch.DLL");
}

TEST_F(PrinterInstall, ThePrinterGetsItsQueueOnTheCupsServer) {
    // A backend that only has to exist: the scheduler checks a queue's scheme against them.
    fs::path backend = m_dir / "backend.sh";
    std::ofstream(backend) << "#!/bin/sh\nexit 0\n";
    fs::permissions(backend, fs::perms::owner_all);
    orvia::testing::PrivateCupsd cupsd({{"orvia", backend}});
    if (!cupsd.running()) {
        GTEST_SKIP() << "no cupsd here";
    }
    // Replaces the dead socket from SetUp. It has to happen before the first tool or installation,
    // which find the scheduler through this variable.
    setenv("CUPS_SERVER", cupsd.socketPath().c_str(), 1);
    auto lpstat = [&] {
        fs::path out = m_dir / "lpstat.txt";
        orvia::testing::runTool({"lpstat", "-v"}, {.input = {}, .output = out, .errors = {}});
        std::ifstream in(out);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // A queue of the same name that the suite did not make.
    ASSERT_EQ(orvia::testing::runTool({"lpadmin", "-p", "Front_Desk", "-v", "file:///dev/null"}),
              0);
    char printer[MAX_PATH] = "Front Desk";
    ASSERT_EQ(install("Orv MF4250", printer, "USB001"), 1) << (m_boxes.empty() ? "" : m_boxes[0]);
    std::string listed = lpstat();
    EXPECT_NE(listed.find("device for Front_Desk-2: " + suiteDeviceUri("Front Desk")),
              std::string::npos)
        << listed;
    EXPECT_NE(listed.find("device for Front_Desk: "), std::string::npos) << listed;

    // Again: no second queue; a queue removed behind the suite's back comes back.
    ASSERT_EQ(install("Orv MF4250", printer, "USB001"), 1);
    // The whole listing is compared, so an added queue and a changed address would both show.
    EXPECT_EQ(lpstat(), listed);
    ASSERT_EQ(orvia::testing::runTool({"lpadmin", "-x", "Front_Desk-2"}), 0);
    ASSERT_EQ(install("Orv MF4250", printer, "USB001"), 1);
    EXPECT_NE(lpstat().find("device for Front_Desk-2: orvia:/"), std::string::npos);

    // The argument is the printer's name, not the queue's. The suite's own queue goes, although
    // the other one has the name that fits better.
    EXPECT_EQ(removeCupsQueue("Front Desk"), QueueResult::Removed);
    EXPECT_EQ(lpstat().find("Front_Desk-2"), std::string::npos);
    EXPECT_NE(lpstat().find("device for Front_Desk: "), std::string::npos);
    // With its own queue gone there is nothing left to remove: the answer is Present, and the
    // other queue is not taken in its place.
    EXPECT_EQ(removeCupsQueue("Front Desk"), QueueResult::Present);

    struct Name {
        const char* printer;
        const char* queue;
    };
    // Blanks, tabs, slashes, commas and the number sign each become one underscore, while letters
    // outside ASCII stay: "a b/c#d" gives a_b_c_d.
    for (const Name& n : {Name{"Plain", "Plain"}, Name{"a b/c#d", "a_b_c_d"},
                          Name{"Tab\there,x", "Tab_here_x"}, Name{"Büro", "Büro"}}) {
        EXPECT_EQ(cupsQueueName(n.printer), n.queue);
    }
}

TEST_F(PrinterInstall, AServerWithoutTheSuitesBackendIsReportedByItsOwnWords) {
    // Started without a backend list, so this scheduler doesn't know the scheme of the suite's
    // queues and refuses the queue.
    orvia::testing::PrivateCupsd cupsd;
    if (!cupsd.running()) {
        GTEST_SKIP() << "no cupsd here";
    }
    setenv("CUPS_SERVER", cupsd.socketPath().c_str(), 1);
    char printer[MAX_PATH] = "Lonely";
    // The result is 0 although the printer stays, unlike the failures above, which take back what
    // they added.
    EXPECT_EQ(install("Orv MF4250", printer, "USB001"), 0);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].rfind("Failed CUPS queue 'Lonely': ", 0), 0u) << m_boxes[0];
    // The beginning of the message is the suite's; the rest comes from the server, so only the
    // scheme's name is looked for in it.
    EXPECT_NE(m_boxes[0].find("orvia"), std::string::npos) << m_boxes[0];
    // The spooler's printer is there; installing again once the backend is there adds the queue.
    EXPECT_TRUE(printerNamed("Lonely"));
}

TEST_F(PrinterInstall, WithoutACupsServerThePrinterIsTheSpoolersAlone) {
    // Having no server is a result of its own and not a failure: the installation below still
    // returns 1 and shows no box.
    EXPECT_EQ(ensureCupsQueue("Anything"), QueueResult::NoServer);
    char printer[MAX_PATH] = "Alone";
    EXPECT_EQ(install("Orv MF4250", printer, "USB001"), 1);
    EXPECT_TRUE(m_boxes.empty());
}

// The installer script on a machine without a display: nobody could answer the failure's box,
// so its text goes to the error stream and the call returns.
TEST(PrinterInstallWithoutDisplay, TheFailureIsWrittenOutAndTheCallReturns) {
    const fs::path sysroot = orvia::testing::makeTempDirectory("headless");
    // The call runs in a process of its own, where the fixture's message box hook isn't set. The
    // INF it is given was never created, so opening it fails, and the time limit keeps a box
    // waiting for an answer from holding up the run.
    auto caller = orvia::testing::runProgram(
        {(orvia::testing::binDirectory() / "setupkit_headless_caller").string(), ORVIA_SETUPKIT,
         (sysroot / "missing.inf").string()},
        {"ORVIA_SYSROOT=" + sysroot.string(), "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
        std::chrono::seconds(120));
    EXPECT_EQ(caller.exitCode, 0) << caller.output;
    // Exit code 0 only says that the program ended in good order; the installation's own failure
    // is the "result 0" it prints.
    EXPECT_NE(caller.output.find("result 0"), std::string::npos) << caller.output;
    EXPECT_NE(caller.output.find("Setup: Failed SetupOpenInfFile"), std::string::npos)
        << caller.output;
}
