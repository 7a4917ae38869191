// Installing the suite into the sysroot (see suite_install.h).
#include "tools/install/suite_install.h"

#include "common/ProductKey.h"
#include "devicelink/testing/suite_printers.h"
#include "platform/base/sysroot.h"
#include "platform/spool/winspool.h"
#include "platform/twain/dsm.h"

#include <system_error>

namespace orvia::install {

namespace fs = std::filesystem;

namespace {

constexpr const char* kProductKey = "Software\\Arventa\\Orvia";
constexpr const char* kModelKey = "Software\\Arventa\\Orvia\\Device List\\MF4250";
constexpr const char* kLanguageMonitor = "Orvalis Language Monitor";

fs::path driverFolder() {
    return base::systemDirectory() / "spool" / "drivers" / "x64" / "3";
}

// `to` becomes a copy of `from`; what was there is replaced.
constexpr char kDriverHelp[] = "drvhelpnt.chm";
constexpr char kDriverHelpPages[] = "drvhelpnt.help";

bool placeFile(const fs::path& from, const fs::path& to, std::string* problem) {
    std::error_code ec;
    if (!fs::exists(from, ec)) {
        *problem = "missing " + from.string();
        return false;
    }
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        *problem = "cannot place " + from.string() + " at " + to.string() + ": " + ec.message();
        return false;
    }
    return true;
}

bool printerExists(const char* name) {
    HANDLE printer = nullptr;
    if (!OpenPrinter(name, &printer, nullptr)) {
        return false;
    }
    ClosePrinter(printer);
    return true;
}

// The scanner source is a copy in the TWAIN folder (the module layer brings in the suite's
// libraries it needs from the program folder), recorded under the one name the source answers
// with and the scan programs look for.
bool installScannerSource(const fs::path& folder, std::string* problem) {
    fs::path dir = twain::sourceFolder() / "arventa";
    std::error_code ec;
    fs::create_directories(dir, ec);
    // A new file, not one written over: a program that has the source loaded keeps its copy,
    // and a link an older installation left is replaced rather than followed.
    fs::remove(dir / "libscansource.so", ec);
    if (!placeFile(folder / "libscansource.so", dir / "libscansource.so", problem)) {
        return false;
    }
    devlink::testing::setMachineText(kProductKey, "TwainName", common::kTwainName);
    return true;
}

} // namespace

const char* printerName() {
    return devlink::testing::kUsbPrinter;
}

bool placeDriverFiles(const fs::path& from, const std::string& model, std::string* problem) {
    std::error_code ec;
    fs::path dir = driverFolder();
    fs::create_directories(dir, ec);
    // The driver loads its neighbours from the driver folder under their plain names.
    const std::pair<const char*, const char*> files[] = {
        {"librendercore64.so", "librendercore64.so"},
        {"libdevmodefix64.so", "libdevmodefix.so"},
        {"libbicodec.so", "libbicodec.so"},
        {"libflipper.so", "libflipper.so"},
        {"libtonemap.so", "libtonemap.so"},
        // The configuration module, the user interface with its resources, and the helpers the
        // model names: the EMF player, the picture module and the port query.
        {"libdrventry64.so", "libdrventry64.so"},
        {"libdrvpanel64.so", "libdrvpanel64.so"},
        {"libdrvres64.so", "libdrvres64.so"},
        {"libemfplay64.so", "libemfplay64.so"},
        {"libdevpicture64.so", "libdevpicture.so"},
        {"libportquery64.so", "libportquery.so"},
        // The status monitor starter that the sheet's Printer Status calls.
        {"libstatcall64.so", "libstatcall64.so"},
        // The helpers the pages call on: colour adjustment and support contacts.
        {"libtintlab64.so", "libtintlab64.so"},
        {"libtintlabres64.so", "libtintlabres64.so"},
        {"liburlhop64.so", "liburlhop64.so"},
    };
    for (auto [name, as] : files) {
        if (!placeFile(from / name, dir / as, problem)) {
            return false;
        }
    }
    // The colour adjustment dialog's sample pictures.
    for (const char* picture : {"tintlabc.BMP", "tintlabg.BMP"}) {
        if (!placeFile(from / picture, dir / picture, problem)) {
            return false;
        }
    }
    // The driver's help book: its index under the help file's name and the folder of its pages.
    if (!placeFile(from / kDriverHelp, dir / kDriverHelp, problem)) {
        return false;
    }
    std::error_code copied;
    fs::copy(from / kDriverHelpPages, dir / kDriverHelpPages,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, copied);
    if (copied) {
        *problem = "cannot place the driver's help pages: " + copied.message();
        return false;
    }
    std::string data = model + ".ndf";
    return placeFile(from / data, dir / data, problem);
}

