// lpdadmin's hidden main window and the order of its work: the start of the request server
// and of the LPD command thread (which starts pushserve), the registration passes that follow
// pushserve's answer, the timers, the host address watch, settings changes, and the stop. The
// threads reach the main window only by posting, so its waits for them cannot block each other.
#pragma once

#include "devicelink/lpdadmin/address_watch.h"
#include "devicelink/lpdadmin/datagram_ops.h"
#include "devicelink/lpdadmin/lpd_command_thread.h"
#include "devicelink/lpdadmin/manager_settings.h"
#include "devicelink/lpdadmin/registration.h"
#include "devicelink/lpdadmin/request_server.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace orvia::lpdadmin {

class CMessageDialog;
class ManagerLanguage;

inline constexpr UINT WM_OLM_PUSHSERVE_CREATE = 0x52C;
inline constexpr UINT WM_OLM_REGISTER_ANSWER = 0x52E;
inline constexpr UINT WM_OLM_MESSAGE = 0x531;
inline constexpr UINT WM_OLM_REREGISTER = 0x533;
inline constexpr UINT WM_OLM_ADDRESS_CHANGED = 0x534;
inline constexpr UINT WM_OLM_SERVERS_STOPPED = 0x535;
inline constexpr UINT WM_OLM_SERVERS_RESUMED = 0x536;
// Private: the registration thread asks the main thread to set the lease timer (wParam ms).
inline constexpr UINT WM_OLM_SET_LEASE_TIMER = 0x537;
inline constexpr UINT_PTR kLeaseTimer = 1792;
inline constexpr UINT_PTR kFirstLeaseTimer = 2048;

// The count-over and registration failure messages: text id 3010 or 3020 and the address.
struct ManagerMessage {
    int textId;
    std::string address;
};

struct ManagerOptions {
    DevicePorts ports;
    // The language INI of the message dialog; empty: the program's own.
    std::string languageIni;
    // Replaces the printer address list (tests).
    std::function<std::vector<std::string>()> printerAddresses;
};

class LanManager {
public:
    explicit LanManager(ManagerOptions options);
    ~LanManager();

    // Registers the class, creates the window and starts the servers; false when the window
    // cannot be made. `channelServed` tells whether the request channel came up.
    bool create(bool& channelServed);
    HWND window() const { return m_window; }
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam);

    ManagerSettings settings();
    Registration& registration() { return *m_registration; }

private:
    void pushserveCreate();
    void stopAndRelease();
    void commonTail();
    void rereadSettings(bool force);
    void stop();
    void openMessage(const ManagerMessage& message);

    ManagerOptions m_options;
    std::unique_ptr<ManagerLanguage> m_language;
    std::vector<std::unique_ptr<CMessageDialog>> m_dialogs;
    HWND m_window{nullptr};
    std::mutex m_settingsLock;
    ManagerSettings m_settings;
    std::atomic<bool> m_countOverReporting{false};
    std::unique_ptr<RequestServer> m_requestServer;
    std::unique_ptr<LpdCommandThread> m_lpdThread;
    std::unique_ptr<Registration> m_registration;
    AddressWatch m_addressWatch;
    bool m_channelServed{false};
    bool m_stopped{false};
};

} // namespace orvia::lpdadmin
