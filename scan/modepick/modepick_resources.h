// modepick's dialogs, control ids and built-in texts.
#pragma once

#include "platform/mfc/resources.h"

namespace orvia::modepick {

inline constexpr UINT IDD_MODEPICK_DIALOG = 102;
inline constexpr UINT IDD_PROGRESS = 133;
// Control ids are unique across both dialogs and travel in the low word of WM_COMMAND, so they
// must fit in 16 bits. The clickable address line has an id of its own because GetDlgItem and its
// click message go by it.
inline constexpr int IDC_BUTTON_VIEW = 1001;
inline constexpr int IDC_STATIC_MODEL = 1002;
inline constexpr int IDC_STATIC_LANGUAGE = 1003;
inline constexpr int IDC_COMBO_MODEL = 1005;
inline constexpr int IDC_COMBO_LANGUAGE = 1006;
inline constexpr int IDC_STATIC_INSTRUCTIONS = 1007;
inline constexpr int IDC_STATIC_ADOBEWEBSITE = 1008;
inline constexpr int IDC_STATIC_ADOBEDOWNLOAD = 1009;
inline constexpr int IDC_BUTTON_INSTALL = 1011;
inline constexpr int IDC_STATIC_WAIT = 1014;

// Each of these ids has one entry in kStrings.
inline constexpr UINT IDS_TITLE = 1;
inline constexpr UINT IDS_ERR_CRT = 2;
inline constexpr UINT IDS_ADOBEWEBSITE = 3;
inline constexpr UINT IDS_ERR_WEB = 4;

// Registers the program's dialogs and string table.
void RegisterModepickResources();

} // namespace orvia::modepick
