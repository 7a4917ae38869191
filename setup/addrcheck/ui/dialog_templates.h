// addrcheck's dialog templates (dialog units, Arial 9, caption text 201), their control ids and
// the built-in texts.
#pragma once

#include "platform/mfc/resources.h"

namespace orvia::setup::addrcheck {

inline constexpr UINT IDD_PROGRESS = 129;
inline constexpr UINT IDD_MANUAL = 130;
inline constexpr UINT IDD_SEARCH = 131;
inline constexpr UINT IDD_CHANGE = 132;

inline constexpr int IDC_LIST_DRIVER = 1000;
inline constexpr int IDC_RADIO_AUTO = 1001;
inline constexpr int IDC_RADIO_MANUAL = 1002;
inline constexpr int IDC_BUTTON_SEARCH = 1003;
inline constexpr int IDC_LIST_DEVICE = 1004;
inline constexpr int IDC_IPADDRESS = 1005;
inline constexpr int IDC_STATIC_IP = 1006;
inline constexpr int IDC_STATIC_SELECT = 1007;
inline constexpr int IDC_STATIC_ICON = 1008;
inline constexpr int IDC_MESSAGE = 1009;

// Registers the templates and the built-in string table once.
void registerResources();

} // namespace orvia::setup::addrcheck
