// directprobe: the local status module of a family whose drivers name the model strictly.
#include "platform/base/module_face.h"
#include "status/probes/local/local_module.h"

namespace {
constexpr auto kVariant = orvia::localprobe::Variant::Direct;
}

LOCALPROBE_EXPORTS(LOCALPROBE_EXPORT, kVariant)

ORVIA_MODULE(nullptr, LOCALPROBE_EXPORTS(LOCALPROBE_FACE_ROW, ))
