// The launcher's per-user settings (HKCU "Software\Arventa\Orvia\Launcher") and where its window
// goes on the work area.
#pragma once

#include "platform/base/types.h"

#include <string>

namespace orvia::launcher {

inline constexpr const char* kLauncherKey = "Software\\Arventa\\Orvia\\Launcher";
inline constexpr const char* kSettingsSubkey = "Settings";

// A value is read only when it has a size; anything else gives the default. Write failures are
// ignored: the launcher works on without them.
int GetLauncherDword(const char* subkey, const char* name, int defaultValue);
void SetLauncherDword(const char* subkey, const char* name, DWORD value);
std::string GetLauncherString(const char* subkey, const char* name);
void SetLauncherString(const char* subkey, const char* name, const std::string& text);

int GetLaunchType();
void SetLaunchType(int type);
std::string GetDeviceName();
void SetDeviceName(const std::string& name);

struct ScreenRect {
    int left;
    int top;
    int right;
    int bottom;
};

// One coordinate of the window (axis 1 = x, 2 = y): centred by default, the stored mainl_x or
// mainl_y otherwise, pulled back so that at least 32 pixels stay on the work area.
int LoadWindowPos(int axis, const ScreenRect& window, const ScreenRect& workArea);
// Stores the frame's left and top edges.
void SaveWindowPos(int left, int top);

} // namespace orvia::launcher
