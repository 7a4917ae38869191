// One run of the address checker: every network port of the suite's printers is checked
// against its device; the ports whose device is gone are looked for by the device's MAC address
// in a search and re-pointed to the address it answers at now; then the spooler is restarted and
// the LAN manager told. What is shown to the user goes through CheckUi.
#pragma once

#include "setup/addrcheck/device_check.h"
#include "setup/addrcheck/options.h"

#include "platform/base/types.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvia::setup::addrcheck {

// Message table ids (section "Message" of addrcheck.ini).
inline constexpr UINT IDS_CAPTION = 201;
inline constexpr UINT IDS_NOCHANGE = 202;
inline constexpr UINT IDS_ACCESSDENIED = 203;
inline constexpr UINT IDS_OKCHANGE = 207;
inline constexpr UINT IDS_NODEVICE = 209;

// Check states of an enumerated printer.
inline constexpr int kSettled = 0;
inline constexpr int kOpen = 1;
inline constexpr int kRepointed = 2;

struct CheckedPrinter {
    std::string name;
    std::string driver;
    std::string port;
    int state = kSettled;
};

// The address the user chose for a printer: from the search list (with its MAC) or typed in
// (with the MAC of the expected device answering there, else empty).
struct AddressChoice {
    std::string address;
    std::string mac;
};

class CheckUi {
public:
    virtual ~CheckUi() = default;
    virtual void showProgress() {}
    virtual void closeProgress() {}
    virtual void message(UINT /*id*/) {}
    // "Spooler error", "Registory error": caption "ChangeIP", system-modal.
    virtual void systemBox(const char* /*text*/) {}
    // The manual change: whether to change (false: Finish), which printer (index into names,
    // none: Cancel), and the new address (none: Cancel).
    virtual bool askChange() { return false; }
    virtual std::optional<std::size_t> choosePrinter(const std::vector<std::string>& /*names*/) {
        return std::nullopt;
    }
    virtual std::optional<AddressChoice> chooseAddress(const CheckedPrinter& /*printer*/,
                                                       const std::string& /*current*/) {
        return std::nullopt;
    }
};

// What the run waits between tries; tests shorten nothing but may watch.
struct RunTiming {
    std::function<void(int seconds)> sleep;
};

class AddressCheck {
public:
    AddressCheck(Options options, CheckUi& ui, RunTiming timing = {});
    // The whole run; returns the process's exit code (0).
    int Run();

    const std::vector<CheckedPrinter>& printers() const { return m_printers; }
    bool notified() const { return m_notified; }

private:
    bool EnumeratePrinters();
    void CheckPass();
    // One search and re-pointing pass; false when the run ends (nothing found, access denied).
    bool SearchPass(int& repointed, int& unresolved);
    void ManualChange(int unresolved);
    void FinalStep();
    void wait(int seconds);

    Options m_options;
    CheckUi& m_ui;
    RunTiming m_timing;
    std::vector<CheckedPrinter> m_printers;
    bool m_changed = false;
    bool m_notified = false;
};

} // namespace orvia::setup::addrcheck
