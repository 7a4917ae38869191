// Constants and records of the standard and common controls, dialogs and message boxes:
// styles, messages, notifications. Values are Win32's public numbers.
#pragma once

#include "platform/window/message_ids.h"

// Dialog ids and styles
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDCLOSE = 8;
inline constexpr int IDHELP = 9;
// Shared by controls nobody looks up, such as plain labels. Several controls in one dialog may
// carry it, so it cannot be used to find a particular one. In a 16-bit id field it reads 0xFFFF.
inline constexpr int IDC_STATIC = -1;
inline constexpr int ID_APPLY_NOW = 0x3021;
inline constexpr DWORD DS_3DLOOK = 0x0004;
inline constexpr DWORD DS_FIXEDSYS = 0x0008;
// With this bit set a dialog template carries a font size and typeface after its title. Code that
// walks a template must test it first, or it takes the font fields for the first control.
inline constexpr DWORD DS_SETFONT = 0x0040;
inline constexpr DWORD DS_MODALFRAME = 0x0080;
inline constexpr DWORD DS_CONTROL = 0x0400;
inline constexpr DWORD DS_CENTER = 0x0800;
// Numbers from WM_USER up mean something only to the window class that receives them: this one
// equals TBM_GETPOS, and DM_SETDEFID equals PBM_SETRANGE and TBM_GETRANGEMIN. Sending one to the
// wrong kind of window asks a different question without any error.
inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr UINT DM_SETDEFID = WM_USER + 1;
// High word of the DM_GETDEFID answer when the dialog has a default button, whose id is the low
// word. With IDOK as default the answer is 0x534B0001.
inline constexpr WORD DC_HASDEFID = 0x534B;

// Message boxes
inline constexpr UINT MB_OK = 0x0;
// A message box style packs separate fields, each read through its mask. MB_YESNO |
// MB_ICONQUESTION | MB_DEFBUTTON2 is 0x124: MB_TYPEMASK gives 0x4, MB_ICONMASK 0x20 and MB_DEFMASK
// 0x100. Within a field the value is a number, so it is compared whole: MB_ABORTRETRYIGNORE |
// MB_OKCANCEL would read as MB_YESNOCANCEL.
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_TYPEMASK = 0xF;
inline constexpr UINT MB_ICONHAND = 0x10;
// The icon names come in groups of equal value, so a switch may list only one name from each
// group; a second would be a duplicate case.
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONSTOP = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
// 0x30 contains the bits of both MB_ICONHAND and MB_ICONQUESTION, so a bit test for either would
// also match a warning.
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr UINT MB_ICONMASK = 0xF0;
inline constexpr UINT MB_DEFBUTTON1 = 0x000;
// Shifting the masked field right by 8 gives the zero-based default button: 0x100 gives 1, the
// second button.
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr UINT MB_DEFMASK = 0xF00;
inline constexpr UINT MB_APPLMODAL = 0x0000;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr UINT MB_TASKMODAL = 0x2000;
inline constexpr UINT MB_SETFOREGROUND = 0x10000;
inline constexpr UINT MB_TOPMOST = 0x40000;
inline constexpr UINT MB_SERVICE_NOTIFICATION = 0x00200000;

// Buttons
inline constexpr DWORD BS_PUSHBUTTON = 0x0;
// The low four bits hold one button type, not flags. BS_AUTOCHECKBOX (3) contains the bits of
// BS_DEFPUSHBUTTON and BS_CHECKBOX, so mask with BS_TYPEMASK and compare.
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_CHECKBOX = 0x2;
// The AUTO types change their own check on a click; the plain ones only notify, and the owner has
// to send BM_SETCHECK.
inline constexpr DWORD BS_AUTOCHECKBOX = 0x3;
inline constexpr DWORD BS_RADIOBUTTON = 0x4;
inline constexpr DWORD BS_3STATE = 0x5;
inline constexpr DWORD BS_AUTO3STATE = 0x6;
inline constexpr DWORD BS_GROUPBOX = 0x7;
// Checking one of these clears the other automatic radio buttons of its group, so the group
// boundaries in the dialog decide which buttons exclude each other.
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
inline constexpr DWORD BS_TYPEMASK = 0xF;
inline constexpr DWORD BS_LEFTTEXT = 0x20;
// A button that shows an image (BM_SETIMAGE) and, when it has a text, the text under it.
inline constexpr DWORD BS_ICON = 0x40;
inline constexpr DWORD BS_BITMAP = 0x80;
// A check box or radio button drawn as a push button that stays pressed while checked.
inline constexpr DWORD BS_PUSHLIKE = 0x1000;
inline constexpr DWORD BS_MULTILINE = 0x2000;
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
// The answer mixes the check state in its two lowest bits with pressed and focus bits, so it
// cannot be compared directly with BST_CHECKED; BM_GETCHECK gives the check alone.
inline constexpr UINT BM_GETSTATE = 0x00F2;
inline constexpr UINT BM_SETSTATE = 0x00F3;
inline constexpr UINT BM_SETSTYLE = 0x00F4;
inline constexpr UINT BM_CLICK = 0x00F5;
// wParam IMAGE_ICON (an HICON in lParam; icons.h); the image before is the answer.
inline constexpr UINT BM_GETIMAGE = 0x00F6;
inline constexpr UINT BM_SETIMAGE = 0x00F7;
inline constexpr UINT BST_UNCHECKED = 0;
inline constexpr UINT BST_CHECKED = 1;
inline constexpr UINT BST_INDETERMINATE = 2;
// Arrives in the high word of WM_COMMAND's wParam, with the control id in the low word and the
// control's window in lParam. A menu command also has 0 in the high word; its lParam of 0 tells it
// apart.
inline constexpr WORD BN_CLICKED = 0;
inline constexpr WORD BN_DOUBLECLICKED = 5;
inline constexpr WORD BN_SETFOCUS = 6;
inline constexpr WORD BN_KILLFOCUS = 7;

