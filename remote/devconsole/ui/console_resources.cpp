// devconsole's default texts and dialog templates.
#include "remote/devconsole/ui/console_resources.h"

#include "platform/mfc/controls.h"

#include <iterator>
#include <mutex>
#include <span>

// Holds the built-in texts, dialog layouts and bitmap table of the program and hands them to the
// platform layer by number. Strings and dialogs wait in tables until RegisterConsoleResources
// passes them on, while the bitmaps go through the resource bundle at the end of the file. The
// sheet's pages are put together during static initialisation by small builders that start from
// one common page and then resize its list and add controls; the other dialogs are written out in
// full. MessageDefinitions supplies the second half of the text handling, the list that ties
// string numbers to the keys of the language INI.
extern const std::span<const unsigned char> kArrow_normal, kArrow_pressed, kArrow_focused,
    kArrow_disabled, kRegisterArrow;

namespace orvia::devconsole::res {
namespace {

// Some texts have a form that a change must keep. IDS_JN_FILES is a file dialog filter: pairs of
// label and pattern parted by bars, with a double bar at the end, so text files are filter 1, CSV
// 2 and all files 3. IDS_BUTTN_SELECT and the two IDS_LABEL_ entries carry four numbers after the
// text, parted by commas; IDS_LABEL_DEVICENAME has no text and so starts with its comma.
// IDS_ERRMSG_NUM_THIRD and IDS_ERRMSG_NUM_FOURTH open with a line break and a number, which lets
// them carry on the list begun in IDS_ERRMSG_COMM.
const StringResource kStrings[] = {
    {IDS_MENU_ABOUTBOX, "&About Remote Control"},
    {IDS_CAPTION, "Orvia Remote Control"},
    {IDS_ONETOUCH, "OneTouch"},
    {IDS_JOURNAL, "Journal"},
    {IDS_JN_SAVEAS, "&Save"},
    {IDS_JN_FILES, "Text Files (*.txt)|*.txt|CSV Files (*.csv)|*.csv|All Files (*.*)|*.*||"},
    {IDS_MSG_ADDSAVE, "Do you append the data to the file?"},
    {IDS_ERRMSG_FULLONE, "OneTouch Dial is full.\nYou cannot add new tel. number."},
    {IDS_CALLERID, "Caller ID"},
    {IDS_CALLERID_CAN, "Call Display"},
    {IDS_ERRMSG_CODE, "The character code table in the PC is different from the unit.\n"
                      "Unrecognized characters are converted into '?'(question)."},
    {IDS_JN_SAVEAS_TITLE, "Save"},
    {IDS_ERRMSG_FULLJOG, "Directory is full.\nYou cannot add a new Tel. number."},
    {IDS_ERRMSG_NOTEL, "The Tel. number is empty.\nYou must input the Tel. number."},
    {IDS_ERRMSG_SAMETEL, "The same Tel. number has already existed."},
    {IDS_ERRMSG_COMM, "The connection with the unit failed. \n\n1. Check the unit turned ON.\n"
                      "2. Check the connection between the unit and PC."},
    {IDS_BROADNAME_LINK, "BROADCAST"},
    {IDS_BROADNAME_MANUAL, "MANUAL BROAD"},
    {IDS_OT_ADD, "&Add"},
    {IDS_MANUAL, "<Manual>"},
    {IDS_DIRECTORY, "Directory"},
    {IDS_ERRMSG_BUSY, "The unit is busy performing another operation.\r\nYou'll need to wait "
                      "until that operation has completed and then try again."},
    {IDS_ERRMSG_NOTELCID, "The Tel. number is empty."},
    {IDS_MSG_EXIT, "Exit OK?"},
    {IDS_JG_CHANGE, "&Change"},
    {IDS_HEADER_FONT, "Arial"},
    {IDS_DEVICE_LAVEL, "Target Device :"},
    {IDS_PRINTERSELECT_ERR, "Error : API Error (devpicker.DLL)"},
    {IDS_ERRMSG_DEVICE, "If you wish to change the target device, select 'Device Select'."},
    {IDS_ERRMSG_IP, "IP Address of the unit might be changed.\n    If you wish to search it "
                    "automatically, select 'IP Change' and retry."},
    {IDS_ERRMSG_NUM_THIRD, "\n3. "},
    {IDS_ERRMSG_NUM_FOURTH, "\n4. "},
    {IDS_BUTTN_SELECT, "S&elect...,10,42,90,15"},
    {IDS_LABEL_DEVICELAVEL, "Target Device :,15,45,100,15"},
    {IDS_LABEL_DEVICENAME, ",100,45,240,15"},
    {IDS_OLD_PASSWORD, "Old password :"},
    {IDS_NEW_PASSWORD, "New password :"},
    {IDS_CONFIRM_PASSWORD, "Confirm new password :"},
    {IDS_ERRMSG_OLDPASSWORD, "The old password you typed is incorrect."},
    {IDS_ERRMSG_NEWPASSWORD, "The password you typed don't match.\nPlease type and confirm the "
                             "password"},
    {IDS_ERRMSG_INPUTPASSWORD, "The password you typed is incorrect."},
    {IDS_ERRMSG_INPUTNUM, "It is out of range.\nPlease input it again."},
    {IDS_MSG_SAVEEXIT, "Do you want to save the changes?"},
    {IDS_COPYRIGHT_YEAR, "2026"},
};

// Each row gives a string number, the INI section and the key within it. The key is a literal that
// matches the constant's name, so renaming a constant must leave the literal alone, or existing
// language files no longer match. IDS_COPYRIGHT_YEAR has no row and so keeps its default. The
// array is not const because MessageDefinitions gives out a writable view of it.
_res_def kMessages[] = {
    {IDS_MENU_ABOUTBOX, "Message", "IDS_MENU_ABOUTBOX"},
    {IDS_CAPTION, "Message", "IDS_CAPTION"},
    {IDS_ONETOUCH, "Message", "IDS_ONETOUCH"},
    {IDS_JOURNAL, "Message", "IDS_JOURNAL"},
    {IDS_JN_SAVEAS, "Message", "IDS_JN_SAVEAS"},
    {IDS_JN_FILES, "Message", "IDS_JN_FILES"},
    {IDS_MSG_ADDSAVE, "Message", "IDS_MSG_ADDSAVE"},
    {IDS_ERRMSG_FULLONE, "Message", "IDS_ERRMSG_FULLONE"},
    {IDS_CALLERID, "Message", "IDS_CALLERID"},
    {IDS_CALLERID_CAN, "Message", "IDS_CALLERID_CAN"},
    {IDS_ERRMSG_CODE, "Message", "IDS_ERRMSG_CODE"},
    {IDS_JN_SAVEAS_TITLE, "Message", "IDS_JN_SAVEAS_TITLE"},
    {IDS_ERRMSG_FULLJOG, "Message", "IDS_ERRMSG_FULLJOG"},
    {IDS_ERRMSG_NOTEL, "Message", "IDS_ERRMSG_NOTEL"},
    {IDS_ERRMSG_SAMETEL, "Message", "IDS_ERRMSG_SAMETEL"},
    {IDS_ERRMSG_COMM, "Message", "IDS_ERRMSG_COMM"},
    {IDS_BROADNAME_LINK, "Message", "IDS_BROADNAME_LINK"},
    {IDS_BROADNAME_MANUAL, "Message", "IDS_BROADNAME_MANUAL"},
    {IDS_OT_ADD, "Message", "IDS_OT_ADD"},
    {IDS_MANUAL, "Message", "IDS_MANUAL"},
    {IDS_DIRECTORY, "Message", "IDS_DIRECTORY"},
    {IDS_ERRMSG_BUSY, "Message", "IDS_ERRMSG_BUSY"},
    {IDS_ERRMSG_NOTELCID, "Message", "IDS_ERRMSG_NOTELCID"},
    {IDS_MSG_EXIT, "Message", "IDS_MSG_EXIT"},
    {IDS_JG_CHANGE, "Message", "IDS_JG_CHANGE"},
    {IDS_HEADER_FONT, "Message", "IDS_HEADER_FONT"},
    {IDS_DEVICE_LAVEL, "Message", "IDS_DEVICE_LAVEL"},
    {IDS_PRINTERSELECT_ERR, "Message", "IDS_PRINTERSELECT_ERR"},
    {IDS_ERRMSG_DEVICE, "Message", "IDS_ERRMSG_DEVICE"},
    {IDS_ERRMSG_IP, "Message", "IDS_ERRMSG_IP"},
    {IDS_ERRMSG_NUM_THIRD, "Message", "IDS_ERRMSG_NUM_THIRD"},
    {IDS_ERRMSG_NUM_FOURTH, "Message", "IDS_ERRMSG_NUM_FOURTH"},
    {IDS_ERRMSG_INITSTRING, "Message", "IDS_ERRMSG_INITSTRING"},
    {IDS_BUTTN_SELECT, "Message", "IDS_BUTTN_SELECT"},
    {IDS_LABEL_DEVICELAVEL, "Message", "IDS_LABEL_DEVICELAVEL"},
    {IDS_LABEL_DEVICENAME, "Message", "IDS_LABEL_DEVICENAME"},
    {IDS_OLD_PASSWORD, "Message", "IDS_OLD_PASSWORD"},
    {IDS_NEW_PASSWORD, "Message", "IDS_NEW_PASSWORD"},
    {IDS_CONFIRM_PASSWORD, "Message", "IDS_CONFIRM_PASSWORD"},
    {IDS_ERRMSG_OLDPASSWORD, "Message", "IDS_ERRMSG_OLDPASSWORD"},
    {IDS_ERRMSG_NEWPASSWORD, "Message", "IDS_ERRMSG_NEWPASSWORD"},
    {IDS_ERRMSG_INPUTPASSWORD, "Message", "IDS_ERRMSG_INPUTPASSWORD"},
    {IDS_ERRMSG_INPUTNUM, "Message", "IDS_ERRMSG_INPUTNUM"},
    {IDS_MSG_SAVEEXIT, "Message", "IDS_MSG_SAVEEXIT"},
};

// The frame shared by the free-standing dialogs. The progress, password, error, confirmation and
// About dialogs add DS_CENTER to it; Register, Broadcast and Modify Feature use it as it is.
constexpr DWORD kDialog = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
// A property page is a child window of its sheet, hence WS_CHILD in place of WS_POPUP. The sheet
// takes the tab's label from the template's caption.
constexpr DWORD kPage = WS_CHILD | WS_CAPTION;
// Report view is what gives a list its columns. LVS_SHOWSELALWAYS keeps the selected row marked
// while the focus is in another control, so the user still sees which entry the name and number
// fields belong to.
constexpr DWORD kList = LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP;

// A page: its list over the page, below `top`.
DialogTemplate page(const char* caption, int list, short top = 7) {
    // The list is item 0, and the builders below rely on that when they shorten it through
    // items[0]. Its height is worked out so that it ends at 176 whatever `top` is: 7 gives 169, 26
    // gives 150. The cast is needed because 176 - top is an int, which braces do not narrow to a
    // short by themselves. With x 7 and width 286 the right edge is 293, leaving the same margin
    // of 7 on a page 300 wide.
    return {kPage,   0,
            0,       0,
            300,     190,
            caption, nullptr,
            0,       {{list, WC_LISTVIEW, "", kList, 7, top, 286, short(176 - top)}}};
}

// The one-touch keys: the list, the selected key's name and number, Edit/Change, Delete and
// Broadcast...
DialogTemplate oneTouchPage() {
    DialogTemplate t = page("OneTouch", IDC_L_ONETOUCH);
    // Ends the list at 7 + 108 = 115, clear of the first button at 121 and the name field at 122.
    t.items[0].cy = 108;
    constexpr DWORD kField = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
    constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
    // Each label comes directly before its edit field because a static's access key moves the
    // focus to the next control that can take it. Putting an item between the two would send Alt+N
    // or Alt+T to the wrong place.
    t.items.push_back({IDC_OT_NAMELABEL, WC_STATIC, "&Name:", SS_LEFT, 7, 124, 45, 9});
    t.items.push_back({IDC_OT_NAME, WC_EDIT, "", kField, 55, 122, 160, 13});
    t.items.push_back({IDC_OT_TELLABEL, WC_STATIC, "&Tel No.:", SS_LEFT, 7, 142, 45, 9});
    t.items.push_back({IDC_OT_NUMBER, WC_EDIT, "", kField, 55, 140, 160, 13});
    // The three buttons end at 233 + 60 = 293, in line with the list's right edge, and follow each
    // other every 18 units. Control numbers need to be unique only within one template: 1005 and
    // 1006 are Edit/Change and Delete here, but Change and Cancel on the directory page.
    t.items.push_back({IDC_OT_UPDATE, WC_BUTTON, "Edit/&Change", kButton, 233, 121, 60, 14});
    t.items.push_back({IDC_OT_CLEAR, WC_BUTTON, "&Delete", kButton, 233, 139, 60, 14});
    t.items.push_back({IDC_OT_BROAD, WC_BUTTON, "&Broadcast...", kButton, 233, 157, 60, 14});
    return t;
}
// Built when the program starts, and kept at namespace scope because kDialogs stores its address.
const DialogTemplate kOneTouch = oneTouchPage();
// The directory: its list, the selected entry's name and number, New, Change, Delete and the
// Cancel of a new entry (hidden until New).
DialogTemplate jogDialPage() {
    DialogTemplate t = page("Directory", IDC_L_JOGDIAL);
    // The same split as on the one-touch page: the list ends at 115 and the fields and buttons
    // take the space below it.
    t.items[0].cy = 108;
    constexpr DWORD kField = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
    constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
    // The access key is M here, not N as on the one-touch page, because N belongs to the New
    // button. The page's keys are M, T, N, C and D, each used once.
    t.items.push_back({IDC_JG_NAMELABEL, WC_STATIC, "Na&me:", SS_LEFT, 7, 124, 45, 9});
    t.items.push_back({IDC_JG_NAME, WC_EDIT, "", kField, 55, 122, 160, 13});
    t.items.push_back({IDC_JG_TELLABEL, WC_STATIC, "&Tel No.:", SS_LEFT, 7, 142, 45, 9});
    t.items.push_back({IDC_JG_NUMBER, WC_EDIT, "", kField, 55, 140, 160, 13});
    t.items.push_back({IDC_JG_NEW, WC_BUTTON, "&New", kButton, 233, 121, 60, 14});
    t.items.push_back({IDC_JG_CHANGE, WC_BUTTON, "&Change", kButton, 233, 139, 60, 14});
    t.items.push_back({IDC_B_DELETE, WC_BUTTON, "&Delete", kButton, 233, 157, 60, 14});
    // The closing `true` makes the control start hidden. It has its own place left of Delete (168
    // + 60 = 228, and Delete starts at 233), so showing it covers no other button.
    t.items.push_back({IDC_JG_CANCEL, WC_BUTTON, "Cancel", kButton, 168, 157, 60, 14, 0, true});
    return t;
}
const DialogTemplate kJogDial = jogDialPage();
// A list page with Save... under its list.
DialogTemplate savePage(const char* caption, int list) {
    DialogTemplate t = page(caption, list);
    // Ends the list at 157, which leaves 7 units above the button row at 164.
    t.items[0].cy = 150;
    t.items.push_back(
        {IDC_B_SAVEAS, WC_BUTTON, "&Save...", BS_PUSHBUTTON | WS_TABSTOP, 233, 164, 60, 14});
    return t;
}
// A list the device keeps: Refresh, (Register...), Save... under it, and the hidden Delete.
DialogTemplate logPage(const char* caption, int list, bool registers) {
    // Starts from the page with Save..., so that button comes before Refresh in the item order.
    // Tabbing therefore goes from the list to Save... on the right, and only then to Refresh on
    // the left.
    DialogTemplate t = savePage(caption, list);
    constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
    t.items.push_back({IDC_B_DOWNLOAD, WC_BUTTON, "&Refresh", kButton, 7, 164, 60, 14});
    if (registers) {
        // Sits 5 units after Refresh, which ends at 7 + 60 = 67. Without it the gap stays empty,
        // since the other buttons have fixed places.
        t.items.push_back({IDC_B_REGISTER, WC_BUTTON, "Register...", kButton, 72, 164, 60, 14});
    }
    // Carries the same number as the directory's visible Delete, but starts hidden on both log
    // pages.
    t.items.push_back({IDC_B_DELETE, WC_BUTTON, "&Delete", kButton, 168, 164, 60, 14, 0, true});
    return t;
}
// The journal gets no Register... button; of the two log pages just the caller-ID one can pass an
// entry on to the one-touch keys or the directory.
const DialogTemplate kJournal = logPage("Journal", IDC_L_JOURNAL, false);
const DialogTemplate kCallerId = logPage("Caller ID", IDC_L_CALLERID, true);
// The arrow's text is not a string but a bitmap number packed into a pointer by MAKEINTRESOURCE,
// which goes with SS_BITMAP; it must not be read as characters. The number has to be in kBitmaps
// below. The arrow lies between the fields, which end at 155, and the target box, which starts at
// 173. The height of 60 given for that drop-down box includes its opened list.
const DialogTemplate kRegister = {
    kDialog,
    0,
    0,
    0,
    230,
    88,
    "Register",
    nullptr,
    0,
    {{IDC_REG_NAMELABEL, WC_STATIC, "Name:", SS_LEFT, 7, 9, 45, 9},
     {IDC_REG_NAME, WC_EDIT, "", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 55, 7, 100, 13},
     {IDC_REG_TELLABEL, WC_STATIC, "Tel No.:", SS_LEFT, 7, 27, 45, 9},
     {IDC_REG_NUMBER, WC_EDIT, "", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 55, 25, 100, 13},
     {IDC_REG_ARROW, WC_STATIC, MAKEINTRESOURCE(IDB_REGISTER_ARROW), SS_BITMAP, 158, 17, 12, 9},
     {IDC_REG_LABEL, WC_STATIC, "Register:", SS_LEFT, 173, 7, 50, 9},
     {IDC_REG_TARGET, WC_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 173, 18, 50, 60},
     {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 118, 67, 50, 14},
     {IDCANCEL, WC_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 173, 67, 50, 14}}};
// Broadcast: candidates and the typed number on the left, the arrow, the members on the right.
const DialogTemplate kBroadcast = {
    kDialog,
    0,
    0,
    0,
    330,
    178,
    "Broadcast",
    nullptr,
    0,
    {{IDC_BC_INGROUP, WC_BUTTON, "Fax Number", BS_GROUPBOX, 7, 5, 145, 146},
     {IDC_BC_TELLABEL, WC_STATIC, "&Fax No.:", SS_LEFT, 13, 19, 40, 9},
     {IDC_BC_NUMBER, WC_EDIT, "", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 55, 17, 91, 13},
     {IDC_BC_CANDIDATES, WC_LISTVIEW, "", kList, 13, 35, 133, 110},
     {IDC_BC_ARROW, WC_BUTTON, "->", BS_OWNERDRAW | WS_TABSTOP, 157, 70, 16, 16},
     {IDC_BC_OUTGROUP, WC_BUTTON, "Broadcast", BS_GROUPBOX, 178, 5, 145, 146},
     {IDC_BC_MEMBERS, WC_LISTVIEW, "", kList, 184, 17, 133, 110},
     {IDC_BC_REMOVE, WC_BUTTON, "&Delete", BS_PUSHBUTTON | WS_TABSTOP, 257, 131, 60, 14},
     {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 208, 157, 55, 14},
     {IDCANCEL, WC_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 268, 157, 55, 14}}};
// Setup: the device's date and time with "Set from PC clock", the list of setup items,
// Refresh and Modify; the fields 1016, 1018 and 2012 stay hidden.
DialogTemplate basicPage() {
    DialogTemplate t = page("Setup", IDC_L_BASIC, 26);
    // The list starts at 26 to leave room for the clock row. page() would end it at 176, so it is
    // cut to 134 and ends at 160, above the buttons at 166.
    t.items[0].cy = 134;
    constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
    t.items.push_back({IDC_S_DATE, WC_STATIC, "&Date:", SS_LEFT, 7, 10, 26, 9});
    t.items.push_back(
        {IDC_DATEPICKER, DATETIMEPICK_CLASS, "", DTS_SHORTDATEFORMAT | WS_TABSTOP, 34, 8, 78, 13});
    t.items.push_back({IDC_S_TIME, WC_STATIC, "&Time:", SS_LEFT, 118, 10, 24, 9});
    t.items.push_back(
        {IDC_TIMEPICKER, DATETIMEPICK_CLASS, "", DTS_TIMEFORMAT | WS_TABSTOP, 143, 8, 58, 13});
    // An automatic check box changes its own mark on a click, so the page has to read the state
    // and not set it in answer to the click.
    t.items.push_back({IDC_SETCLOCK, WC_BUTTON, "&Set from PC clock", BS_AUTOCHECKBOX | WS_TABSTOP,
                       208, 9, 85, 11});
    t.items.push_back({IDC_B_DOWNLOAD, WC_BUTTON, "&Refresh", kButton, 7, 166, 60, 14});
    t.items.push_back({IDC_B_EDIT, WC_BUTTON, "&Modify", kButton, 233, 166, 60, 14});
    // These three controls are created hidden in the gap between Refresh and Modify. They still
    // exist as windows, so a lookup by their numbers succeeds; dropping them from the template
    // would end that.
    t.items.push_back({IDC_EDIT1, WC_EDIT, "", WS_BORDER, 72, 166, 20, 13, 0, true});
    t.items.push_back({IDC_EDIT2, WC_EDIT, "", WS_BORDER, 96, 166, 20, 13, 0, true});
    t.items.push_back({IDC_FUNCTION, WC_STATIC, "", SS_LEFT, 120, 168, 20, 9, 0, true});
    return t;
}
const DialogTemplate kBasic = basicPage();

// Modify Feature: the item's label, then one editor at a time in the same place (the choice
// list, a text field, the address, or the number with its spin and range), the code or
// password fields under it.
const DialogTemplate kSetupOne = {
    kDialog,
    0,
    0,
    0,
    230,
    118,
    "Modify Feature",
    nullptr,
    0,
    {{IDC_S_NAME, WC_STATIC, "", SS_LEFT, 7, 8, 216, 9},
     {IDC_CB_SELECT, WC_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 7, 20, 216, 80},
     {IDC_E_STR0, WC_EDIT, "", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 7, 20, 216, 13},
     {IDC_IPADDRESS, WC_IPADDRESS, "", WS_BORDER | WS_TABSTOP, 7, 20, 110, 13},
     {IDC_E_SPIN, WC_EDIT, "", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 7, 20, 60, 13},
     {IDC_EDIT_SPIN, UPDOWN_CLASS, "", UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS, 67, 20, 10,
      13},
     {IDC_RANGE_NUM, WC_STATIC, "Range : %s", SS_LEFT, 84, 22, 139, 9},
     {IDC_S_NAME_ADD1, WC_STATIC, "", SS_LEFT, 7, 40, 100, 9},
     {IDC_E_STR1, WC_EDIT, "", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 110, 38, 113, 13},
     {IDC_S_NAME_ADD2, WC_STATIC, "", SS_LEFT, 7, 58, 100, 9},
     {IDC_E_STR2, WC_EDIT, "", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 110, 56, 113, 13},
     {IDC_S_NAME_ADD3, WC_STATIC, "", SS_LEFT, 7, 76, 100, 9},
     {IDC_E_STR3, WC_EDIT, "", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 110, 74, 113, 13},
     {IDC_TIMEPICKER, DATETIMEPICK_CLASS, "", DTS_TIMEFORMAT, 7, 74, 60, 13},
     {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 118, 97, 50, 14},
     {IDCANCEL, WC_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 173, 97, 50, 14}}};

// There are no buttons here, just the message and the bar. The message is 20 units high, enough
// for its two lines at 8 units each; a longer translated text needs more room.
const DialogTemplate kProgress = {
    kDialog | DS_CENTER,
    0,
    0,
    0,
    200,
    60,
    "Orvia Remote Control",
    nullptr,
    0,
    {{IDC_MESSAGE, WC_STATIC, "Reading data from the unit.\r\nPlease wait...", SS_LEFT, 10, 8, 180,
      20},
     {IDC_PROGRESS, PROGRESS_CLASS, "", WS_BORDER, 10, 36, 180, 12}}};

// ES_PASSWORD shows a mask character for each one typed, while the field's text stays readable to
// the program. OK is the default button, so Enter in the field submits it.
const DialogTemplate kCheckPassword = {
    kDialog | DS_CENTER,
    0,
    0,
    0,
    180,
    62,
    "Check password",
    nullptr,
    0,
    {{IDC_S_PASSWORD, WC_STATIC, "Password :", SS_LEFT, 10, 12, 50, 10},
     {IDC_EDIT_PASSWORD, WC_EDIT, "", ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 65, 10,
      60, 14},
     {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 66, 40, 50, 14},
     {IDCANCEL, WC_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 120, 40, 50, 14}}};

// The message static is empty and has to be filled at run time; its 76 units hold nine lines of 8.
// The button labelled OK has the number IDC_B_EXIT, not IDOK, so a click on it or Enter does not
// reach a dialog's usual OK handling. The dialog's class has to handle that number itself.
const DialogTemplate kCommErr = {
    kDialog | DS_CENTER,
    0,
    0,
    0,
    280,
    116,
    "Orvia Remote Control",
    nullptr,
    0,
    {{IDC_INFOICON, WC_STATIC, "i", SS_CENTER | WS_BORDER, 10, 10, 20, 20},
     {IDC_S_COMMERR, WC_STATIC, "", SS_LEFT, 40, 10, 230, 76},
     {IDC_B_CHANGE, WC_BUTTON, "D&evice Select...", BS_PUSHBUTTON | WS_TABSTOP, 10, 94, 80, 14},
     {IDC_B_IPCHANGE, WC_BUTTON, "&IP Change...", BS_PUSHBUTTON | WS_TABSTOP, 96, 94, 70, 14},
     {IDC_B_EXIT, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 220, 94, 50, 14}}};

// Like the connection error dialog, but without IP Change, and its OK button is a real IDOK, which
// ends a modal dialog by default. The message static again gets its text at run time.
const DialogTemplate kBusyErr = {
    kDialog | DS_CENTER,
    0,
    0,
    0,
    280,
    100,
    "Orvia Remote Control",
    nullptr,
    0,
    {{IDC_INFOICON, WC_STATIC, "i", SS_CENTER | WS_BORDER, 10, 10, 20, 20},
     {IDC_S_BUSYERR, WC_STATIC, "", SS_LEFT, 40, 10, 230, 60},
     {IDC_B_CHANGE, WC_BUTTON, "D&evice Select...", BS_PUSHBUTTON | WS_TABSTOP, 10, 78, 80, 14},
     {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 220, 78, 50, 14}}};

// The check box only holds a state. Whoever opens the dialog has to read it before the window is
// destroyed, or the choice is lost.
const DialogTemplate kFirstConfirmation = {
    kDialog | DS_CENTER,
    0,
    0,
    0,
    250,
    90,
    "Orvia Remote Control",
    nullptr,
    0,
    {{IDC_INFOICON, WC_STATIC, "i", SS_CENTER | WS_BORDER, 10, 10, 20, 20},
     {IDC_STATIC_CONFIRMATION, WC_STATIC,
      "When the setting is changed, the password input is necessary. Please look at the "
      "operating instructions in detail. ",
      SS_LEFT, 40, 10, 200, 40},
     {IDC_CHECK_SHOWAGAIN, WC_BUTTON, "Don't show this again", BS_AUTOCHECKBOX | WS_TABSTOP, 40, 54,
      150, 10},
     {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 190, 70, 50, 14}}};

const DialogTemplate kAbout = {
    kDialog | DS_CENTER,
    0,
    0,
    0,
    230,
    70,
    "About Remote Control",
    nullptr,
    0,
    {{IDC_STATIC, WC_STATIC, "", SS_LEFT, 10, 10, 20, 20},
     {IDC_S_VER, WC_STATIC, "Orvia Remote Control Version ", SS_LEFT, 40, 10, 180, 10},
     {IDC_S_COPYRIGHT, WC_STATIC, "", SS_LEFT, 40, 24, 180, 20},
     {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 170, 50, 50, 14}}};

// Links each dialog number to its template. A new template needs a row here, or it is not
// registered. The rows hold addresses and not copies, so the templates must live as long as the
// table does.
const DialogResource kDialogs[] = {
    {IDD_ONETOUCH, &kOneTouch},
    {IDD_JOGDIAL, &kJogDial},
    {IDD_BASIC, &kBasic},
    {IDD_JOURNAL, &kJournal},
    {IDD_CALLERID, &kCallerId},
    {IDD_REGISTER, &kRegister},
    {IDD_BROADCAST, &kBroadcast},
    {IDD_SETUP_ONE, &kSetupOne},
    {IDD_PROGRESS, &kProgress},
    {IDD_COMMERR, &kCommErr},
    {IDD_BUSYERR, &kBusyErr},
    {IDD_CHECK_PASSWORD, &kCheckPassword},
    {IDD_FIRST_CONFIRMATION, &kFirstConfirmation},
    {IDD_ABOUTBOX, &kAbout},
};

} // namespace

// Returns a view of the one shared array, not a copy: a change made through it is seen by later
// callers. The view stays valid for the whole run.
std::span<_res_def> MessageDefinitions() {
    return kMessages;
}

// Has to run before a dialog is opened by its number or a default text is needed. Repeated calls
// do nothing, and a thread that calls during the first run waits for it to finish. If that run
// throws, the flag stays unset and the next call tries again. Do not call it from another file's
// static initialiser, since the page templates may not have been built by then.
void RegisterConsoleResources() {
    static std::once_flag once;
    std::call_once(once, [] {
        AfxRegisterStringTable(kStrings);
        AfxRegisterDialogs(kDialogs);
    });
}

} // namespace orvia::devconsole::res

namespace {
// The program's bitmaps (its texts and templates are registered tables).
const BitmapResource kBitmaps[] = {{orvia::devconsole::res::IDB_ARROW, kArrow_normal},
                                   {orvia::devconsole::res::IDB_ARROW_PRESSED, kArrow_pressed},
                                   {orvia::devconsole::res::IDB_ARROW_FOCUSED, kArrow_focused},
                                   {orvia::devconsole::res::IDB_ARROW_DISABLED, kArrow_disabled},
                                   {orvia::devconsole::res::IDB_REGISTER_ARROW, kRegisterArrow}};
// The four empty members stand for the kinds of resource this bundle does not carry; only the
// bitmaps are given, in the last one. A text or dialog belongs in kStrings or kDialogs instead.
const ResourceBundle kProgramResources{{}, {}, {}, {}, kBitmaps};
} // namespace

ORVIA_RESOURCE_BUNDLE(kProgramResources)
