/*
 * Turns the bytes of a global memory block into a picture that can be measured and drawn through
 * GDI. CreateStreamOnHGlobal wraps the block in a MemoryStream, OleLoadPicture drains that stream
 * through readStream and decodes the result, and a Picture keeps the pixels. The Picture holds
 * nothing of the stream, so the stream can be released as soon as loading returns. Both objects
 * start with one reference, which belongs to the caller, and delete themselves when Release takes
 * the count to zero.
 */
#include "platform/gdi/ole_picture.h"

#include "platform/gdi/bitmap.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Decoded pictures are bounded so a crafted file cannot make the loader allocate without end.
constexpr qint64 kMostPicturePixels = 64LL * 1024 * 1024;
constexpr int kHimetricPerInch = 2540;
constexpr int kScreenDpi = 96;

class MemoryStream final : public IStream {
public:
    MemoryStream(HGLOBAL memory, bool owned) : m_memory(memory), m_owned(owned) {}
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override {
        // The new count is kept in a local because m_references no longer exists after delete
        // this.
        const ULONG left = --m_references;
        if (left == 0) {
            if (m_owned) {
                GlobalFree(m_memory);
            }
            delete this;
        }
        return left;
    }
    // Reads on from where the last call stopped. The end of the block is not an error: it gives
    // S_OK with a count of 0, which readStream takes as its signal to stop.
    HRESULT Read(void* into, ULONG bytes, ULONG* read) override {
        if (into == nullptr && bytes > 0) {
            return E_POINTER;
        }
        const SIZE_T size = GlobalSize(m_memory);
        // The position is compared first because SIZE_T is unsigned and the subtraction would wrap
        // past the end. With 10 bytes, position 8 and 4 asked for, n is 2.
        const SIZE_T n = m_position < size ? std::min<SIZE_T>(bytes, size - m_position) : 0;
        if (n > 0) {
            const auto* base = static_cast<const char*>(GlobalLock(m_memory));
            if (base == nullptr) {
                return E_FAIL;
            }
            std::memcpy(into, base + m_position, n);
            GlobalUnlock(m_memory);
            m_position += n;
        }
        if (read != nullptr) {
            *read = ULONG(n);
        }
        return S_OK;
    }

private:
    HGLOBAL m_memory;
    bool m_owned;
    SIZE_T m_position = 0;
    std::atomic<ULONG> m_references{1};
};

// A picture's pixels are the screen's (a file's own resolution is not taken: the toolkit's
// readers give a resolution of their own to files that state none).
LONG pixelsToHimetric(int pixels) {
    // 96 pixels give 2540 and 100 give 2646 (2645.83 rounded).
    return LONG(std::lround(double(pixels) * kHimetricPerInch / kScreenDpi));
}

class Picture final : public IPicture {
public:
    explicit Picture(QImage image) : m_image(std::move(image)) {}
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override {
        const ULONG left = --m_references;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) override {
        if (width == nullptr) {
            return E_POINTER;
        }
        *width = pixelsToHimetric(m_image.width());
        return S_OK;
    }
    HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) override {
        if (height == nullptr) {
            return E_POINTER;
        }
        *height = pixelsToHimetric(m_image.height());
        return S_OK;
    }
    HRESULT Render(HDC hdc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc,
                   OLE_YPOS_HIMETRIC ySrc, OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc,
                   const RECT*) override {
        if (hdc == nullptr || cx == 0 || cy == 0 || cxSrc == 0 || cySrc == 0) {
            return E_INVALIDARG;
        }
        LONG width = 0, height = 0;
        get_Width(&width);
        get_Height(&height);
        // Also keeps the divisions below from dividing by zero.
        if (width <= 0 || height <= 0) {
            return E_FAIL;
        }
        // HIMETRIC runs up from the picture's bottom; the DIB below is stored top-down. A
        // positive source height asks for the picture upside down: drawn from a flipped copy,
        // whose top is the picture's bottom.
        const double sx = double(m_image.width()) / width;
        const double sy = double(m_image.height()) / height;
        const bool flip = cySrc > 0;
        const QImage source = flip ? m_image.mirrored(false, true) : m_image;
        const int left = int(std::lround(xSrc * sx));
        // For a picture 96 pixels high (2540 HIMETRIC), ySrc = 2540 with cySrc = -2540 gives top 0
        // and 96 rows. With ySrc = 1270 and cySrc = -1270, top is 48 and rows 48, the lower half.
        const int top = int(std::lround((flip ? ySrc : height - ySrc) * sy));
        const int columns = int(std::lround(cxSrc * sx));
        // The sign of cySrc has already been spent on flip, so only its size counts here.
        const int rows = int(std::lround(std::abs(cySrc) * sy));
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = source.width();
        // A negative height marks the DIB as top-down, the row order of QImage. At 32 bits a row
        // always fills whole 4-byte units, so the two layouts need no padding between them.
        info.bmiHeader.biHeight = -source.height();
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        const int drawn = StretchDIBits(hdc, x, y, cx, cy, left, top, columns, rows,
                                        source.constBits(), &info, DIB_RGB_COLORS, SRCCOPY);
        return drawn == 0 ? E_FAIL : S_OK;
    }

