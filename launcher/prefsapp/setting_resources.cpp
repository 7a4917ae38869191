// The settings program's dialog templates and built-in texts. Every text and position can be
// replaced from the language INI (prefsapp.INI beside the program) by the key named here.
#include "launcher/prefsapp/setting_resources.h"

#include "platform/mfc/control_ids.h"
#include "platform/mfc/propsheet.h"

#include <mutex>

namespace orvia::launcher::res {
namespace {

// Labels and frames leave out WS_TABSTOP, so the Tab key passes over them and stops at the fields
// and buttons.
constexpr DWORD kLabel = SS_LEFT;
constexpr DWORD kGroup = BS_GROUPBOX;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// CBS_DROPDOWNLIST permits a choice from the list but no typing, so the value is one of the
// entries offered or none.
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
// Automatic radio buttons clear the others of their group, and a group runs from one WS_GROUP
// control to the next; the order of the rows in a template therefore matters.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
constexpr DWORD kSlider = WS_TABSTOP;
// A property sheet shows the page's caption as the text of its tab.
constexpr DWORD kPage = WS_CHILD | WS_CAPTION | DS_3DLOOK;
constexpr DWORD kModal = DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// Original carries WS_GROUP and Windows Standard does not, so the two exclude each other; the
// WS_GROUP on the OCR frame ends their group. The On and Off pair works the same way and ends at
// the PC name label.
const DialogTemplate kLauncherPage{
    kPage,
    0,
    0,
    0,
    250,
    150,
    "General",
    "Arial",
    9,
    {
        {IDC_STATIC_LAUNCHDISP, WC_BUTTON, "Launcher display setting", kGroup, 7, 7, 236, 34},
        {IDC_RADIO_ORIGINAL, WC_BUTTON, "Original", kRadio | WS_GROUP, 20, 21, 90, 10},
        {IDC_RADIO_STANDARD, WC_BUTTON, "Windows Standard", kRadio, 120, 21, 110, 10},
        {IDC_STATIC_OCRSETTING, WC_BUTTON, "OCR setting", kGroup | WS_GROUP, 7, 46, 236, 36},
        {IDC_STATIC_OCRPATH, WC_STATIC, "OCR Path :", kLabel, 15, 62, 45, 8},
        {IDC_EDIT_OCRPATH, WC_EDIT, "", kEdit, 62, 60, 122, 12},
        {IDC_BUTTON_OCRPATH_BROWSE, WC_BUTTON, "Browse...", kPush, 188, 59, 50, 14},
        {IDC_STATIC_LISTUPPCNAME, WC_BUTTON, "PC Name list up on device", kGroup, 7, 87, 236, 52, 0,
         true},
        {IDC_STATIC_LISTUP, WC_STATIC, "List up :", kLabel, 15, 102, 45, 8, 0, true},
        {IDC_RADIO_LISTUPON, WC_BUTTON, "On", kRadio | WS_GROUP, 62, 101, 40, 10, 0, true},
        {IDC_RADIO_LISTUPOFF, WC_BUTTON, "Off", kRadio, 110, 101, 40, 10, 0, true},
        {IDC_STATIC_PCNAME, WC_STATIC, "PC name :", kLabel | WS_GROUP, 15, 121, 45, 8, 0, true},
        {IDC_EDIT_PCNAME, WC_EDIT, "", kEdit, 62, 119, 122, 12, 0, true},
    }};

// The tab control covers y 43 to 181 (43 + 138), and the device row starts below it at 184. Its
// 248 by 138 units have room for the 244 by 104 of kDestination. The device name is a sunken label
// and not an edit field, so it cannot be typed over.
const DialogTemplate kScanPage{
    kPage,
    0,
    0,
    0,
    262,
    204,
    "Scan",
    "Arial",
    9,
    {
        {IDC_STATIC_SAVETO, WC_STATIC, "Save to :", kLabel, 7, 9, 40, 8},
        {IDC_EDIT_SAVETO, WC_EDIT, "", kEdit, 50, 7, 150, 12},
        {IDC_BUTTON_BROWSE, WC_BUTTON, "Browse...", kPush, 205, 6, 50, 14},
        {IDC_STATIC_LINE, WC_STATIC, "", SS_ETCHEDHORZ, 7, 26, 248, 1},
        {IDS_STATIC_ORVSCANSETTING, WC_STATIC, "Orvia Scan Settings :", kLabel, 7, 32, 120, 8},
        {IDC_TAB_APP_SETTING, WC_TABCONTROL, "", WS_TABSTOP, 7, 43, 248, 138},
        {IDC_STATIC_DEVICE, WC_STATIC, "Target Device :", kLabel, 7, 187, 55, 8},
        {IDC_STATIC_DEVNAME, WC_STATIC, "", kLabel | SS_SUNKEN, 64, 185, 136, 12},
        {IDC_BUTTON_SELDEV, WC_BUTTON, "Select...", kPush, 205, 184, 50, 14},
    }};

// A child without a caption, hence the null title; DS_CONTROL lets the Tab key move between its
// controls and those of the window around it. The left frame ends at 156 (4 + 152) and the right
// column starts at 160. A combo box's height includes its opened list, which is why 60 units stand
// in rows only 16 apart.
const DialogTemplate kDestination{
    WS_CHILD | DS_CONTROL,
    0,
    0,
    0,
    244,
    104,
    nullptr,
    "Arial",
    9,
    {
        {IDC_STATIC_SCANSETTING, WC_BUTTON, "Scan settings", kGroup, 4, 2, 152, 100},
        {IDC_STATIC_SCANTYPE, WC_STATIC, "Scan Type :", kLabel, 10, 15, 46, 8},
        {IDC_COMBO_SCANTYPE, WC_COMBOBOX, "", kList, 58, 13, 92, 60},
        {IDC_STATIC_RESOLUTION, WC_STATIC, "Resolution :", kLabel, 10, 31, 46, 8},
        {IDC_COMBO_RESOLUTION, WC_COMBOBOX, "", kList, 58, 29, 92, 60},
        {IDC_STATIC_SCANSIZE, WC_STATIC, "Scan Size :", kLabel, 10, 47, 46, 8},
        {IDC_COMBO_SCANSIZE, WC_COMBOBOX, "", kList, 58, 45, 92, 60},
        {IDC_STATIC_BRIGHT, WC_STATIC, "Brightness:", kLabel, 10, 63, 46, 8},
        {IDC_SLIDER_BRIGHT, TRACKBAR_CLASS, "", kSlider, 78, 61, 50, 12},
        {IDC_STATIC_DARK, WC_STATIC, "Dark", kLabel, 58, 63, 19, 8},
        {IDC_STATIC_LIGHT, WC_STATIC, "Light", kLabel, 129, 63, 22, 8},
        {IDC_STATIC_CONTRAST, WC_STATIC, "Contrast :", kLabel, 10, 77, 46, 8},
        {IDC_SLIDER_CONTRAST, TRACKBAR_CLASS, "", kSlider, 78, 75, 50, 12},
        {IDC_STATIC_LOW, WC_STATIC, "Low", kLabel, 58, 77, 19, 8},
        {IDC_STATIC_HIGH, WC_STATIC, "High", kLabel, 129, 77, 22, 8},
        {IDC_CHECK_ISSHOWTWAIN, WC_BUTTON, "Show Scan User Interface", BS_AUTOCHECKBOX | WS_TABSTOP,
         10, 89, 142, 10},
        {IDC_STATIC_FILETYPE, WC_BUTTON, "File Type", kGroup, 160, 2, 80, 30},
        {IDC_COMBO_FILETYPE, WC_COMBOBOX, "", kList, 166, 14, 68, 60},
        {IDC_STATIC_APPLICATION, WC_BUTTON, "Application", kGroup, 160, 35, 80, 48, 0, true},
        {IDC_COMBO_APPLICATION, WC_COMBOBOX, "", kList, 166, 47, 68, 80, 0, true},
        {IDC_BUTTON_ADD, WC_BUTTON, "Add...", kPush, 166, 64, 33, 14, 0, true},
        {IDC_BUTTON_DELETE, WC_BUTTON, "Delete...", kPush | WS_DISABLED, 201, 64, 33, 14, 0, true},
        {IDC_BUTTON_DEFAULT, WC_BUTTON, "Default", kPush, 190, 88, 50, 14},
    }};

// OK starts disabled, so the dialog's code has to enable it before an entry can be confirmed.
const DialogTemplate kAddApp{
    kModal,
    0,
    0,
    0,
    220,
    78,
    "Add application",
    "Arial",
    9,
    {
        {IDC_STATIC_APPNAME, WC_STATIC, "Application name :", kLabel, 7, 9, 70, 8},
        {IDC_EDIT_APPNAME, WC_EDIT, "", kEdit, 80, 7, 133, 12},
        {IDC_STATIC_APPPATH, WC_STATIC, "Application path :", kLabel, 7, 27, 70, 8},
        {IDC_EDIT_APPPATH, WC_EDIT, "", kEdit, 80, 25, 90, 12},
        {IDC_BROWSE, WC_BUTTON, "Browse...", kPush, 173, 24, 40, 14},
        {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_DISABLED, 109, 57, 50, 14},
        {IDCANCEL, WC_BUTTON, "Cancel", kPush, 163, 57, 50, 14},
    }};

// The application is picked from a list and its path is only shown; OK is enabled from the start.
// IDC_COMBO_APPLICATION also names a control of kDestination, as ids need to differ only within
// one dialog.
const DialogTemplate kDelApp{
    kModal,
    0,
    0,
    0,
    220,
    78,
    "Delete application",
    "Arial",
    9,
    {
        {IDC_STATIC_APPNAME, WC_STATIC, "Application name :", kLabel, 7, 9, 70, 8},
        {IDC_COMBO_APPLICATION, WC_COMBOBOX, "", kList, 80, 7, 133, 80},
        {IDC_STATIC_APPPATH, WC_STATIC, "Application path :", kLabel, 7, 27, 70, 8},
        {IDC_EDIT_APPPATH, WC_EDIT, "", kEdit | ES_READONLY, 80, 25, 133, 12},
        {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 109, 57, 50, 14},
        {IDCANCEL, WC_BUTTON, "Cancel", kPush, 163, 57, 50, 14},
    }};

// Gives each template the id it is registered under. The rows hold pointers to the templates
// above, which exist for the whole run of the program.
const DialogResource kDialogs[] = {
    {IDD_PROPPAGE_LAUNCH_SETTING, &kLauncherPage},
    {IDD_PROPPAGE_SCAN_SETTING, &kScanPage},
    {IDD_TABDLG_DEVICE_SETTING, &kDestination},
    {IDD_DIALOG_ADDAPP, &kAddApp},
    {IDD_DIALOG_DELAPP, &kDelApp},
};

// The ids are the same as in kMessages, with 122 and 129 absent from both. A replacement for 111
// must keep its %d, which turns 300 into "300 dpi", and one for 119 its bars: they separate
// description and pattern, and two of them end the filter. Entries 126 and 127 are numbers written
// as text.
const StringResource kStrings[] = {
    {102, "Viewer"},
    {103, "File"},
    {104, "E-Mail"},
    {105, "OCR"},
    {106, "Custom"},
    {107, "Black/White"},
    {108, "B/W Graphic"},
    {109, "Grayscale"},
    {110, "Color"},
    {111, "%d dpi"},
    {112, "A4"},
    {113, "Letter"},
    {114, "Legal"},
    {115, "PDF"},
    {116, "JPEG"},
    {117, "TIFF"},
    {118, "BMP"},
    {119, "Programs (*.exe)|*.exe|All Files (*.*)|*.*||"},
    {120, "Select Application"},
    {121, "Select OCR Application"},
    {123, "Device Model was changed. Save the current settings?"},
    {124, "Select a folder to which scanned files are saved."},
    {125, "Settings"},
    {126, "18"},
    {127, "18"},
    {128, "The specified pass doesn't exist.\nDo you register?"},
    {130, "The specified pass doesn't exist."},
};

// Each row names the INI section and key that can replace the text of the same id in kStrings. A
// key respelled here would no longer match the one in an existing language file.
const _res_def kMessages[] = {
    {102, "Message", "IDS_TABTITLE_VIEWER"},
    {103, "Message", "IDS_TABTITLE_FILE"},
    {104, "Message", "IDS_TABTITLE_EMAIL"},
    {105, "Message", "IDS_TABTITLE_OCR"},
    {106, "Message", "IDS_TABTITLE_CUSTOM"},
    {107, "Message", "IDS_SCANTYPE_TXT"},
    {108, "Message", "IDS_SCANTYPE_GRAPHIC"},
    {109, "Message", "IDS_SCANTYPE_PHOTO"},
    {110, "Message", "IDS_SCANTYPE_COLOR"},
    {111, "Message", "IDS_RESOLUTION"},
    {112, "Message", "IDS_SCANSIZE_A4"},
    {113, "Message", "IDS_SCANSIZE_LETTER"},
    {114, "Message", "IDS_SCANSIZE_LEGAL"},
    {115, "Message", "IDS_FILETYPE_PDF,"},
    {116, "Message", "IDS_FILETYPE_JPG"},
    {117, "Message", "IDS_FILETYPE_TIFF"},
    {118, "Message", "IDS_FILETYPE_BMP"},
    {119, "Message", "IDS_FILEEXTENSION"},
    {120, "Message", "IDS_TITLE_FILESELECT"},
    {121, "Message", "IDS_TITLE_OCRSELECT"},
    {123, "Message", "IDS_MSG_MODELCHANGE"},
    {124, "Message", "IDS_FOLDERDLG_MSG"},
    {125, "Message", "IDS_CAPTION"},
    {126, "Message", "IDS_ADDNUM_TABSIZE_TOP"},
    {127, "Message", "IDS_ADDNUM_TABSIZE_BTM"},
    {128, "Message", "IDS_ADDAPPERR"},
    {130, "Message", "IDS_NOTEXIST_OCRPATH"},
};

// The sheet's own buttons belong to no template here; the table only says under which keys they
// can be replaced.
const _res_def kSheet[] = {
    {IDOK, "IDD_PROPSHEET", "IDOK"},
    {IDCANCEL, "IDD_PROPSHEET", "IDCANCEL"},
    {ID_APPLY_NOW, "IDD_PROPSHEET", "ID_APPLY_NOW"},
    {IDHELP, "IDD_PROPSHEET", "IDHELP"},
};

// One constant serves the rows and the layout function, so both name the same section.
constexpr const char* kLaunchSection = "IDD_PROPPAGE_LAUNCH_SETTING";
// Has a row for each control of kLauncherPage, in the same order; a control added to the template
// needs one here before the INI can reach it.
const _res_def kLauncher[] = {
    {IDC_STATIC_LAUNCHDISP, kLaunchSection, "IDC_STATIC_LAUNCHDISP"},
    {IDC_RADIO_ORIGINAL, kLaunchSection, "IDC_RADIO_ORIGINAL"},
    {IDC_RADIO_STANDARD, kLaunchSection, "IDC_RADIO_STANDARD"},
    {IDC_STATIC_OCRSETTING, kLaunchSection, "IDC_STATIC_OCRSETTING"},
    {IDC_STATIC_OCRPATH, kLaunchSection, "IDC_STATIC_OCRPATH"},
    {IDC_EDIT_OCRPATH, kLaunchSection, "IDC_EDIT_OCRPATH"},
    {IDC_BUTTON_OCRPATH_BROWSE, kLaunchSection, "IDC_BUTTON_OCRPATH_BROWSE"},
    {IDC_STATIC_LISTUPPCNAME, kLaunchSection, "IDC_STATIC_LISTUPPCNAME"},
    {IDC_STATIC_LISTUP, kLaunchSection, "IDC_STATIC_LISTUP"},
    {IDC_RADIO_LISTUPON, kLaunchSection, "IDC_RADIO_LISTUPON"},
    {IDC_RADIO_LISTUPOFF, kLaunchSection, "IDC_RADIO_LISTUPOFF"},
    {IDC_STATIC_PCNAME, kLaunchSection, "IDC_STATIC_PCNAME"},
    {IDC_EDIT_PCNAME, kLaunchSection, "IDC_EDIT_PCNAME"},
};

constexpr const char* kScanSection = "IDD_PROPPAGE_SCAN_SETTING";
// Controls without a text of their own, such as the line and the edit field, are listed because
// their positions can be replaced as well. IDS_STATIC_ORVSCANSETTING is a control's id despite its
// prefix.
const _res_def kScan[] = {
    {IDC_STATIC_SAVETO, kScanSection, "IDC_STATIC_SAVETO"},
    {IDC_EDIT_SAVETO, kScanSection, "IDC_EDIT_SAVETO"},
    {IDC_BUTTON_BROWSE, kScanSection, "IDC_BUTTON_BROWSE"},
    {IDC_STATIC_LINE, kScanSection, "IDC_STATIC_LINE"},
    {IDS_STATIC_ORVSCANSETTING, kScanSection, "IDS_STATIC_ORVSCANSETTING"},
    {IDC_TAB_APP_SETTING, kScanSection, "IDC_TAB_APP_SETTING"},
    {IDC_STATIC_DEVICE, kScanSection, "IDC_STATIC_DEVICE"},
    {IDC_STATIC_DEVNAME, kScanSection, "IDC_STATIC_DEVNAME"},
    {IDC_BUTTON_SELDEV, kScanSection, "IDC_BUTTON_SELDEV"},
};

constexpr const char* kTabSection = "IDD_TABDLG_DEVICE_SETTING";
// Matches the controls of kDestination one to one, frames and slider end labels included.
const _res_def kTab[] = {
    {IDC_STATIC_SCANSETTING, kTabSection, "IDC_STATIC_SCANSETTING"},
    {IDC_STATIC_SCANTYPE, kTabSection, "IDC_STATIC_SCANTYPE"},
    {IDC_COMBO_SCANTYPE, kTabSection, "IDC_COMBO_SCANTYPE"},
    {IDC_STATIC_RESOLUTION, kTabSection, "IDC_STATIC_RESOLUTION"},
    {IDC_COMBO_RESOLUTION, kTabSection, "IDC_COMBO_RESOLUTION"},
    {IDC_STATIC_SCANSIZE, kTabSection, "IDC_STATIC_SCANSIZE"},
    {IDC_COMBO_SCANSIZE, kTabSection, "IDC_COMBO_SCANSIZE"},
    {IDC_STATIC_BRIGHT, kTabSection, "IDC_STATIC_BRIGHT"},
    {IDC_SLIDER_BRIGHT, kTabSection, "IDC_SLIDER_BRIGHT"},
    {IDC_STATIC_DARK, kTabSection, "IDC_STATIC_DARK"},
    {IDC_STATIC_LIGHT, kTabSection, "IDC_STATIC_LIGHT"},
    {IDC_STATIC_CONTRAST, kTabSection, "IDC_STATIC_CONTRAST"},
    {IDC_SLIDER_CONTRAST, kTabSection, "IDC_SLIDER_CONTRAST"},
    {IDC_STATIC_LOW, kTabSection, "IDC_STATIC_LOW"},
    {IDC_STATIC_HIGH, kTabSection, "IDC_STATIC_HIGH"},
    {IDC_CHECK_ISSHOWTWAIN, kTabSection, "IDC_CHECK_ISSHOWTWAIN"},
    {IDC_STATIC_FILETYPE, kTabSection, "IDC_STATIC_FILETYPE"},
    {IDC_COMBO_FILETYPE, kTabSection, "IDC_COMBO_FILETYPE"},
    {IDC_STATIC_APPLICATION, kTabSection, "IDC_STATIC_APPLICATION"},
    {IDC_COMBO_APPLICATION, kTabSection, "IDC_COMBO_APPLICATION"},
    {IDC_BUTTON_ADD, kTabSection, "IDC_BUTTON_ADD"},
    {IDC_BUTTON_DELETE, kTabSection, "IDC_BUTTON_DELETE"},
    {IDC_BUTTON_DEFAULT, kTabSection, "IDC_BUTTON_DEFAULT"},
};

constexpr const char* kAddSection = "IDD_DIALOG_ADDAPP";
// Several of these ids and keys appear in kDel too; the section tells the two dialogs apart.
const _res_def kAdd[] = {
    {IDC_STATIC_APPNAME, kAddSection, "IDC_STATIC_APPNAME"},
    {IDC_EDIT_APPNAME, kAddSection, "IDC_EDIT_APPNAME"},
    {IDC_STATIC_APPPATH, kAddSection, "IDC_STATIC_APPPATH"},
    {IDC_EDIT_APPPATH, kAddSection, "IDC_EDIT_APPPATH"},
    {IDC_BROWSE, kAddSection, "IDC_BROWSE"},
    {IDOK, kAddSection, "IDOK"},
    {IDCANCEL, kAddSection, "IDCANCEL"},
};

constexpr const char* kDelSection = "IDD_DIALOG_DELAPP";
// The combo box is looked up as IDC_EDIT_APPNAME, the key kAdd uses for its edit field, so here id
// and key differ.
const _res_def kDel[] = {
    {IDC_STATIC_APPNAME, kDelSection, "IDC_STATIC_APPNAME"},
    {IDC_COMBO_APPLICATION, kDelSection, "IDC_EDIT_APPNAME"},
    {IDC_STATIC_APPPATH, kDelSection, "IDC_STATIC_APPPATH"},
    {IDC_EDIT_APPPATH, kDelSection, "IDC_EDIT_APPPATH"},
    {IDOK, kDelSection, "IDOK"},
    {IDCANCEL, kDelSection, "IDCANCEL"},
};

} // namespace

// Makes the templates and texts known under their ids, so it has to run before one of them is
// used. Further calls do nothing, and a call from another thread waits until the first has
// finished.
void RegisterResources() {
    static std::once_flag once;
    std::call_once(once, [] {
        AfxRegisterDialogs(kDialogs);
        AfxRegisterStringTable(kStrings);
    });
}

// The result refers to the static table itself and stays valid for the whole run.
std::span<const _res_def> MessageTable() {
    return kMessages;
}

// The section is written out here and again in each row of kSheet, so a change must be made in
// both.
DialogLayout SheetLayout() {
    return {"IDD_PROPSHEET", kSheet};
}
DialogLayout LauncherPageLayout() {
    return {kLaunchSection, kLauncher};
}
DialogLayout ScanPageLayout() {
    return {kScanSection, kScan};
}
DialogLayout DestinationLayout() {
    return {kTabSection, kTab};
}
DialogLayout AddAppLayout() {
    return {kAddSection, kAdd};
}
// Differs from AddAppLayout in section and table, although five of its six control ids are the
// same.
DialogLayout DelAppLayout() {
    return {kDelSection, kDel};
}

} // namespace orvia::launcher::res
