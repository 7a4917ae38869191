// Icons: a module's icon resources (ICO files of its bundle; a module whose bundle has no icon of
// that id offers its bitmap of the same id instead), the system's icons, icons a program draws,
// and drawing them into a DC.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/mfc/resources.h"

#include <cstdint>

// The standard size (SM_CXICON), shared: the same module and id give the same handle, which
// lives as long as the process. Without a module, the system's icons IDI_APPLICATION ...
// IDI_INFORMATION, drawn by the layer.
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
// An icon drawn by the program: the colour bitmap's picture (the mask is not used; the
// picture's own transparency shows); the bitmaps stay the caller's.
struct ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
};
HICON CreateIconIndirect(const ICONINFO* info);
// Frees an icon of CreateIconIndirect or of LoadImage without LR_SHARED; shared icons stay.
BOOL DestroyIcon(HICON icon);
inline const LPCSTR IDI_APPLICATION = reinterpret_cast<LPCSTR>(std::uintptr_t(32512));
inline const LPCSTR IDI_ERROR = reinterpret_cast<LPCSTR>(std::uintptr_t(32513));
inline const LPCSTR IDI_QUESTION = reinterpret_cast<LPCSTR>(std::uintptr_t(32514));
inline const LPCSTR IDI_WARNING = reinterpret_cast<LPCSTR>(std::uintptr_t(32515));
inline const LPCSTR IDI_INFORMATION = reinterpret_cast<LPCSTR>(std::uintptr_t(32516));
inline const LPCSTR IDI_HAND = IDI_ERROR;
inline const LPCSTR IDI_EXCLAMATION = IDI_WARNING;
inline const LPCSTR IDI_ASTERISK = IDI_INFORMATION;

inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT IMAGE_ICON = 1;
inline constexpr UINT IMAGE_CURSOR = 2;
inline constexpr UINT LR_DEFAULTCOLOR = 0x0000;
inline constexpr UINT LR_DEFAULTSIZE = 0x0040;
inline constexpr UINT LR_SHARED = 0x8000;
// An icon or cursor of the size asked for (0 with LR_DEFAULTSIZE: the standard size; 0
// without it: the resource's first image's size), or a bitmap. Null when the module has none.
HANDLE LoadImage(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags);

inline constexpr UINT DI_MASK = 0x0001;
inline constexpr UINT DI_IMAGE = 0x0002;
inline constexpr UINT DI_NORMAL = 0x0003;
// Draws the icon with its transparency at (x, y) in logical units; cx, cy 0: its own size.
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker,
                UINT flags);
inline BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
    return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}
