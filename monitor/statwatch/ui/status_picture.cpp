/*
 * Draws a picture file through OLE. readWhole copies the file into global memory, a stream over
 * that memory feeds OleLoadPicture, and the resulting IPicture is rendered at its natural size for
 * the dc's resolution. A step that fails ends the call with false after releasing what was taken
 * before it.
 */
#include "monitor/statwatch/ui/status_picture.h"

#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/gdi/ole_picture.h"

namespace orvia::monitor::statwatch {

namespace {

// A device's picture is small; a larger file is not read whole into memory.
constexpr DWORD kMostPictureBytes = 16 * 1024 * 1024;
// IPicture reports its size in units of 0.01 mm, 2540 to the inch. At 96 dots per inch a width of
// 1270 becomes 1270 * 96 / 2540 = 48 pixels.
constexpr int kHimetricPerInch = 2540;

// The file's bytes in a movable global block, or null.
HGLOBAL readWhole(const std::string& file) {
    HANDLE f = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    DWORD high = 0;
    const DWORD size = GetFileSize(f, &high);
    HGLOBAL memory = nullptr;
    // high holds the upper 32 bits of the size, so a file of 4 GB or more is refused and not
    // mistaken for a small one.
    if (size != INVALID_FILE_SIZE && high == 0 && size > 0 && size <= kMostPictureBytes) {
        memory = GlobalAlloc(GMEM_MOVEABLE, size);
    }
    if (memory != nullptr) {
        DWORD read = 0;
        void* bytes = GlobalLock(memory);
        // A short read counts as failure, so no half-filled block reaches the decoder.
        const BOOL ok =
            bytes != nullptr && ReadFile(f, bytes, size, &read, nullptr) && read == size;
        GlobalUnlock(memory);
        if (!ok) {
            GlobalFree(memory);
            memory = nullptr;
        }
    }
    CloseHandle(f);
    return memory;
}

} // namespace

bool drawStatusPicture(HDC dc, const RECT& frame, const std::string& file) {
    if (dc == nullptr || file.empty()) {
        return false;
    }
    HGLOBAL memory = readWhole(file);
    if (memory == nullptr) {
        return false;
    }
    IStream* stream = nullptr;
    // TRUE makes the stream own the memory, and its last Release frees it; when the call fails the
    // block is still ours to free.
    if (CreateStreamOnHGlobal(memory, TRUE, &stream) != S_OK) {
        GlobalFree(memory);
        return false;
    }
    IPicture* picture = nullptr;
    const HRESULT loaded =
        OleLoadPicture(stream, 0, FALSE, IID_IPicture, reinterpret_cast<void**>(&picture));
    stream->Release();
    if (loaded != S_OK || picture == nullptr) {
        return false;
    }
    LONG width = 0, height = 0;
    picture->get_Width(&width);
    picture->get_Height(&height);
    const int cx = MulDiv(width, GetDeviceCaps(dc, LOGPIXELSX), kHimetricPerInch);
    const int cy = MulDiv(height, GetDeviceCaps(dc, LOGPIXELSY), kHimetricPerInch);
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, frame.left, frame.top, frame.right, frame.bottom);
    // The source rectangle starts at height and runs by -height because the picture's y axis
    // points up while the dc's points down.
    const bool drawn = cx > 0 && cy > 0 &&
                       picture->Render(dc, frame.left, frame.top, cx, cy, 0, height, width, -height,
                                       nullptr) == S_OK;
    RestoreDC(dc, saved);
    picture->Release();
    return drawn;
}

} // namespace orvia::monitor::statwatch
