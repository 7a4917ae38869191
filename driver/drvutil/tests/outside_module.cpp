// Stands in for the outside modules acctlink and jobprobe: both functions add their values.
#include "platform/base/types.h"

extern "C" ORVIA_EXPORT int Deptcode(DWORD a, DWORD b, DWORD c) {
    return int(a + b + c);
}
extern "C" ORVIA_EXPORT int PreCheck(DWORD a, DWORD b, DWORD c) {
    return int(a * 100 + b * 10 + c);
}
