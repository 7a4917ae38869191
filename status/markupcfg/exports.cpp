// markupcfg's face: the status service binds its four operations by ordinal.
#include "status/markupcfg/markupcfg.h"

#include "platform/base/module_face.h"

ORVIA_MODULE(nullptr, {1, "MARKUPCFG_Open", MARKUPCFG_Open}, {2, "MARKUPCFG_Free", MARKUPCFG_Free},
             {3, "MARKUPCFG_ListChildren", MARKUPCFG_ListChildren},
             {4, "MARKUPCFG_FreeList", MARKUPCFG_FreeList})
