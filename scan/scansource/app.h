// CMRTR5QSDApp: the source module's application object, made when the module is loaded and
// ended when it is unloaded. It owns the one source object, the registry keys of the source's
// settings, the machine-wide source lock and the device selection library's use.
#pragma once

#include "devicelink/include/devpicker_records.h"
#include "platform/base/types.h"

#include <memory>
#include <string>

using HWND = struct HWND__*;

namespace orvia::scan {

class CTwainDS;

class CMRTR5QSDApp {
public:
    CMRTR5QSDApp() = default;
    ~CMRTR5QSDApp();
    CMRTR5QSDApp(const CMRTR5QSDApp&) = delete;
    CMRTR5QSDApp& operator=(const CMRTR5QSDApp&) = delete;

    BOOL InitInstance();
    int ExitInstance();

    std::string GetUserProfileString(const char* name, const char* defaultText);
    int GetUserProfileInt(const char* name, int defaultValue);
    void WriteUserProfileString(const char* name, const std::string& text);
    void WriteUserProfileString(const char* name, int value);
    std::string GetComProfileString(const char* name, const char* defaultText);
    // The product name the source answers with: the recorded `TwainName`, or the suite's one
    // default when none (or an empty one) is recorded, as every program looking for it reads it.
    std::string GetTwainName();
    // devpicker's SelectPrnDevice, preselecting the current device; 0 when it is missing.
    int SelectDevice(HWND parent, orvia::devlink::DEVSELECTINFO* out);
    void SetDeviceName(const std::string& name) { m_deviceName = name; }
    const std::string& GetDeviceName() const { return m_deviceName; }
    const std::string& GetInstallFolder() const { return m_installFolder; }
    BOOL IsFallbackMode() const { return m_fallback; }
    WORD GetFallbackProductId() const { return m_fallbackProductId; }
    const std::string& GetDeviceDisplayName() const { return m_deviceDisplayName; }
    BOOL LockSource();
    void UnlockSource();
    // devpicker from the install folder, else from this module's folder; the caller frees it.
    HMODULE LoadSelectDll();
    CTwainDS* Source() { return m_source.get(); }

private:
    std::string m_fallbackPrinter;
    WORD m_fallbackProductId{0};
    BOOL m_fallback{FALSE};
    std::string m_moduleIni;
    std::unique_ptr<CTwainDS> m_source;
    std::string m_installFolder;
    HKEY m_productKey{nullptr};
    HKEY m_userKey{nullptr};
    HANDLE m_lock{nullptr};
    std::string m_deviceName;
    std::string m_deviceDisplayName; // in fallback mode: the configured TWAIN name
};

// The module's application object; null outside the module's load.
CMRTR5QSDApp* TheApp();
void SetTheApp(CMRTR5QSDApp* app);

} // namespace orvia::scan
