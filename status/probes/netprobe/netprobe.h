// netprobe: the status module for devices reached over the network. statapi finds each export by
// name and calls it with its own six arguments plus the module object of the device's model.
// Every call builds its own queries and releases them before it returns; no state is kept.
#pragma once

#include "status/statapi/statapi_types.h"

// Every export, each (device, p1, p2, out, capacity, count, module) returning a STATAPI_ERR code.
// The search fills STATAPI_DEVICE entries from a request record; the query members fill their
// entries (status_entries.h) and count every entry found; the set operations write no entries.
#define NETPROBE_EXPORTS(X)                                                                        \
    X(SearchDevice)                                                                                \
    X(GetDevStatus)                                                                                \
    X(SetDeviceTrap)                                                                               \
    X(SetJobTrap)                                                                                  \
    X(SetJobContinue)                                                                              \
    X(SetJobCancel)                                                                                \
    X(GetDevInfo)                                                                                  \
    X(GetDevModelName)                                                                             \
    X(GetDevMemory)                                                                                \
    X(GetDevCopies)                                                                                \
    X(GetDevFormLines)                                                                             \
    X(GetDevHdd)                                                                                   \
    X(GetDevDispMsg)                                                                               \
    X(GetDevADU)                                                                                   \
    X(GetDevOption1)                                                                               \
    X(GetDevOption2)                                                                               \
    X(GetDevOption3)                                                                               \
    X(GetDevOption4)                                                                               \
    X(GetDevLang)                                                                                  \
    X(GetDevInterpreter)                                                                           \
    X(GetDevFinInfo)                                                                               \
    X(GetDevMarker)                                                                                \
    X(GetDevCounter)                                                                               \
    X(GetDevColorCalib)                                                                            \
    X(GetDevImageArea)                                                                             \
    X(GetDevNetInfo)                                                                               \
    X(GetDevNetWare)                                                                               \
    X(GetDevAppleTalk)                                                                             \
    X(GetDevFaxChannel)                                                                            \
    X(GetDevFaxSendReso)                                                                           \
    X(GetDevFaxRecvReso)                                                                           \
    X(GetDevFaxSendSize)                                                                           \
    X(GetDevFaxRecvSize)                                                                           \
    X(GetDevFaxSendComp)                                                                           \
    X(GetDevFaxRecvComp)                                                                           \
    X(GetDevVersion)                                                                               \
    X(GetDevSerial)                                                                                \
    X(GetDevSrvInfo)                                                                               \
    X(GetDevSpeed)                                                                                 \
    X(GetDevPowerSave)                                                                             \
    X(GetDevOrientation)                                                                           \
    X(GetDevWideA4)                                                                                \
    X(GetDevTonerSave)                                                                             \
    X(GetDevToner)                                                                                 \
    X(GetDevSupplies)                                                                              \
    X(GetDevTonerCap)                                                                              \
    X(GetDevTray)                                                                                  \
    X(GetDevTCP)                                                                                   \
    X(GetDevTCPIPv6)                                                                               \
    X(GetDevTCPOpt)                                                                                \
    X(GetDevSMB)                                                                                   \
    X(GetDevRendezvous)                                                                            \
    X(GetDevScnODH)                                                                                \
    X(GetDevScnSensor)                                                                             \
    X(GetDevScnColSp)                                                                              \
    X(GetDevScnImage)                                                                              \
    X(GetCurrentJobNum)                                                                            \
    X(GetCurrentJobInfo)                                                                           \
    X(GetJobLogNum)                                                                                \
    X(GetFaxLogNum)                                                                                \
    X(GetJobLogInfo)                                                                               \
    X(GetFaxLogInfo)                                                                               \
    X(ParseJobLogInfo)                                                                             \
    X(ParseFaxLogInfo)                                                                             \
    X(ParseCurrentJobInfo)

extern "C" {
// Turns one name of the list into a prototype, so GetDevTCP becomes STATAPISRV_GetDevTCP. The
// parameter types must stay the same as in NETPROBE_MEMBER: with C linkage there is no
// overloading, so a differing definition in a file that includes this header does not compile.
// ORVIA_EXPORT stands only here and not in NETPROBE_MEMBER, so a source file that defines exports
// includes this header ahead of them. The semicolon is part of the macro because the list puts
// nothing between its elements.
#define NETPROBE_DECLARE(name)                                                                     \
    ORVIA_EXPORT int STATAPISRV_##name(STATAPI_DEVICE* device, void* p1, void* p2, void* out,      \
                                       int capacity, int* count, STATAPI_MODULE* module);
// Declares every export from the one list, so adding a name there is enough for its prototype; the
// function itself still has to be defined, for example with NETPROBE_MEMBER. A name that is
// defined but not listed gets no prototype here and therefore no ORVIA_EXPORT from this header.
// The surrounding extern "C" keeps the names free of C++ mangling, which a lookup by plain name
// relies on. The helper macro is dropped right afterwards, while NETPROBE_EXPORTS stays defined,
// so an including file can expand the same list with a macro of its own.
NETPROBE_EXPORTS(NETPROBE_DECLARE)
#undef NETPROBE_DECLARE
} // extern "C"
