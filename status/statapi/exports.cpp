// statapi's face: every export with the ordinal the monitors bind it by. The entry keeps the
// library's own handle, from which STATAPI_Init finds the status folder.
#include "status/statapi/statapi.h"

#include "status/statapi/self_folder.h"

#include "platform/base/module_face.h"

namespace {

// Acts on process attach alone, since that call delivers the instance handle; every other reason
// does nothing, and the answer is TRUE in all cases, so the entry does not refuse a load.
BOOL entry(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        orvia::statapi::rememberInstance(instance);
    }
    return TRUE;
}

} // namespace

// The trailing comma belongs to the row, which is why no comma stands between
// STATAPI_FORWARDED(...) and the {70, ...} row below. The name is both quoted and pasted, so the
// exported text and the function cannot drift apart.
#define STATAPI_FACE_ROW(ordinal, name) {ordinal, "STATAPI_" #name, STATAPI_##name},

// An ordinal is part of the interface: changing one breaks a caller that binds by number.
ORVIA_MODULE(
    entry, {1, "STATAPI_Init", STATAPI_Init}, {2, "STATAPI_Free", STATAPI_Free},
    {3, "STATAPI_SupportModel", STATAPI_SupportModel},
    {4, "STATAPI_GetModelNameFromSysOID", STATAPI_GetModelNameFromSysOID},
    {5, "STATAPI_IsDeviceTrap", STATAPI_IsDeviceTrap}, {6, "STATAPI_IsJobTrap", STATAPI_IsJobTrap},
    {7, "STATAPI_IsFaxTrap", STATAPI_IsFaxTrap}, {8, "STATAPI_SearchDevice", STATAPI_SearchDevice},
    STATAPI_FORWARDED(STATAPI_FACE_ROW){70, "STATAPI_Statwatch_Help", STATAPI_Statwatch_Help},
    {72, "STATAPI_Statwatch_IsShowDevicePage", STATAPI_Statwatch_IsShowDevicePage},
    {73, "STATAPI_Statwatch_IsShowNetworkPage", STATAPI_Statwatch_IsShowNetworkPage},
    {74, "STATAPI_Statwatch_IsShowLinksPage", STATAPI_Statwatch_IsShowLinksPage},
    {78, "STATAPI_Statwatch_QTU", STATAPI_Statwatch_QTU},
    {79, "STATAPI_Statwatch_NotifyQTU", STATAPI_Statwatch_NotifyQTU},
    {80, "STATAPI_Statwatch_HideSearch", STATAPI_Statwatch_HideSearch},
    {81, "STATAPI_InitExp", STATAPI_InitExp},
    {82, "STATAPI_Statwatch_RegKeyQTU", STATAPI_Statwatch_RegKeyQTU},
    {83, "STATAPI_Statwatch_HideNextTime", STATAPI_Statwatch_HideNextTime})
