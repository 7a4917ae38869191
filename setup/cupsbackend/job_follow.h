// Following a job of the suite's spooler to its end, telling CUPS its state on the way.
#pragma once

#include "platform/base/types.h"

#include <functional>
#include <string>

namespace orvia::cupsbackend {

enum class JobEnd { Printed, Failed, Cancelled };

struct JobOutcome {
    JobEnd end{JobEnd::Failed};
    std::string detail; // the job log's outcome and detail
};

// Waits until the job has left the printer's queue and answers how it left (the job log says).
// While the spooler holds it (its port does not open, it failed, it is paused), `report` gets one
// line of the backend's messages ("STATE: ..." / "INFO: ...") per change. When `cancelled` turns
// true the job is deleted. `pollMs` is the pause between looks.
JobOutcome followJob(const std::string& printer, DWORD job,
                     const std::function<void(const std::string&)>& report,
                     const std::function<bool()>& cancelled, unsigned pollMs = 500);

} // namespace orvia::cupsbackend
