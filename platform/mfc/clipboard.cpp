// The clipboard on QClipboard. Only one window opens it at a time, as on Windows; the block
// handed out by GetClipboardData lives until CloseClipboard.
#include "platform/mfc/clipboard.h"

#include "platform/base/errors.h"
#include "platform/base/memory.h"
#include "platform/window/application.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <cstdint>
#include <cstring>

namespace {

bool g_open = false;
HGLOBAL g_handedOut = nullptr;

// The desktop's clipboard; a program without an application yet gets one here.
QClipboard* board() {
    return orvia::window::needApplication(orvia::window::ApplicationKind::Gui)
               ? QGuiApplication::clipboard()
               : nullptr;
}

void releaseHandedOut() {
    if (g_handedOut)
        GlobalFree(g_handedOut);
    g_handedOut = nullptr;
}

// A DIB travels as a BMP file: the 14-byte file header, then the packed DIB.
constexpr const char* kBmpMime = "image/bmp";
constexpr std::size_t kBmpFileHeader = 14;

QByteArray clipboardBmp() {
    const QMimeData* data = board()->mimeData();
    if (!data)
        return {};
    QByteArray bmp;
    if (data->hasFormat(kBmpMime)) {
        bmp = data->data(kBmpMime);
    } else if (data->hasImage()) {
        // Another program's picture in another format: offered to us as a BMP file.
        QBuffer out(&bmp);
        out.open(QIODevice::WriteOnly);
        if (!qvariant_cast<QImage>(data->imageData()).save(&out, "BMP"))
            return {};
    }
    // Too short for a file header and an information header, or not a BMP file at all.
    if (std::size_t(bmp.size()) < kBmpFileHeader + 40 || bmp[0] != 'B' || bmp[1] != 'M')
        return {};
    return bmp;
}

HANDLE handOutBytes(const char* bytes, std::size_t size) {
    releaseHandedOut();
    g_handedOut = GlobalAlloc(GMEM_MOVEABLE, size);
    if (void* p = g_handedOut ? GlobalLock(g_handedOut) : nullptr) {
        std::memcpy(p, bytes, size);
        GlobalUnlock(g_handedOut);
    }
    return g_handedOut;
}

// Puts the DIB block on the clipboard as a BMP file; the block's size is the DIB's.
bool putDib(const void* dib, std::size_t size) {
    if (size < 40)
        return false;
    std::uint32_t headerSize = 0;
    std::memcpy(&headerSize, dib, 4);
    QByteArray bmp(qsizetype(kBmpFileHeader), '\0');
    const std::uint32_t fileSize = std::uint32_t(kBmpFileHeader + size);
    bmp[0] = 'B';
    bmp[1] = 'M';
    std::memcpy(bmp.data() + 2, &fileSize, 4);
    // The bits' offset: the headers and the colour table; BMP readers take it from here.
    std::uint16_t bits = 0;
    std::uint32_t used = 0, compression = 0;
    std::memcpy(&bits, static_cast<const char*>(dib) + 14, 2);
    std::memcpy(&compression, static_cast<const char*>(dib) + 16, 4);
    std::memcpy(&used, static_cast<const char*>(dib) + 32, 4);
    std::uint32_t colours = used != 0 ? used : (bits <= 8 ? (1u << bits) : 0);
    if (compression == 3 && headerSize == 40)
        colours = 3; // the three colour masks
    const std::uint32_t offset = std::uint32_t(kBmpFileHeader) + headerSize + colours * 4;
    std::memcpy(bmp.data() + 10, &offset, 4);
    bmp.append(static_cast<const char*>(dib), qsizetype(size));
    auto* data = new QMimeData;
    data->setData(kBmpMime, bmp);
    // Programs that ask for a picture in their own format get it converted from the BMP.
    QImage image = QImage::fromData(bmp, "BMP");
    if (!image.isNull())
        data->setImageData(image);
    board()->setMimeData(data);
    return true;
}

} // namespace

BOOL OpenClipboard(HWND) {
    if (g_open || !board()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    g_open = true;
    return TRUE;
}

BOOL CloseClipboard() {
    if (!g_open)
        return FALSE;
    releaseHandedOut();
    g_open = false;
    return TRUE;
}

BOOL EmptyClipboard() {
    if (!g_open)
        return FALSE;
    board()->clear();
    return TRUE;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    QClipboard* b = board();
    if (b && format == CF_DIB)
        return !clipboardBmp().isEmpty();
    return b && (format == CF_TEXT || format == CF_UNICODETEXT) && !b->text().isEmpty();
}

HANDLE GetClipboardData(UINT format) {
    if (g_open && format == CF_DIB) {
        const QByteArray bmp = clipboardBmp();
        if (bmp.isEmpty())
            return nullptr;
        return handOutBytes(bmp.constData() + kBmpFileHeader,
                            std::size_t(bmp.size()) - kBmpFileHeader);
    }
    if (!g_open || (format != CF_TEXT && format != CF_UNICODETEXT))
        return nullptr;
    const QString text = board()->text();
    if (text.isEmpty())
        return nullptr;
    releaseHandedOut();
    if (format == CF_UNICODETEXT) {
        const std::size_t bytes = (std::size_t(text.size()) + 1) * sizeof(char16_t);
        g_handedOut = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
        if (void* p = g_handedOut ? GlobalLock(g_handedOut) : nullptr) {
            std::memcpy(p, text.utf16(), bytes - sizeof(char16_t));
            GlobalUnlock(g_handedOut);
        }
    } else {
        const QByteArray utf8 = text.toUtf8();
        g_handedOut = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, std::size_t(utf8.size()) + 1);
        if (void* p = g_handedOut ? GlobalLock(g_handedOut) : nullptr) {
            std::memcpy(p, utf8.constData(), std::size_t(utf8.size()));
            GlobalUnlock(g_handedOut);
        }
    }
    return g_handedOut;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    if (g_open && data && format == CF_DIB) {
        const void* p = GlobalLock(data);
        if (!p)
            return nullptr;
        bool put = putDib(p, GlobalSize(data));
        GlobalUnlock(data);
        if (!put)
            return nullptr;
        GlobalFree(data);
        return data;
    }
    if (!g_open || !data || (format != CF_TEXT && format != CF_UNICODETEXT))
        return nullptr;
    const void* p = GlobalLock(data);
    if (!p)
        return nullptr;
    const SIZE_T size = GlobalSize(data);
    QString text;
    if (format == CF_UNICODETEXT) {
        const auto* u = static_cast<const char16_t*>(p);
        std::size_t n = 0;
        while (n < size / 2 && u[n])
            ++n;
        text = QString::fromUtf16(u, qsizetype(n));
    } else {
        const char* s = static_cast<const char*>(p);
        text = QString::fromUtf8(s, qsizetype(strnlen(s, size)));
    }
    GlobalUnlock(data);
    board()->setText(text);
    GlobalFree(data);
    return data;
}
