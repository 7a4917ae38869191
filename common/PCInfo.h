// CPCInfo: memory, disk and volume information about the PC. The other questions are
// placeholders that answer with nothing, kept so that programs can call them.
#pragma once

#include "platform/base/types.h"
#include "platform/mfc/string_array.h"

class ORVIA_EXPORT CPCInfo {
public:
    CPCInfo() = default;
    virtual ~CPCInfo() = default;

    BOOL GetMemInfo(DWORD* totalPhysical, DWORD* memoryLoad);
    BOOL GetDiskInfo(const char* folder, ULARGE_INTEGER* freeBytesAvailable,
                     ULARGE_INTEGER* totalBytes);
    BOOL GetVolumeInfo(const char* rootPath, char* fileSystemName, DWORD size,
                       DWORD* fileSystemFlags);

    CString GetPcOemName();
    CString GetBiosVersion();
    CString GetCpuInfo();
    CString GetIeVersion();
    BOOL GetPrinterList(CStringArray* list);
    BOOL GetInstallProgramList(CStringArray* list);
    BOOL GetServiceList(CStringArray* list);
    BOOL GetStartupList(CStringArray* list);
    BOOL GetNetStat(const char* fileName);
    BOOL SaveAllInfo(const char* fileName);
};