// Static
inline constexpr DWORD SS_LEFT = 0x0;
inline constexpr DWORD SS_CENTER = 0x1;
inline constexpr DWORD SS_RIGHT = 0x2;
// Like the button types, the static types are numbers: SS_ICON (3) is also SS_CENTER | SS_RIGHT.
// Mask with SS_TYPEMASK, which is five bits wide because SS_ETCHEDHORZ uses 0x10.
inline constexpr DWORD SS_ICON = 0x3;
inline constexpr DWORD SS_BITMAP = 0xE;
inline constexpr DWORD SS_ETCHEDHORZ = 0x10;
inline constexpr DWORD SS_SIMPLE = 0xB;
inline constexpr DWORD SS_LEFTNOWORDWRAP = 0xC;
inline constexpr DWORD SS_TYPEMASK = 0x1F;
// Without this style a static does not report clicks, so STN_CLICKED never reaches the parent.
inline constexpr DWORD SS_NOTIFY = 0x100;
inline constexpr DWORD SS_SUNKEN = 0x1000;
inline constexpr WORD STN_CLICKED = 0;
inline constexpr UINT STM_SETICON = 0x0170;
inline constexpr UINT STM_GETICON = 0x0171;
// wParam IMAGE_BITMAP or IMAGE_ICON, lParam the handle; the one shown before comes back.
inline constexpr UINT STM_SETIMAGE = 0x0172;
inline constexpr UINT STM_GETIMAGE = 0x0173;

// Edit
inline constexpr DWORD ES_LEFT = 0x0;
inline constexpr DWORD ES_CENTER = 0x1;
inline constexpr DWORD ES_RIGHT = 0x2;
inline constexpr DWORD ES_MULTILINE = 0x4;
inline constexpr DWORD ES_UPPERCASE = 0x8;
inline constexpr DWORD ES_LOWERCASE = 0x10;
inline constexpr DWORD ES_PASSWORD = 0x20;
inline constexpr DWORD ES_AUTOVSCROLL = 0x40;
inline constexpr DWORD ES_AUTOHSCROLL = 0x80;
inline constexpr DWORD ES_NOHIDESEL = 0x100;
// EM_SETREADONLY changes this bit on a live edit, so code that depends on it has to read the style
// again rather than keep an earlier result, as ColourQuestion does.
inline constexpr DWORD ES_READONLY = 0x800;
// In a multiline edit inside a dialog, Enter then starts a new line instead of pressing the
// default button.
inline constexpr DWORD ES_WANTRETURN = 0x1000;
// Restricts typing only. Pasted text can still hold other characters, and the style sets no range,
// so the text must be checked when it is read.
inline constexpr DWORD ES_NUMBER = 0x2000;
inline constexpr UINT EM_GETSEL = 0x00B0;
// Start and end are character positions with the end excluded: 2 and 5 select three characters. 0
// and -1 select the whole text; a start of -1 removes the selection.
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_GETMODIFY = 0x00B8;
inline constexpr UINT EM_SETMODIFY = 0x00B9;
inline constexpr UINT EM_GETLINECOUNT = 0x00BA;
inline constexpr UINT EM_REPLACESEL = 0x00C2;
inline constexpr UINT EM_SCROLLCARET = 0x00B7;
// Same number as EM_SETLIMITTEXT. The limit holds for what the user enters; text set by the
// program may be longer.
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
inline constexpr UINT EM_SETTABSTOPS = 0x00CB;
inline constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
inline constexpr UINT EM_CANUNDO = 0x00C6;
inline constexpr UINT EM_UNDO = 0x00C7;
inline constexpr UINT EM_SETLIMITTEXT = 0x00C5;
inline constexpr UINT EM_EMPTYUNDOBUFFER = 0x00CD;
inline constexpr UINT EM_SETREADONLY = 0x00CF;
inline constexpr UINT EM_GETLIMITTEXT = 0x00D5;
inline constexpr WORD EN_SETFOCUS = 0x0100;
inline constexpr WORD EN_KILLFOCUS = 0x0200;
// Sent after the changed text is displayed, while EN_UPDATE comes before. Text set by the program
// can raise it as well, so a handler that writes to the same edit needs a guard against its own
// change.
inline constexpr WORD EN_CHANGE = 0x0300;
inline constexpr WORD EN_UPDATE = 0x0400;
inline constexpr WORD EN_ERRSPACE = 0x0500;
inline constexpr WORD EN_MAXTEXT = 0x0501;

