/*
 * Describes the checker's four dialogs and its message texts as constant tables and registers them
 * under their ids. A template gives the window's style, place, size, caption and font, followed by
 * its controls. The dialog classes refer to a template only by its id, through kDialogs, and find
 * its controls by their ids, so a control removed here breaks the code that looks it up.
 */
#include "setup/addrcheck/ui/dialog_templates.h"

#include "setup/addrcheck/address_check.h"

#include "platform/mfc/dialog.h"

namespace orvia::setup::addrcheck {

namespace {

constexpr DWORD kTab = WS_TABSTOP;
constexpr const char* kCaption = "IP Address Checker for Arventa Orvalis";

// WS_VISIBLE is needed because this dialog is opened with Create, which does not show a window by
// itself. It has no system menu and no button, so the code that opens it must also close it.
const DialogTemplate kProgress{
    WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_MODALFRAME,
    0,
    0,
    0,
    250,
    45,
    kCaption,
    "Arial",
    9,
    {{IDC_MESSAGE, WC_STATIC, "Checking IP addresses of supported device.\n\nPlease wait...", 0, 40,
      7, 200, 32},
     {IDC_STATIC_ICON, WC_STATIC, "", SS_ICON, 10, 10, 21, 20}}};

// The list's right edge is 7 + 253 = 260, and so is Cancel's at 210 + 50, which leaves a margin of
// 7 in the width of 267. The list has no sort style, so rows stay in the order they were added.
const DialogTemplate kManual{
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0,
    0,
    0,
    267,
    89,
    kCaption,
    "Arial",
    9,
    {{IDC_MESSAGE, WC_STATIC, "Please select a printer driver you change.", 0, 7, 7, 253, 10},
     {IDC_LIST_DRIVER, WC_LISTBOX, "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | kTab, 7, 20, 253, 44},
     {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | kTab, 154, 68, 50, 14},
     {IDCANCEL, WC_BUTTON, "Cancel", kTab, 210, 68, 50, 14}}};

// The %s in the label is filled with the printer's name when the dialog opens. WS_GROUP on the
// first radio button starts the group that the second one belongs to.
const DialogTemplate kSearch{
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0,
    0,
    0,
    270,
    190,
    kCaption,
    "Arial",
    9,
    {{IDC_STATIC_SELECT, WC_STATIC,
      "Select a network device for the following printer driver.\n        '%s'", 0, 7, 7, 256, 20},
     {IDC_RADIO_AUTO, WC_BUTTON, "Select in the searched &list",
      BS_AUTORADIOBUTTON | WS_GROUP | kTab, 7, 30, 180, 10},
     {IDC_BUTTON_SEARCH, WC_BUTTON, "&Search", kTab, 213, 28, 50, 14},
     {IDC_LIST_DEVICE, WC_LISTVIEW, "",
      LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | kTab, 17, 45, 246, 90},
     {IDC_RADIO_MANUAL, WC_BUTTON, "&Direct input", BS_AUTORADIOBUTTON, 7, 141, 180, 10},
     {IDC_STATIC_IP, WC_STATIC, "&IP Address:", 0, 17, 156, 50, 10},
     {IDC_IPADDRESS, WC_IPADDRESS, "", kTab, 70, 154, 100, 13},
     {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | kTab, 157, 172, 50, 14},
     {IDCANCEL, WC_BUTTON, "Cancel", kTab, 213, 172, 50, 14}}};

// "&Change" carries IDOK and "&Finish" carries IDCANCEL, so askChange is true only for Change.
// Finish is the default button, so Enter does not start a change.
const DialogTemplate kChange{
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0,
    0,
    0,
    267,
    55,
    kCaption,
    "Arial",
    9,
    {{IDC_MESSAGE, WC_STATIC,
      "Supported device was not found.\nWhen you changed the device, you can select other one "
      "by 'Change' button.",
      0, 7, 7, 253, 24},
     {IDCANCEL, WC_BUTTON, "&Finish", BS_DEFPUSHBUTTON | kTab, 154, 35, 50, 14},
     {IDOK, WC_BUTTON, "&Change", kTab, 210, 35, 50, 14}}};

const DialogResource kDialogs[] = {{IDD_PROGRESS, &kProgress},
                                   {IDD_MANUAL, &kManual},
                                   {IDD_SEARCH, &kSearch},
                                   {IDD_CHANGE, &kChange}};

// Texts lists these same five ids with their ini keys, so a new message needs an entry in both
// places.
const StringResource kStrings[] = {
    {IDS_CAPTION, kCaption},
    {IDS_NOCHANGE, "IP address has already set properly."},
    {IDS_ACCESSDENIED,
     "There is no privilege to change the registry. \nYou must log in as an administrator."},
    {IDS_OKCHANGE, "IP address was changed automatically."},
    {IDS_NODEVICE, "No device was found."}};

} // namespace

// Several places call this before using a dialog or text. The static is initialized on the first
// call only, so later calls register nothing again.
void registerResources() {
    static const bool done = [] {
        AfxRegisterDialogs(kDialogs);
        AfxRegisterStringTable(kStrings);
        return true;
    }();
    (void)done;
}

} // namespace orvia::setup::addrcheck
