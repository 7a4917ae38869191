// Start-up and shut-down of the source module, its registry settings, the source lock and the
// device selection library. The lock's name is scoped to the user's sysroot by the kernel layer.
#include "scan/scansource/app.h"

#include "common/ProductKey.h"
#include "platform/base/errors.h"
#include "platform/base/module.h"
#include "platform/base/paths.h"
#include "platform/base/registry.h"
#include "platform/kernel/sync_objects.h"
#include "scan/scansource/texts.h"
#include "scan/scansource/twain_ds.h"

#include <dlfcn.h>
#include <filesystem>

namespace orvia::scan {
namespace {

// Keeps the module's application pointer and carries the object behind it from start to end.
// InitInstance has to run first: it makes the mutex, opens the two registry keys, settles the
// install folder and builds the source object last, on top of that state. The profile methods then
// work on the key handles, where a null handle means the default on reading and nothing on
// writing. ExitInstance closes the keys and drops the source; the mutex handle stays until the
// destructor.
CMRTR5QSDApp* g_app = nullptr;

using orvia::common::kProductKey;
constexpr const char* kUserKey = "Software\\Arventa\\Orvia\\Twain";
constexpr const char* kDefaultInstallFolder = "C:\\Program Files\\Arventa\\Orvia\\";

std::string readString(HKEY key, const char* name, const char* defaultText) {
    if (key == nullptr) {
        return defaultText;
    }
    char buffer[1024] = {};
    DWORD type = 0, size = sizeof(buffer) - 1;
    // A value too long for the buffer makes the query fail, so it yields the default and not a cut
    // text. A value of another type than REG_SZ does the same.
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ) {
        return defaultText;
    }
    // Registry text may be stored without its terminator. One byte was held back from the query,
    // so even 1023 bytes of text leave index 1023 free for the zero.
    buffer[std::min<DWORD>(size, sizeof(buffer) - 1)] = 0;
    return buffer;
}

std::string moduleFolder() {
    Dl_info info{};
    // The address of this very function leads to the file this module was loaded from, not to the
    // host program.
    if (dladdr(reinterpret_cast<void*>(&moduleFolder), &info) == 0 || !info.dli_fname) {
        return {};
    }
    return std::filesystem::path(info.dli_fname).parent_path().string();
}

} // namespace

CMRTR5QSDApp* TheApp() {
    return g_app;
}

void SetTheApp(CMRTR5QSDApp* app) {
    g_app = app;
}

CMRTR5QSDApp::~CMRTR5QSDApp() {
    if (m_lock != nullptr) {
        CloseHandle(m_lock);
    }
}

BOOL CMRTR5QSDApp::InitInstance() {
    // FALSE creates the mutex unowned; taking it is left to LockSource. A failed creation does not
    // stop start-up, it makes LockSource answer FALSE.
    m_lock = CreateMutex(nullptr, FALSE, "TvkQvMrtR5QTwainObjectMutex");
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kUserKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                       KEY_ALL_ACCESS, nullptr, &m_userKey, nullptr) != ERROR_SUCCESS) {
        m_userKey = nullptr;
    }
    m_installFolder = kDefaultInstallFolder;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, &m_productKey) ==
        ERROR_SUCCESS) {
        std::string dir = readString(m_productKey, "DefaultDir", "");
        // An empty or overlong entry keeps the default folder. The backslash is added because file
        // names are joined straight on: C:\Scan gives C:\Scan\devpicker.DLL.
        if (!dir.empty() && dir.size() < 260) {
            m_installFolder = dir + "\\";
        }
    } else {
        m_productKey = nullptr;
    }
    // Loaded and freed at once: the probe only decides whether fallback mode is on.
    HMODULE picker = LoadLibrary((m_installFolder + "devpicker.DLL").c_str());
    if (picker != nullptr) {
        FreeLibrary(picker);
        m_fallback = FALSE;
    } else {
        // The fallback search matches local USB printers against the family's model table;
        // the table's rows are installation data this build does not carry, so nothing is
        // found and the USB device with product id 0 is used.
        m_fallback = TRUE;
        m_fallbackPrinter.clear();
        m_fallbackProductId = 0;
        // No device text can be read here; the source keeps the configured TWAIN name, so
        // applications looking for it still find the source.
        m_deviceDisplayName = GetTwainName();
    }
    m_moduleIni = GetModuleIniPath();
    InitIniFile(m_moduleIni);
    m_source = std::make_unique<CTwainDS>(*this);
    return TRUE;
}

