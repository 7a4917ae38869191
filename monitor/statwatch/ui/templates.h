// statwatch's dialog templates, control ids and window messages.
#pragma once

#include "platform/mfc/resources.h"

namespace orvia::monitor::statwatch {

// These values lie in the WM_APP range (0x8000 to 0xBFFF), so they collide neither with system
// messages nor with the WM_USER messages of control classes.
inline constexpr UINT WM_STATWATCH_TRAYICON = 0x8064;
inline constexpr UINT WM_STATWATCH_WAKEUP = 0x8065;
inline constexpr UINT WM_STATWATCH_REFRESH = 0x8066;
inline constexpr UINT WM_STATWATCH_SUPPLIES = 0x8067;

enum Command : UINT {
    kCmdHelp = 32772,
    kCmdRefresh = 32773,
    kCmdSearch = 32774,
    kCmdSwitchView = 32775,
    kCmdOpen = 32776,
    kCmdNextTime = 32777,
    kCmdEditUrl = 32778,
    kCmdTrapViewer = 32779,
    kCmdAbout = 57664,
    kCmdExit = 57665,
};

// An id needs to be unique within one dialog only: kDeviceGroup and kDeviceLabel serve the status,
// group and links pages alike. The status page also uses the bare id 1000, so that number is taken
// there.
enum ControlId : int {
    kRefresh = 1001,
    kTabs = 1002,
    kSwitchView = 1003,
    kTrayList = 1004,
    kDeviceDetail = 1020,
    kDeviceGroups = 1018,
    kNetworkDetail = 1008,
    kNetworkGroups = 1013,
    kSupportText = 1022,
    kPanelLabel = 1025,
    kStatusLabel = 1026,
    kDeviceLabel = 1027,
    kMessageLabel = 1028,
    kReorder = 1039,
    kPicture = 1040,
    kDeviceGroup = 1041,
    kNextTime = 1042,
    kEditUrl = 1043,
    kSearch = 1044,
    kPanel = 1045,
    kStatusText = 1046,
    kMessage = 1047,
    kTonerGroup = 1049,
    kTrayGroup = 1050,
    kBack = 1051,
    kForward = 1052,
    kStatusGroup = 1059,
    kTrapViewer = 1070,
};

// Gauge slot s: name, bar and ratio controls.
inline constexpr int kTonerName[4] = {1005, 1007, 1009, 1011};
// The ids of a slot do not follow a fixed step, so code has to index these arrays; slot 1 is 1007,
// 1014 and 1056.
inline constexpr int kTonerBar[4] = {1006, 1014, 1015, 1019};
inline constexpr int kTonerRatio[4] = {1055, 1056, 1057, 1058};

const DialogTemplate& fullViewTemplate();
const DialogTemplate& smallViewTemplate();
const DialogTemplate& statusPageTemplate(bool small);
const DialogTemplate& groupPageTemplate(bool network);
const DialogTemplate& linksPageTemplate();
const DialogTemplate& aboutTemplate();

} // namespace orvia::monitor::statwatch
