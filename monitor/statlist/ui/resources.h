// statlist's resources: dialog templates, control and command ids, the string table behind the
// language file, and the text definitions the language file is read with.
#pragma once

#include "common/DialogTexts.h"
#include "common/ResIni.h"
#include "platform/mfc/resources.h"

#include <span>

namespace orvia::monitor::statlist {

// Texts by number.
enum TextId : UINT {
    IDR_MAINFRAME = 128,
    IDR_MSGBOXTITLE = 129,
    IDS_STR_SEARCHRESULT = 300,
    IDS_STR_SEARCHABORT = 301,
    IDS_STR_READY = 304,
    IDS_STR_WARNING = 305,
    IDS_STR_ERROR = 306,
    IDS_STR_UNKNOWN = 307,
    IDS_STR_IPSEPARATOR = 309,
    IDS_STR_WAITFOR = 310,
    IDS_STR_NETWORK = 311,
    IDS_STR_POWER_SAVE = 314,
    IDS_STR_POWER_OFF = 315,
    IDS_STR_ERRMSG_IPRANGE = 501,
    IDS_STR_ERRMSG_IPRANGETOTAL = 502,
    IDS_STR_ERRMSG_ALREADYREGISTIP = 503,
    IDS_STR_VERSIONFORMAT = 998,
};

// Commands of the menu, toolbar and accelerators.
enum Command : UINT {
    IDM_SEARCH = 32771,
    IDM_REFRESH = 32772,
    IDM_HELP = 32773,
    IDM_SEARCHSETTING = 32774,
    IDM_OPENAPP = 32775,
    IDM_STATWATCHSETTING = 32776,
    IDM_BIG_ICON = 32778,
    IDM_NO_ICON = 32781,
    IDM_SMALL_ICON = 32784,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
};

// Dialog templates.
enum DialogId : UINT {
    IDD_ABOUT = 100,
    IDD_DIALOGBAR = 102,
    IDD_SEARCHSETTING = 131,
    IDD_STATWATCHSETTING = 132,
    IDD_SEARCHING = 302,
};

// Controls.
enum ControlId : int {
    IDC_BUTTN_STATWATCHSETTING = 1003,
    // search settings
    IDC_GROUP_SEARCHKIND = 1030,
    IDC_RADIO_NOFILTER = 1031,
    IDC_RADIO_FILTER = 1032,
    IDC_GROUP_IP = 1033,
    IDC_CHECK_IPRANGE = 1034,
    IDC_RADIO_IPRANGE = 1035,
    IDC_RADIO_IPDIRECT = 1036,
    IDC_EDITB_IPRANGESTART = 1037,
    IDC_LABEL_IPSEPALATOR = 1038,
    IDC_EDITB_IPRANGEEND = 1039,
    IDC_EDITB_IPDIRECT = 1040,
    IDC_BUTTN_IPADD = 1041,
    IDC_BUTTN_IPDEL = 1042,
    IDC_LISTB_SEARCHIP = 1043,
    IDC_LABEL_TIMEOUT = 1044,
    IDC_LABEL_SECOND = 1045,
    IDC_EDITB_TIMEOUT = 1046,
    IDC_SUPIN_TIMEOUT = 1047,
    // device monitor settings
    IDC_LISTV_SUPPORT = 1004,
    IDC_CHBOX_POPUP = 1007,
    IDC_EDITB_UPTIME = 1008,
    IDC_LABEL_UPTIME = 1009,
    IDC_GROUP_SUPPORT = 1010,
    IDC_CHBOX_BEEP = 1012,
    IDC_LABEL_TIMESEC = 1013,
    IDC_CHBOX_MESSAGE = 1014,
    IDC_CHBOX_SMALLVIEW = 1015,
    IDC_SUPIN_UPTIME = 1016,
    // searching
    IDC_LABEL_SEARCHINGMSG = 1020,
    IDC_PRGRS_SEARCH = 1021,
    IDC_LABEL_SEARCHBITMAP = 1022,
    IDC_LABEL_LINE = 1023,
    // about
    IDC_LABEL_DLGABOUTICON = 1011,
    IDC_LABEL_APPNAME = 1061,
    IDC_LABEL_VERSION = 1063,
    IDC_LABEL_COMPANY = 1064,
    // the list view
    IDC_DEVICE_LIST = 0xE900,
};

// Registers the templates and the program's own string table (once).
void registerResources();

// The 28 texts read from section [Message], and the 4 tooltips of [MessageTip].
std::span<_res_def> messageDefinitions();
std::span<_res_def> tooltipDefinitions();

std::span<const orvia::common::DialogControlKey> searchSettingControls();
std::span<const orvia::common::DialogControlKey> statwatchSettingControls();
std::span<const orvia::common::DialogControlKey> searchingControls();
std::span<const orvia::common::DialogControlKey> aboutControls();

} // namespace orvia::monitor::statlist
