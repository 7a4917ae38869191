// Questions on the model table: which printers are of a model with the PC fax function, and
// which driver, port and series belong to the device the user picked.
#include "platform/base/profile.h"
#include "setup/setupkit/export_faults.h"
#include "setup/setupkit/library.h"
#include "setup/setupkit/model_ini.h"
#include "setup/setupkit/printer_queries.h"
#include "setup/setupkit/setupkit.h"
#include "setup/setupkit/spool_lookup.h"

#include <cstring>
#include <string>
#include <strings.h>

using namespace orvia::setupkit;

namespace {

// Callers of Orv_StrGetInfoTokens must supply driver, network, product and series buffers of at
// least this size, as their lengths are not passed.
constexpr std::size_t kTokenBuffer = 256;

// A missing key reads as an empty string, which the loops below take as the end of the table.
std::string readKey(const std::string& ini, int model, const char* key) {
    char value[MAX_PATH] = {};
    GetPrivateProfileString(modelSection(model).c_str(), key, "", value, sizeof value, ini.c_str());
    return value;
}

// A missing key reads as 0, so it can never pass the test for 1.
int readInt(const std::string& ini, int model, const char* key) {
    return int(GetPrivateProfileInt(modelSection(model).c_str(), key, 0, ini.c_str()));
}

// The first local printer (spooler order) whose driver is a model of `ini` with `faxKey` equal
// to the integer 1; models are tried in file order up to the first without a driver name.
std::optional<std::string> faxPrinterOf(const std::string& ini, const char* faxKey) {
    if (ini.empty()) {
        return std::nullopt;
    }
    auto printers = localPrinters();
    if (!printers) {
        return std::nullopt;
    }
    // Printers form the outer loop, so the first matching printer wins even if a later one matches
    // an earlier model section.
    for (const auto& p : *printers) {
        for (int n = 1; n <= kLastModel; ++n) {
            std::string driver = readKey(ini, n, "PrinterDriverModelName");
            if (driver.empty()) {
                break;
            }
            // A driver match whose fax key is not 1 does not end the search; a later section
            // naming the same driver can still match.
            if (strcasecmp(driver.c_str(), p.driver.c_str()) == 0 && readInt(ini, n, faxKey) == 1) {
                return p.name;
            }
        }
    }
    return std::nullopt;
}

void copyToken(const std::string& text, char* out) {
    if (out) {
        // Longer text is cut: 300 characters become 255 and a terminator at index 255.
        std::size_t n = std::min(text.size(), kTokenBuffer - 1);
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    }
}

// The device's model text names the series followed by its digit: "1" ("0" for the QV-LT914
// series) or "8".
bool modelTextMatches(const std::string& modelText, const std::string& series) {
    const char* first = series.find("QV-LT914") != std::string::npos ? "0" : "1";
    for (const char* digit : {first, "8"}) {
        // A series "QV-10" accepts "QV-101" and "QV-108", while "QV-LT914" accepts "QV-LT9140" and
        // "QV-LT9148". Letter case is ignored, but the whole text must match.
        std::string wanted = series + digit;
        if (strcasecmp(wanted.c_str(), modelText.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" {

int Orv_IsFaxSupportPrinterInstalled(int nameWanted, char* printerName) {
    return guarded([&]() -> int {
        auto found = faxPrinterOf(addDrvInfoIniPath(), "FaxSupport");
        if (!found) {
            return 0;
        }
        // The caller's buffer must hold MAX_PATH characters. A name that would not fit with its
        // terminator is not copied, yet the result is still 1.
        if (nameWanted && printerName && found->size() < MAX_PATH) {
            std::memcpy(printerName, found->c_str(), found->size() + 1);
        }
        return 1;
    });
}

int Orv_IsFaxSupportPrinterInstalled2(const char* iniPath) {
    return guarded(
        [&]() -> int { return iniPath && faxPrinterOf(iniPath, "DEVLST_PcFaxSupport") ? 1 : 0; });
}

int Orv_IsFaxSupportPrinter(const char* printerName) {
    return guarded([&]() -> int {
        if (!printerName) {
            return 0;
        }
        std::string ini = modelTypeIniPath().string();
        auto printer = printerNamed(printerName);
        if (ini.empty() || !printer) {
            return 0;
        }
        for (int n = 1; n <= kLastModel; ++n) {
            std::string driver = readKey(ini, n, "PrinterDriverModelName");
            if (driver.empty()) {
                break;
            }
            // Stricter than faxPrinterOf: the driver name must match in case as well, and the
            // value is compared as text, so "01" does not count here although it reads as the
            // integer 1.
            if (driver == printer->driver &&
                strcasecmp(readKey(ini, n, "FaxSupport").c_str(), "1") == 0) {
                return 1;
            }
        }
        return 0;
    });
}

// Takes text whose first line is the model and whose next non-empty line is the port. The model
// line selects a section of the model INI, and the port decides which further key of that section
// is read.
int Orv_StrGetInfoTokens(const char* deviceInfo, char* driverName, char* networkName,
                         char* productId, char* portName, char* seriesId) {
    return guarded([&]() -> int {
        // The port buffer is not cleared with the others; it keeps the caller's content unless a
        // port is copied below.
        for (char* out : {driverName, networkName, productId, seriesId}) {
            copyToken("", out);
        }
        if (!deviceInfo) {
            return 0;
        }
        std::string text = deviceInfo;
        std::size_t lineEnd = text.find_first_of("\r\n");
        // Without a line break the whole text is the model; a text that starts with one has an
        // empty model and gives 0.
        std::string modelText = text.substr(0, lineEnd);
        if (modelText.empty()) {
            return 0;
        }
        std::string ini = modelTypeIniPath().string();
        if (ini.empty()) {
            return 0;
        }
        int model = 0;
        // Not limited to kLastModel: the first section without a series ends the search.
        for (int n = 1;; ++n) {
            std::string series = readKey(ini, n, "SeriesProductIdStr");
            if (series.empty()) {
                return 0;
            }
            if (modelTextMatches(modelText, series)) {
                // Driver and series are written before the port is looked at, so they can be
                // filled even when the result is 0.
                copyToken(readKey(ini, n, "PrinterDriverModelName"), driverName);
                copyToken(series, seriesId);
                model = n;
                break;
            }
        }
        // Skips the whole run of line breaks. In "QV-101\r\n\r\nUSB001\r\n" the model ends at 6,
        // the port starts at 10 and is cut to "USB001".
        std::size_t portStart = lineEnd == std::string::npos
                                    ? std::string::npos
                                    : text.find_first_not_of("\r\n", lineEnd);
        if (portStart == std::string::npos) {
            return 0;
        }
        std::string port = text.substr(portStart);
        port = port.substr(0, port.find_first_of("\r\n"));
        // portName needs room for MAX_PATH characters; a longer port is refused rather than cut.
        if (port.empty() || !portName || port.size() >= MAX_PATH) {
            return 0;
        }
        std::memcpy(portName, port.c_str(), port.size() + 1);
        // The product id is filled for a USB port and the network name for a port with a suite
        // key, never both. Another port leaves both empty and still returns 1.
        if (port.find("USBPT") != std::string::npos || port.find("USB0") != std::string::npos) {
            copyToken(readKey(ini, model, "PID_NUM"), productId);
        } else if (HasSuitePortKey(port)) {
            copyToken(readKey(ini, model, "NetworkName"), networkName);
        }
        return 1;
    });
}

} // extern "C"
