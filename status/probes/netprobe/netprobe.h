// netprobe: the status module for devices reached over the network. statapi finds each export by
// name and calls it with its own six arguments plus the module object of the device's model.
// Every call builds its own queries and releases them before it returns; no state is kept.
#pragma once

#include "status/statapi/statapi_types.h"

extern "C" {

// STATAPI_DEVICE entries of every family device that answers at the request's address (a
// broadcast or one device): 0, 5 (no module or no address), 13 (no SNMP bit), 8, 4, 6 or 100.
ORVIA_EXPORT int STATAPISRV_SearchDevice(STATAPI_DEVICE* request, void* p1, void* p2, void* out,
                                         int capacity, int* count, STATAPI_MODULE* module);

// STATAPI_STATUS entries: the device's alerts (merged, without duplicates), or one entry for a
// device without alerts, or one query-failure entry (status -1) with the query's code.
ORVIA_EXPORT int STATAPISRV_GetDevStatus(STATAPI_DEVICE* device, void* p1, void* p2, void* out,
                                         int capacity, int* count, STATAPI_MODULE* module);

// One SNMP set each: 0, 101 (answered without the value), or the query's code.
ORVIA_EXPORT int STATAPISRV_SetDeviceTrap(STATAPI_DEVICE* device, void* p1, void* p2, void* out,
                                          int capacity, int* count, STATAPI_MODULE* module);
ORVIA_EXPORT int STATAPISRV_SetJobTrap(STATAPI_DEVICE* device, void* p1, void* p2, void* out,
                                       int capacity, int* count, STATAPI_MODULE* module);
ORVIA_EXPORT int STATAPISRV_SetJobContinue(STATAPI_DEVICE* device, void* p1, void* p2, void* out,
                                           int capacity, int* count, STATAPI_MODULE* module);
ORVIA_EXPORT int STATAPISRV_SetJobCancel(STATAPI_DEVICE* device, void* p1, void* p2, void* out,
                                         int capacity, int* count, STATAPI_MODULE* module);

} // extern "C"
