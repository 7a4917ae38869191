// The launcher's registry values through the common classes' CRegOpe.
#include "launcher/hubstart/launcher_settings.h"

#include "common/RegOpe.h"

#include <vector>

namespace orvia::launcher {
namespace {

// A null or empty subkey means the launcher's own key; "Settings" gives the key
// "Launcher\Settings" below it.
std::string keyOf(const char* subkey) {
    std::string key = kLauncherKey;
    if (subkey != nullptr && *subkey != 0) {
        key += "\\";
        key += subkey;
    }
    return key;
}

} // namespace

int GetLauncherDword(const char* subkey, const char* name, int defaultValue) {
    CRegOpe reg(HKEY_CURRENT_USER);
    std::string key = keyOf(subkey);
    DWORD size = reg.GetKeyValueSize(key.c_str(), name, 0);
    if (size == 0) {
        return defaultValue;
    }
    DWORD value = 0;
    DWORD type = 0;
    DWORD got = sizeof value;
    // The value must be exactly four bytes and of type REG_DWORD, or the default is returned. The
    // read passes no key of its own: it relies on the size call above, made on the same object.
    if (size != sizeof value ||
        !reg.GetKeyValue(nullptr, name, &type, reinterpret_cast<BYTE*>(&value), &got, 1) ||
        type != REG_DWORD) {
        return defaultValue;
    }
    // The cast brings back negative numbers: -16 is stored as 0xFFFFFFF0 and read as -16.
    return static_cast<int>(value);
}

void SetLauncherDword(const char* subkey, const char* name, DWORD value) {
    CRegOpe reg(HKEY_CURRENT_USER);
    reg.SetKeyValue(keyOf(subkey).c_str(), name, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                    sizeof value, 1);
}

std::string GetLauncherString(const char* subkey, const char* name) {
    CRegOpe reg(HKEY_CURRENT_USER);
    std::string key = keyOf(subkey);
    DWORD size = reg.GetKeyValueSize(key.c_str(), name, 0);
    if (size == 0) {
        return {};
    }
    // One zero byte more than the stored size ends the text even if the value has no terminator.
    // The result stops at the first zero byte, and a type other than REG_SZ gives an empty string.
    std::vector<BYTE> data(size + 1, 0);
    DWORD type = 0;
    DWORD got = size;
    if (!reg.GetKeyValue(nullptr, name, &type, data.data(), &got, 1) || type != REG_SZ) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(data.data()));
}

void SetLauncherString(const char* subkey, const char* name, const std::string& text) {
    CRegOpe reg(HKEY_CURRENT_USER);
    reg.SetKeyValue(keyOf(subkey).c_str(), name, REG_SZ,
                    reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size()), 1);
}

int GetLaunchType() {
    return GetLauncherDword(nullptr, "LAUNCHTYPE", 0);
}
void SetLaunchType(int type) {
    SetLauncherDword(nullptr, "LAUNCHTYPE", DWORD(type));
}
std::string GetDeviceName() {
    return GetLauncherString(nullptr, "DEVICENAME");
}
void SetDeviceName(const std::string& name) {
    SetLauncherString(nullptr, "DEVICENAME", name);
}

// Axis 1 takes the horizontal edges, any other number the vertical ones. For an 800 wide window on
// an area from 0 to 1920 the default is 960 - 400 = 560. The limits are 0 - 800 + 32 = -768 and
// 1920 - 32 = 1888, so a stored 3000 becomes 1888 and a stored -2000 becomes -768.
int LoadWindowPos(int axis, const ScreenRect& window, const ScreenRect& workArea) {
    const bool x = axis == 1;
    const int size = x ? window.right - window.left : window.bottom - window.top;
    const int areaStart = x ? workArea.left : workArea.top;
    const int areaSize = x ? workArea.right - workArea.left : workArea.bottom - workArea.top;
    const int centred = areaSize / 2 - size / 2;
    int value = GetLauncherDword(kSettingsSubkey, x ? "mainl_x" : "mainl_y", centred);
    const int low = areaStart - size + 32;
    const int high = areaSize - 32;
    if (value <= low) {
        value = low;
    }
    if (value >= high) {
        value = high;
    }
    return value;
}

// An edge left of or above the screen's origin is negative; it survives the unsigned storage
// because GetLauncherDword casts it back.
void SaveWindowPos(int left, int top) {
    SetLauncherDword(kSettingsSubkey, "mainl_x", DWORD(left));
    SetLauncherDword(kSettingsSubkey, "mainl_y", DWORD(top));
}

} // namespace orvia::launcher
