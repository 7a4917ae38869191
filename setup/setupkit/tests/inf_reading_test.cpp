// Reading a printer INF: the driver description, the "Custom" list, the export's file list and
// the first model, on INFs written the ways the drivers' INFs are.
#include "platform/testing/test_support.h"
#include "setup/setupkit/inf_reading.h"
#include "setup/setupkit/setupkit.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace orvia::setupkit;

namespace {

// Writes small INF texts to disk and compares what the reading functions take from them. kModels
// supplies the manufacturer, two models and the strings, and a test adds the sections its case
// needs. readDriver opens the INF, has it described and closes it, then applies the "Custom"
// section only if the description succeeded. writeInf puts the version header before each text and
// numbers the files in one folder shared by the run, so a later INF does not replace an earlier
// one.
fs::path writeInf(const std::string& text) {
    static fs::path dir = orvia::testing::makeTempDirectory("printer-inf");
    static int n = 0;
    fs::path p = dir / ("p" + std::to_string(++n) + ".inf");
    std::ofstream(p, std::ios::binary) << "[Version]\nSignature=\"$Windows NT$\"\nClass=Printer\n"
                                       << text;
    return p;
}

// The tests look at info only when result is not 0.
struct Read {
    int result{0};
    InfDriverInfo info;
};

Read readDriver(const fs::path& path, std::string model) {
    Read r;
    HINF inf = SetupOpenInfFile(path.c_str(), nullptr, INF_STYLE_WIN4, nullptr);
    EXPECT_NE(inf, INVALID_HANDLE_VALUE_HINF);
    std::string install;
    r.result = InfGetDriverInfo(inf, nullptr, model, install, r.info);
    SetupCloseInfFile(inf);
    // InfGetCustomInfo writes into the same description, so it runs once the list from the copy
    // sections is there to be replaced. It takes the path, not the handle closed above.
    if (r.result) {
        InfGetCustomInfo(path.c_str(), "Custom", r.info);
    }
    return r;
}

// The order counts: "Orv GPD Model" is first and so is what an empty model name picks. After "="
// come the install section and the hardware id, and %Mfg% is looked up in [Strings] as Arventa.
const char* kModels = "[Manufacturer]\n%Mfg%=Models\n"
                      "[Models]\n"
                      "\"Orv GPD Model\" = ORVGPD.GPD, USBPRINT\\OrvGPD\n"
                      "\"Orv MF4250\" = MF4250, USBPRINT\\OrvMF4250\n"
                      "[Strings]\nMfg=Arventa\n";

} // namespace

