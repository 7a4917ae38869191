// SystemParametersInfo for the one question asked here: the work area, the primary screen
// without the desktop's panels.
#pragma once

#include "platform/base/types.h"
#include "platform/window/message_ids.h"

inline constexpr UINT SPI_GETWORKAREA = 0x0030;

// SPI_GETWORKAREA fills the RECT `param` points to; other actions answer FALSE.
BOOL SystemParametersInfo(UINT action, UINT uiParam, void* param, UINT winIni);