// List box
inline constexpr DWORD LBS_NOTIFY = 0x1;
inline constexpr DWORD LBS_SORT = 0x2;
inline constexpr DWORD LBS_MULTIPLESEL = 0x8;
inline constexpr DWORD LBS_USETABSTOPS = 0x80;
inline constexpr DWORD LBS_EXTENDEDSEL = 0x800;
// Brings in window styles as well as list box ones. The LBS part is 0x1 | 0x2 = 0x3, so the list
// is sorted, and an item's index need not follow the order of adding.
inline constexpr DWORD LBS_STANDARD = LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER;
// In a sorted list the new item lands where the order puts it, so use the returned index for
// LB_SETITEMDATA. LB_INSERTSTRING puts the item at the index given and does not sort.
inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_INSERTSTRING = 0x0181;
// Later items move down by one index. When deleting several, go from the highest index to the
// lowest: removing 2 first would turn item 5 into 4.
inline constexpr UINT LB_DELETESTRING = 0x0182;
inline constexpr UINT LB_RESETCONTENT = 0x0184;
inline constexpr UINT LB_SETSEL = 0x0185;
inline constexpr UINT LB_SETCURSEL = 0x0186;
inline constexpr UINT LB_GETSEL = 0x0187;
inline constexpr UINT LB_GETCURSEL = 0x0188;
inline constexpr UINT LB_GETTEXT = 0x0189;
inline constexpr UINT LB_GETTEXTLEN = 0x018A;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_SELECTSTRING = 0x018C;
// Matches the beginning of an item's text; LB_FINDSTRINGEXACT needs the whole text. The search
// starts after the index in wParam, so -1 includes the first item.
inline constexpr UINT LB_FINDSTRING = 0x018F;
inline constexpr UINT LB_GETSELCOUNT = 0x0190;
inline constexpr UINT LB_GETSELITEMS = 0x0191;
inline constexpr UINT LB_SETTABSTOPS = 0x0192;
inline constexpr UINT LB_GETITEMDATA = 0x0199;
inline constexpr UINT LB_SETITEMDATA = 0x019A;
inline constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
// Also the answer of LB_GETCURSEL when nothing is selected, so it has to be tested before the
// result serves as an index.
inline constexpr int LB_ERR = -1;
// Reports the user's selection, not one made with LB_SETCURSEL; a program that selects an item
// must do any follow-up work itself.
inline constexpr WORD LBN_SELCHANGE = 1;
inline constexpr WORD LBN_DBLCLK = 2;
inline constexpr WORD LBN_SELCANCEL = 3;
inline constexpr WORD LBN_SETFOCUS = 4;
inline constexpr WORD LBN_KILLFOCUS = 5;

// Combo box
inline constexpr DWORD CBS_SIMPLE = 0x1;
inline constexpr DWORD CBS_DROPDOWN = 0x2;
// Equals CBS_SIMPLE | CBS_DROPDOWN, so a single bit test cannot tell the three kinds apart;
// compare both low bits together.
inline constexpr DWORD CBS_DROPDOWNLIST = 0x3;
inline constexpr DWORD CBS_AUTOHSCROLL = 0x40;
inline constexpr DWORD CBS_SORT = 0x100;
inline constexpr UINT CB_LIMITTEXT = 0x0141;
inline constexpr UINT CB_SETEDITSEL = 0x0142;
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_DELETESTRING = 0x0144;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_INSERTSTRING = 0x014A;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_FINDSTRING = 0x014C;
inline constexpr UINT CB_SELECTSTRING = 0x014D;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_SHOWDROPDOWN = 0x014F;
inline constexpr UINT CB_GETITEMDATA = 0x0150;
inline constexpr UINT CB_SETITEMDATA = 0x0151;
inline constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
inline constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
// As with the list box, this also means that no item is selected, which is normal in a combo box
// whose edit holds text typed by the user.
inline constexpr int CB_ERR = -1;
inline constexpr WORD CBN_SELCHANGE = 1;
inline constexpr WORD CBN_DBLCLK = 2;
// The numbers do not match the list box codes: 4 is LBN_SETFOCUS from a list box but CBN_KILLFOCUS
// from a combo box. A WM_COMMAND handler must know which control is speaking before it reads the
// code.
inline constexpr WORD CBN_SETFOCUS = 3;
inline constexpr WORD CBN_KILLFOCUS = 4;
inline constexpr WORD CBN_EDITCHANGE = 5;
inline constexpr WORD CBN_DROPDOWN = 7;
inline constexpr WORD CBN_CLOSEUP = 8;
inline constexpr WORD CBN_SELENDOK = 9;

