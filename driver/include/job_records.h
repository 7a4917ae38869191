// The records the rendering driver and the user interface module exchange through the driver's
// private escapes: the department code and the job information of a job.
#pragma once

#include "platform/base/types.h"

struct DEPTCODERECORD {
    DWORD size; // 40
    DWORD flags;
    char deptId[32];
};
static_assert(sizeof(DEPTCODERECORD) == 40);

struct JOBINFORECORD {
    DWORD size;  // 124
    DWORD flags; // 0x10000: ask for the user name, 0x20000: ask for the job name
    char jobName[84];
    char userName[32];
};
static_assert(sizeof(JOBINFORECORD) == 124);
