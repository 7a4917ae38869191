// The local status modules (localprobe, localprobe2, directprobe) share one implementation: they
// read the device's status block from the port status mapping that the printer's language
// monitor keeps, and decode it by the byte positions the model's configuration gives. The
// variants differ in the block's size, the transports they refuse, the trays and toners they
// know and how strictly a printer's driver must name the model.
#pragma once

#include "status/probes/items/status_entries.h"

namespace orvia::localprobe {

enum class Variant { Local, Local2, Direct };

// The arguments every export receives.
struct Call {
    STATAPI_DEVICE* device;
    void* out;
    int capacity;
    int* count;
    STATAPI_MODULE* module;
};

int SearchDevice(const Call& c, Variant v);
int GetDevInfo(const Call& c, Variant v);
int GetDevStatus(const Call& c, Variant v);
int GetDevTray(const Call& c, Variant v);
int GetDevVersion(const Call& c, Variant v);
int GetDevDispMsg(const Call& c, Variant v);
int GetDevToner(const Call& c, Variant v);
int GetDevOption1(const Call& c, Variant v);
int GetCurrentJobInfo(const Call& c, Variant v);
// localprobe2 only.
int GetDevADU(const Call& c, Variant v);
int GetDevSerial(const Call& c, Variant v);
int GetDevSupplies(const Call& c, Variant v);

} // namespace orvia::localprobe

// The exports every variant has, with the ordinal each is bound by: X(ordinal, name, arg).
#define LOCALPROBE_EXPORTS(X, arg)                                                                 \
    X(1, SearchDevice, arg)                                                                        \
    X(2, GetDevInfo, arg)                                                                          \
    X(3, GetDevStatus, arg)                                                                        \
    X(4, GetDevTray, arg)                                                                          \
    X(5, GetDevVersion, arg)                                                                       \
    X(6, GetDevDispMsg, arg)                                                                       \
    X(7, GetDevToner, arg)                                                                         \
    X(8, GetDevOption1, arg)                                                                       \
    X(9, GetCurrentJobInfo, arg)

// localprobe2's further exports.
#define LOCALPROBE2_EXPORTS(X, arg)                                                                \
    X(10, GetDevADU, arg)                                                                          \
    X(11, GetDevSerial, arg)                                                                       \
    X(12, GetDevSupplies, arg)

// Defines the export STATAPISRV_<name> of a variant; no exception leaves it.
#define LOCALPROBE_EXPORT(ordinal, name, variant)                                                  \
    extern "C" ORVIA_EXPORT int STATAPISRV_##name(STATAPI_DEVICE* device, void*, void*, void* out, \
                                                  int capacity, int* count,                        \
                                                  STATAPI_MODULE* module) {                        \
        try {                                                                                      \
            return orvia::localprobe::name({device, out, capacity, count, module}, variant);       \
        } catch (...) {                                                                            \
            return STATAPI_ERR_MEMORY;                                                             \
        }                                                                                          \
    }

// The export's row in the module's face.
#define LOCALPROBE_FACE_ROW(ordinal, name, unused)                                                 \
    {ordinal, "STATAPISRV_" #name, STATAPISRV_##name},
