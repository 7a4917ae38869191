// netprobe's face: statapi finds every export by name.
#include "status/probes/netprobe/netprobe.h"

#include "platform/base/module_face.h"

ORVIA_MODULE(nullptr, {0, "STATAPISRV_SearchDevice", STATAPISRV_SearchDevice},
             {0, "STATAPISRV_GetDevStatus", STATAPISRV_GetDevStatus},
             {0, "STATAPISRV_SetDeviceTrap", STATAPISRV_SetDeviceTrap},
             {0, "STATAPISRV_SetJobTrap", STATAPISRV_SetJobTrap},
             {0, "STATAPISRV_SetJobContinue", STATAPISRV_SetJobContinue},
             {0, "STATAPISRV_SetJobCancel", STATAPISRV_SetJobCancel})
