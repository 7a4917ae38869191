// profstore's face: statapi binds ordinals 2 and 3, the status modules ordinal 2.
#include "status/profstore/profstore.h"

#include "platform/base/module_face.h"

ORVIA_MODULE(nullptr, {1, "PROFSTORE_IniEnumSections", PROFSTORE_IniEnumSections},
             {2, "PROFSTORE_IniReadString", PROFSTORE_IniReadString},
             {3, "PROFSTORE_IniReadInt", PROFSTORE_IniReadInt},
             {4, "PROFSTORE_IniWriteString", PROFSTORE_IniWriteString},
             {5, "PROFSTORE_IniWriteInt", PROFSTORE_IniWriteInt})
