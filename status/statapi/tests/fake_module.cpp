// A status module for statapi's tests: it answers the device status with the module object it
// was handed, and the device search with one device per model of that module's list, and it
// counts its calls. It has no STATAPISRV_GetDevInfo, so that statapi finds an export missing.
#include "status/statapi/statapi_types.h"

#include <cstdio>
#include <cstring>

namespace {

int g_calls = 0;
STATAPI_MODULE* g_lastModule = nullptr;

} // namespace

extern "C" {

ORVIA_EXPORT int STATFAKE_Calls() {
    return g_calls;
}
ORVIA_EXPORT STATAPI_MODULE* STATFAKE_LastModule() {
    return g_lastModule;
}

ORVIA_EXPORT int STATAPISRV_GetDevStatus(STATAPI_DEVICE*, void*, void*, void* out, int capacity,
                                         int* count, STATAPI_MODULE* module) {
    ++g_calls;
    g_lastModule = module;
    *count = 3;
    if (out != nullptr && capacity > 0) {
        std::memset(out, 0, static_cast<std::size_t>(capacity) * sizeof(STATAPI_STATUS));
        static_cast<STATAPI_STATUS*>(out)[0].code = 77;
    }
    return 42;
}

ORVIA_EXPORT int STATAPISRV_SearchDevice(STATAPI_DEVICE* filter, void*, void*, void* out,
                                         int capacity, int* count, STATAPI_MODULE* module) {
    ++g_calls;
    g_lastModule = module;
    *count = 0;
    auto* devices = static_cast<STATAPI_DEVICE*>(out);
    for (const STATAPI_SUPPORT* model = module->support; model != nullptr; model = model->next) {
        if (*count < capacity) {
            STATAPI_DEVICE& device = devices[*count];
            std::strncpy(device.model, model->model, sizeof device.model - 1);
            device.foundBy = 2;
            device.transport = 2;
            device.ipAddress = static_cast<DWORD>(std::strlen(model->model));
            // Community and wait seconds do not make another device.
            std::snprintf(device.community, sizeof device.community, "c%d", g_calls);
            device.waitSeconds = filter->waitSeconds + static_cast<DWORD>(g_calls);
        }
        ++*count;
    }
    return 0;
}

} // extern "C"
