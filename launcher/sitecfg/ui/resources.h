// sitecfg's resources: command, dialog and control ids, the dialog templates, the program's own
// texts behind the language file, and the language keys of the texts and dialogs.
#pragma once

#include "common/DialogTexts.h"
#include "common/ResIni.h"
#include "platform/mfc/resources.h"

#include <span>

namespace orvia::launcher::sitecfg {

enum TextId : UINT {
    IDR_MAINFRAME = 128,
    IDS_HTTP = 2000,
    IDS_SLASH = 2001,
    IDS_STR_SEARCHRESULT = 2002,
    IDS_START_ERROR = 32817,
    IDS_APP_KEY = 57344,
    IDS_APP_TITLE = 57346,
    IDS_PAGE = 57347,
    // Texts of the [Message] section that have no resource of their own.
    IDS_INVALID_PARAM = 3000,
    IDS_WAIT,
    IDS_ADR_WIDE,
    IDS_TIMEOUT_INAC,
    IDS_SAME_ADDRESS,
    IDS_ADR_TOTAL_KEY,
    IDS_VERSION,
    IDS_COPYRIGHT_YEAR,
    IDS_READY,
    IDS_WARNING,
    IDS_ERROR,
    IDS_POWER_SAVE,
    IDS_POWER_OFF,
    IDS_UNKNOWN,
};

enum Command : UINT {
    ID_MAIN_OPEN = 32771,
    ID_MAIN_ID_BIG_ICON = 32778,
    ID_MAIN_ID_NO_ICON = 32781,
    ID_MAIN_ID_SMALL_ICON = 32784,
    ID_MENU_HELP = 32792,
    ID_MAIN_REFRESH = 32809,
    ID_MAIN_SETTING = 32815,
    ID_MAIN_SEARCH = 32816,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
};

enum DialogId : UINT {
    IDD_ABOUTBOX = 100,
    IDD_SEARCHING = 201,
    IDD_SEARCHSETTING = 202,
};

enum ControlId : int {
    IDC_LIST_PRN = 1000,
    IDC_PGS_SEARCH = 1006,
    IDC_STC_DLGSEARCHING = 1013,
    IDC_RDO_NOFILTER = 1014,
    IDC_RDO_FILTER = 1015,
    IDC_STC_APPNAME = 1016,
    IDC_STC_VERSION = 1017,
    IDC_STC_COMPANY = 1019,
    IDC_IPADDRESS_START = 1023,
    IDC_IPADDRESS_END = 1024,
    IDC_BTN_IPADD = 1026,
    IDC_BTN_IPDEL = 1028,
    IDC_EDT_TIMEOUT = 1029,
    IDC_STC_DLGSERCHSETTING00 = 1030,
    IDC_CHK_RANGE = 1031,
    IDC_RDO_RANGE = 1033,
    IDC_RDO_DIRECT = 1035,
    IDC_IPADDRESS_DIRECT = 1037,
    IDC_STC_DLGSERCHSETTING01 = 1038,
    IDC_STC_DLGSERCHSETTING02 = 1039,
    IDC_SPN_TIMEOUT = 1042,
    IDC_LAB_TIME_OUT = 1073,
    IDC_LAB_SECONDS = 1074,
    IDC_LST_SEARCHIP = 1078,
    IDC_STC_SEARCH_IMG = 1085,
    IDC_BTN_ABORT = 1086,
};

void registerResources();

// The texts of [Message] and the tooltips of [MessageTip].
std::span<_res_def> messageDefinitions();
std::span<_res_def> tooltipDefinitions();

std::span<const orvia::common::DialogControlKey> searchingControls();
std::span<const orvia::common::DialogControlKey> searchSettingControls();
std::span<const orvia::common::DialogControlKey> aboutControls();

} // namespace orvia::launcher::sitecfg
