// The Windows code page that each character code type of a device stands for (the code type is
// field 26 of the device's system record); 0: the device's texts need no check. The fax engine
// and the remote control both tell the user when the PC's code page differs.
#pragma once

#include "platform/base/types.h"

inline UINT DeviceCodePageOf(int codeType) {
    switch (codeType) {
    case 0:
        return 932;
    case 12:
        return 1254;
    case 13:
    case 14:
    case 15:
    case 21:
    case 23:
    case 24:
    case 25:
    case 26:
    case 29:
    case 32:
    case 33:
    case 38:
    case 39:
        return 1252;
    case 27:
    case 30:
        return 1250;
    case 28:
        return 1251;
    default:
        return 0;
    }
}
