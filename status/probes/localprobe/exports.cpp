// localprobe: the status module of printers on this PC's USB and parallel ports.
#include "platform/base/module_face.h"
#include "status/probes/local/local_module.h"

namespace {
constexpr auto kVariant = orvia::localprobe::Variant::Local;
}

LOCALPROBE_EXPORTS(LOCALPROBE_EXPORT, kVariant)

ORVIA_MODULE(nullptr, LOCALPROBE_EXPORTS(LOCALPROBE_FACE_ROW, ))
