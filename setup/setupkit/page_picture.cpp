/*
 * Loads a picture by way of memory: load() gives up the old picture, fileStream() reads the whole
 * file into a global block and wraps it as a stream, and OleLoadPicture builds the IPicture from
 * that. draw() paints whatever is held, or just the background if there is none. The object owns
 * its one IPicture reference, which release() gives back.
 */
#include "setup/setupkit/page_picture.h"

#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/gdi/ole_picture.h"

namespace orvia::setupkit {
namespace {

// The installer's pictures are small; a larger file is not taken into memory.
constexpr DWORD kLargestPictureFile = 8 * 1024 * 1024;
constexpr int kHimetricPerInch = 2540;

// The stream of a bitmap file's bytes in global memory (freed with the stream), or null.
IStream* fileStream(const char* file) {
    HANDLE f = CreateFileA(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    DWORD high = 0;
    const DWORD size = GetFileSize(f, &high);
    const bool fits =
        size != INVALID_FILE_SIZE && high == 0 && size > 0 && size <= kLargestPictureFile;
    HGLOBAL block = fits ? GlobalAlloc(GMEM_MOVEABLE, size) : nullptr;
    bool read = false;
    if (block) {
        if (auto* bytes = static_cast<char*>(GlobalLock(block))) {
            DWORD got = 0;
            // A bitmap file, as the pages take nothing else: "BM" opens it.
            read = ReadFile(f, bytes, size, &got, nullptr) && got == size && size > 2 &&
                   bytes[0] == 'B' && bytes[1] == 'M';
            GlobalUnlock(block);
        }
    }
    CloseHandle(f);
    IStream* stream = nullptr;
    // With TRUE the stream owns the block and frees it on its last Release, so GlobalFree is only
    // for the paths where no stream was made.
    if (!read || CreateStreamOnHGlobal(block, TRUE, &stream) != S_OK) {
        if (block) {
            GlobalFree(block);
        }
        return nullptr;
    }
    return stream;
}

} // namespace

PagePicture::~PagePicture() {
    release();
}

void PagePicture::release() {
    if (m_picture) {
        m_picture->Release();
        m_picture = nullptr;
    }
}

bool PagePicture::load(const char* file) {
    release();
    if (!file || !*file) {
        return false;
    }
    IStream* stream = fileStream(file);
    if (!stream) {
        return false;
    }
    void* picture = nullptr;
    if (OleLoadPicture(stream, 0, FALSE, IID_IPicture, &picture) == S_OK) {
        m_picture = static_cast<IPicture*>(picture);
    }
    stream->Release();
    return m_picture != nullptr;
}

void PagePicture::draw(HDC dc, const RECT& area) const {
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    if (!m_picture) {
        return;
    }
    LONG width = 0, height = 0;
    m_picture->get_Width(&width);
    m_picture->get_Height(&height);
    // IPicture measures in hundredths of a millimetre: a width of 5080 at 96 dpi gives 5080 * 96 /
    // 2540 = 192 pixels.
    const int cx = MulDiv(width, GetDeviceCaps(dc, LOGPIXELSX), kHimetricPerInch);
    const int cy = MulDiv(height, GetDeviceCaps(dc, LOGPIXELSY), kHimetricPerInch);
    if (cx <= 0 || cy <= 0) {
        return;
    }
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    // The picture's own y axis points up, so the source starts at its full height and runs by a
    // negative extent; otherwise the image would be upside down.
    m_picture->Render(dc, area.left, area.top, cx, cy, 0, height, width, -height, nullptr);
    RestoreDC(dc, saved);
}

} // namespace orvia::setupkit