// Common-control notifications
struct NMHDR {
    // The notification records below all begin with an NMHDR, so a WM_NOTIFY handler can read
    // lParam as NMHDR first and cast to the larger record once the sender and code are known. A
    // new record must keep it as first member.
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using LPNMHDR = NMHDR*;
// Common controls count their codes down from zero. As a 32-bit UINT, -2 is 0xFFFFFFFE, so compare
// a code with these constants rather than with a negative number or by size.
inline constexpr UINT NM_CLICK = UINT(-2);
inline constexpr UINT NM_DBLCLK = UINT(-3);
inline constexpr UINT NM_RETURN = UINT(-4);
inline constexpr UINT NM_RCLICK = UINT(-5);
inline constexpr UINT NM_SETFOCUS = UINT(-7);
inline constexpr UINT NM_KILLFOCUS = UINT(-8);

// List view
inline constexpr DWORD LVS_ICON = 0x0;
inline constexpr DWORD LVS_REPORT = 0x1;
inline constexpr DWORD LVS_SMALLICON = 0x2;
// The four views fill the two bits of LVS_TYPEMASK. LVS_ICON is 0, so it can be recognised only by
// masking and comparing.
inline constexpr DWORD LVS_LIST = 0x3;
inline constexpr DWORD LVS_TYPEMASK = 0x3;
inline constexpr DWORD LVS_SINGLESEL = 0x4;
inline constexpr DWORD LVS_SHOWSELALWAYS = 0x8;
inline constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
inline constexpr DWORD LVS_NOSORTHEADER = 0x8000;
inline constexpr DWORD LVS_EX_GRIDLINES = 0x1;
inline constexpr DWORD LVS_EX_SUBITEMIMAGES = 0x2;
inline constexpr DWORD LVS_EX_CHECKBOXES = 0x4;
// The user may reorder the columns by dragging their headers; the columns keep their indexes.
inline constexpr DWORD LVS_EX_HEADERDRAGDROP = 0x10;
inline constexpr DWORD LVS_EX_FULLROWSELECT = 0x20;
// The date picker's DTM_FIRST is the same 0x1000, so LVM_SETIMAGELIST and DTM_GETRANGE are both
// 0x1003. The receiving window's class decides the meaning.
inline constexpr UINT LVM_FIRST = 0x1000;
inline constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
inline constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;
// Passed in the left field of the rectangle given to LVM_GETITEMRECT and overwritten by the
// result, so it must be set again before each call.
inline constexpr int LVIR_BOUNDS = 0;
inline constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
inline constexpr int LVSIL_SMALL = 1;
inline constexpr UINT LVM_GETITEM = LVM_FIRST + 5;
inline constexpr UINT LVM_SETITEM = LVM_FIRST + 6;
inline constexpr UINT LVM_INSERTITEM = LVM_FIRST + 7;
inline constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
inline constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
// The search begins after the index in wParam. To visit the selected rows, start with -1 and
// LVNI_SELECTED and pass each result back in until the answer is -1.
inline constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
inline constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;
inline constexpr UINT LVM_INSERTCOLUMN = LVM_FIRST + 27;
inline constexpr UINT LVM_DELETECOLUMN = LVM_FIRST + 28;
inline constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
inline constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;
inline constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
inline constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
inline constexpr UINT LVM_GETITEMTEXT = LVM_FIRST + 45;
inline constexpr UINT LVM_SETITEMTEXT = LVM_FIRST + 46;
inline constexpr UINT LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
// wParam selects which extended bits to change and lParam holds their new values. A wParam of 0
// replaces the whole set, dropping any bits that lParam leaves out.
inline constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
inline constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
// The shown order of the columns: wParam the number of columns, lParam an array of that many
// column indexes, the leftmost first.
inline constexpr UINT LVM_SETCOLUMNORDERARRAY = LVM_FIRST + 58;
inline constexpr UINT LVM_GETCOLUMNORDERARRAY = LVM_FIRST + 59;
inline constexpr UINT LVIF_TEXT = 0x1;
inline constexpr UINT LVIF_IMAGE = 0x2;
inline constexpr UINT LVIF_PARAM = 0x4;
inline constexpr UINT LVIF_STATE = 0x8;
inline constexpr UINT LVIS_FOCUSED = 0x1;
inline constexpr UINT LVIS_SELECTED = 0x2;
// The state image of an item, 1-based (0: none); with LVS_EX_CHECKBOXES 1 is an empty box and
// 2 a ticked one.
inline constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
// Moves a state image index into the bits of LVIS_STATEIMAGEMASK: 1 gives 0x1000 and 2 gives
// 0x2000. The field has four bits, so indexes run from 0 to 15; 16 would give 0x10000, outside the
// mask. Masking a state and shifting right by 12 reads the index back.
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT index) {
    return index << 12;
}
inline constexpr UINT LVNI_ALL = 0x0;
inline constexpr UINT LVNI_FOCUSED = 0x1;
inline constexpr UINT LVNI_SELECTED = 0x2;
inline constexpr UINT LVCF_FMT = 0x1;
inline constexpr UINT LVCF_WIDTH = 0x2;
inline constexpr UINT LVCF_TEXT = 0x4;
inline constexpr UINT LVCF_SUBITEM = 0x8;
inline constexpr int LVCFMT_LEFT = 0;
inline constexpr int LVCFMT_RIGHT = 1;
inline constexpr int LVCFMT_CENTER = 2;
// Sent before the change, and a nonzero answer refuses it; LVN_ITEMCHANGED follows once the change
// has happened.
inline constexpr UINT LVN_ITEMCHANGING = UINT(-100);
inline constexpr UINT LVN_ITEMCHANGED = UINT(-101);
inline constexpr UINT LVN_COLUMNCLICK = UINT(-108);
// The user starts dragging with the left button: iItem is the row, ptAction the point.
inline constexpr UINT LVN_BEGINDRAG = UINT(-109);
// Owner-drawn report lists (WM_DRAWITEM per row, ODT_LISTVIEW) and sorting by the owner's
// comparison of item data.
inline constexpr DWORD LVS_OWNERDRAWFIXED = 0x0400;
inline constexpr UINT LVM_GETCOLUMN = LVM_FIRST + 25;
// Sorting moves the rows, so row indexes kept from before no longer point to the same items. The
// comparison receives the items' lParam values, not their indexes, and these must therefore
// identify the data.
inline constexpr UINT LVM_SORTITEMS = LVM_FIRST + 48;
inline constexpr UINT LVIS_DROPHILITED = 0x8;
inline constexpr UINT LVIS_CUT = 0x4;
using PFNLVCOMPARE = int (*)(LPARAM item1, LPARAM item2, LPARAM sortParam);
// Lists whose owner keeps the rows (LVS_OWNERDATA): the list holds only their number and
// states, and asks its parent for a row's texts and picture when it needs them.
inline constexpr DWORD LVS_OWNERDATA = 0x1000;
inline constexpr UINT LVM_REDRAWITEMS = LVM_FIRST + 21;
inline constexpr UINT LVM_SETITEMCOUNT = LVM_FIRST + 47;
inline constexpr UINT LVN_ODSTATECHANGED = UINT(-115);
inline constexpr UINT LVN_GETDISPINFO = UINT(-150);
// A marker in place of an address: compare a text pointer with it before reading through it. It is
// const rather than constexpr because reinterpret_cast is not allowed in a constant expression.
inline const LPSTR LPSTR_TEXTCALLBACK = reinterpret_cast<LPSTR>(-1);
inline constexpr int I_IMAGECALLBACK = -1;
// One record serves for setting and for asking; mask names the fields that count, and a field
// without its LVIF bit is ignored.
struct LVITEM {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    // Only the bits set here change. A state of 0 with a mask of LVIS_SELECTED deselects a row and
    // leaves its focus and check box alone.
    UINT stateMask;
    LPSTR pszText;
    // Matters when text is read: the size of the buffer at pszText, including the terminating
    // zero.
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
};
struct LVCOLUMN {
    UINT mask;
    int fmt;
    int cx;
    LPSTR pszText;
    int cchTextMax;
    int iSubItem;
};
struct NMLISTVIEW {
    NMHDR hdr;
    // -1 when the change concerns all the items, so check it before using it as a row.
    int iItem;
    int iSubItem;
    // Comparing both states shows what happened: a row was just selected when LVIS_SELECTED is set
    // here and clear in uOldState. One click can bring several notifications, one for the row
    // losing the selection and one for the row gaining it.
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};
struct NMLVDISPINFO {
    NMHDR hdr;
    // On LVN_GETDISPINFO the mask tells the handler which fields to supply for the given row and
    // column.
    LVITEM item;
};
struct NMLVODSTATECHANGE {
    NMHDR hdr;
    // Both ends of the range belong to it: 3 to 5 means three rows changed.
    int iFrom;
    int iTo;
    UINT uNewState;
    UINT uOldState;
};
// Begins with the same fields in the same order as NMLISTVIEW and adds the key flags at the end.
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags;
};

