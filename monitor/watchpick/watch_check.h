// The checks of watchpick without a window: the printer's device through devpicker, its model
// (the USB device's status text, or the network device's answer through lanlink), and the
// status monitor's arguments.
#pragma once

#include "devicelink/include/devpicker_records.h"

#include <optional>
#include <string>
#include <vector>

namespace orvia::monitor::watchpick {

using SELECTED_PRINTER = devlink::DEVSELECTINFO;
static_assert(sizeof(SELECTED_PRINTER) == 788);

inline constexpr DWORD kPortUsb = 1, kPortNetwork = 2;

// Check results.
enum CheckResult : int {
    kWatchable = 0,
    kCancelled = 1,
    kNotFound = 2,
    kNoModelLocal = 3,
    kNoModelNetwork = 4,
    kNoMemory = 5,
    kPickerMissing = 6,
};

// The OID whose next value names the network device's model.
inline constexpr const char* kModelOid = "1.3.6.1.2.1.25.3.2.1.3";

// devpicker's functions, loaded by name for each use and freed after it.
class Picker {
public:
    Picker();
    ~Picker();
    Picker(const Picker&) = delete;
    Picker& operator=(const Picker&) = delete;
    bool loaded() const { return m_module != nullptr; }
    bool has(const char* function) const;

    // 0 chosen, 1 cancelled, another code a failure; -1000 without the function.
    int select(SELECTED_PRINTER& out, const std::string& preselected);
    int portInfo(const std::string& printer, devlink::DEVPORTINFO& out);
    // The number of the suite's printers (0 when devpicker says none, its failure code
    // otherwise; -1 without devpicker).
    int installedPrinters();

private:
    HMODULE m_module{};
};
inline constexpr int kMissingFunction = -1000;

// Fills the record for a printer named on the command line: its names and port; kWatchable,
// kNotFound (not installed, or its port unknown), kNoModelNetwork (a network port that could
// not be queried) or kPickerMissing. A query failure's code goes to *failure.
int checkGivenPrinter(const std::string& printer, SELECTED_PRINTER& out, int* failure);

// The model behind the record: USB from the language monitor's status text ("MDL:" after the
// maker's name), network from the device's answer below the model OID; nothing when there is
// none. `lanlinkMissing` is set when lanlink could not be loaded.
std::optional<std::string> deviceModel(const SELECTED_PRINTER& printer, bool* lanlinkMissing);
// The model from a status text, "Arventa " and the "MDL:" element; nothing without one.
std::optional<std::string> modelFromStatusText(const std::string& text);
// Whether a returned OID lies below the model OID (an answer past it names something else).
bool belowModelOid(const std::string& oid);

// statwatch's arguments for the record and its model; empty for another port kind.
std::vector<std::string> statwatchArguments(const SELECTED_PRINTER& printer,
                                            const std::string& model);

} // namespace orvia::monitor::watchpick
