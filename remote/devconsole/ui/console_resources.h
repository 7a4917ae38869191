// devconsole's resource numbers: the string table of the language INI's [Message] section, the
// dialogs and their controls. The program's tables (console_resources.cpp) carry the default
// texts; the language INI replaces them at run time.
#pragma once

#include "common/ResIni.h"

#include <span>

namespace orvia::devconsole::res {

// Strings.
inline constexpr UINT IDS_MENU_ABOUTBOX = 1042, IDS_CAPTION = 1043, IDS_ONETOUCH = 1046,
                      IDS_JOURNAL = 1062, IDS_JN_SAVEAS = 1068, IDS_JN_FILES = 1070,
                      IDS_JN_SAVEAS_TITLE = 1074, IDS_ERRMSG_FULLJOG = 1079,
                      IDS_ERRMSG_NOTEL = 1081, IDS_ERRMSG_SAMETEL = 1082, IDS_ERRMSG_COMM = 1083,
                      IDS_BROADNAME_LINK = 1084, IDS_BROADNAME_MANUAL = 1085, IDS_OT_ADD = 1087,
                      IDS_MSG_ADDSAVE = 1088, IDS_ERRMSG_FULLONE = 1092, IDS_CALLERID = 1094,
                      IDS_ERRMSG_CODE = 1103, IDS_MANUAL = 1108, IDS_DIRECTORY = 1109,
                      IDS_ERRMSG_BUSY = 1111, IDS_ERRMSG_NOTELCID = 1113, IDS_MSG_EXIT = 1115,
                      IDS_JG_CHANGE = 1116, IDS_HEADER_FONT = 1117, IDS_DEVICE_LAVEL = 1119,
                      IDS_PRINTERSELECT_ERR = 1123, IDS_ERRMSG_DEVICE = 1125, IDS_ERRMSG_IP = 1126,
                      IDS_CALLERID_CAN = 1127, IDS_ERRMSG_INITSTRING = 1130,
                      IDS_ERRMSG_NUM_THIRD = 1200, IDS_ERRMSG_NUM_FOURTH = 1201,
                      IDS_LABEL_DEVICENAME = 3012, IDS_LABEL_DEVICELAVEL = 3011,
                      IDS_BUTTN_SELECT = 3013, IDS_OLD_PASSWORD = 3014, IDS_NEW_PASSWORD = 3015,
                      IDS_CONFIRM_PASSWORD = 3016, IDS_ERRMSG_OLDPASSWORD = 3017,
                      IDS_ERRMSG_NEWPASSWORD = 3018, IDS_ERRMSG_INPUTPASSWORD = 3019,
                      IDS_ERRMSG_INPUTNUM = 3020, IDS_MSG_SAVEEXIT = 3022;
// Not in the language INI: the copyright year the About box formats into its copyright text.
inline constexpr UINT IDS_COPYRIGHT_YEAR = 1131;

// Dialogs.
inline constexpr UINT IDD_ONETOUCH = 106, IDD_JOGDIAL = 130, IDD_BASIC = 131, IDD_JOURNAL = 132,
                      IDD_CALLERID = 133, IDD_PROGRESS = 146, IDD_COMMERR = 153, IDD_BUSYERR = 154,
                      IDD_CHECK_PASSWORD = 155, IDD_FIRST_CONFIRMATION = 157, IDD_ABOUTBOX = 1091;

// Controls of the sheet and the shared dialogs.
inline constexpr int IDC_B_SELECT = 2014, IDC_S_DEVICENAME = 2017, IDC_S_DEVICELABEL = 2019,
                     IDC_PROGRESS = 2008, IDC_MESSAGE = 2010, IDC_EDIT_PASSWORD = 2026,
                     IDC_S_PASSWORD = 2025, IDC_B_EXIT = 2016, IDC_B_CHANGE = 2018,
                     IDC_S_COMMERR = 2020, IDC_INFOICON = 2021, IDC_B_IPCHANGE = 2022,
                     IDC_S_BUSYERR = 2023, IDC_CHECK_SHOWAGAIN = 2033,
                     IDC_STATIC_CONFIRMATION = 2035, IDC_S_VER = 2003, IDC_S_COPYRIGHT = 2004;
// The pages' lists.
inline constexpr int IDC_L_ONETOUCH = 1000, IDC_L_JOGDIAL = 1008, IDC_L_BASIC = 1041,
                     IDC_L_JOURNAL = 1020, IDC_L_CALLERID = 1093, IDC_S_DATE = 1011,
                     IDC_S_TIME = 1013, IDC_DATEPICKER = 1012, IDC_TIMEPICKER = 1014,
                     IDC_B_SAVEAS = 1023, IDC_B_DOWNLOAD = 1021, IDC_B_REGISTER = 1022,
                     IDC_B_DELETE = 1010;
// The Directory page's fields and buttons.
inline constexpr int IDC_JG_NAMELABEL = 1001, IDC_JG_TELLABEL = 1002, IDC_JG_NAME = 1003,
                     IDC_JG_NUMBER = 1028, IDC_JG_NEW = 1009, IDC_JG_CHANGE = 1005,
                     IDC_JG_CANCEL = 1006;
// The One-touch page's fields and buttons.
inline constexpr int IDC_OT_NAMELABEL = 1001, IDC_OT_TELLABEL = 1002, IDC_OT_NAME = 1003,
                     IDC_OT_NUMBER = 1028, IDC_OT_UPDATE = 1005, IDC_OT_CLEAR = 1006,
                     IDC_OT_BROAD = 1007;
// The Broadcast dialog.
inline constexpr UINT IDD_BROADCAST = 1085;
inline constexpr int IDC_BC_NUMBER = 1028, IDC_BC_TELLABEL = 1002, IDC_BC_CANDIDATES = 1029,
                     IDC_BC_ARROW = 1030, IDC_BC_MEMBERS = 1098, IDC_BC_REMOVE = 1032,
                     IDC_BC_INGROUP = 1033, IDC_BC_OUTGROUP = 1034;
// The arrow button's bitmaps: normal, pressed, focused, disabled.
inline constexpr UINT IDB_ARROW = 147, IDB_ARROW_PRESSED = 148, IDB_ARROW_FOCUSED = 149,
                      IDB_ARROW_DISABLED = 150, IDB_REGISTER_ARROW = 151;
// The Setup page's check box, fields kept hidden, Modify; the Modify Feature dialog.
inline constexpr int IDC_SETCLOCK = 2011, IDC_EDIT1 = 1016, IDC_EDIT2 = 1018, IDC_FUNCTION = 2012,
                     IDC_B_EDIT = 1099;
inline constexpr UINT IDD_SETUP_ONE = 141;
inline constexpr int IDC_S_NAME = 1001, IDC_S_NAME_ADD1 = 1002, IDC_S_NAME_ADD2 = 1003,
                     IDC_S_NAME_ADD3 = 1004, IDC_CB_SELECT = 1019, IDC_E_STR0 = 2009,
                     IDC_E_STR1 = 2005, IDC_E_STR2 = 2007, IDC_E_STR3 = 2006, IDC_IPADDRESS = 2015,
                     IDC_EDIT_SPIN = 2030, IDC_E_SPIN = 2031, IDC_RANGE_NUM = 2032;
// The Register dialog.
inline constexpr UINT IDD_REGISTER = 1089;
inline constexpr int IDC_REG_NAME = 1016, IDC_REG_NUMBER = 1018, IDC_REG_TARGET = 1037,
                     IDC_REG_NAMELABEL = 1035, IDC_REG_TELLABEL = 1036, IDC_REG_LABEL = 1038,
                     IDC_REG_ARROW = 2024;

// The sheet's system-menu command for the About box.
inline constexpr UINT IDM_ABOUTBOX = 16;
// The help topic of the sheet.
inline constexpr DWORD kHelpContext = 0x20004;

// The [Message] entries (45) for CResIni::InitStringTable.
std::span<_res_def> MessageDefinitions();
// Registers the program's string table and dialog templates (once).
void RegisterConsoleResources();

} // namespace orvia::devconsole::res
