// statapi: the one library the device monitors ask about devices. It keeps the model folder
// registry, answers model, trap and monitor-setting questions from it, merges the device
// searches of the status modules, and forwards every other operation to the same-named
// STATAPISRV_ export of the module that serves the device's model and transport.
#pragma once

#include "status/statapi/statapi_types.h"

// The forwarded operations with the ordinals the monitors bind them by.
#define STATAPI_FORWARDED(X)                                                                       \
    X(9, GetDevStatus)                                                                             \
    X(10, GetDevInfo) X(11, GetDevToner) X(12, GetDevTray) X(13, GetDevMemory) X(14, GetDevHdd) X( \
        15, GetDevDispMsg) X(16, GetDevADU) X(17, GetDevSpeed) X(18, GetDevMarker)                 \
        X(19, GetDevSupplies) X(20, GetDevVersion) X(21, GetDevCounter) X(22, GetDevColorCalib) X( \
            23, GetDevLang) X(24, GetDevInterpreter) X(25, GetDevImageArea) X(26, GetDevSerial)    \
            X(27, GetDevPowerSave) X(28, GetDevOrientation) X(29, GetDevWideA4) X(30,              \
                                                                                  GetDevCopies)    \
                X(31, GetDevFormLines) X(32, GetDevTonerSave) X(33, GetDevOption1) X(              \
                    34, GetDevOption2) X(35, GetDevOption3) X(36, GetDevOption4) X(37, GetMsg)     \
                    X(38, GetDevNetInfo) X(39, GetDevTCP) X(40, GetDevNetWare) X(41, GetDevSMB) X( \
                        42, GetDevAppleTalk) X(43, GetDevRendezvous)                               \
                        X(44, GetDevFinInfo) X(45, GetDevFaxChannel) X(46, GetDevFaxSendSize) X(   \
                            47, GetDevFaxRecvSize) X(48,                                           \
                                                     GetDevFaxSendReso) X(49, GetDevFaxRecvReso)   \
                            X(50, GetDevFaxSendComp) X(51, GetDevFaxRecvComp) X(52, GetDevScnODH)  \
                                X(53, GetDevScnSensor) X(54, GetDevScnColSp) X(55, GetDevScnImage) \
                                    X(56, GetDevSrvInfo) X(57, GetCurrentJobNum) X(                \
                                        58, GetJobLogNum) X(59, GetFaxLogNum)                      \
                                        X(60, GetCurrentJobInfo) X(61, GetJobLogInfo)              \
                                            X(62, GetFaxLogInfo) X(63, ParseCurrentJobInfo)        \
                                                X(64, ParseJobLogInfo) X(65, ParseFaxLogInfo)      \
                                                    X(66, SetDeviceTrap) X(67, SetJobTrap)         \
                                                        X(68, SetJobContinue) X(69, SetJobCancel)  \
                                                            X(71, GetDevTonerCap)                  \
                                                                X(75, GetDevModelName)             \
                                                                    X(76, GetDevTCPOpt)            \
                                                                        X(77, GetDevTCPIPv6)

extern "C" {

// Registry: both replace the registry whole and return 0. InitExp searches folder, or statapi's
// own folder when it is empty.
ORVIA_EXPORT int STATAPI_Init(STATAPI_DEVICE* filter);
ORVIA_EXPORT int STATAPI_InitExp(STATAPI_DEVICE* filter, const char* folder);
ORVIA_EXPORT int STATAPI_Free();

// Every model of every folder with a display text or version; count may exceed capacity.
ORVIA_EXPORT int STATAPI_SupportModel(STATAPI_SUPPORTMODEL* out, int capacity, int* count);
// The display text of the first model with this sysObjectID: 0, or 14 when none has it.
ORVIA_EXPORT int STATAPI_GetModelNameFromSysOID(const char* sysObjectID, char* out, int size);

// 1 when the device's folder names this trap text, else 0.
ORVIA_EXPORT int STATAPI_IsDeviceTrap(STATAPI_DEVICE* device, const char* oid);
ORVIA_EXPORT int STATAPI_IsJobTrap(STATAPI_DEVICE* device, const char* oid);
ORVIA_EXPORT int STATAPI_IsFaxTrap(STATAPI_DEVICE* device, const char* oid);

// Monitor settings of the device's folder (or the first folder).
ORVIA_EXPORT const char* STATAPI_Statwatch_Help(STATAPI_DEVICE* device);
ORVIA_EXPORT const char* STATAPI_Statwatch_RegKeyQTU(STATAPI_DEVICE* device);
ORVIA_EXPORT int STATAPI_Statwatch_QTU(STATAPI_DEVICE* device);
ORVIA_EXPORT int STATAPI_Statwatch_NotifyQTU(STATAPI_DEVICE* device);
ORVIA_EXPORT int STATAPI_Statwatch_HideSearch(STATAPI_DEVICE* device);
ORVIA_EXPORT int STATAPI_Statwatch_HideNextTime(STATAPI_DEVICE* device);
ORVIA_EXPORT int STATAPI_Statwatch_IsShowDevicePage(STATAPI_DEVICE* device);
ORVIA_EXPORT int STATAPI_Statwatch_IsShowNetworkPage(STATAPI_DEVICE* device);
ORVIA_EXPORT int STATAPI_Statwatch_IsShowLinksPage(STATAPI_DEVICE* device);

// Asks every module of the filter's transports and merges their answers, one record per
// device; 0, or 4 without memory.
ORVIA_EXPORT int STATAPI_SearchDevice(STATAPI_DEVICE* filter, void* p1, void* p2,
                                      STATAPI_DEVICE* out, int capacity, int* count);

// Forwarded to STATAPISRV_<name> of the device's module: -1 no module, 2 library not loaded,
// 3 no such export, else the module's result.
#define STATAPI_DECLARE_FORWARDED(ordinal, name)                                                   \
    ORVIA_EXPORT int STATAPI_##name(STATAPI_DEVICE* device, void* p1, void* p2, void* out,         \
                                    int capacity, int* count);
STATAPI_FORWARDED(STATAPI_DECLARE_FORWARDED)
#undef STATAPI_DECLARE_FORWARDED

} // extern "C"
