// The settings program's resources: dialog and control ids, the built-in texts with the keys
// of its language INI, and the dialog templates of the sheet's pages and dialogs.
#pragma once

#include "common/ResIni.h"
#include "platform/mfc/resources.h"

#include <span>

namespace orvia::launcher::res {

// Dialogs.
inline constexpr UINT IDD_PROPPAGE_LAUNCH_SETTING = 249;
inline constexpr UINT IDD_PROPPAGE_SCAN_SETTING = 250;
inline constexpr UINT IDD_TABDLG_DEVICE_SETTING = 255;
inline constexpr UINT IDD_DIALOG_ADDAPP = 132;
inline constexpr UINT IDD_DIALOG_DELAPP = 256;
inline constexpr UINT IDR_MAINFRAME = 128; // the program's icon

// Texts (section "Message").
inline constexpr UINT IDS_TABTITLE_VIEWER = 102; // ... 106 Custom, in destination order
inline constexpr UINT IDS_SCANTYPE_TXT = 107;
inline constexpr UINT IDS_SCANTYPE_GRAPHIC = 108;
inline constexpr UINT IDS_SCANTYPE_PHOTO = 109;
inline constexpr UINT IDS_SCANTYPE_COLOR = 110;
inline constexpr UINT IDS_RESOLUTION = 111;
inline constexpr UINT IDS_SCANSIZE_A4 = 112;
inline constexpr UINT IDS_SCANSIZE_LETTER = 113;
inline constexpr UINT IDS_SCANSIZE_LEGAL = 114;
inline constexpr UINT IDS_FILETYPE_PDF = 115;
inline constexpr UINT IDS_FILETYPE_JPG = 116;
inline constexpr UINT IDS_FILETYPE_TIFF = 117;
inline constexpr UINT IDS_FILETYPE_BMP = 118;
inline constexpr UINT IDS_FILEEXTENSION = 119;
inline constexpr UINT IDS_TITLE_FILESELECT = 120;
inline constexpr UINT IDS_TITLE_OCRSELECT = 121;
inline constexpr UINT IDS_MSG_MODELCHANGE = 123;
inline constexpr UINT IDS_FOLDERDLG_MSG = 124;
inline constexpr UINT IDS_CAPTION = 125;
inline constexpr UINT IDS_ADDNUM_TABSIZE_TOP = 126;
inline constexpr UINT IDS_ADDNUM_TABSIZE_BTM = 127;
inline constexpr UINT IDS_ADDAPPERR = 128;
inline constexpr UINT IDS_NOTEXIST_OCRPATH = 130;

// General page.
inline constexpr int IDC_STATIC_OCRSETTING = 1003;
inline constexpr int IDC_STATIC_LAUNCHDISP = 1004;
inline constexpr int IDC_BUTTON_OCRPATH_BROWSE = 1001;
inline constexpr int IDC_STATIC_LISTUPPCNAME = 1005;
inline constexpr int IDC_STATIC_LISTUP = 1006;
inline constexpr int IDC_STATIC_PCNAME = 1007;
inline constexpr int IDC_RADIO_LISTUPON = 1008;
inline constexpr int IDC_RADIO_LISTUPOFF = 1009;
inline constexpr int IDC_STATIC_OCRPATH = 1055;
inline constexpr int IDC_EDIT_OCRPATH = 1057;
inline constexpr int IDC_EDIT_PCNAME = 1058;
inline constexpr int IDC_RADIO_ORIGINAL = 1059;
inline constexpr int IDC_RADIO_STANDARD = 1060;

// Scan page.
inline constexpr int IDC_STATIC_DEVNAME = 1023;
inline constexpr int IDC_TAB_APP_SETTING = 1032;
inline constexpr int IDC_STATIC_LINE = 1045;
inline constexpr int IDS_STATIC_ORVSCANSETTING = 1046;
inline constexpr int IDC_STATIC_SAVETO = 1052;
inline constexpr int IDC_EDIT_SAVETO = 1053;
inline constexpr int IDC_BUTTON_BROWSE = 1054;
inline constexpr int IDC_STATIC_DEVICE = 1055;
inline constexpr int IDC_BUTTON_SELDEV = 1057;

// Destination dialog.
inline constexpr int IDC_STATIC_SCANSETTING = 1010;
inline constexpr int IDC_STATIC_DARK = 1011;
inline constexpr int IDC_STATIC_LIGHT = 1012;
inline constexpr int IDC_STATIC_LOW = 1013;
inline constexpr int IDC_STATIC_HIGH = 1014;
inline constexpr int IDC_CHECK_ISSHOWTWAIN = 1015;
inline constexpr int IDC_BUTTON_DEFAULT = 1016;
inline constexpr int IDC_STATIC_FILETYPE = 1035;
inline constexpr int IDC_STATIC_APPLICATION = 1040;
inline constexpr int IDC_COMBO_APPLICATION = 1041;
inline constexpr int IDC_BUTTON_ADD = 1042;
inline constexpr int IDC_COMBO_SCANTYPE = 1043;
inline constexpr int IDC_COMBO_RESOLUTION = 1044;
inline constexpr int IDC_SLIDER_BRIGHT = 1045;
inline constexpr int IDC_COMBO_SCANSIZE = 1046;
inline constexpr int IDC_STATIC_SCANTYPE = 1047;
inline constexpr int IDC_STATIC_CONTRAST = 1048;
inline constexpr int IDC_STATIC_RESOLUTION = 1049;
inline constexpr int IDC_STATIC_SCANSIZE = 1050;
inline constexpr int IDC_COMBO_FILETYPE = 1051;
inline constexpr int IDC_BUTTON_DELETE = 1052;
inline constexpr int IDC_STATIC_BRIGHT = 1053;
inline constexpr int IDC_SLIDER_CONTRAST = 1055;

// Add and delete application dialogs.
inline constexpr int IDC_STATIC_APPNAME = 1017;
inline constexpr int IDC_STATIC_APPPATH = 1018;
inline constexpr int IDC_EDIT_APPNAME = 1019;
inline constexpr int IDC_EDIT_APPPATH = 1020;
inline constexpr int IDC_BROWSE = 1022;

// The sheet's tab control in its INI section.
inline constexpr UINT ID_TABCTRL = 0x3020;

// Registers the dialogs and the built-in texts with the program (once).
void RegisterResources();

// The language INI's message table: one entry per built-in text.
std::span<const _res_def> MessageTable();

// An INI layout entry of every control of a dialog, in template order.
struct DialogLayout {
    const char* section;
    std::span<const _res_def> controls;
};
DialogLayout SheetLayout();
DialogLayout LauncherPageLayout();
DialogLayout ScanPageLayout();
DialogLayout DestinationLayout();
DialogLayout AddAppLayout();
DialogLayout DelAppLayout();

} // namespace orvia::launcher::res
