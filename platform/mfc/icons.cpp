// Icon handles: each stands for a picture in this table. Module icons come from the bundle's
// ICO files (or its bitmap of the same id), system icons from the layer's own pictures.
#include "platform/mfc/icons.h"

#include "platform/gdi/qt_bridge.h"
#include "platform/mfc/controls_impl.h"
#include "platform/mfc/cursor.h"
#include "platform/mfc/icon_file.h"
#include "platform/window/window.h"

#include <QRect>
#include <map>
#include <mutex>
#include <span>
#include <tuple>

// Declared outside the unnamed namespace, since inside it they would have internal linkage and
// could not refer to definitions elsewhere.
extern const std::span<const unsigned char> kIdiApplication;
extern const std::span<const unsigned char> kIdiError;
extern const std::span<const unsigned char> kIdiQuestion;
extern const std::span<const unsigned char> kIdiWarning;
extern const std::span<const unsigned char> kIdiInformation;

namespace {

struct IconHandleRecord {
    QImage picture;
    bool shared{};
};

// Guards both tables and the counter in addIconHandle. It is not recursive, so code holding it
// must not call iconImage or DestroyIcon.
std::mutex g_iconLock;
// Allocated once and not freed, so icons can still be looked up while static objects are being
// destroyed at exit.
std::map<HICON, IconHandleRecord>& iconHandles() {
    static auto* m = new std::map<HICON, IconHandleRecord>;
    return *m;
}
// Shared handles by where their picture came from and its size.
using SharedIconKey = std::tuple<const void*, int, int>;
std::map<SharedIconKey, HICON>& sharedIconHandles() {
    static auto* m = new std::map<SharedIconKey, HICON>;
    return *m;
}

// The caller must hold g_iconLock. Handles are just numbers counted up from 1, not pointers to
// follow: null stays free to mean failure, and a destroyed handle's number is not given out again.
HICON addIconHandle(QImage picture, bool shared) {
    static std::uintptr_t next = 0;
    auto handle = reinterpret_cast<HICON>(++next);
    iconHandles()[handle] = IconHandleRecord{std::move(picture), shared};
    return handle;
}

UINT iconNumberOf(LPCSTR name) {
    return IS_INTRESOURCE(name) ? UINT(reinterpret_cast<std::uintptr_t>(name)) : 0;
}

// Compares the pointer's value without reading through it, so a string name is harmless here and
// falls to the empty span.
std::span<const unsigned char> systemIconFile(LPCSTR name) {
    switch (reinterpret_cast<std::uintptr_t>(name)) {
    case 32512:
        return kIdiApplication;
    case 32513:
        return kIdiError;
    case 32514:
        return kIdiQuestion;
    case 32515:
        return kIdiWarning;
    case 32516:
        return kIdiInformation;
    default:
        return {};
    }
}

// A null instance means the program's own module. The address returned also serves as the sharing
// key in loadIconHandle, so the bundle's records must not move while shared handles exist.
const IconResource* iconRecordOf(HINSTANCE instance, LPCSTR name) {
    const ResourceBundle* bundle =
        orvia::mfc::bundleOf(instance ? instance : GetModuleHandle(nullptr));
    if (!bundle) {
        return nullptr;
    }
    for (const IconResource& r : bundle->icons) {
        if (r.id == iconNumberOf(name)) {
            return &r;
        }
    }
    return nullptr;
}

int standardIconPixels() {
    const int size = GetSystemMetrics(SM_CXICON);
    return size > 0 ? size : 32;
}

// The picture, and the place it came from for sharing (null: nothing found).
QImage findIconPicture(HINSTANCE instance, LPCSTR name, int cx, int cy, const void** source) {
    *source = nullptr;
    // System icons come first when no module is given; any other id falls through to the program's
    // own resources.
    if (instance == nullptr && IS_INTRESOURCE(name)) {
        const auto file = systemIconFile(name);
        if (!file.empty()) {
            *source = file.data();
            return orvia::mfc::decodeIconFile(file, cx, cy).picture;
        }
    }
    // A record that is found settles the matter: if its file cannot be decoded the result is null,
    // and the bitmap of the same id is not tried.
    if (const IconResource* r = iconRecordOf(instance, name)) {
        *source = r;
        return orvia::mfc::decodeIconFile(r->icoFile, cx, cy).picture;
    }
    // The bitmap's picture keeps its own size whatever cx and cy say, and `source` stays null so
    // that the caller builds a key without a size.
    if (HBITMAP bitmap = LoadBitmap(instance, name)) {
        QImage picture = orvia::gdi::imageOfBitmap(bitmap);
        DeleteObject(bitmap);
        return picture;
    }
    return {};
}

// Decoding happens before the lock is taken, so other icon calls need not wait for it. Two threads
// may decode the same shared icon; the first to store it wins and the other picture is dropped.
HICON loadIconHandle(HINSTANCE instance, LPCSTR name, int cx, int cy, bool shared) {
    const void* source = nullptr;
    QImage picture = findIconPicture(instance, name, cx, cy, &source);
    if (picture.isNull()) {
        return nullptr;
    }
    std::lock_guard g(g_iconLock);
    if (!shared) {
        return addIconHandle(std::move(picture), false);
    }
    // A bitmap stands in by its module and id.
    const SharedIconKey key{source ? source : reinterpret_cast<const void*>(instance),
                            source ? cx : int(iconNumberOf(name)), source ? cy : -1};
    // A missing key is inserted as null and filled in below. The reference stays good because
    // addIconHandle changes only the other table. An ICO icon gets one handle per size, while a
    // bitmap loaded at 16 and at 32 gives the same handle.
    HICON& handle = sharedIconHandles()[key];
    if (handle == nullptr) {
        handle = addIconHandle(std::move(picture), true);
    }
    return handle;
}

} // namespace

