/*
 * Holds the main and the wait dialog's layout and the string table as constant data and hands them
 * to the resource layer in one call. The tables tie each layout or text to the id it is requested
 * by, so registration has to come before a dialog is created.
 */
#include "scan/modepick/modepick_resources.h"

namespace orvia::modepick {
namespace {

// CBS_SORT orders both lists by text, so a list index need not match the order in which entries
// were added. SS_NOTIFY makes the address line report clicks; the other statics do without it.
const DialogTemplate kMainTemplate{
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0,
    0,
    0,
    255,
    132,
    "Operating Instructions",
    nullptr,
    9,
    {
        {IDC_STATIC_MODEL, WC_STATIC, "&Model :", 0, 10, 12, 60, 8},
        {IDC_COMBO_MODEL, WC_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_SORT | WS_TABSTOP, 75, 10, 170,
         80},
        {IDC_STATIC_LANGUAGE, WC_STATIC, "&Language :", 0, 10, 32, 60, 8},
        {IDC_COMBO_LANGUAGE, WC_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_SORT | WS_TABSTOP, 75, 30, 170,
         80},
        {IDC_STATIC_INSTRUCTIONS, WC_STATIC,
         "For viewing the operating instructions, Adobe Reader must be installed.\n"
         "If it is not installed download it from the Adobe website.",
         0, 10, 52, 235, 24},
        {IDC_STATIC_ADOBEDOWNLOAD, WC_STATIC, "Download Adobe(R) Reader(R)", 0, 10, 80, 235, 8},
        {IDC_STATIC_ADOBEWEBSITE, WC_STATIC, "https://get.adobe.com/reader/", SS_NOTIFY, 10, 92,
         235, 8},
        {IDC_BUTTON_VIEW, WC_BUTTON, "&View", WS_TABSTOP, 85, 110, 50, 14},
        {IDC_BUTTON_INSTALL, WC_BUTTON, "&Install", BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 110, 50,
         14},
        {IDCANCEL, WC_BUTTON, "Cancel", WS_TABSTOP, 195, 110, 50, 14},
    }};

// Has no button and no system menu, so it offers no control for ending the wait. WS_VISIBLE shows
// it on creation without a separate ShowWindow.
const DialogTemplate kWaitTemplate{
    WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_MODALFRAME,
    0,
    0,
    0,
    200,
    50,
    "Operating Instructions",
    nullptr,
    9,
    {
        {IDC_STATIC_WAIT, WC_STATIC,
         "Installation of operating instructions is in progress.\nPlease wait...", SS_CENTER, 10,
         12, 180, 24},
    }};

const DialogResource kDialogs[] = {{IDD_MODEPICK_DIALOG, &kMainTemplate},
                                   {IDD_PROGRESS, &kWaitTemplate}};

const StringResource kStrings[] = {
    {IDS_TITLE, "Operating Instructions"},
    {IDS_ERR_CRT, "The specified file is not found."},
    {IDS_ADOBEWEBSITE, "https://get.adobe.com/reader/"},
    {IDS_ERR_WEB, "You can't open the web site."},
};

} // namespace

void RegisterModepickResources() {
    AfxRegisterDialogs(kDialogs);
    AfxRegisterStringTable(kStrings);
}

} // namespace orvia::modepick