// Tree view
using HTREEITEM = struct TREEITEM__*;
// These handles are reserved marker values, not nodes, and must not be used to look up an item.
// TVI_ROOT stands for the parent of top-level items; the other three go in hInsertAfter and choose
// a place among the siblings.
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(-0x10000);
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(-0x0FFFF);
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(-0x0FFFE);
inline const HTREEITEM TVI_SORT = reinterpret_cast<HTREEITEM>(-0x0FFFD);
inline constexpr DWORD TVS_HASBUTTONS = 0x1;
inline constexpr DWORD TVS_HASLINES = 0x2;
inline constexpr DWORD TVS_LINESATROOT = 0x4;
inline constexpr DWORD TVS_SHOWSELALWAYS = 0x20;
inline constexpr UINT TV_FIRST = 0x1100;
inline constexpr UINT TVM_INSERTITEM = TV_FIRST + 0;
inline constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;
inline constexpr UINT TVM_EXPAND = TV_FIRST + 2;
inline constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
inline constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;
inline constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;
inline constexpr UINT TVM_GETITEM = TV_FIRST + 12;
inline constexpr UINT TVM_SETITEM = TV_FIRST + 13;
inline constexpr UINT TVM_HITTEST = TV_FIRST + 17;
inline constexpr UINT TVHT_NOWHERE = 0x0001;
inline constexpr UINT TVHT_ONITEMLABEL = 0x0004;
struct TVHITTESTINFO {
    POINT pt; // in the tree's client coordinates
    UINT flags;
    HTREEITEM hItem;
};
// The TVGN values are numbers that choose one relation, not bits to combine. A whole tree is
// walked from TVGN_ROOT by taking TVGN_CHILD of an item and then TVGN_NEXT of each child until the
// answer is null.
inline constexpr UINT TVGN_ROOT = 0x0;
inline constexpr UINT TVGN_NEXT = 0x1;
inline constexpr UINT TVGN_PREVIOUS = 0x2;
inline constexpr UINT TVGN_PARENT = 0x3;
inline constexpr UINT TVGN_CHILD = 0x4;
inline constexpr UINT TVGN_CARET = 0x9;
inline constexpr UINT TVGN_NEXTVISIBLE = 0x6;
inline constexpr UINT TVIF_TEXT = 0x1;
inline constexpr UINT TVIF_IMAGE = 0x2;
inline constexpr UINT TVIF_PARAM = 0x4;
inline constexpr UINT TVIF_STATE = 0x8;
inline constexpr UINT TVIF_HANDLE = 0x10;
inline constexpr UINT TVIF_CHILDREN = 0x40;
inline constexpr UINT TVIS_SELECTED = 0x2;
inline constexpr UINT TVIS_EXPANDED = 0x20;
inline constexpr UINT TVIS_BOLD = 0x10;
inline constexpr UINT TVE_COLLAPSE = 0x1;
inline constexpr UINT TVE_EXPAND = 0x2;
// Has both the collapse and the expand bit, so a test for TVE_EXPAND alone would also accept a
// toggle.
inline constexpr UINT TVE_TOGGLE = 0x3;
inline constexpr UINT TVC_UNKNOWN = 0x0;
inline constexpr UINT TVC_BYMOUSE = 0x1;
// A nonzero answer keeps the old selection, and likewise TVN_ITEMEXPANDING can refuse to open or
// close an item. The -ED forms come afterwards, when it is too late to refuse.
inline constexpr UINT TVN_SELCHANGING = UINT(-401);
inline constexpr UINT TVN_SELCHANGED = UINT(-402);
inline constexpr UINT TVN_ITEMEXPANDING = UINT(-405);
inline constexpr UINT TVN_ITEMEXPANDED = UINT(-406);
struct TVITEM {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    // Can announce children before any are inserted, so that the item gets its expand button and
    // the children are added on TVN_ITEMEXPANDING.
    int cChildren;
    LPARAM lParam;
};
struct TVINSERTSTRUCT {
    // Null counts as the root here, the same as TVI_ROOT.
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    TVITEM item;
};
struct NMTREEVIEW {
    NMHDR hdr;
    UINT action;
    // On a selection change this describes the item being left and itemNew the one being entered;
    // either can have a null hItem when there is no such item.
    TVITEM itemOld;
    TVITEM itemNew;
    POINT ptDrag;
};

