// Looking up handlers in message maps.
#include "platform/mfc/msgmap.h"

namespace {
// The entry with a null invoke ends findEntry's inner loop, and the root map's null base ends the
// outer one.
const AFX_MSGMAP_ENTRY kNoEntries[] = {{0, 0, 0, 0, nullptr, nullptr}};
const AFX_MSGMAP kRootMap = {nullptr, kNoEntries};
} // namespace

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    return &kRootMap;
}
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

// Searches from the object's own class towards the root and returns the first match, so a derived
// entry hides a base one and earlier entries win within a table.
const AFX_MSGMAP_ENTRY* CCmdTarget::findEntry(UINT message, UINT code, UINT id) const {
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->entries; e->invoke; ++e) {
            if (e->registered) {
                // The number is read at each lookup because it is set at run time. While it is
                // still 0 the entry matches nothing.
                if (*e->registered != 0 && *e->registered == message) {
                    return e;
                }
                continue;
            }
            if (e->message != message) {
                continue;
            }
            // A reflected notification already reached its own control, so only the code is
            // compared, not the id.
            if (message == WM_REFLECT_BASE + WM_COMMAND) {
                if (e->code == code) {
                    return e;
                }
                continue;
            }
            if (message == WM_COMMAND || message == WM_NOTIFY) {
                // An accelerator (code 1) is a command too.
                bool codeMatches = e->code == code ||
                                   (message == WM_COMMAND && e->code == CN_COMMAND && code == 1);
                if (codeMatches && id >= e->id && id <= e->lastId) {
                    return e;
                }
                continue;
            }
            return e;
        }
        if (map->base == nullptr) {
            break;
        }
    }
    return nullptr;
}

// On FALSE, *result is left untouched. The id picks the entry, but the handler is given wParam as
// passed in.
BOOL CCmdTarget::OnCmdMsg(UINT id, int code, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const AFX_MSGMAP_ENTRY* e = findEntry(WM_COMMAND, UINT(code), id);
    if (!e) {
        return FALSE;
    }
    LRESULT r = e->invoke(this, wParam, lParam);
    if (result) {
        *result = r;
    }
    return TRUE;
}

// Commands go straight to findEntry, not through the virtual OnCmdMsg. A WM_NOTIFY with a null
// header finds no handler.
BOOL CCmdTarget::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const AFX_MSGMAP_ENTRY* e = nullptr;
    if (message == WM_COMMAND) {
        e = findEntry(message, HIWORD(wParam), LOWORD(wParam));
    } else if (message == WM_NOTIFY) {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        e = hdr ? findEntry(message, hdr->code, UINT(hdr->idFrom)) : nullptr;
    } else {
        e = findEntry(message, 0, 0);
    }
    if (!e) {
        return FALSE;
    }
    LRESULT r = e->invoke(this, wParam, lParam);
    if (result) {
        *result = r;
    }
    return TRUE;
}
