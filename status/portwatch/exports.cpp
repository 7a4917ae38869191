// portwatch's face: the spooler binds InitializeMonitorEx by name.
#include "platform/base/export_guard.h"
#include "platform/base/module_face.h"
#include "status/portwatch/monitor.h"

// An exception from the inner function becomes FALSE here, before it can reach the spooler; this
// fallback sets no last error of its own.
extern "C" ORVIA_EXPORT BOOL InitializeMonitorEx(LPSTR registryRoot, LPMONITOR table) {
    return orvia::base::exportGuard(
        [](orvia::base::ExportFault) { return BOOL(FALSE); },
        [&] { return orvia::portwatch::InitializeMonitorEx(registryRoot, table); });
}

ORVIA_MODULE(nullptr, {0, "InitializeMonitorEx", InitializeMonitorEx})
