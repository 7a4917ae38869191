// GlobalMemoryStatus from sysinfo(2). Available memory counts free memory and buffers, which
// the kernel hands back on demand as Windows counts its standby list.
#include "platform/base/memory_status.h"

#include <algorithm>
#include <sys/sysinfo.h>

void GlobalMemoryStatus(MEMORYSTATUS* status) {
    if (status == nullptr)
        return;
    struct sysinfo si {};
    ::sysinfo(&si);
    const SIZE_T unit = si.mem_unit ? si.mem_unit : 1;
    const SIZE_T total = SIZE_T(si.totalram) * unit;
    const SIZE_T avail = std::min(total, SIZE_T(si.freeram + si.bufferram) * unit);
    status->dwLength = sizeof(MEMORYSTATUS);
    status->dwTotalPhys = total;
    status->dwAvailPhys = avail;
    status->dwMemoryLoad = total ? DWORD((total - avail) * 100 / total) : 0;
    status->dwTotalPageFile = total + SIZE_T(si.totalswap) * unit;
    status->dwAvailPageFile = avail + SIZE_T(si.freeswap) * unit;
    // A 64-bit process's user address space (128 TiB).
    status->dwTotalVirtual = SIZE_T(1) << 47;
    status->dwAvailVirtual = status->dwTotalVirtual;
}