// Progress bar
inline constexpr UINT PBM_SETRANGE = WM_USER + 1;
inline constexpr UINT PBM_SETPOS = WM_USER + 2;
inline constexpr UINT PBM_DELTAPOS = WM_USER + 3;
inline constexpr UINT PBM_SETSTEP = WM_USER + 4;
inline constexpr UINT PBM_STEPIT = WM_USER + 5;
inline constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
inline constexpr UINT PBM_GETRANGE = WM_USER + 7;
inline constexpr UINT PBM_GETPOS = WM_USER + 8;

// Trackbar (slider)
inline constexpr DWORD TBS_AUTOTICKS = 0x1;
inline constexpr DWORD TBS_VERT = 0x2;
inline constexpr DWORD TBS_HORZ = 0x0;
inline constexpr UINT TBM_GETPOS = WM_USER;
inline constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
inline constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
inline constexpr UINT TBM_SETPOS = WM_USER + 5;
inline constexpr UINT TBM_SETRANGE = WM_USER + 6;
inline constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;
inline constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;
inline constexpr UINT TBM_SETTICFREQ = WM_USER + 20;
inline constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;
inline constexpr UINT TBM_SETLINESIZE = WM_USER + 23;
// A trackbar reports through WM_HSCROLL or WM_VSCROLL, with the same code numbers as a scroll bar.
// The message carries a position only with this code and TB_THUMBTRACK; for the others ask with
// TBM_GETPOS.
inline constexpr WORD TB_THUMBPOSITION = 4;
inline constexpr WORD TB_THUMBTRACK = 5;
inline constexpr WORD TB_ENDTRACK = 8;
inline constexpr WORD SB_THUMBPOSITION = 4;
inline constexpr WORD SB_THUMBTRACK = 5;
inline constexpr WORD SB_ENDSCROLL = 8;

// Scroll bar
inline constexpr DWORD SBS_HORZ = 0x0;
inline constexpr DWORD SBS_VERT = 0x1;
inline constexpr WORD SB_LINEUP = 0;
// The vertical and horizontal names share their numbers because the message, WM_VSCROLL or
// WM_HSCROLL, already gives the direction.
inline constexpr WORD SB_LINELEFT = 0;
inline constexpr WORD SB_LINEDOWN = 1;
inline constexpr WORD SB_LINERIGHT = 1;
inline constexpr WORD SB_PAGEUP = 2;
inline constexpr WORD SB_PAGELEFT = 2;
inline constexpr WORD SB_PAGEDOWN = 3;
inline constexpr WORD SB_PAGERIGHT = 3;
inline constexpr WORD SB_TOP = 6;
inline constexpr WORD SB_BOTTOM = 7;
inline constexpr UINT SBM_SETPOS = 0x00E0;
inline constexpr UINT SBM_GETPOS = 0x00E1;
inline constexpr UINT SBM_SETRANGE = 0x00E2;
inline constexpr UINT SBM_GETRANGE = 0x00E3;
inline constexpr UINT SBM_SETRANGEREDRAW = 0x00E6;

