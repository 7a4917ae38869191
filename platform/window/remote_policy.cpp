// The table of messages whose parameters are addresses: the system messages of every window,
// and the control messages of the common controls (by the class they are sent to, since their
// numbers lie in the range programs use for their own messages).
#include "platform/window/remote_policy.h"

#include "platform/window/window_table.h"

#include <algorithm>
#include <array>

namespace orvia::window {

namespace {

// System messages (below WM_USER) whose lParam (or wParam) is an address.
constexpr std::array<UINT, 36> kSystem = {
    0x0001, // WM_CREATE
    0x000C, // WM_SETTEXT
    0x000D, // WM_GETTEXT
    0x001A, // WM_SETTINGCHANGE
    0x0024, // WM_GETMINMAXINFO
    0x002B, // WM_DRAWITEM
    0x002C, // WM_MEASUREITEM
    0x002D, // WM_DELETEITEM
    0x0039, // WM_COMPAREITEM
    0x0046, // WM_WINDOWPOSCHANGING
    0x0047, // WM_WINDOWPOSCHANGED
    0x007C, // WM_STYLECHANGING
    0x007D, // WM_STYLECHANGED
    0x004A, // WM_COPYDATA
    0x004E, // WM_NOTIFY
    0x0053, // WM_HELP
    0x0081, // WM_NCCREATE
    0x0083, // WM_NCCALCSIZE
    0x00B0, // EM_GETSEL
    0x00C2, // EM_REPLACESEL
    0x00C4, // EM_GETLINE
    0x00CB, // EM_SETTABSTOPS
    0x0140, // CB_GETEDITSEL
    0x0143, // CB_ADDSTRING
    0x0148, // CB_GETLBTEXT
    0x014A, // CB_INSERTSTRING
    0x014C, // CB_FINDSTRING
    0x014D, // CB_SELECTSTRING
    0x0158, // CB_FINDSTRINGEXACT
    0x0180, // LB_ADDSTRING
    0x0181, // LB_INSERTSTRING
    0x0189, // LB_GETTEXT
    0x018C, // LB_SELECTSTRING
    0x018F, // LB_FINDSTRING
    0x0191, // LB_GETSELITEMS
    0x0192, // LB_SETTABSTOPS
};
constexpr UINT kListBoxFindExact = 0x01A2; // LB_FINDSTRINGEXACT
constexpr UINT kDeviceChange = 0x0219;     // WM_DEVICECHANGE: some events point at a record
constexpr UINT kSetMessageString = 0x0362; // a frame's status prompt: a text's address or an id

// List-view messages (LVM_FIRST + n) that take only numbers.
constexpr std::array<UINT, 12> kListViewScalar = {4, 8, 9, 12, 19, 28, 29, 30, 44, 50, 54, 55};

} // namespace

bool carriesAddress(const std::string& cls, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == 0x03FE) {
        return true; // the layer's private invoke message
    }
    if (msg == 0x00B0 || msg == 0x0140) { // EM_GETSEL, CB_GETEDITSEL: addresses or none
        return wParam != 0 || lParam != 0;
    }
    if (msg == 0x001A || msg == kDeviceChange || msg == kSetMessageString) {
        return lParam != 0;
    }
    if (std::find(kSystem.begin(), kSystem.end(), msg) != kSystem.end() ||
        msg == kListBoxFindExact) {
        return true;
    }
    if (equalNoCase(cls, "SysListView32") && msg >= 0x1000 && msg < 0x1100) {
        return std::find(kListViewScalar.begin(), kListViewScalar.end(), msg - 0x1000) ==
               kListViewScalar.end();
    }
    if (equalNoCase(cls, "SysTreeView32")) {
        // Item handles are checked by the control; the records of these three are addresses.
        return msg == 0x1100 || msg == 0x110C || msg == 0x110D;
    }
    if (equalNoCase(cls, "SysTabControl32")) {
        return msg == 0x1305 || msg == 0x1306 || msg == 0x1307 || msg == 0x1328;
    }
    if (equalNoCase(cls, "msctls_updown32")) {
        return (msg == 0x0470 && (wParam || lParam)) || (msg == 0x0472 && lParam);
    }
    return false;
}

namespace {

// The program range of messages a common control answers itself: its own control messages.
bool commonControlMessage(const std::string& cls, UINT msg) {
    auto within = [msg](UINT first, UINT count) { return msg >= first && msg < first + count; };
    if (equalNoCase(cls, "SysListView32")) {
        return within(0x1000, 0x100);
    }
    if (equalNoCase(cls, "SysTreeView32")) {
        return within(0x1100, 0x100);
    }
    if (equalNoCase(cls, "SysTabControl32")) {
        return within(0x1300, 0x100);
    }
    if (equalNoCase(cls, "msctls_updown32") || equalNoCase(cls, "msctls_progress32") ||
        equalNoCase(cls, "msctls_trackbar32")) {
        return within(0x0400, 0x100);
    }
    return false;
}

} // namespace

bool windowMessageRefused(const std::string& cls, UINT msg, WPARAM wParam, LPARAM lParam,
                          bool accepted) {
    if (msg >= 0x0400 && (accepted || !commonControlMessage(cls, msg))) { // WM_USER and up
        return !accepted;
    }
    return carriesAddress(cls, msg, wParam, lParam);
}

bool threadMessageRefused(UINT msg, WPARAM wParam, LPARAM lParam, bool declaredNumeric) {
    if (msg >= 0x0400) { // WM_USER
        return !declaredNumeric;
    }
    return carriesAddress("", msg, wParam, lParam);
}

bool takesStringLParam(UINT msg) {
    switch (msg) {
    case 0x000C: // WM_SETTEXT
    case 0x001A: // WM_SETTINGCHANGE
    case 0x00C2: // EM_REPLACESEL
    case 0x0143: // CB_ADDSTRING
    case 0x014A: // CB_INSERTSTRING
    case 0x014C: // CB_FINDSTRING
    case 0x014D: // CB_SELECTSTRING
    case 0x0158: // CB_FINDSTRINGEXACT
    case 0x0180: // LB_ADDSTRING
    case 0x0181: // LB_INSERTSTRING
    case 0x018C: // LB_SELECTSTRING
    case 0x018F: // LB_FINDSTRING
    case 0x01A2: // LB_FINDSTRINGEXACT
        return true;
    default:
        return false;
    }
}

} // namespace orvia::window
