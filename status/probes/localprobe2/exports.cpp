// localprobe2: the local status module of a family with a larger status block, colour toners,
// the paper-path unit, the serial number and further supplies.
#include "platform/base/module_face.h"
#include "status/probes/local/local_module.h"

namespace {
constexpr auto kVariant = orvia::localprobe::Variant::Local2;
}

LOCALPROBE_EXPORTS(LOCALPROBE_EXPORT, kVariant)
LOCALPROBE2_EXPORTS(LOCALPROBE_EXPORT, kVariant)

ORVIA_MODULE(nullptr,
             LOCALPROBE_EXPORTS(LOCALPROBE_FACE_ROW, ) LOCALPROBE2_EXPORTS(LOCALPROBE_FACE_ROW, ))
