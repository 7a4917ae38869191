// The clipboard on QClipboard. Only one window opens it at a time, as on Windows; the block
// handed out by GetClipboardData lives until CloseClipboard.
#include "platform/mfc/clipboard.h"

#include "platform/base/errors.h"
#include "platform/base/memory.h"

#include <QClipboard>
#include <QGuiApplication>

#include <cstring>

namespace {

bool g_open = false;
HGLOBAL g_handedOut = nullptr;

QClipboard* board() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}

void releaseHandedOut() {
    if (g_handedOut)
        GlobalFree(g_handedOut);
    g_handedOut = nullptr;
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
    return b && (format == CF_TEXT || format == CF_UNICODETEXT) && !b->text().isEmpty();
}

HANDLE GetClipboardData(UINT format) {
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