// Up-down (spin)
inline constexpr DWORD UDS_WRAP = 0x1;
// The control writes its position into the buddy window as text, so the buddy's own change
// notifications fire as well.
inline constexpr DWORD UDS_SETBUDDYINT = 0x2;
inline constexpr DWORD UDS_ALIGNRIGHT = 0x4;
inline constexpr DWORD UDS_ALIGNLEFT = 0x8;
// Takes the window just before it in z-order as buddy, so the order in which the controls are
// created matters.
inline constexpr DWORD UDS_AUTOBUDDY = 0x10;
inline constexpr DWORD UDS_ARROWKEYS = 0x20;
inline constexpr DWORD UDS_HORZ = 0x40;
inline constexpr DWORD UDS_NOTHOUSANDS = 0x80;
// Here the maximum is the low word and the minimum the high word, the reverse of PBM_SETRANGE: 0
// to 100 is 0x00000064. Each limit is a signed 16-bit value; UDM_SETRANGE32 takes wider ones.
inline constexpr UINT UDM_SETRANGE = WM_USER + 101;
inline constexpr UINT UDM_GETRANGE = WM_USER + 102;
inline constexpr UINT UDM_SETPOS = WM_USER + 103;
inline constexpr UINT UDM_GETPOS = WM_USER + 104;
inline constexpr UINT UDM_SETBUDDY = WM_USER + 105;
inline constexpr UINT UDM_GETBUDDY = WM_USER + 106;
inline constexpr UINT UDM_SETRANGE32 = WM_USER + 111;
inline constexpr UINT UDM_GETRANGE32 = WM_USER + 112;
inline constexpr UINT UDM_SETPOS32 = WM_USER + 113;
inline constexpr UINT UDM_GETPOS32 = WM_USER + 114;
inline constexpr UINT UDN_DELTAPOS = UINT(-722);
struct NMUPDOWN {
    NMHDR hdr;
    // The position before the step. UDN_DELTAPOS comes first, so the proposed position is iPos +
    // iDelta, for example 5 and -1 giving 4; a nonzero answer stops the change.
    int iPos;
    int iDelta;
};

// Date and time picker
inline constexpr DWORD DTS_SHORTDATEFORMAT = 0x00;
inline constexpr DWORD DTS_UPDOWN = 0x01;
inline constexpr DWORD DTS_SHOWNONE = 0x02;
inline constexpr DWORD DTS_LONGDATEFORMAT = 0x04;
// Includes the DTS_UPDOWN bit, and DTS_SHORTDATECENTURYFORMAT includes the DTS_LONGDATEFORMAT bit,
// so a format is recognised by comparing all its bits, not by testing one.
inline constexpr DWORD DTS_TIMEFORMAT = 0x09;
inline constexpr DWORD DTS_SHORTDATECENTURYFORMAT = 0x0C;
inline constexpr DWORD DTS_RIGHTALIGN = 0x20;
inline constexpr UINT DTM_FIRST = 0x1000;
inline constexpr UINT DTM_GETSYSTEMTIME = DTM_FIRST + 1;
inline constexpr UINT DTM_SETSYSTEMTIME = DTM_FIRST + 2;
inline constexpr UINT DTM_GETRANGE = DTM_FIRST + 3;
inline constexpr UINT DTM_SETRANGE = DTM_FIRST + 4;
inline constexpr UINT DTM_SETFORMATA = DTM_FIRST + 5;
inline constexpr UINT DTM_SETFORMAT = DTM_SETFORMATA;
inline constexpr LRESULT GDT_ERROR = -1;
// Success is 0, so the answer of DTM_GETSYSTEMTIME must be compared with this constant and not
// taken as true or false. GDT_NONE occurs only with DTS_SHOWNONE, when the user has cleared the
// date.
inline constexpr WPARAM GDT_VALID = 0;
inline constexpr WPARAM GDT_NONE = 1;
// Range messages use an array of two times, the minimum first; these bits tell which of the two
// are set, so one limit can be given without the other.
inline constexpr WPARAM GDTR_MIN = 0x1;
inline constexpr WPARAM GDTR_MAX = 0x2;
inline constexpr UINT DTN_DATETIMECHANGE = UINT(-759);
struct NMDATETIMECHANGE {
    NMHDR nmhdr;
    DWORD dwFlags; // GDT_VALID or GDT_NONE
    SYSTEMTIME st;
};

