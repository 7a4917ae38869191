// GlobalMemoryStatus: the machine's memory as the suite reports it in its PC information.
#pragma once

#include "platform/base/types.h"

struct MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad; // percent of physical memory in use
    SIZE_T dwTotalPhys;
    SIZE_T dwAvailPhys;
    SIZE_T dwTotalPageFile; // physical memory and swap together, as Windows counts its commit limit
    SIZE_T dwAvailPageFile;
    SIZE_T dwTotalVirtual;
    SIZE_T dwAvailVirtual;
};

void GlobalMemoryStatus(MEMORYSTATUS* status);
