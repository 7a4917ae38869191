// The DEVMAN_ functions that programs call to reach a device. A handle is the client's slot
// in the device manager table; INVALID_HANDLE_VALUE (-1) means "no handle". Results are
// DEVMAN_ERR values unless a function says otherwise.
#pragma once

#include "devicelink/include/devman_records.h"
#include "platform/base/types.h"

extern "C" {

ORVIA_EXPORT HANDLE DEVMAN_Open(const char* deviceName);
ORVIA_EXPORT LONG DEVMAN_Close(HANDLE handle);
ORVIA_EXPORT LONG DEVMAN_WriteDBItem(HANDLE handle, DWORD item, const BYTE* data, DWORD length,
                                     int unused);
ORVIA_EXPORT LONG DEVMAN_WriteDevconsole(HANDLE handle, int send);
ORVIA_EXPORT LONG DEVMAN_ReadDBItem(HANDLE handle, DWORD item, BYTE* buffer, DWORD length);
ORVIA_EXPORT LONG DEVMAN_GetDeviceStatus(HANDLE handle, DWORD kind, BYTE* buffer);
// TRUE when linkhost accepted the destinations, else FALSE.
ORVIA_EXPORT BOOL DEVMAN_SetFaxDest(HANDLE handle, TELPLACEINFO* places, DWORD count,
                                    DWORD options);
ORVIA_EXPORT LONG DEVMAN_SendPcFax(HANDLE handle, BYTE* document, DWORD length);
// Takes the waiting fax into the buffer; the device keeps it until DEVMAN_RecvPcFaxDone.
ORVIA_EXPORT LONG DEVMAN_RecvPcFax(HANDLE handle, BYTE* buffer, DWORD length);
// Tells the device whether the fax taken last was stored (it then forgets it) or not (it keeps
// it and gives it again). 8 when no fax taken waits for its answer.
ORVIA_EXPORT LONG DEVMAN_RecvPcFaxDone(HANDLE handle, BOOL stored);
ORVIA_EXPORT LONG DEVMAN_ManualRecvRequest(HANDLE handle);
ORVIA_EXPORT HANDLE DEVMAN_ServiceOpen(const char* deviceName);
ORVIA_EXPORT LONG DEVMAN_ServiceClose(HANDLE handle);
ORVIA_EXPORT LONG DEVMAN_GetServiceStatus(HANDLE handle, BYTE* buffer);
ORVIA_EXPORT LONG DEVMAN_ServiceCommand(HANDLE handle, DWORD command, BYTE* data, DWORD length);
ORVIA_EXPORT LONG DEVMAN_ServiceData(HANDLE handle, DWORD kind, BYTE* data, DWORD length);
ORVIA_EXPORT LONG DEVMAN_GetSystemInfo(HANDLE handle, DWORD item, BYTE* buffer, DWORD length);
ORVIA_EXPORT LONG DEVMAN_GetDevInfo(HANDLE handle, BYTE* buffer, DWORD length, BYTE application,
                                    BYTE command);
}