bool installPrinterDriver(const fs::path& from, const std::string& driver, const std::string& model,
                          std::string* problem) {
    if (!placeDriverFiles(from, model, problem)) {
        return false;
    }
    // The driver's language monitor watches the printer's port and publishes the device's
    // status for the status monitors; the spooler loads it from the program folder.
    MONITOR_INFO_2A monitor{const_cast<LPSTR>(kLanguageMonitor), nullptr,
                            const_cast<LPSTR>("portwatch.DLL")};
    if (!AddMonitor(nullptr, 2, reinterpret_cast<LPBYTE>(&monitor))) {
        *problem = std::string("the spooler refused the language monitor ") + kLanguageMonitor;
        return false;
    }
    std::string data = model + ".ndf";
    DRIVER_INFO_3A d{};
    d.cVersion = 3;
    d.pName = const_cast<LPSTR>(driver.c_str());
    d.pDriverPath = const_cast<LPSTR>("rendercore64.DLL");
    d.pDataFile = data.data();
    d.pConfigFile = const_cast<LPSTR>("drventry64.DLL");
    d.pHelpFile = const_cast<LPSTR>(kDriverHelp);
    d.pMonitorName = const_cast<LPSTR>(kLanguageMonitor);
    d.pDefaultDataType = const_cast<LPSTR>("RAW");
    if (!AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d))) {
        *problem = "the spooler refused the driver " + driver;
        return false;
    }
    return true;
}

bool installSuite(const fs::path& folder, const SimulatedDevice& device,
                  std::vector<std::string>* done, std::string* problem) {
    using devlink::testing::setMachineNumber;
    using devlink::testing::setMachineText;
    setMachineText(kProductKey, "DefaultDir", folder.string());
    done->push_back("install folder " + folder.string());
    if (fs::exists(folder / "Viewer")) {
        setMachineText(kProductKey, "VIEWEREXE", (folder / "Viewer").string());
        done->push_back("Viewer");
    }
    // The launcher's PC fax button starts the fax program from the product key.
    if (fs::exists(folder / "telesend")) {
        setMachineText(kProductKey, "EXECFILE", (folder / "telesend").string());
        done->push_back("PC fax program");
    }
    // The launcher starts the device monitor from the path under its own key.
    if (fs::exists(folder / "statwatch")) {
        setMachineText("SOFTWARE\\Arventa\\Device Monitor", "Program",
                       (folder / "statwatch").string());
        // Where the driver's language monitor leaves the latest device error for the monitors.
        setMachineText("SOFTWARE\\Arventa\\Device Monitor", "Installed Folder", folder.string());
        done->push_back("Device Monitor");
    }

    // The model and the printer on the simulated device; then the model's driver under the
    // printer's driver name, which adds the driver's files to the name the model lists.
    bool added = devlink::testing::installUsbPrinter(device.device, device.serial);
    if (!added && !printerExists(printerName())) {
        *problem = std::string("the spooler refused the printer ") + printerName();
        return false;
    }
    setMachineNumber(kModelKey, "Scan", 1);
    setMachineNumber(kModelKey, "Devconsole", 1);
    // The model sends and receives faxes from the PC: the fax program finds its printer.
    setMachineNumber(kModelKey, "PcFax", 1);
    setMachineText(kProductKey, "DefaultPrinterName", printerName());
    if (!installPrinterDriver(folder, devlink::testing::kDriver, "mf4250", problem)) {
        return false;
    }
    done->push_back(std::string("printer ") + printerName() + " on the simulated device " +
                    device.device);
    if (!installScannerSource(folder, problem)) {
        return false;
    }
    done->push_back("scanner source");
    return true;
}

} // namespace orvia::install
