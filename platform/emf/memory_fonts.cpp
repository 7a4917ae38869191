// Fonts installed from memory: the bytes are opened with FreeType (a collection gives each of
// its faces) and handed to Qt's font database, where the graphics layer's CreateFont finds
// them by family name for as long as this process runs or until they are removed.
#include "platform/emf/emf.h"

#include "platform/gdi/internal.h"

#include <QByteArray>
#include <QFontDatabase>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <mutex>

namespace {
std::mutex fontsLock;
std::map<HANDLE, int> installed; // handle -> Qt's application font id
std::uintptr_t nextFontHandle = 0x46540000;

// The number of faces FreeType finds in the bytes; 0 when they hold no font.
long faceCount(const BYTE* data, DWORD size) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        return 0;
    }
    FT_Face face = nullptr;
    long faces = 0;
    if (FT_New_Memory_Face(lib, data, FT_Long(size), -1, &face) == 0) {
        faces = face->num_faces;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return faces;
}
} // namespace

HANDLE AddFontMemResourceEx(PVOID data, DWORD size, PVOID reserved, DWORD* count) {
    if (!data || size == 0 || reserved || !count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    *count = 0;
    long faces = faceCount(static_cast<const BYTE*>(data), size);
    if (faces <= 0) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    orvia::gdi::ensureGuiApplication();
    int id = QFontDatabase::addApplicationFontFromData(
        QByteArray(static_cast<const char*>(data), qsizetype(size)));
    if (id < 0) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    std::lock_guard lock(fontsLock);
    auto h = reinterpret_cast<HANDLE>(nextFontHandle);
    nextFontHandle += 4;
    installed.emplace(h, id);
    *count = DWORD(faces);
    return h;
}

BOOL RemoveFontMemResourceEx(HANDLE fonts) {
    int id = -1;
    {
        std::lock_guard lock(fontsLock);
        auto it = installed.find(fonts);
        if (it == installed.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        id = it->second;
        installed.erase(it);
    }
    return QFontDatabase::removeApplicationFont(id) ? TRUE : FALSE;
}
