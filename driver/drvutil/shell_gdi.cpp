// The older components' drawing and shell services: text drawn as an outline, an overlay
// file's metafile played into a rectangle, and the folder browser.
#include "driver/drvutil/drvutil.h"

#include "platform/emf/emf.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/folder_dialog.h"
#include "platform/mfc/font_dialog.h"
#include "platform/window/message.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace orvia::drvutil {

namespace {

// The size field fills the header's last four bytes, 284 to 287, and the metafile's bits follow at
// once at 288.
constexpr std::size_t kOverlayHeader = 288;
constexpr std::size_t kEmfSizeAt = 284;
constexpr std::size_t kPathChars = 260;

// The folder browser calls this back. A start folder can be selected only once the dialog exists,
// which BFFM_INITIALIZED tells; TRUE marks data as a path string, not an item list.
int preselect(HWND hwnd, UINT message, LPARAM, LPARAM data) {
    if (message == BFFM_INITIALIZED && data)
        SendMessage(hwnd, BFFM_SETSELECTION, TRUE, data);
    return 0;
}

} // namespace

int DrawOutlineText(HDC hdc, short x, short y, const char* text, int count) {
    if (!hdc || !text)
        return -1;
    // Between BeginPath and EndPath, TextOut adds the glyph outlines to the path instead of
    // painting. StrokePath then draws them with the current pen and uses the path up.
    BeginPath(hdc);
    TextOut(hdc, x, y, text, count);
    EndPath(hdc);
    StrokePath(hdc);
    return -1;
}

int PlayEmfBits(HDC hdc, const RECT* rect, const char* path) {
    if (!path)
        return -1;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return -1;
    std::vector<unsigned char> header(kOverlayHeader, 0);
    in.read(reinterpret_cast<char*>(header.data()), std::streamsize(header.size()));
    if (std::size_t(in.gcount()) != header.size())
        return -1;
    DWORD size = 0;
    std::memcpy(&size, header.data() + kEmfSizeAt, 4);
    if (size == 0)
        return -1;
    // The stated size is the file's word: only what the file holds is read.
    in.seekg(0, std::ios::end);
    const auto fileSize = std::size_t(in.tellg());
    // The first test keeps the unsigned subtraction from wrapping. A 300-byte file, for example,
    // can hold a metafile of at most 12 bytes.
    if (fileSize < kOverlayHeader || size > fileSize - kOverlayHeader)
        return -1;
    std::vector<BYTE> emf(size);
    in.seekg(std::streamoff(kOverlayHeader));
    in.read(reinterpret_cast<char*>(emf.data()), std::streamsize(size));
    HENHMETAFILE metafile = SetEnhMetaFileBits(size, emf.data());
    if (metafile) {
        if (hdc)
            PlayEnhMetaFile(hdc, metafile, rect);
        // The handle is deleted whether or not there was a device context to play it into.
        DeleteEnhMetaFile(metafile);
    }
    return -1;
}

int BrowseForFolder(HWND owner, char* path, const char* title) {
    if (!path)
        return -1;
    // path works both ways: it brings the start folder in and takes the choice back, so it needs
    // room for 260 bytes. On cancel or failure it keeps its old text.
    std::string start(path, strnlen(path, kPathChars - 1));
    // A trailing separator goes, unless the path is a root.
    if (start.size() >= 2 && (start.back() == '\\' || start.back() == '/') &&
        start[start.size() - 2] != ':')
        start.pop_back();
    BROWSEINFO info{};
    info.hwndOwner = owner;
    info.lpszTitle = title;
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = preselect;
    // preselect gets this pointer while the dialog runs, so start has to outlive the
    // SHBrowseForFolder call.
    info.lParam = reinterpret_cast<LPARAM>(start.c_str());
    LPITEMIDLIST chosen = SHBrowseForFolder(&info);
    if (!chosen)
        return -1;
    char folder[kPathChars] = {};
    const BOOL ok = SHGetPathFromIDList(chosen, folder);
    // The item list is the caller's to free; doing it before ok is tested covers both exits.
    CoTaskMemFree(chosen);
    if (!ok)
        return -1;
    std::memcpy(path, folder, strnlen(folder, kPathChars - 1) + 1);
    return 0;
}

int ChooseFontForPrinter(HWND owner, const char* driver, const char* device, LOGFONT* font,
                         int* pointSize) {
    if (!font || !pointSize)
        return 0;
    HDC printer = CreateDC(driver, device, nullptr, nullptr);
    // When the named driver gives no context, the same device is tried through the spooler's
    // general name.
    if (!printer)
        printer = CreateDC("WINSPOOL", device, nullptr, nullptr);
    CHOOSEFONTA choose{};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = owner;
    choose.hDC = printer;
    choose.lpLogFont = font;
    choose.Flags = CF_SCREENFONTS | CF_PRINTERFONTS | CF_INITTOLOGFONTSTRUCT | CF_NOVECTORFONTS |
                   CF_TTONLY | CF_NOVERTFONTS;
    const BOOL chosen = ChooseFontA(&choose);
    // iPointSize is in tenths of a point, so a 12-point choice gives 120. A cancelled dialog
    // leaves pointSize alone.
    if (chosen)
        *pointSize = choose.iPointSize;
    if (printer)
        DeleteDC(printer);
    return chosen;
}

} // namespace orvia::drvutil
