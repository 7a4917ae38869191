// mibfinder's face: its two functions, bound by name.
#include "setup/mibfinder/mibfinder.h"

#include "platform/base/module_face.h"

ORVIA_MODULE(nullptr, {0, "PRECHECK_SearchDevice", PRECHECK_SearchDevice},
             {0, "PRECHECK_GetMibData", PRECHECK_GetMibData})
