// notetext's face: one export, found by name.
#include "platform/base/module_face.h"
#include "status/probes/notetext/messages.h"

#include <cstdint>

// p2 carries the number of alerts in the pointer value itself and is never dereferenced; p1 points
// to the request.
extern "C" ORVIA_EXPORT int STATAPISRV_GetMsg(STATAPI_DEVICE* device, void* p1, void* p2, void* out,
                                              int capacity, int* count, STATAPI_MODULE* module) {
    try {
        return orvia::notetext::GetMsg(device, static_cast<const STATAPI_MSGREQUEST*>(p1),
                                       static_cast<long>(reinterpret_cast<std::intptr_t>(p2)),
                                       static_cast<STATAPI_MESSAGE*>(out), capacity, count, module);
    } catch (...) {
        // No exception may leave through the C interface, so whatever was thrown is reported as a
        // memory error.
        return STATAPI_ERR_MEMORY;
    }
}

ORVIA_MODULE(nullptr, {0, "STATAPISRV_GetMsg", STATAPISRV_GetMsg})
