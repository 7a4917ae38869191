// Drag and drop between windows and with the desktop, in the OLE classes' shape: a window
// registers a COleDropTarget and is offered the dragged data as COleDataObject; a COleDataSource
// carries data out. Files travel as the desktop's text/uri-list (CF_HDROP here), a registered
// format as a MIME type of its own; both come as global-memory blocks.
#pragma once

#include "platform/base/memory.h"
#include "platform/base/types.h"
#include "platform/mfc/geometry.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CWnd;
class QMimeData;
class QObject;

using DROPEFFECT = DWORD;
inline constexpr DROPEFFECT DROPEFFECT_NONE = 0;
inline constexpr DROPEFFECT DROPEFFECT_COPY = 1;
inline constexpr DROPEFFECT DROPEFFECT_MOVE = 2;
inline constexpr DROPEFFECT DROPEFFECT_LINK = 4;
inline constexpr DROPEFFECT DROPEFFECT_SCROLL = 0x80000000;
inline constexpr UINT CF_HDROP = 15;

// The header of a CF_HDROP block: the file names (NUL-ended, then one more NUL) start at pFiles.
struct DROPFILES {
    DWORD pFiles;
    POINT pt;
    BOOL fNC;
    BOOL fWide;
};
static_assert(sizeof(DROPFILES) == 20);

// The same number for the same name within the process, from 0xC000 up.
UINT RegisterClipboardFormat(LPCSTR name);

// The paths of a CF_HDROP block, at most `limit` of them; empty for a block that is not one.
std::vector<std::string> DropFilePaths(HGLOBAL block, std::size_t limit);
// A CF_HDROP block listing the paths (caller owns it); null when memory runs out.
HGLOBAL MakeDropFiles(const std::vector<std::string>& paths);

class COleDataObject {
public:
    explicit COleDataObject(const QMimeData* data = nullptr) : m_data(data) {}
    // The clipboard's data from now on; false when there is no clipboard.
    BOOL AttachClipboard();
    BOOL IsDataAvailable(UINT format) const;
    // A copy of the data in a new block that the caller frees; null when it is not offered.
    HGLOBAL GetGlobalData(UINT format) const;

private:
    const QMimeData* m_data;
};

class COleDataSource {
public:
    COleDataSource() = default;
    ~COleDataSource();
    COleDataSource(const COleDataSource&) = delete;
    COleDataSource& operator=(const COleDataSource&) = delete;
    // The source takes the block and frees it.
    void CacheGlobalData(UINT format, HGLOBAL data);
    // Runs the drag until the user drops or stops; the effect the target chose.
    DROPEFFECT DoDragDrop(DROPEFFECT allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE);
    // Puts the data on the clipboard in place of what it held; false when there is none.
    BOOL SetClipboard();
    // The data as the desktop sees it (the caller owns it).
    QMimeData* MakeMimeData() const;

private:
    std::map<UINT, HGLOBAL> m_blocks;
};

// A window's drop target. The virtual handlers get the point in the window's client
// coordinates and the key state (MK_CONTROL, MK_LBUTTON ...).
class COleDropTarget {
public:
    COleDropTarget() = default;
    virtual ~COleDropTarget();
    COleDropTarget(const COleDropTarget&) = delete;
    COleDropTarget& operator=(const COleDropTarget&) = delete;
    BOOL Register(CWnd* wnd);
    void Revoke();

    virtual DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) {
        return OnDragOver(wnd, data, keyState, point);
    }
    virtual DROPEFFECT OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
    virtual void OnDragLeave(CWnd*) {}
    virtual BOOL OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }
    virtual DROPEFFECT OnDragScroll(CWnd*, DWORD, CPoint) { return DROPEFFECT_NONE; }

private:
    QObject* m_filter{};
};

namespace orvia::mfc {
// Answers DoDragDrop instead of the toolkit's drag loop (tests): gets the data and the allowed
// effects, gives the effect of the drop.
using DragDropHook = std::function<DROPEFFECT(const QMimeData& data, DROPEFFECT allowed)>;
void setDragDropHook(DragDropHook hook);
// The MIME type a format travels as.
std::string mimeTypeOfFormat(UINT format);
} // namespace orvia::mfc
