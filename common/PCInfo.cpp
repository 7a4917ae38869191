// CPCInfo: memory, disk and volume facts through the platform; the rest are placeholders.
#include "common/PCInfo.h"

#include "platform/base/files.h"
#include "platform/base/memory_status.h"

// Passes questions about memory, disk space and volumes to the platform calls and hands the
// results back through the caller's pointers, keeping no state between calls. Memory results are
// optional, so a null pointer skips that figure, while the disk question needs both of its
// pointers.
BOOL CPCInfo::GetMemInfo(DWORD* totalPhysical, DWORD* memoryLoad) {
    MEMORYSTATUS status{};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    if (totalPhysical) {
        // A DWORD holds at most 4 GB, as GlobalMemoryStatus reports it.
        *totalPhysical = status.dwTotalPhys > 0xFFFFFFFFu ? 0xFFFFFFFFu : DWORD(status.dwTotalPhys);
    }
    if (memoryLoad) {
        *memoryLoad = status.dwMemoryLoad;
    }
    return TRUE;
}

// The first figure is what the calling user may still use, which can be less than the disk's free
// space where quotas apply. Both are 64-bit byte counts.
BOOL CPCInfo::GetDiskInfo(const char* folder, ULARGE_INTEGER* freeBytesAvailable,
                          ULARGE_INTEGER* totalBytes) {
    if (freeBytesAvailable == nullptr || totalBytes == nullptr) {
        return FALSE;
    }
    return GetDiskFreeSpaceEx(folder, freeBytesAvailable, totalBytes, nullptr);
}

// The volume's label, serial number and longest name length are not asked for, hence the nulls.
// The root path needs its trailing backslash, as in "C:\", and size is the capacity of
// fileSystemName.
BOOL CPCInfo::GetVolumeInfo(const char* rootPath, char* fileSystemName, DWORD size,
                            DWORD* fileSystemFlags) {
    return GetVolumeInformation(rootPath, nullptr, 0, nullptr, nullptr, fileSystemFlags,
                                fileSystemName, size);
}

CString CPCInfo::GetPcOemName() {
    return CString();
}

CString CPCInfo::GetBiosVersion() {
    return CString();
}

CString CPCInfo::GetCpuInfo() {
    return CString();
}

CString CPCInfo::GetIeVersion() {
    return CString();
}

BOOL CPCInfo::GetPrinterList(CStringArray*) {
    return FALSE;
}

BOOL CPCInfo::GetInstallProgramList(CStringArray*) {
    return FALSE;
}

BOOL CPCInfo::GetServiceList(CStringArray*) {
    return FALSE;
}

BOOL CPCInfo::GetStartupList(CStringArray*) {
    return FALSE;
}

BOOL CPCInfo::GetNetStat(const char*) {
    return FALSE;
}

BOOL CPCInfo::SaveAllInfo(const char*) {
    return FALSE;
}