TEST(InfDriverInfo, DescriptionsAsTheInfGivesThem) {
    struct Case {
        const char* name;
        std::string text;
        const char* model;
        int result;
        InfDriverInfo expected;
    };
    // DataSection sends the reader on to [DATA] for more keys, its CopyFiles included. Both
    // quoting styles are covered: LanguageMonitor without quotes and PrintProcessor as one quoted
    // value, each split at the comma into name and DLL.
    const std::string full = std::string(kModels) + "[MF4250]\n"
                                                    "CopyFiles=@drv.dll,Files\n"
                                                    "DataSection=DATA\n"
                                                    "DriverFile=rendercore64.DLL\n"
                                                    "ConfigFile=drventry64.DLL\n"
                                                    "LanguageMonitor=Orv Monitor,portwatch.dll\n"
                                                    "PrintProcessor=\"OrvProc,orvproc.dll\"\n"
                                                    "Attributes=1840\n"
                                                    "[DATA]\n"
                                                    "DataFile=mf4250.ndf\n"
                                                    "HelpFile=orv.hlp\n"
                                                    "DefaultDataType=RAW\n"
                                                    "CopyFiles=Colors\n"
                                                    "[DestinationDirs]\n"
                                                    "DefaultDestDir=66000\n"
                                                    "Files=66000,sub\n"
                                                    "Colors=23,orv\n"
                                                    "[Files]\n"
                                                    "drvpanel64.DLL\n"
                                                    "devmodefix64.DLL,devmodefix.dl_\n"
                                                    "[Colors]\n"
                                                    "orv.icm\n";
    InfDriverInfo fullInfo;
    fullInfo.modelName = "Orv MF4250";
    fullInfo.installSection = "MF4250";
    fullInfo.driverPath = "rendercore64.DLL";
    fullInfo.dataFile = "mf4250.ndf";
    fullInfo.configFile = "drventry64.DLL";
    fullInfo.helpFile = "orv.hlp";
    fullInfo.monitorName = "Orv Monitor";
    fullInfo.monitorDll = "portwatch.dll";
    fullInfo.defaultDataType = "RAW";
    fullInfo.printProcessor = "OrvProc";
    fullInfo.printProcessorDll = "orvproc.dll";
    // The INF's digits are read as hexadecimal: 1840 stands for 0x1840, decimal 6208.
    fullInfo.attributes = 0x1840;
    // Each name gets the folder of its copy section: "Files" is 66000 with subfolder sub, "Colors"
    // is 23 and gets COLOR\orv. An "@" file stays bare. For "devmodefix64.DLL,devmodefix.dl_" the
    // list holds the destination name, not the source.
    fullInfo.dependentFiles = {"drv.dll", "sub\\drvpanel64.DLL", "sub\\devmodefix64.DLL",
                               "COLOR\\orv\\orv.icm"};

    // When the install section has no keys, its name ORVGPD.GPD serves as driver, data and config
    // file; the other texts stay empty.
    InfDriverInfo gpd;
    gpd.modelName = "Orv GPD Model";
    gpd.installSection = "ORVGPD.GPD";
    gpd.driverPath = "ORVGPD.GPD";
    gpd.dataFile = "ORVGPD.GPD";
    gpd.configFile = "ORVGPD.GPD";

    // The section's x.dll is gone: the custom list replaces the copied one instead of adding to
    // it.
    InfDriverInfo custom = gpd;
    custom.dependentFiles = {"a.dll", "my file.dat"};

    // Cases with result 0 are refused as a whole: one bad name, such as "..\..\evil.so" or the
    // subfolder "..", fails the INF and is not merely left out. A monitor value with nothing
    // before its comma is refused too.
    const Case cases[] = {
        {"every key, a data section and copy sections", full, "Orv MF4250", 1, fullInfo},
        {"no DriverFile or DataFile: the install section's name",
         std::string(kModels) + "[ORVGPD.GPD]\n", "Orv GPD Model", 1, gpd},
        {"an empty model name takes the first model", std::string(kModels) + "[ORVGPD.GPD]\n", "",
         1, gpd},
        {"Custom replaces the list",
         std::string(kModels) + "[ORVGPD.GPD]\nCopyFiles=@x.dll\n"
                                "[Custom]\nDependentFiles=a.dll  \"my file.dat\"\n",
         "Orv GPD Model", 1, custom},
        {"model names compare with case",
         std::string(kModels) + "[ORVGPD.GPD]\n",
         "orv gpd model",
         0,
         {}},
        {"no install section line", std::string(kModels), "Orv Missing", 0, {}},
        {"an empty monitor name",
         std::string(kModels) + "[ORVGPD.GPD]\nLanguageMonitor=\",mon.dll\"\n",
         "Orv GPD Model",
         0,
         {}},
        {"a file name leaving the driver folder",
         std::string(kModels) + "[ORVGPD.GPD]\nCopyFiles=@..\\..\\evil.so\n",
         "Orv GPD Model",
         0,
         {}},
        {"a subfolder leaving the driver folder",
         std::string(kModels) + "[ORVGPD.GPD]\nCopyFiles=F\n[DestinationDirs]\nF=66000,..\n"
                                "[F]\nx.dll\n",
         "Orv GPD Model",
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Read r = readDriver(writeInf(c.text), c.model);
        ASSERT_EQ(r.result, c.result);
        if (!c.result) {
            continue;
        }
        const InfDriverInfo& e = c.expected;
        EXPECT_EQ(r.info.modelName, e.modelName);
        EXPECT_EQ(r.info.installSection, e.installSection);
        EXPECT_EQ(r.info.driverPath, e.driverPath);
        EXPECT_EQ(r.info.dataFile, e.dataFile);
        EXPECT_EQ(r.info.configFile, e.configFile);
        EXPECT_EQ(r.info.helpFile, e.helpFile);
        EXPECT_EQ(r.info.monitorName, e.monitorName);
        EXPECT_EQ(r.info.monitorDll, e.monitorDll);
        EXPECT_EQ(r.info.defaultDataType, e.defaultDataType);
        EXPECT_EQ(r.info.printProcessor, e.printProcessor);
        EXPECT_EQ(r.info.printProcessorDll, e.printProcessorDll);
        EXPECT_EQ(r.info.attributes, e.attributes);
        EXPECT_EQ(r.info.dependentFiles, e.dependentFiles);
    }
}

TEST(InfDriverInfo, AListBeyondItsBufferIsRefusedWhole) {
    std::string files = "[F]\n";
    // The names alone make 3690 characters: 10 of 17, 90 of 18 and 100 of 19. The reader must
    // answer 0 instead of giving a list cut short.
    for (int i = 0; i < 200; ++i) {
        files += "file-number-" + std::to_string(i) + ".dll\n";
    }
    std::string text = std::string(kModels) + "[ORVGPD.GPD]\nCopyFiles=F\n" + files;
    EXPECT_EQ(readDriver(writeInf(text), "Orv GPD Model").result, 0);
}

TEST(InfDependentFiles, TheExportsListMonitorModuleAndExclusions) {
    // Unlike the description above, this list holds bare names: "Files" goes to sub, yet
    // render.DLL appears without it. The monitor's DLL comes back in a buffer of its own and is
    // not in the list.
    fs::path inf = writeInf(std::string(kModels) + "[MF4250]\n"
                                                   "CopyFiles=@drv.dll,Files,DATAFILES,HLPFILES\n"
                                                   "LanguageMonitor=\"Orv Monitor,portwatch.DLL\"\n"
                                                   "[Files]\nrender.DLL\nui.DLL\n"
                                                   "[DATAFILES]\nmf4250.ndf\n"
                                                   "[HLPFILES]\norv.hlp\n"
                                                   "[DestinationDirs]\nFiles=66000,sub\n");
    struct Case {
        const char* name;
        const char* model;
        const char* exclusions;
        int result;
        const char* list;
        const char* monitor;
    };
    // Exclusions are split at colons and matched inside section names, so "DATA" drops DATAFILES.
    // An empty piece would be found in every name, which is why "::" must exclude nothing.
    const Case cases[] = {
        {"everything", "Orv MF4250", "", 1,
         "drv.dll:render.DLL:ui.DLL:mf4250.ndf:orv.hlp:", "portwatch.DLL"},
        {"exclusions as substrings", "Orv MF4250", "DATA:HLP", 1,
         "drv.dll:render.DLL:ui.DLL:", "portwatch.DLL"},
        {"empty exclusion names match nothing", "Orv MF4250", "::\n", 1,
         "drv.dll:render.DLL:ui.DLL:mf4250.ndf:orv.hlp:", "portwatch.DLL"},
        {"no such model", "Orv Other", "", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both buffers start empty, so the refused model also shows that no text was written.
        char list[kDependentFilesBuffer] = {};
        char monitor[MAX_PATH] = {};
        EXPECT_EQ(Orv_GetDependentFilesFromInf(inf.c_str(), nullptr, c.model, c.exclusions, list,
                                               monitor),
                  c.result);
        EXPECT_STREQ(list, c.list);
        EXPECT_STREQ(monitor, c.monitor);
    }
    char list[kDependentFilesBuffer] = {};
    EXPECT_EQ(
        Orv_GetDependentFilesFromInf("/nonexistent.inf", nullptr, "Orv MF4250", "", list, nullptr),
        0);
    // A list that would not fit leaves the buffer as it was.
    std::memset(list, 'x', kDependentFilesBuffer - 10);
    // This leaves room for nine more characters. The export adds behind the text already there, so
    // its 45 characters do not fit and the call answers 0.
    list[kDependentFilesBuffer - 10] = 0;
    EXPECT_EQ(Orv_GetDependentFilesFromInf(inf.c_str(), "Models", "Orv MF4250", "", list, nullptr),
              0);
    EXPECT_EQ(std::strlen(list), kDependentFilesBuffer - 10);
}

TEST(InfDependentFiles, CustomValuesSplitAtBlanksWithQuotes) {
    struct Case {
        const char* value;
        std::vector<std::string> names;
    };
    // Quotes protect blanks but do not end a name: "x y"z becomes "x yz". A run of blanks, tabs or
    // line ends is one separator.
    const Case cases[] = {
        {"a.dll \"my file.dat\"", {"a.dll", "my file.dat"}},
        {"  a.dll\t\tb.dll\r\nc.dll  ", {"a.dll", "b.dll", "c.dll"}},
        {"\"x y\"z w", {"x yz", "w"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(splitDependentFiles(c.value), c.names);
    }
}

TEST(InfFirstModel, ManufacturerModelAndHardwareId) {
    std::string maker, model, id;
    EXPECT_EQ(ReadFirstInfModel(writeInf(kModels).c_str(), &maker, &model, &id), 1);
    EXPECT_EQ(maker, "Arventa");
    EXPECT_EQ(model, "Orv GPD Model");
    EXPECT_EQ(id, "USBPRINT\\OrvGPD");
    // A manufacturer whose models section does not exist still counts as read: the key X is the
    // maker, and the model is emptied, not left at "Orv GPD Model" from the call before.
    EXPECT_EQ(
        ReadFirstInfModel(writeInf("[Manufacturer]\nX=Nowhere\n").c_str(), &maker, &model, nullptr),
        1);
    EXPECT_EQ(maker, "X");
    EXPECT_EQ(model, "");
    EXPECT_EQ(ReadFirstInfModel("/nonexistent.inf", &maker, nullptr, nullptr), 0);
}
