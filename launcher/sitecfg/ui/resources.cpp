/*
 * Keeps the launcher's dialogs, built-in texts and language keys in static tables, tied together
 * by the numeric ids of resources.h. registerResources passes the templates and the string table
 * to the framework, and the accessors at the end give out spans over the key tables. A key table
 * pairs an id with its name in the language file, so a new translatable control or text needs a
 * row there besides its place in the template or string table. Everything here has static storage,
 * so the spans and template pointers stay valid while the program runs.
 */
#include "launcher/sitecfg/ui/resources.h"

#include "platform/mfc/dialog.h"
#include "platform/mfc/font.h"

#include <mutex>

namespace orvia::launcher::sitecfg {

namespace {

// DS_MODALFRAME without WS_THICKFRAME gives a border that cannot be dragged to a new size, which
// the fixed control positions below rely on.
constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// BS_PUSHBUTTON is 0, so a template can add BS_DEFPUSHBUTTON to this value to get the button that
// Enter presses.
constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kLabel = SS_LEFT;
// UDS_SETBUDDYINT makes the arrows write the number into the buddy edit. There is no UDS_AUTOBUDDY
// here, so the dialog has to name the buddy itself with UDM_SETBUDDY.
constexpr DWORD kSpin = UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_SETBUDDYINT | UDS_NOTHOUSANDS;

// Abort has its own id instead of IDCANCEL, so the standard cancel handling does not see its click
// and the dialog's code must handle it. The picture and the progress bar start without text.
const DialogTemplate kSearching{
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0,
    0,
    0,
    220,
    86,
    "Device searching",
    nullptr,
    0,
    {
        {IDC_STC_SEARCH_IMG, WC_STATIC, "", SS_LEFT, 7, 7, 40, 40},
        {IDC_STC_DLGSEARCHING, WC_STATIC, "Searching a device...", kLabel, 54, 12, 160, 18},
        {IDC_PGS_SEARCH, PROGRESS_CLASS, "", WS_BORDER, 54, 34, 159, 10},
        {IDC_BTN_ABORT, WC_BUTTON, "Abort", kButton | BS_DEFPUSHBUTTON, 84, 62, 52, 14},
    }};

// The order of the controls matters: it sets the Tab order, and a radio group runs from one
// WS_GROUP control to the next. IDC_RDO_RANGE opens a group that reaches past IDC_RDO_DIRECT and
// ends before IDC_IPADDRESS_DIRECT, so checking one of the two radios clears the other. A WS_GROUP
// on a control between them would let both be checked at once. The first group box and its two
// radios have no height, and the dialog hides them when it opens.
const DialogTemplate kSearchSetting{
    kPopup,
    0,
    0,
    0,
    266,
    236,
    "Search settings",
    nullptr,
    0,
    {
        {IDC_STC_DLGSERCHSETTING00, WC_BUTTON, "Kind of searching printer", BS_GROUPBOX, 7, 5, 252,
         0},
        {IDC_RDO_NOFILTER, WC_BUTTON, "All Printer", BS_AUTORADIOBUTTON | WS_GROUP, 15, 5, 0, 0},
        {IDC_RDO_FILTER, WC_BUTTON, "Arventa Printer", BS_AUTORADIOBUTTON, 15, 5, 0, 0},
        {IDC_STC_DLGSERCHSETTING01, WC_BUTTON, "", BS_GROUPBOX, 7, 5, 252, 184},
        {IDC_CHK_RANGE, WC_BUTTON, "Search following IP Address",
         WS_TABSTOP | BS_AUTOCHECKBOX | WS_GROUP, 15, 14, 160, 10},
        {IDC_RDO_RANGE, WC_BUTTON, "IP Address (Range)", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP,
         15, 29, 120, 10},
        {IDC_IPADDRESS_START, WC_EDIT, "", WS_BORDER | WS_TABSTOP, 25, 41, 96, 14},
        {IDC_STC_DLGSERCHSETTING02, WC_STATIC, "-", SS_CENTER, 123, 43, 10, 9},
        {IDC_IPADDRESS_END, WC_EDIT, "", WS_BORDER | WS_TABSTOP, 135, 41, 96, 14},
        {IDC_RDO_DIRECT, WC_BUTTON, "IP Address(Direct)", BS_AUTORADIOBUTTON, 15, 60, 120, 10},
        {IDC_IPADDRESS_DIRECT, WC_EDIT, "", WS_BORDER | WS_TABSTOP | WS_GROUP, 25, 72, 96, 14},
        {IDC_BTN_IPADD, WC_BUTTON, "ADD", kButton, 199, 92, 52, 14},
        {IDC_BTN_IPDEL, WC_BUTTON, "Delete", kButton, 199, 110, 52, 14},
        {IDC_LST_SEARCHIP, WC_LISTVIEW, "",
         WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER, 15, 92, 178,
         90},
        {IDC_LAB_TIME_OUT, WC_STATIC, "Time Out", kLabel, 9, 198, 50, 9},
        {IDC_EDT_TIMEOUT, WC_EDIT, "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 62, 196, 30, 13},
        {IDC_SPN_TIMEOUT, UPDOWN_CLASS, "", kSpin, 92, 196, 10, 13},
        {IDC_LAB_SECONDS, WC_STATIC, "Sec (1-60)", kLabel, 97, 198, 60, 9},
        {IDOK, WC_BUTTON, "OK", kButton | BS_DEFPUSHBUTTON, 150, 216, 52, 14},
        {IDCANCEL, WC_BUTTON, "Cancel", kButton, 207, 216, 52, 14},
    }};

// The version and company lines start empty and take room in the layout, but show nothing until a
// text is set at run time.
const DialogTemplate kAbout{
    kPopup,
    0,
    0,
    0,
    210,
    70,
    "About",
    nullptr,
    0,
    {
        {IDC_STC_APPNAME, WC_STATIC, "Configuration Web Page", kLabel, 12, 10, 190, 9},
        {IDC_STC_VERSION, WC_STATIC, "", kLabel, 12, 22, 190, 9},
        {IDC_STC_COMPANY, WC_STATIC, "", kLabel, 12, 34, 190, 9},
        {IDOK, WC_BUTTON, "OK", kButton | BS_DEFPUSHBUTTON, 79, 50, 52, 14},
    }};

// Ties each dialog id to its template. A dialog class names only the id, as CSearchSettingDlg does
// with IDD_SEARCHSETTING, so a new template needs a row here to be found.
const DialogResource kDialogs[] = {
    {IDD_ABOUTBOX, &kAbout},
    {IDD_SEARCHING, &kSearching},
    {IDD_SEARCHSETTING, &kSearchSetting},
};

// The program's built-in texts by id. Where a text holds %d or %s, a replacement must keep the
// same placeholder, since the argument passed with it does not change. The limits are written out
// as words: the 1 to 60 seconds here must agree with the spin range and the check in
// CSearchSettingDlg, and with the "Sec (1-60)" label. The command ids also serve as text ids, for
// the descriptions of those commands.
const StringResource kStrings[] = {
    {IDR_MAINFRAME, "Configuration Web Page"},
    {IDS_HTTP, "http://"},
    {IDS_SLASH, "/"},
    {IDS_STR_SEARCHRESULT, "%d device(s) found."},
    {IDS_START_ERROR, "Failed to load the setup file.\nThe application will now close.\nPerform "
                      "installation again."},
    {IDS_APP_KEY, "Configuration Web Page"},
    {IDS_APP_TITLE, "Configuration Web Page"},
    {IDS_PAGE, "indexcos.htm"},
    {IDS_INVALID_PARAM, "The command line is not valid."},
    {IDS_WAIT, "Please wait..."},
    {IDS_ADR_WIDE, "The range is reversed or covers more than 255 addresses."},
    {IDS_TIMEOUT_INAC, "Enter a time-out from 1 to 60 seconds."},
    {IDS_SAME_ADDRESS, "The address is already in the list."},
    {IDS_ADR_TOTAL_KEY, "The list cannot cover more than 255 addresses."},
    {IDS_VERSION, "Version %s"},
    {IDS_COPYRIGHT_YEAR, "2007"},
    {IDS_READY, "Ready"},
    {IDS_WARNING, "Warning"},
    {IDS_ERROR, "Error"},
    {IDS_POWER_SAVE, "Power Save"},
    {IDS_POWER_OFF, "Power Off"},
    {IDS_UNKNOWN, "Unknown"},
    {ID_MAIN_OPEN, "Opens the configuration page of the selected devices."},
    {ID_MAIN_SETTING, "Sets up the search."},
    {ID_MAIN_SEARCH, "Searches for devices."},
    {ID_MAIN_REFRESH, "Asks the listed devices for their status again."},
};

// Language file keys for the [Message] section. The table does not mirror kStrings: the toolbar
// icon modes, Exit, About and Help have a key here but no built-in text there, while the URL
// parts, the page name, the settings key and the start error have a text but no key. The array is
// not const because it is handed out as a writable span.
_res_def g_messages[] = {
    {IDS_APP_TITLE, "Message", "IDS_APP_TITLE"},
    {IDS_INVALID_PARAM, "Message", "IDS_INVALID_PARAM"},
    {IDS_WAIT, "Message", "IDS_WAIT"},
    {IDS_ADR_WIDE, "Message", "IDS_ADR_WIDE"},
    {IDS_TIMEOUT_INAC, "Message", "IDS_TIMEOUT_INAC"},
    {IDS_SAME_ADDRESS, "Message", "IDS_SAME_ADDRESS"},
    {IDS_ADR_TOTAL_KEY, "Message", "IDS_ADR_TOTAL_KEY"},
    {IDS_VERSION, "Message", "IDS_VERSION"},
    {IDS_COPYRIGHT_YEAR, "Message", "IDS_COPYRIGHT_YEAR"},
    {IDS_READY, "Message", "IDS_READY"},
    {IDS_WARNING, "Message", "IDS_WARNING"},
    {IDS_ERROR, "Message", "IDS_ERROR"},
    {IDS_POWER_SAVE, "Message", "IDS_POWER_SAVE"},
    {IDS_POWER_OFF, "Message", "IDS_POWER_OFF"},
    {IDS_UNKNOWN, "Message", "IDS_UNKNOWN"},
    {IDS_STR_SEARCHRESULT, "Message", "IDS_STR_SEARCHRESULT"},
    {IDR_MAINFRAME, "Message", "IDR_MAINFRAME"},
    {ID_MAIN_OPEN, "Message", "ID_MAIN_OPEN"},
    {ID_MAIN_SETTING, "Message", "ID_MAIN_SETTING"},
    {ID_MAIN_SEARCH, "Message", "ID_MAIN_SEARCH"},
    {ID_APP_EXIT, "Message", "ID_APP_EXIT"},
    {ID_MAIN_ID_BIG_ICON, "Message", "ID_MAIN_ID_BIG_ICON"},
    {ID_MAIN_ID_SMALL_ICON, "Message", "ID_MAIN_ID_SMALL_ICON"},
    {ID_MAIN_ID_NO_ICON, "Message", "ID_MAIN_ID_NO_ICON"},
    {ID_MAIN_REFRESH, "Message", "ID_MAIN_REFRESH"},
    {ID_APP_ABOUT, "Message", "ID_APP_ABOUT"},
    {ID_MENU_HELP, "Message", "ID_MENU_HELP"},
};

// The same ids and key names as in g_messages, but in section [MessageTip]. They need a table of
// their own because one id here stands for two texts, the description and the tooltip.
_res_def g_tooltips[] = {
    {ID_MAIN_OPEN, "MessageTip", "ID_MAIN_OPEN"},
    {ID_MAIN_SETTING, "MessageTip", "ID_MAIN_SETTING"},
    {ID_MAIN_SEARCH, "MessageTip", "ID_MAIN_SEARCH"},
    {ID_MAIN_REFRESH, "MessageTip", "ID_MAIN_REFRESH"},
};

// Control ids and their key names for the search progress dialog; the template's controls are all
// listed, with or without a text.
const orvia::common::DialogControlKey kSearchingKeys[] = {
    {IDC_BTN_ABORT, "IDC_BTN_ABORT"},
    {IDC_STC_DLGSEARCHING, "IDC_STC_DLGSEARCHING"},
    {IDC_PGS_SEARCH, "IDC_PGS_SEARCH"},
    {IDC_STC_SEARCH_IMG, "IDC_STC_SEARCH_IMG"},
};

// Lists the controls of kSearchSetting except the spin button, which shows no text. The hidden
// printer radios and their group box are included, so a lookup by these keys still finds a control
// for each.
const orvia::common::DialogControlKey kSearchSettingKeys[] = {
    {IDOK, "IDOK"},
    {IDCANCEL, "IDCANCEL"},
    {IDC_STC_DLGSERCHSETTING00, "IDC_STC_DLGSERCHSETTING00"},
    {IDC_RDO_NOFILTER, "IDC_RDO_NOFILTER"},
    {IDC_RDO_FILTER, "IDC_RDO_FILTER"},
    {IDC_CHK_RANGE, "IDC_CHK_RANGE"},
    {IDC_RDO_RANGE, "IDC_RDO_RANGE"},
    {IDC_RDO_DIRECT, "IDC_RDO_DIRECT"},
    {IDC_IPADDRESS_START, "IDC_IPADDRESS_START"},
    {IDC_STC_DLGSERCHSETTING02, "IDC_STC_DLGSERCHSETTING02"},
    {IDC_IPADDRESS_END, "IDC_IPADDRESS_END"},
    {IDC_IPADDRESS_DIRECT, "IDC_IPADDRESS_DIRECT"},
    {IDC_BTN_IPADD, "IDC_BTN_IPADD"},
    {IDC_BTN_IPDEL, "IDC_BTN_IPDEL"},
    {IDC_LST_SEARCHIP, "IDC_LST_SEARCHIP"},
    {IDC_LAB_TIME_OUT, "IDC_LAB_TIME_OUT"},
    {IDC_EDT_TIMEOUT, "IDC_EDT_TIMEOUT"},
    {IDC_LAB_SECONDS, "IDC_LAB_SECONDS"},
    {IDC_STC_DLGSERCHSETTING01, "IDC_STC_DLGSERCHSETTING01"},
};

const orvia::common::DialogControlKey kAboutKeys[] = {
    {IDOK, "IDOK"},
    {IDC_STC_APPNAME, "IDC_STC_APPNAME"},
    {IDC_STC_VERSION, "IDC_STC_VERSION"},
    {IDC_STC_COMPANY, "IDC_STC_COMPANY"},
};

} // namespace

// Can be called repeatedly and from several threads: the first call registers, and callers that
// arrive meanwhile wait until it is done. It has to run before a dialog or text is looked up by
// id.
void registerResources() {
    static std::once_flag once;
    // If the registration throws, the flag stays unset and the next call tries again.
    std::call_once(once, [] {
        AfxRegisterDialogs(kDialogs);
        AfxRegisterStringTable(kStrings);
    });
}

// Gives access to the table itself, not a copy, so a change made through the span is seen by later
// callers.
std::span<_res_def> messageDefinitions() {
    return g_messages;
}
std::span<_res_def> tooltipDefinitions() {
    return g_tooltips;
}
// The control spans are const, unlike the two text spans above, so callers can read these tables
// but not alter them.
std::span<const orvia::common::DialogControlKey> searchingControls() {
    return kSearchingKeys;
}
std::span<const orvia::common::DialogControlKey> searchSettingControls() {
    return kSearchSettingKeys;
}
std::span<const orvia::common::DialogControlKey> aboutControls() {
    return kAboutKeys;
}

} // namespace orvia::launcher::sitecfg
