/*
 * Holds statlist's dialogs and texts as tables in code, in place of a compiled resource script.
 * registerResources() hands the templates and built-in strings to the framework, after which
 * dialogs and texts are found by number. The other tables tie those same numbers to section and
 * key names of the language file, and the accessors at the end lend them out as spans. A control
 * or text therefore usually has two entries, one with its built-in form and one with its key, and
 * both must be kept in step.
 */
#include "monitor/statlist/ui/resources.h"

#include "platform/mfc/dialog.h"
#include "platform/mfc/font.h"

#include <mutex>

namespace orvia::monitor::statlist {

namespace {

// Frame of the dialogs with a title bar and close box; the searching dialog spells out its own
// style without WS_SYSMENU.
constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// BS_PUSHBUTTON is zero, so a template can add BS_DEFPUSHBUTTON with a plain OR to make the button
// answer Enter.
constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kCheck = WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kLabel = SS_LEFT;
// ES_NUMBER is not among the styles, so the box accepts other characters too; the search settings
// dialog passes each change of its time-out through clampedSecondsText.
constexpr DWORD kDigits = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
// The spin writes its position into its buddy edit, without thousands separators. UDS_AUTOBUDDY is
// not set, so the buddy has to be named with UDM_SETBUDDY. Once it is, UDS_ALIGNRIGHT moves the
// spin to the edit's right edge and narrows the edit to make room: the time-out spin placed at 92
// to 102 ends up within the edit's 62 to 92, clear of the label at 97.
constexpr DWORD kSpin = UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_SETBUDDYINT | UDS_NOTHOUSANDS;

// The order of the entries matters, as it sets both the tab order and the radio groups. A group
// runs from one WS_GROUP to the next: the two printer kinds form the first, closed by the address
// check box. The range and direct radios form another, although the range edits lie between them,
// because the next WS_GROUP is on the direct address edit. Another WS_GROUP between the two radios
// would let both be checked at once. In the address list, LVS_SHOWSELALWAYS keeps the chosen row
// marked while Delete has the focus, and LVS_SINGLESEL fits OnDelete, which removes one row.
const DialogTemplate kSearchSetting{
    kPopup,
    0,
    0,
    0,
    266,
    250,
    "..Search settings",
    nullptr,
    0,
    {
        {IDC_GROUP_SEARCHKIND, WC_BUTTON, "..Kind of searching printer", BS_GROUPBOX, 7, 5, 252,
         42},
        {IDC_RADIO_NOFILTER, WC_BUTTON, "..All Printer", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP,
         15, 17, 160, 10},
        {IDC_RADIO_FILTER, WC_BUTTON, "..Arventa Printer", BS_AUTORADIOBUTTON, 15, 30, 160, 10},
        {IDC_GROUP_IP, WC_BUTTON, "", BS_GROUPBOX, 7, 52, 252, 152},
        {IDC_CHECK_IPRANGE, WC_BUTTON, "..Search following IP Address", kCheck | WS_GROUP, 15, 60,
         160, 10},
        {IDC_RADIO_IPRANGE, WC_BUTTON, "..IP Address (Range)",
         BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 15, 75, 120, 10},
        {IDC_EDITB_IPRANGESTART, WC_EDIT, "", WS_BORDER | WS_TABSTOP, 25, 87, 96, 14},
        {IDC_LABEL_IPSEPALATOR, WC_STATIC, "..-", SS_CENTER, 123, 89, 10, 9},
        {IDC_EDITB_IPRANGEEND, WC_EDIT, "", WS_BORDER | WS_TABSTOP, 135, 87, 96, 14},
        {IDC_RADIO_IPDIRECT, WC_BUTTON, "..IP Address(Direct)", BS_AUTORADIOBUTTON, 15, 106, 120,
         10},
        {IDC_EDITB_IPDIRECT, WC_EDIT, "", WS_BORDER | WS_TABSTOP | WS_GROUP, 25, 118, 96, 14},
        {IDC_BUTTN_IPADD, WC_BUTTON, "..Add", kButton, 199, 137, 52, 14},
        {IDC_BUTTN_IPDEL, WC_BUTTON, "..Delete", kButton, 199, 155, 52, 14},
        {IDC_LISTB_SEARCHIP, WC_LISTVIEW, "",
         WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
             LVS_NOCOLUMNHEADER,
         15, 137, 178, 62},
        {IDC_LABEL_TIMEOUT, WC_STATIC, "..Time Out", kLabel, 9, 213, 50, 9},
        {IDC_EDITB_TIMEOUT, WC_EDIT, "", kDigits, 62, 211, 30, 13},
        {IDC_SUPIN_TIMEOUT, UPDOWN_CLASS, "", kSpin, 92, 211, 10, 13},
        {IDC_LABEL_SECOND, WC_STATIC, "..Sec (1-60)", kLabel, 97, 213, 60, 9},
        {IDOK, WC_BUTTON, "..OK", kButton | BS_DEFPUSHBUTTON, 150, 230, 52, 14},
        {IDCANCEL, WC_BUTTON, "..Cancel", kButton, 207, 230, 52, 14},
    }};

// The letter after & in a caption is its Alt key, so P, B, V, M and S are taken and a new control
// needs another. The refresh spin starts at 112, the right end of its edit (82 + 30), and is drawn
// into the edit once it has its buddy.
const DialogTemplate kStatwatchSetting{
    kPopup,
    0,
    0,
    0,
    230,
    190,
    "..Device Monitor Settings",
    nullptr,
    0,
    {
        {IDC_CHBOX_POPUP, WC_BUTTON, "..Error Popup(&P)", kCheck, 10, 8, 120, 10},
        {IDC_CHBOX_BEEP, WC_BUTTON, "..Error Beep(&B)", kCheck, 10, 21, 120, 10},
        {IDC_CHBOX_SMALLVIEW, WC_BUTTON, "..View Small(&V)", kCheck, 10, 34, 120, 10},
        {IDC_CHBOX_MESSAGE, WC_BUTTON, "..Print Notify(&M)", kCheck, 10, 47, 120, 10},
        {IDC_LABEL_UPTIME, WC_STATIC, "..Refresh Interval", kLabel, 10, 64, 70, 9},
        {IDC_EDITB_UPTIME, WC_EDIT, "", kDigits, 82, 62, 30, 13},
        {IDC_SUPIN_UPTIME, UPDOWN_CLASS, "", kSpin, 112, 62, 10, 13},
        {IDC_LABEL_TIMESEC, WC_STATIC, "..(Sec)", kLabel, 118, 64, 40, 9},
        {IDC_GROUP_SUPPORT, WC_BUTTON, "..Support Product(&S)", BS_GROUPBOX, 7, 80, 216, 84},
        {IDC_LISTV_SUPPORT, WC_LISTVIEW, "",
         WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER, 13, 92, 204, 66},
        {IDOK, WC_BUTTON, "..OK", kButton | BS_DEFPUSHBUTTON, 114, 170, 52, 14},
        {IDCANCEL, WC_BUTTON, "..Cancel", kButton, 171, 170, 52, 14},
    }};

// Without WS_SYSMENU there is no close box, so the way out is Abort, which carries IDCANCEL and
// therefore also answers Esc; as the default button it answers Enter too. The empty static at (7,
// 7) marks a place for the search picture.
const DialogTemplate kSearching{
    WS_POPUP | WS_CAPTION | DS_MODALFRAME,
    0,
    0,
    0,
    220,
    96,
    "Searching",
    nullptr,
    0,
    {
        {IDC_LABEL_SEARCHBITMAP, WC_STATIC, "", SS_LEFT, 7, 7, 40, 40},
        {IDC_LABEL_SEARCHINGMSG, WC_STATIC, "Searching for devices...", kLabel, 54, 14, 160, 18},
        {IDC_PRGRS_SEARCH, PROGRESS_CLASS, "", WS_BORDER, 54, 36, 159, 10},
        {IDC_LABEL_LINE, WC_STATIC, "", SS_ETCHEDHORZ, 7, 56, 206, 2},
        {IDCANCEL, WC_BUTTON, "Abort", kButton | BS_DEFPUSHBUTTON, 84, 66, 52, 14},
    }};

// A child window rather than a popup, since it lives inside the frame. Its button has its own
// control id, 1003, apart from the menu command IDM_STATWATCHSETTING, and none of the key tables
// below lists it, so its caption here is not replaced through them.
const DialogTemplate kDialogBar{WS_CHILD,
                                0,
                                0,
                                0,
                                300,
                                22,
                                "",
                                nullptr,
                                0,
                                {
                                    {IDC_BUTTN_STATWATCHSETTING, WC_BUTTON,
                                     "Setting Device Monitor...", kButton, 4, 4, 110, 14},
                                }};

// The version label is empty in the template; IDS_STR_VERSIONFORMAT is the pattern for such a
// text.
const DialogTemplate kAbout{
    kPopup,
    0,
    0,
    0,
    210,
    78,
    "About Device Monitor",
    nullptr,
    0,
    {
        {IDC_LABEL_DLGABOUTICON, WC_STATIC, "", SS_LEFT, 10, 10, 20, 20},
        {IDC_LABEL_APPNAME, WC_STATIC, "Device Monitor", kLabel, 40, 10, 160, 9},
        {IDC_LABEL_VERSION, WC_STATIC, "", kLabel, 40, 22, 160, 9},
        {IDC_LABEL_COMPANY, WC_STATIC, "Arventa", kLabel, 40, 34, 160, 9},
        {IDOK, WC_BUTTON, "OK", kButton | BS_DEFPUSHBUTTON, 79, 56, 52, 14},
    }};

// Pairs each dialog number with its template. The entries point at the constants above, which live
// as long as the program; a new template needs a line here before a dialog can be created by its
// number.
const DialogResource kDialogs[] = {
    {IDD_ABOUT, &kAbout},
    {IDD_DIALOGBAR, &kDialogBar},
    {IDD_SEARCHSETTING, &kSearchSetting},
    {IDD_STATWATCHSETTING, &kStatwatchSetting},
    {IDD_SEARCHING, &kSearching},
};

// The program's own texts: shown only where the language file has none.
const StringResource kStrings[] = {
    {IDR_MAINFRAME, "Device Monitor - Searched Devices"},
    {IDR_MSGBOXTITLE, "Device Monitor"},
    {IDS_STR_SEARCHRESULT, "..%d Devices are found."},
    {IDS_STR_SEARCHABORT, "..Search canceled."},
    {IDS_STR_READY, "..Ready"},
    {IDS_STR_WARNING, "..Warning"},
    {IDS_STR_ERROR, "..Error"},
    {IDS_STR_UNKNOWN, "..Unknown"},
    {IDS_STR_IPSEPARATOR, "..-"},
    {IDS_STR_WAITFOR, "Canceling search..."},
    {IDS_STR_NETWORK, "..Network"},
    {IDS_STR_POWER_SAVE, "..Power Save"},
    {IDS_STR_POWER_OFF, "..No Response"},
    {IDS_STR_ERRMSG_IPRANGE, "..The specified range is over 255."},
    {IDS_STR_ERRMSG_IPRANGETOTAL, "..The number of added IP Address is over 255."},
    {IDS_STR_ERRMSG_ALREADYREGISTIP, "..The specified IP Address is already added."},
    {IDS_STR_VERSIONFORMAT, "..Version %d.%d(%d.%d.%s)"},
    {IDM_SEARCH, "..Searches for devices."},
    {IDM_REFRESH, "..Refreshes the contents of the current window."},
    {IDM_HELP, "..Opens Help."},
    {IDM_SEARCHSETTING, "..Sets up for searching condition."},
    {IDM_OPENAPP, "..Open Device Monitor."},
    {IDM_STATWATCHSETTING, "..Sets up for Device Monitor"},
    {IDM_BIG_ICON, "..Displays toolbar by using large icons."},
    {IDM_NO_ICON, "..Hides toolbar."},
    {IDM_SMALL_ICON, "..Displays toolbar by using small icons."},
    {ID_APP_ABOUT, "..Displays program information, version number and copyright."},
    {ID_APP_EXIT, "..Quits Device Monitor."},
};

// Each entry gives a text's number, then the section and key it is read by. The numbers are the
// same 28 as in kStrings, so a text added here should get its built-in form there. The array is
// not const, because messageDefinitions() lends it out as writable entries.
_res_def g_messages[] = {
    {IDR_MAINFRAME, "Message", "IDR_MAINFRAME"},
    {IDR_MSGBOXTITLE, "Message", "IDR_MSGBOXTITLE"},
    {IDS_STR_SEARCHRESULT, "Message", "IDS_STR_SEARCHRESULT"},
    {IDS_STR_SEARCHABORT, "Message", "IDS_STR_SEARCHABORT"},
    {IDS_STR_READY, "Message", "IDS_STR_READY"},
    {IDS_STR_WARNING, "Message", "IDS_STR_WARNING"},
    {IDS_STR_ERROR, "Message", "IDS_STR_ERROR"},
    {IDS_STR_UNKNOWN, "Message", "IDS_STR_UNKNOWN"},
    {IDS_STR_IPSEPARATOR, "Message", "IDS_STR_IPSEPARATOR"},
    {IDS_STR_WAITFOR, "Message", "IDS_STR_WAITFOR"},
    {IDS_STR_NETWORK, "Message", "IDS_STR_NETWORK"},
    {IDS_STR_POWER_SAVE, "Message", "IDS_STR_POWER_SAVE"},
    {IDS_STR_POWER_OFF, "Message", "IDS_STR_POWER_OFF"},
    {IDS_STR_ERRMSG_IPRANGE, "Message", "IDS_STR_ERRMSG_IPRANGE"},
    {IDS_STR_ERRMSG_IPRANGETOTAL, "Message", "IDS_STR_ERRMSG_IPRANGETOTAL"},
    {IDS_STR_ERRMSG_ALREADYREGISTIP, "Message", "IDS_STR_ERRMSG_ALREADYREGISTIP"},
    {IDS_STR_VERSIONFORMAT, "Message", "IDS_STR_VERSIONFORMAT"},
    {IDM_SEARCH, "Message", "IDM_SEARCH"},
    {IDM_REFRESH, "Message", "IDM_REFRESH"},
    {IDM_HELP, "Message", "IDM_HELP"},
    {IDM_SEARCHSETTING, "Message", "IDM_SEARCHSETTING"},
    {IDM_OPENAPP, "Message", "IDM_OPENAPP"},
    {IDM_STATWATCHSETTING, "Message", "IDM_STATWATCHSETTING"},
    {IDM_BIG_ICON, "Message", "IDM_BIG_ICON"},
    {IDM_NO_ICON, "Message", "IDM_NO_ICON"},
    {IDM_SMALL_ICON, "Message", "IDM_SMALL_ICON"},
    {ID_APP_ABOUT, "Message", "ID_APP_ABOUT"},
    {ID_APP_EXIT, "Message", "ID_APP_EXIT"},
};
// Stops the build when an entry is dropped or added without the count being changed too.
static_assert(std::size(g_messages) == 28);

// The toolbar commands again, but from another section and, apart from IDM_OPENAPP, under
// IDM_MENU_ keys. The numbers repeat those in g_messages: IDM_SEARCH names a longer description
// there and a tooltip here. The two tables must therefore stay separate, or one text would stand
// in for the other.
_res_def g_tooltips[] = {
    {IDM_OPENAPP, "MessageTip", "IDM_OPENAPP"},
    {IDM_SEARCH, "MessageTip", "IDM_MENU_SEARCH"},
    {IDM_SEARCHSETTING, "MessageTip", "IDM_MENU_SEARCHSETTING"},
    {IDM_REFRESH, "MessageTip", "IDM_MENU_REFRESH"},
};

// Handed to ApplyDialogTexts with the section name IDD_SEARCHSETTING. The strings must match the
// keys of the language file exactly, including spellings such as SEPALATOR and SUPIN. Entries are
// tied to controls by id, so their order need not follow the template's. The list's three columns
// are not here; OnInitDialog reads them by keys of their own.
const orvia::common::DialogControlKey kSearchSettingKeys[] = {
    {IDC_GROUP_SEARCHKIND, "IDC_GROUP_SEARCHKIND"},
    {IDC_RADIO_NOFILTER, "IDC_RADIO_NOFILTER"},
    {IDC_RADIO_FILTER, "IDC_RADIO_FILTER"},
    {IDC_GROUP_IP, "IDC_GROUP_IP"},
    {IDC_CHECK_IPRANGE, "IDC_CHECK_IPRANGE"},
    {IDC_RADIO_IPRANGE, "IDC_RADIO_IPRANGE"},
    {IDC_RADIO_IPDIRECT, "IDC_RADIO_IPDIRECT"},
    {IDC_EDITB_IPRANGESTART, "IDC_EDITB_IPRANGESTART"},
    {IDC_LABEL_IPSEPALATOR, "IDC_LABEL_IPSEPALATOR"},
    {IDC_EDITB_IPRANGEEND, "IDC_EDITB_IPRANGEEND"},
    {IDC_EDITB_IPDIRECT, "IDC_EDITB_IPDIRECT"},
    {IDC_BUTTN_IPADD, "IDC_BUTTN_IPADD"},
    {IDC_BUTTN_IPDEL, "IDC_BUTTN_IPDEL"},
    {IDC_LISTB_SEARCHIP, "IDC_LISTB_SEARCHIP"},
    {IDC_LABEL_TIMEOUT, "IDC_LABEL_TIMEOUT"},
    {IDC_LABEL_SECOND, "IDC_LABEL_SECOND"},
    {IDC_EDITB_TIMEOUT, "IDC_EDITB_TIMEOUT"},
    {IDC_SUPIN_TIMEOUT, "IDC_SUPIN_TIMEOUT"},
    {IDOK, "IDOK"},
    {IDCANCEL, "IDCANCEL"},
};
// Equal to the number of controls in kSearchSetting, so a control added there calls for a key here
// and a new count.
static_assert(std::size(kSearchSettingKeys) == 20);

// IDOK and IDCANCEL recur in several of these tables, which is why each dialog has its own: the
// same button can then carry a different text in each dialog.
const orvia::common::DialogControlKey kStatwatchSettingKeys[] = {
    {IDC_CHBOX_POPUP, "IDC_CHBOX_POPUP"},
    {IDC_CHBOX_BEEP, "IDC_CHBOX_BEEP"},
    {IDC_CHBOX_SMALLVIEW, "IDC_CHBOX_SMALLVIEW"},
    {IDC_CHBOX_MESSAGE, "IDC_CHBOX_MESSAGE"},
    {IDC_LABEL_UPTIME, "IDC_LABEL_UPTIME"},
    {IDC_EDITB_UPTIME, "IDC_EDITB_UPTIME"},
    {IDC_LABEL_TIMESEC, "IDC_LABEL_TIMESEC"},
    {IDC_GROUP_SUPPORT, "IDC_GROUP_SUPPORT"},
    {IDC_LISTV_SUPPORT, "IDC_LISTV_SUPPORT"},
    {IDOK, "IDOK"},
    {IDCANCEL, "IDCANCEL"},
};
// Guards the table's length alone; a wrong id or a misspelt key still compiles.
static_assert(std::size(kStatwatchSettingKeys) == 11);

// IDCANCEL is the Abort button here, so its text is separate from the Cancel of the settings
// dialogs.
const orvia::common::DialogControlKey kSearchingKeys[] = {
    {IDC_LABEL_SEARCHINGMSG, "IDC_LABEL_SEARCHINGMSG"},
    {IDC_LABEL_SEARCHBITMAP, "IDC_LABEL_SEARCHBITMAP"},
    {IDC_PRGRS_SEARCH, "IDC_PRGRS_SEARCH"},
    {IDC_LABEL_LINE, "IDC_LABEL_LINE"},
    {IDCANCEL, "IDCANCEL"},
};

// The name, version and company labels have keys as well, so the language file can replace even
// the product name shown.
const orvia::common::DialogControlKey kAboutKeys[] = {
    {IDC_LABEL_DLGABOUTICON, "IDC_LABEL_DLGABOUTICON"},
    {IDC_LABEL_APPNAME, "IDC_LABEL_APPNAME"},
    {IDC_LABEL_VERSION, "IDC_LABEL_VERSION"},
    {IDC_LABEL_COMPANY, "IDC_LABEL_COMPANY"},
    {IDOK, "IDOK"},
};

} // namespace

// Has to run before the first dialog is created or built-in text is looked up. Repeated calls do
// nothing, and a second thread waits until the first has finished, so it never sees half the
// tables registered. Should a registration throw, the flag stays unset and the next call tries
// again.
void registerResources() {
    static std::once_flag once;
    std::call_once(once, [] {
        AfxRegisterDialogs(kDialogs);
        AfxRegisterStringTable(kStrings);
    });
}

// A writable view of the one shared array, not a copy: what one caller changes in an entry, later
// callers see.
std::span<_res_def> messageDefinitions() {
    return g_messages;
}
// Writable and shared in the same way as messageDefinitions().
std::span<_res_def> tooltipDefinitions() {
    return g_tooltips;
}
// The control tables are lent out read-only and stay valid for the whole run, so a caller may keep
// the span.
std::span<const orvia::common::DialogControlKey> searchSettingControls() {
    return kSearchSettingKeys;
}
std::span<const orvia::common::DialogControlKey> statwatchSettingControls() {
    return kStatwatchSettingKeys;
}
std::span<const orvia::common::DialogControlKey> searchingControls() {
    return kSearchingKeys;
}
std::span<const orvia::common::DialogControlKey> aboutControls() {
    return kAboutKeys;
}

} // namespace orvia::monitor::statlist
