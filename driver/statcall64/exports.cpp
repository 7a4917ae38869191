// The starter's exports as the driver's user interface calls them.
#include "driver/statcall64/statcall.h"

#include "platform/base/export_guard.h"
#include "platform/base/module_face.h"

namespace {

// Whatever kind of fault exportGuard hands over, the caller gets kStartFailed (-3), the same
// answer as for a process that would not start.
int starterFault(orvia::base::ExportFault) {
    return orvia::statcall::kStartFailed;
}

} // namespace

extern "C" ORVIA_EXPORT int CallStatusmonitor(const orvia::statcall::STATUSMONREQUEST* request) {
    return orvia::base::exportGuard(starterFault,
                                    [&] { return orvia::statcall::CallStatusmonitor(request); });
}

// The qualified name in the lambda matters: a bare RunProgram here would call this export again
// without end.
extern "C" ORVIA_EXPORT int RunProgram(const char* program, const char* arguments) {
    return orvia::base::exportGuard(
        starterFault, [&] { return orvia::statcall::RunProgram(program, arguments); });
}

ORVIA_MODULE(nullptr, {0, "CallStatusmonitor", CallStatusmonitor}, {0, "RunProgram", RunProgram})
