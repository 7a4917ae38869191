// The device access object's link to unitlink's exported DEVMAN_ functions.
#include "devicelink/unitlink/unitlink.h"
#include "fax/engine/fax_device.h"

namespace orvia::faxengine {

const DevmanApi& UnitlinkApi() {
    static const DevmanApi api{
        DEVMAN_Open,       DEVMAN_Close,        DEVMAN_ReadDBItem, DEVMAN_GetDeviceStatus,
        DEVMAN_SetFaxDest, DEVMAN_SendPcFax,    DEVMAN_RecvPcFax,  DEVMAN_ManualRecvRequest,
        DEVMAN_GetDevInfo, DEVMAN_RecvPcFaxDone};
    return api;
}

} // namespace orvia::faxengine
