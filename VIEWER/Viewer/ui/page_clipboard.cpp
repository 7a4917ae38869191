// The clipboards of pages.
#include "VIEWER/Viewer/ui/page_clipboard.h"

#include "VIEWER/Viewer/dib_block.h"
#include "VIEWER/Viewer/file_replace.h"
#include "VIEWER/Viewer/ui/main_frame.h"
#include "imaging/pictlib/packed_dib.h"
#include "platform/base/files.h"
#include "platform/base/memory.h"
#include "platform/gdi/packed_dib.h"
#include "platform/mfc/clipboard.h"

#include <cstring>

namespace orvia::viewer {

namespace {

// Closes the clipboard on every way out.
class ClipboardOpen {
public:
    // The result is kept because the destructor may close only a clipboard that this object
    // managed to open.
    explicit ClipboardOpen(HWND owner) : m_open(OpenClipboard(owner) != FALSE) {}
    ~ClipboardOpen() {
        if (m_open)
            CloseClipboard();
    }
    // A copy would close the clipboard a second time, while the first holder still counts on it.
    ClipboardOpen(const ClipboardOpen&) = delete;
    ClipboardOpen& operator=(const ClipboardOpen&) = delete;
    explicit operator bool() const { return m_open; }

private:
    bool m_open;
};

} // namespace

// The copy is fully built before EmptyClipboard, so a failure up to then leaves the old clipboard
// contents in place.
bool PutImageOnClipboard(HWND owner, CDIB& image, DocumentHost& host) {
    ClipboardOpen clipboard(owner);
    if (!clipboard)
        return false;
    BITMAPINFOHEADER* dib = image.GetCopyOrgDIB();
    if (dib == nullptr) {
        host.ReportMessage(4, image.GetErrorInformation());
        return false;
    }
    // Rows, header and colour table lie in one piece. A 24-bit image 100 wide and 50 high with a
    // 40-byte header and no colour table takes 300 * 50 + 40 = 15040 bytes. A negative height
    // marks a top-down bitmap, so its sign is dropped.
    const std::size_t size =
        std::size_t(orvia::gdi::DIBRowBytes(std::uint64_t(dib->biWidth), dib->biBitCount)) *
            std::size_t(dib->biHeight < 0 ? -dib->biHeight : dib->biHeight) +
        dib->biSize + std::size_t(orvia::gdi::DIBColorTableSize(dib));
    // The clipboard accepts only movable memory, hence the lock for the copy and the unlock before
    // the hand-over.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    void* p = block ? GlobalLock(block) : nullptr;
    if (p == nullptr) {
        if (block)
            GlobalFree(block);
        orvia::pictlib::FreeDIBBlock(dib);
        return false;
    }
    std::memcpy(p, dib, size);
    GlobalUnlock(block);
    orvia::pictlib::FreeDIBBlock(dib);
    EmptyClipboard();
    // On success the system owns the block and it must not be freed here; on failure it is still
    // ours.
    if (!SetClipboardData(CF_DIB, block)) {
        GlobalFree(block);
        return false;
    }
    return true;
}

std::string ClipboardImageFile(HWND owner, CDIRavovDoc& doc, DocumentHost& host) {
    ClipboardOpen clipboard(owner);
    if (!clipboard || !IsClipboardFormatAvailable(CF_DIB))
        return {};
    // The handle stays the clipboard's property: it is locked and unlocked here, never freed, and
    // used only while the clipboard is open.
    HANDLE data = GetClipboardData(CF_DIB);
    const void* p = data ? GlobalLock(data) : nullptr;
    if (p == nullptr)
        return {};
    // The block comes from another program: its header is checked against its size before the
    // image library reads it.
    std::string file;
    if (!IsWholePackedDIB(p, GlobalSize(data))) {
        host.ReportMessage(4, 2001);
    } else {
        CDIB pasted;
        RESOLUTION resolution = doc.m_image.GetCOPYDIBResolution();
        char temp[MAX_PATH] = {};
        // The steps run in this order and stop at the first failure. If the bitmap is refused, no
        // temporary name was made and `temp` is still empty, which the clean-up below tests.
        if (!pasted.SetDIBObject(static_cast<const BITMAPINFOHEADER*>(p), resolution) ||
            !doc.MakeTempFile(temp) || !pasted.StoreDIBObject(temp)) {
            host.ReportMessage(4, pasted.GetErrorInformation());
            if (temp[0] != '\0')
                DeleteFile(temp);
        } else {
            file = temp;
        }
    }
    GlobalUnlock(data);
    return file;
}

bool PasteIntoCurrentEntry(HWND owner, CDIRavovDoc& doc, DocumentHost& host, int pasteSource,
                           int position) {
    PAGEENTRY& e = doc.entry(doc.m_nCurEntry);
    if (pasteSource == kPasteSystemClipboard) {
        const std::string file = ClipboardImageFile(owner, doc, host);
        if (file.empty())
            return false;
        // An entry may reach kMaxPages exactly, but not pass it.
        const bool room = e.nPages + 1 <= kMaxPages;
        if (!room)
            host.ReportMessage(2, 2011);
        const bool done = room && doc.InsertFile(e.szPath, position, file.c_str(), 0, 1, 1);
        // The temporary file goes whether or not the page was inserted, as InsertFile has finished
        // with it.
        DeleteFile(file.c_str());
        return done;
    }
    CDIB counter;
    if (!FileExists(doc.m_szClipFile))
        return false;
    // The page clipboard file may hold several pages, so its whole count must fit; a count of 0
    // means there is nothing to paste.
    const DWORD n = counter.GetTotalPage(doc.m_szClipFile.c_str());
    if (n == 0)
        return false;
    if (DWORD(e.nPages) + n > DWORD(kMaxPages)) {
        host.ReportMessage(2, 2011);
        return false;
    }
    return doc.InsertFile(e.szPath, position, doc.m_szClipFile.c_str(), 0, 1, 1);
}

} // namespace orvia::viewer