// IP address control
inline constexpr UINT IPM_CLEARADDRESS = WM_USER + 100;
inline constexpr UINT IPM_SETADDRESS = WM_USER + 101;
inline constexpr UINT IPM_GETADDRESS = WM_USER + 102;
inline constexpr UINT IPM_SETFOCUS = WM_USER + 104;
inline constexpr UINT IPM_ISBLANK = WM_USER + 105;
// Puts the first part in the highest byte: 1, 2, 3, 4 gives 0x01020304. Each byte is widened to
// DWORD before shifting, because a BYTE would be promoted to int and a first part of 128 or more
// would reach its sign bit.
constexpr LPARAM MAKEIPADDRESS(BYTE b1, BYTE b2, BYTE b3, BYTE b4) {
    return LPARAM((DWORD(b1) << 24) | (DWORD(b2) << 16) | (DWORD(b3) << 8) | DWORD(b4));
}
constexpr BYTE FIRST_IPADDRESS(DWORD x) {
    return BYTE(x >> 24);
}
// The cast to BYTE drops the higher parts: 0x01020304 shifted by 16 is 0x0102, which leaves 2.
constexpr BYTE SECOND_IPADDRESS(DWORD x) {
    return BYTE(x >> 16);
}
constexpr BYTE THIRD_IPADDRESS(DWORD x) {
    return BYTE(x >> 8);
}
constexpr BYTE FOURTH_IPADDRESS(DWORD x) {
    return BYTE(x);
}

// Tab control
inline constexpr UINT TCM_FIRST = 0x1300;
inline constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
inline constexpr UINT TCM_GETITEM = TCM_FIRST + 5;
inline constexpr UINT TCM_SETITEM = TCM_FIRST + 6;
inline constexpr UINT TCM_INSERTITEM = TCM_FIRST + 7;
inline constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;
inline constexpr UINT TCM_DELETEALLITEMS = TCM_FIRST + 9;
inline constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
// Does not send TCN_SELCHANGE, so a program that switches tabs this way has to show the matching
// page itself.
inline constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;
// wParam gives the direction: nonzero turns a display area into the window rectangle it needs,
// zero turns a window rectangle into the area left for the page.
inline constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;
inline constexpr UINT TCIF_TEXT = 0x1;
inline constexpr UINT TCIF_IMAGE = 0x2;
// 0x8, unlike LVIF_PARAM and TVIF_PARAM, which are 0x4; the mask constants of one control cannot
// be used for another.
inline constexpr UINT TCIF_PARAM = 0x8;
inline constexpr UINT TCN_SELCHANGE = UINT(-551);
inline constexpr UINT TCN_SELCHANGING = UINT(-552);
struct TCITEM {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};

// Keys and accelerators
inline constexpr WORD VK_BACK = 0x08;
inline constexpr WORD VK_TAB = 0x09;
inline constexpr WORD VK_RETURN = 0x0D;
inline constexpr WORD VK_SHIFT = 0x10;
inline constexpr WORD VK_CONTROL = 0x11;
// The Alt key.
inline constexpr WORD VK_MENU = 0x12;
inline constexpr WORD VK_ESCAPE = 0x1B;
inline constexpr WORD VK_SPACE = 0x20;
inline constexpr WORD VK_PRIOR = 0x21;
inline constexpr WORD VK_NEXT = 0x22;
inline constexpr WORD VK_END = 0x23;
inline constexpr WORD VK_HOME = 0x24;
inline constexpr WORD VK_LEFT = 0x25;
inline constexpr WORD VK_UP = 0x26;
inline constexpr WORD VK_RIGHT = 0x27;
inline constexpr WORD VK_DOWN = 0x28;
inline constexpr WORD VK_INSERT = 0x2D;
inline constexpr WORD VK_DELETE = 0x2E;
// The function keys are consecutive, so key n is VK_F1 + n - 1: F5 is 0x74 and F12 is 0x7B.
inline constexpr WORD VK_F1 = 0x70;
inline constexpr WORD VK_F12 = 0x7B;
// Makes ACCEL's key a virtual key code; without it the key is a character code. Ctrl+S as a
// virtual key has fVirt FVIRTKEY | FCONTROL = 0x09 and key 0x53.
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FNOINVERT = 0x02;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;
struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
// One byte of fVirt and one of padding put key at offset 2 and cmd at 4. A change of member type,
// order or packing that moves cmd or alters the size stops the build here.
static_assert(sizeof(ACCEL) == 6 && offsetof(ACCEL, cmd) == 4);

// Tool-tip control
inline constexpr UINT TTM_ADDTOOL = WM_USER + 4;
inline constexpr UINT TTF_IDISHWND = 0x0001; // uId is the tool's window
// The tooltip watches the tool window's mouse messages itself; without this flag the owner has to
// relay them.
inline constexpr UINT TTF_SUBCLASS = 0x0010;
inline constexpr DWORD TTS_ALWAYSTIP = 0x01;
// A tooltip's text asked of the owner (idFrom: the command, or the tool's window with
// TTF_IDISHWND): the answer is szText, a text at lpszText, or a string id there (with hinst).
inline constexpr UINT TTN_NEEDTEXTA = UINT(-520);
inline constexpr UINT TTN_NEEDTEXT = TTN_NEEDTEXTA;
struct NMTTDISPINFOA {
    NMHDR hdr;
    LPSTR lpszText;
    // Room for 79 characters and the terminating zero. A longer text goes through lpszText and
    // must outlive the handler, so it cannot be a local buffer there.
    char szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};
using NMTTDISPINFO = NMTTDISPINFOA;
// One tool of a tool-tip control.
struct TOOLINFO {
    // The caller sets this to the size of the record before sending it.
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPSTR lpszText; // the text, or MAKEINTRESOURCE of a string id of hinst
    LPARAM lParam;
    void* lpReserved;
};
