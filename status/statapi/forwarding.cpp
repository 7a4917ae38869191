// The forwarded operations: each finds the module of the device's model and transport and calls
// its same-named STATAPISRV_ export, looked up anew on every call.
#include "status/statapi/statapi.h"

#include "status/statapi/model_registry.h"

#include "platform/base/export_guard.h"
#include "platform/base/module.h"

namespace {

// Gives a separate code for each thing that can be absent, in the order module, library, export;
// otherwise the export's own result comes back unchanged.
int forward(const char* exportName, STATAPI_DEVICE* device, void* p1, void* p2, void* out,
            int capacity, int* count) {
    // Zero counts as "not set" and becomes 3 in the caller's own structure, so the value is still
    // there after the call, even one that ends with an error code.
    if (device != nullptr && device->waitSeconds == 0) {
        device->waitSeconds = 3;
    }
    // A null device ends here as STATAPI_ERR_NOMODULE, so the export is not called with one.
    STATAPI_MODULE* module = device != nullptr ? orvia::statapi::moduleFor(*device) : nullptr;
    if (module == nullptr) {
        return STATAPI_ERR_NOMODULE;
    }
    if (module->libraryHandle == nullptr) {
        return STATAPI_ERR_NOLIBRARY;
    }
    auto proc = orvia::base::procAs<STATAPISRV_PROC>(module->libraryHandle, exportName);
    if (proc == nullptr) {
        return STATAPI_ERR_NOEXPORT;
    }
    return proc(device, p1, p2, out, capacity, count, module);
}

// The handler ignores which fault it receives and answers STATAPI_ERR_MEMORY for any of them.
int guardedForward(const char* exportName, STATAPI_DEVICE* device, void* p1, void* p2, void* out,
                   int capacity, int* count) {
    auto failed = [](orvia::base::ExportFault) { return STATAPI_ERR_MEMORY; };
    return orvia::base::exportGuard(
        failed, [&] { return forward(exportName, device, p1, p2, out, capacity, count); });
}

} // namespace

// For each name in the list, defines the exported STATAPI_ function that forwards to STATAPISRV_
// plus the same name. The export table expands the same list.
#define STATAPI_DEFINE_FORWARDED(ordinal, name)                                                    \
    extern "C" int STATAPI_##name(STATAPI_DEVICE* device, void* p1, void* p2, void* out,           \
                                  int capacity, int* count) {                                      \
        return guardedForward("STATAPISRV_" #name, device, p1, p2, out, capacity, count);          \
    }
STATAPI_FORWARDED(STATAPI_DEFINE_FORWARDED)
#undef STATAPI_DEFINE_FORWARDED
