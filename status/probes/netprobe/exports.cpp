// netprobe's face: statapi finds every export by name.
#include "status/probes/netprobe/netprobe.h"

#include "platform/base/module_face.h"

#define NETPROBE_FACE_ROW(name) {0, "STATAPISRV_" #name, STATAPISRV_##name},
ORVIA_MODULE(nullptr, NETPROBE_EXPORTS(NETPROBE_FACE_ROW))
