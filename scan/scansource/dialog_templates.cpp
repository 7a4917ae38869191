// The source's dialog templates. Positions the templates leave to their group boxes are laid
// out inside those boxes.
#include "scan/scansource/dialog_templates.h"

#include "common/ProductKey.h"

namespace orvia::scan {
namespace {

// Describes four windows as constant data built in code: the source dialog and the progress,
// not-connected and suspend windows. Each function holds one static template, filled on its first
// call, and returns a reference to that same object afterwards, so a caller may keep its address,
// as CDlgMain does when it passes the main template to its base class. The control entries give
// id, window class, text and style, then left, top, width and height in dialog units.
constexpr DWORD kTab = WS_TABSTOP;
// BS_AUTORADIOBUTTON makes Windows clear the other buttons of the group on a click, so handlers
// need only ask which one is checked. A group runs from one WS_GROUP entry to the next, which is
// why only the first button of a set carries that style.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
// The style leaves out WS_VISIBLE, so a window built from it alone stays hidden until it is shown;
// of the four templates the not-connected one adds the flag.
constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | DS_MODALFRAME;

} // namespace

// The order of the entries is the tab order and also bounds the radio groups: the mode buttons end
// at the group box 3052, which carries WS_GROUP. An entry moved between them changes which buttons
// exclude each other.
const DialogTemplate& MainDialogTemplate() {
    // Plain numbers such as 3042 or 3026 are labels and boxes that kLayoutControls and kTexts in
    // dlg_main.cpp address by the same number, so both must change with them. The bottom row
    // leaves 2 units between buttons and its last one ends at 377 + 35 = 412 of 414, so a wider
    // button needs the others to give way.
    static const DialogTemplate t = {
        kPopup | WS_SYSMENU | WS_MINIMIZEBOX,
        0,
        0,
        0,
        414,
        222,
        "",
        "Arial",
        9,
        {
            {IDC_BTNSCAN, WC_BUTTON, "&Scan", BS_DEFPUSHBUTTON | kTab, 185, 201, 50, 16},
            {IDC_BTNCLOSE, WC_BUTTON, "&Close", kTab, 237, 201, 40, 16},
            {IDC_BTNAPPLY, WC_BUTTON, "Appl&y", kTab | WS_DISABLED, 279, 201, 45, 16},
            {IDC_BTNDEFAULT, WC_BUTTON, "&Default", kTab, 326, 201, 49, 16},
            {IDC_BTNHELP, WC_BUTTON, "&Help", kTab, 377, 201, 35, 16},
            {IDC_FRMPREVIEW, WC_BUTTON, "Preview", BS_GROUPBOX, 4, 3, 122, 193},
            {IDC_IMGPREVIEW, "AfxWnd", "", WS_BORDER, 7, 14, 116, 176},
            {3042, WC_STATIC, "Scan file size:", 0, 7, 201, 69, 17},
            {IDC_TXTFILESIZE, WC_STATIC, "", 0, 76, 201, 48, 10},
            {3026, WC_BUTTON, "Scan Mode", BS_GROUPBOX, 125, 3, 168, 68},
            // A plain window, as the preview area is: it paints the mode's picture.
            {IDC_IMGSCANMODE, "AfxWnd", "", WS_BORDER, 134, 14, 42, 50},
            {IDC_RADTEXT, WC_BUTTON, "Blac&k/White", kRadio | WS_GROUP, 181, 16, 100, 10},
            {IDC_RADHALFTONE, WC_BUTTON, "B&/W Graphic (Halftone)", kRadio, 180, 54, 100, 10, 0,
             true},
            {IDC_RADGRAYSCALE, WC_BUTTON, "Gra&yscale", kRadio, 181, 30, 100, 10},
            {IDC_RADCOLOR, WC_BUTTON, "C&olor", kRadio, 181, 44, 100, 10},
            {3052, WC_BUTTON, "", BS_GROUPBOX | WS_GROUP, 292, 3, 119, 37},
            {3027, WC_STATIC, "&Brightness:", 0, 297, 11, 60, 8},
            {IDC_SLDBRIGHTNESS, TRACKBAR_CLASS, "", kTab, 322, 22, 58, 11},
            {3028, WC_STATIC, "Dark", SS_RIGHT, 295, 24, 25, 8},
            {3029, WC_STATIC, "Light", 0, 382, 24, 27, 8},
            {3051, WC_BUTTON, "", BS_GROUPBOX, 292, 35, 119, 36},
            {IDC_LBLCONTRAST, WC_STATIC, "Contr&ast:", 0, 297, 43, 60, 8},
            {IDC_SLDCONTRAST, TRACKBAR_CLASS, "", kTab, 322, 54, 58, 11},
            {IDC_LBLLOW, WC_STATIC, "Low", SS_RIGHT, 295, 56, 25, 8},
            {IDC_LBLHIGH, WC_STATIC, "High", 0, 382, 56, 27, 8},
            {3033, WC_STATIC, "&Resolution:", 0, 134, 78, 72, 8},
            {IDC_CMBRESOLUTION, WC_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL | kTab, 210, 76, 115,
             128},
            {3034, WC_STATIC, "Scan Si&ze", 0, 134, 101, 72, 8},
            {IDC_CMBPAPERSIZE, WC_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL | kTab, 210, 99, 115,
             64},
            {3043, WC_BUTTON, "Scan Area", BS_GROUPBOX, 134, 114, 190, 50},
            {3036, WC_STATIC, "&Left:", SS_RIGHT, 138, 128, 32, 8},
            {IDC_EDTLEFT, WC_EDIT, "", ES_AUTOHSCROLL | kTab | WS_DISABLED, 172, 126, 50, 12},
            {3038, WC_STATIC, "&Top:", SS_RIGHT, 226, 128, 32, 8},
            {IDC_EDTTOP, WC_EDIT, "", ES_AUTOHSCROLL | kTab | WS_DISABLED, 260, 126, 50, 12},
            {3037, WC_STATIC, "&Width:", SS_RIGHT, 138, 146, 32, 8},
            {IDC_EDTWIDTH, WC_EDIT, "", ES_AUTOHSCROLL | kTab | WS_DISABLED, 172, 144, 50, 12},
            {3039, WC_STATIC, "Hei&ght:", SS_RIGHT, 226, 146, 32, 8},
            {IDC_EDTHEIGHT, WC_EDIT, "", ES_AUTOHSCROLL | kTab | WS_DISABLED, 260, 144, 50, 12},
            {3035, WC_BUTTON, "Unit", BS_GROUPBOX, 342, 114, 58, 50},
            {IDC_RADMM, WC_BUTTON, "&mm", kRadio | WS_GROUP, 350, 128, 44, 10},
            {IDC_RADINCH, WC_BUTTON, "&inch", kRadio, 350, 144, 44, 10},
            {3040, WC_STATIC, "Target Device:", 0, 134, 178, 68, 8},
            {IDC_TXTTARGET, WC_STATIC, "", 0, 205, 178, 141, 10},
            {IDC_BTNSELECT, WC_BUTTON, "S&elect...", kTab, 348, 175, 61, 16},
            {IDC_BTNPREVIEW, WC_BUTTON, "Pre&view", kTab, 127, 201, 56, 16},
            {IDC_BTNPREVIEW_B, WC_BUTTON, "Pre&view", kTab, 133, 202, 48, 14, 0, true},
        },
        orvia::common::kSourceDialogClass};
    return t;
}

// Without WS_SYSMENU the caption has no close box, which leaves the Cancel button as the visible
// way out. It carries IDCANCEL, the id that CDialog routes to OnCancel, also for the Esc key.
const DialogTemplate& ProgressDialogTemplate() {
    static const DialogTemplate t = {kPopup,
                                     0,
                                     0,
                                     0,
                                     135,
                                     45,
                                     "Scanning in Progress...",
                                     "Arial",
                                     9,
                                     {
                                         {IDCANCEL, WC_BUTTON, "Cancel", kTab, 41, 24, 50, 14},
                                         {IDC_PROGRESS, PROGRESS_CLASS, "", 0, 7, 7, 121, 9},
                                     }};
    return t;
}

// The OK button carries IDC_BTNCLOSE and not IDOK, so its click does not arrive at CDialog's OnOK
// and needs a handler of its own. The two text lines and the icon are empty here and take their
// content at run time.
const DialogTemplate& NotConnectedDialogTemplate() {
    static const DialogTemplate t = {
        kPopup | WS_SYSMENU | WS_VISIBLE,
        0,
        0,
        0,
        310,
        107,
        "Orvalis",
        "Arial",
        9,
        {
            {IDC_BTNCLOSE, WC_BUTTON, "&OK", BS_DEFPUSHBUTTON | kTab, 66, 86, 66, 14},
            {IDC_BTNSELDEV, WC_BUTTON, "&Device Select...", kTab, 136, 86, 96, 14},
            {IDC_LBLOFFLINE1, WC_STATIC, "", 0, 39, 7, 248, 8},
            {IDC_LBLOFFLINE2, WC_STATIC, "", 0, 39, 20, 263, 63},
            {IDC_ICON, WC_STATIC, "", SS_ICON, 7, 23, 21, 20},
            {IDC_BTNIPCHG, WC_BUTTON, "&IP Change...", kTab, 235, 86, 66, 14},
        }};
    return t;
}

// The message is 211 wide with 7 units on either side, 225 in all, so SS_CENTER centres it in the
// window too.
const DialogTemplate& SuspendDialogTemplate() {
    static const DialogTemplate t = {
        kPopup | WS_SYSMENU,
        0,
        0,
        0,
        225,
        60,
        "Arventa Orvalis",
        "Arial",
        9,
        {
            {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | kTab, 82, 39, 50, 14},
            {IDC_SUSPEND_MSG, WC_STATIC, "", SS_CENTER, 7, 7, 211, 22},
        }};
    return t;
}

} // namespace orvia::scan
