// directprobe: the local status module of a family whose drivers name the model strictly.
#include "platform/base/module_face.h"
#include "status/probes/local/local_module.h"

namespace {
constexpr auto kVariant = orvia::localprobe::Variant::Direct;
}

LOCALPROBE_EXPORT(SearchDevice, kVariant)
LOCALPROBE_EXPORT(GetDevInfo, kVariant)
LOCALPROBE_EXPORT(GetDevStatus, kVariant)
LOCALPROBE_EXPORT(GetDevTray, kVariant)
LOCALPROBE_EXPORT(GetDevVersion, kVariant)
LOCALPROBE_EXPORT(GetDevDispMsg, kVariant)
LOCALPROBE_EXPORT(GetDevToner, kVariant)
LOCALPROBE_EXPORT(GetDevOption1, kVariant)
LOCALPROBE_EXPORT(GetCurrentJobInfo, kVariant)

ORVIA_MODULE(nullptr, {1, "STATAPISRV_SearchDevice", STATAPISRV_SearchDevice},
             {2, "STATAPISRV_GetDevInfo", STATAPISRV_GetDevInfo},
             {3, "STATAPISRV_GetDevStatus", STATAPISRV_GetDevStatus},
             {4, "STATAPISRV_GetDevTray", STATAPISRV_GetDevTray},
             {5, "STATAPISRV_GetDevVersion", STATAPISRV_GetDevVersion},
             {6, "STATAPISRV_GetDevDispMsg", STATAPISRV_GetDevDispMsg},
             {7, "STATAPISRV_GetDevToner", STATAPISRV_GetDevToner},
             {8, "STATAPISRV_GetDevOption1", STATAPISRV_GetDevOption1},
             {9, "STATAPISRV_GetCurrentJobInfo", STATAPISRV_GetCurrentJobInfo})
