// aclprep's exports for the installer script. Every user of the suite may write below a folder
// made here: that is its group's access (the folder setgid, rwx for owner and group, a default
// ACL giving the group rwx on what is made inside), never access for every account. No export
// throws.
#pragma once

#include "platform/base/types.h"

extern "C" {

// Makes the folder and its missing parents with that access; a folder that exists keeps its
// own. 1 on success, 0 on failure (the levels made before a failure stay).
ORVIA_EXPORT int CreateDirAddAcl(const char* path);
// 0 when the object's group (its ACL's group class, or its mode) has read, write and execute
// access; -1 when it has not; -2 when its access cannot be read.
ORVIA_EXPORT int GetAccess(const char* objectName);
// Adds the local port to the spooler; 0, or the spooler's error.
ORVIA_EXPORT int CreatePortNT(const char* portName);

} // extern "C"
