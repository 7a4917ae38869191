// The device item link's binding to unitlink's exported DEVMAN_ functions.
#include "devicelink/unitlink/unitlink.h"
#include "remote/devconsole/device_link.h"

namespace orvia::devconsole {

const DevmanApi& UnitlinkApi() {
    static const DevmanApi api{DEVMAN_Open, DEVMAN_Close, DEVMAN_ReadDBItem,
                               [](HANDLE h, DWORD item, const BYTE* data, DWORD length) {
                                   return DEVMAN_WriteDBItem(h, item, data, length, 0);
                               },
                               DEVMAN_WriteDevconsole};
    return api;
}

} // namespace orvia::devconsole