namespace orvia::mfc {

// Returns a QImage of its own, which stays valid after the handle is destroyed. An unknown handle
// gives a null image.
QImage iconImage(HICON icon) {
    std::lock_guard g(g_iconLock);
    auto it = iconHandles().find(icon);
    return it == iconHandles().end() ? QImage() : it->second.picture;
}

// Makes no handle, so there is nothing to free. A name that is not a system icon's gives a null
// picture.
QImage systemIconPicture(LPCSTR name, int size) {
    return decodeIconFile(systemIconFile(name), size, size).picture;
}

} // namespace orvia::mfc

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    const int size = standardIconPixels();
    return loadIconHandle(instance, name, size, size, true);
}

HANDLE LoadImage(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
    switch (type) {
    case IMAGE_BITMAP:
        return LoadBitmap(instance, name);
    case IMAGE_CURSOR:
        return LoadCursor(instance, name);
    case IMAGE_ICON: {
        // Only the missing side is filled in, and from the first image's width for both: with a
        // first image 48 wide, (0, 0) becomes 48 x 48 and (16, 0) becomes 16 x 48. Without an icon
        // record the standard size is used.
        if (cx == 0 || cy == 0) {
            int first = 0;
            if (const IconResource* r = iconRecordOf(instance, name);
                r && !(flags & LR_DEFAULTSIZE)) {
                const auto images = orvia::mfc::iconFileImages(r->icoFile);
                first = images.empty() ? 0 : images.front().width;
            }
            const int size = first > 0 ? first : standardIconPixels();
            cx = cx ? cx : size;
            cy = cy ? cy : size;
        }
        return loadIconHandle(instance, name, cx, cy, (flags & LR_SHARED) != 0);
    }
    default:
        return nullptr;
    }
}

HICON CreateIconIndirect(const ICONINFO* info) {
    if (info == nullptr || info->hbmColor == nullptr) {
        return nullptr;
    }
    QImage picture = orvia::gdi::imageOfBitmap(info->hbmColor);
    if (picture.isNull()) {
        return nullptr;
    }
    std::lock_guard g(g_iconLock);
    return addIconHandle(std::move(picture), false);
}

BOOL DestroyIcon(HICON icon) {
    std::lock_guard g(g_iconLock);
    auto it = iconHandles().find(icon);
    if (it == iconHandles().end()) {
        return FALSE;
    }
    // A shared icon reports success but stays, because sharedIconHandles would go on handing out
    // its handle.
    if (!it->second.shared) {
        iconHandles().erase(it);
    }
    return TRUE;
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT flags) {
    // Taking the picture out first means the lock is not held while drawing.
    QImage picture = orvia::mfc::iconImage(icon);
    if (picture.isNull() || !(flags & DI_IMAGE)) {
        return FALSE;
    }
    // The size is in logical units too, so both corners are converted and the DC's mapping scales
    // the icon.
    POINT corners[2] = {{x, y},
                        {x + (cx ? cx : picture.width()), y + (cy ? cy : picture.height())}};
    if (!LPtoDP(hdc, corners, 2)) {
        return FALSE;
    }
    // QRect includes its last pixel, hence the - 1: corners 10 and 42 cover 10 to 41, 32 pixels.
    // Normalizing handles mappings whose axes run the other way.
    const QRect rect =
        QRect(QPoint(corners[0].x, corners[0].y), QPoint(corners[1].x - 1, corners[1].y - 1))
            .normalized();
    return orvia::gdi::drawImage(hdc, rect, picture) ? TRUE : FALSE;
}