int CMRTR5QSDApp::ExitInstance() {
    // Nulling the handles keeps a second call from closing them again and turns later profile
    // reads into defaults.
    if (m_productKey) {
        RegCloseKey(m_productKey);
        m_productKey = nullptr;
    }
    if (m_userKey) {
        RegCloseKey(m_userKey);
        m_userKey = nullptr;
    }
    m_source.reset();
    return 0;
}

std::string CMRTR5QSDApp::GetUserProfileString(const char* name, const char* defaultText) {
    return readString(m_userKey, name, defaultText);
}

int CMRTR5QSDApp::GetUserProfileInt(const char* name, int defaultValue) {
    if (m_userKey == nullptr) {
        return defaultValue;
    }
    DWORD value = 0, type = 0, size = sizeof(value);
    if (RegQueryValueEx(m_userKey, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD) {
        return defaultValue;
    }
    // Negative numbers survive the round trip: -1 is written as the DWORD 0xFFFFFFFF and comes
    // back as -1.
    return int(value);
}

void CMRTR5QSDApp::WriteUserProfileString(const char* name, const std::string& text) {
    if (m_userKey != nullptr) {
        RegSetValueEx(m_userKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                      DWORD(text.size() + 1));
    }
}

void CMRTR5QSDApp::WriteUserProfileString(const char* name, int value) {
    if (m_userKey != nullptr) {
        DWORD v = DWORD(value);
        RegSetValueEx(m_userKey, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
    }
}

std::string CMRTR5QSDApp::GetComProfileString(const char* name, const char* defaultText) {
    return readString(m_productKey, name, defaultText);
}

std::string CMRTR5QSDApp::GetTwainName() {
    std::string name = GetComProfileString("TwainName", "");
    // readString hands back a recorded but empty text as it is, so the empty case has to be caught
    // here.
    return name.empty() ? std::string(orvia::common::kTwainName) : name;
}

int CMRTR5QSDApp::SelectDevice(HWND parent, orvia::devlink::DEVSELECTINFO* out) {
    HMODULE picker = LoadSelectDll();
    if (picker == nullptr) {
        return 0;
    }
    using Select = int (*)(HWND, orvia::devlink::DEVSELECTINFO*, const char*);
    auto select = orvia::base::procAs<Select>(picker, "SelectPrnDevice");
    int rc = 0;
    if (select != nullptr) {
        rc = select(parent, out, m_deviceName.c_str());
        out->printerName[sizeof(out->printerName) - 1] = 0;
        m_deviceName = out->printerName;
    }
    FreeLibrary(picker);
    return rc;
}

// Waits at most 10 ms, so a source held elsewhere gives FALSE quickly. The mutex counts repeated
// locks by one thread, so each TRUE needs its own UnlockSource from that same thread.
BOOL CMRTR5QSDApp::LockSource() {
    if (m_lock == nullptr) {
        return FALSE;
    }
    // A lock left by a process that ended while holding it is taken over (abandoned).
    DWORD rc = WaitForSingleObject(m_lock, 10);
    return rc == WAIT_OBJECT_0 || rc == WAIT_ABANDONED ? TRUE : FALSE;
}

void CMRTR5QSDApp::UnlockSource() {
    if (m_lock != nullptr) {
        ReleaseMutex(m_lock);
    }
}

HMODULE CMRTR5QSDApp::LoadSelectDll() {
    HMODULE picker = LoadLibrary((m_installFolder + "devpicker.DLL").c_str());
    if (picker == nullptr) {
        std::string own = moduleFolder();
        if (!own.empty()) {
            // The folder from moduleFolder has no closing separator, unlike m_installFolder, so
            // one is put in.
            picker = LoadLibrary((own + "/devpicker.DLL").c_str());
        }
    }
    return picker;
}

} // namespace orvia::scan
