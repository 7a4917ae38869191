// lpdadmin's resource bundle (see manager_resources.h).
#include "devicelink/lpdadmin/manager_resources.h"

#include "devicelink/lpdadmin/message_dialog.h"
#include "platform/base/module.h"

namespace orvia::lpdadmin {
namespace {

// Fallback texts for the ids that message_dialog.cpp lists in kTexts. The "%s" in the failure text
// is a plain marker that messageText replaces with the device's address.
const StringResource kStrings[] = {
    {IDS_MSG_DIALOG_TITLE, "Arventa Orvalis"},
    {IDS_MSG_OK, "OK"},
    {IDS_MSG_CLIENTREG_FAIL_MSG,
     "It was failed to register this PC to Orvalis (%s) for network scan."},
    {IDS_MSG_CLIENTREG_OVER_MSG,
     "Your PC cannot be registered on the fax unit because of the available registered counts "
     "over.\nIf you would like to scan by network operation from the fax unit,\nplease select "
     "'OK' in the Network Scan Setup dialog box after another PC setup changed.\nIf you do not "
     "use this scanning operation, please turn off the setting of this function."},
};

// OLMMSGDLG in dialog units; its texts are set when it opens.
const DialogTemplate kMessageDialog = {
    DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU,
    WS_EX_TOPMOST,
    0,
    0,
    280,
    96,
    "Arventa Orvalis",
    "Arial",
    9,
    {
        {IDC_MSG_MESSAGE, WC_STATIC, "", SS_LEFT, 10, 8, 260, 60},
        {ID_MSG_OK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 115, 74, 50, 14},
    }};

// Holds the strings alone. The dialog template does not pass through the bundle; CMessageDialog
// gets it by reference from messageDialogTemplate().
const ResourceBundle kBundle{kStrings, {}, {}, {}, {}};

} // namespace

ORVIA_RESOURCE_BUNDLE(kBundle)

HINSTANCE managerResources() {
    // The bundle's address is the key to its module, so this must name the same object as the
    // registration above.
    return orvia::base::instanceOf(&kBundle);
}

const DialogTemplate& messageDialogTemplate() {
    return kMessageDialog;
}

} // namespace orvia::lpdadmin