private:
    QImage m_image; // RGB32, what a 32-bit top-down DIB holds
    std::atomic<ULONG> m_references{1};
};

// Collects up to size bytes in chunks; a size of 100000 asks for 65536 and then 34464. A stream
// that ends early gives what it had, while a failed read gives an empty array, which
// OleLoadPicture rejects.
QByteArray readStream(IStream* stream, LONG size) {
    QByteArray bytes;
    constexpr ULONG kChunk = 64 * 1024;
    const qint64 limit = size > 0 ? size : std::numeric_limits<int>::max() / 2;
    while (bytes.size() < limit) {
        const ULONG want = ULONG(std::min<qint64>(kChunk, limit - bytes.size()));
        const qsizetype at = bytes.size();
        bytes.resize(at + want);
        ULONG got = 0;
        if (stream->Read(bytes.data() + at, want, &got) != S_OK) {
            return {};
        }
        // Read may deliver less than was asked for, so the unfilled tail is cut off before the
        // next chunk is appended.
        bytes.resize(at + got);
        if (got == 0) {
            break;
        }
    }
    return bytes;
}

} // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL memory, BOOL deleteOnRelease, LPSTREAM* stream) {
    if (stream == nullptr) {
        return E_INVALIDARG;
    }
    *stream = nullptr;
    if (memory == nullptr) {
        // A stream of its own that starts empty (it cannot grow here: nothing writes it).
        memory = GlobalAlloc(GMEM_MOVEABLE, 0);
        // The caller never sees this block's handle, so the stream has to free it.
        deleteOnRelease = TRUE;
        if (memory == nullptr) {
            return E_OUTOFMEMORY;
        }
    }
    *stream = new MemoryStream(memory, deleteOnRelease != FALSE);
    return S_OK;
}

HRESULT OleLoadPicture(LPSTREAM stream, LONG size, BOOL, REFIID iid, LPVOID* picture) {
    if (picture == nullptr) {
        return E_POINTER;
    }
    *picture = nullptr;
    if (stream == nullptr || size < 0) {
        return E_INVALIDARG;
    }
    // Checked before anything is read, so a refused interface id leaves the stream's position
    // where it was.
    if (!(iid == IID_IPicture)) {
        return E_NOINTERFACE;
    }
    QByteArray bytes = readStream(stream, size);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    // The size the data declares is tested before decoding, so an oversized picture is turned away
    // without its pixels being allocated.
    const QSize declared = reader.size();
    if (bytes.isEmpty() ||
        (declared.isValid() && qint64(declared.width()) * declared.height() > kMostPicturePixels)) {
        return CTL_E_INVALIDPICTURE;
    }
    // The limit is in megabytes: 64 Mi pixels at 4 bytes each make 256.
    reader.setAllocationLimit(int(kMostPicturePixels * 4 / (1024 * 1024)));
    QImage image;
    // The pixel count is tested again on the decoded image because a format may not declare its
    // size beforehand.
    if (!reader.read(&image) || image.isNull() ||
        qint64(image.width()) * image.height() > kMostPicturePixels) {
        return CTL_E_INVALIDPICTURE;
    }
    // Transparent parts show the usual white of a picture's background.
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    // The painter is a temporary that ends with this statement, so it is no longer active on
    // opaque when the image is moved into the Picture.
    QPainter(&opaque).drawImage(0, 0, image);
    *picture = static_cast<IPicture*>(new Picture(std::move(opaque)));
    return S_OK;
}
