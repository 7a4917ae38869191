// The templates of the source's dialogs (dialog units, font Arial 9) and their control ids.
#pragma once

#include "platform/mfc/resources.h"

namespace orvia::scan {

// The source dialog.
inline constexpr int IDD_MAIN = 3000;
// Control ids must differ only within one dialog, so numbers recur across dialogs: 3022 is
// IDC_BTNSCAN in the source dialog and IDC_BTNIPCHG in the not-connected one.
inline constexpr int IDC_BTNPREVIEW = 3000;
inline constexpr int IDC_BTNHELP = 3001;
inline constexpr int IDC_BTNDEFAULT = 3002;
inline constexpr int IDC_SLDBRIGHTNESS = 3003;
inline constexpr int IDC_SLDCONTRAST = 3004;
inline constexpr int IDC_CMBRESOLUTION = 3005;
inline constexpr int IDC_CMBPAPERSIZE = 3006;
inline constexpr int IDC_EDTTOP = 3007;
inline constexpr int IDC_EDTLEFT = 3008;
inline constexpr int IDC_EDTWIDTH = 3009;
inline constexpr int IDC_EDTHEIGHT = 3010;
inline constexpr int IDC_TXTFILESIZE = 3011;
inline constexpr int IDC_IMGPREVIEW = 3012;
inline constexpr int IDC_IMGSCANMODE = 3013;
// The two unit ids must stay adjacent and in this order: CDlgMain takes the unit as id minus
// IDC_RADMM, 0 for mm and 1 for inch.
inline constexpr int IDC_RADMM = 3014;
inline constexpr int IDC_RADINCH = 3015;
// The four mode ids must stay consecutive, since the scan mode is id minus IDC_RADTEXT and indexes
// kModes: 3019 - 3016 = 3 is colour.
inline constexpr int IDC_RADTEXT = 3016;
inline constexpr int IDC_RADHALFTONE = 3017;
inline constexpr int IDC_RADGRAYSCALE = 3018;
inline constexpr int IDC_RADCOLOR = 3019;
inline constexpr int IDC_TXTTARGET = 3020;
inline constexpr int IDC_BTNSCAN = 3022;
inline constexpr int IDC_BTNAPPLY = 3023;
inline constexpr int IDC_BTNCLOSE = 3024;
inline constexpr int IDC_FRMPREVIEW = 3025;
inline constexpr int IDC_LBLCONTRAST = 3030;
inline constexpr int IDC_LBLLOW = 3031;
inline constexpr int IDC_LBLHIGH = 3032;
inline constexpr int IDC_BTNSELECT = 3041;
// Shares the handler OnBtnpreview with IDC_BTNPREVIEW and lies within that button's rectangle;
// OnInitDialog hides it.
inline constexpr int IDC_BTNPREVIEW_B = 3049;

// The progress, not-connected and suspend dialogs.
inline constexpr int IDD_PROGRESS = 3014;
inline constexpr int IDC_PROGRESS = 3023;
inline constexpr int IDD_NOTCONNECT = 3015;
inline constexpr int IDC_BTNSELDEV = 3021;
inline constexpr int IDC_BTNIPCHG = 3022;
inline constexpr int IDC_LBLOFFLINE1 = 3045;
inline constexpr int IDC_LBLOFFLINE2 = 3046;
inline constexpr int IDC_ICON = 3049;
inline constexpr int IDD_SUSPEND = 3021;
inline constexpr int IDC_SUSPEND_MSG = 3050;

const DialogTemplate& MainDialogTemplate();
const DialogTemplate& ProgressDialogTemplate();
const DialogTemplate& NotConnectedDialogTemplate();
const DialogTemplate& SuspendDialogTemplate();

} // namespace orvia::scan
