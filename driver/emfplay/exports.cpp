// emfplay's export: WktPrintEMF, the replay of a recorded job on its printer.
#include "driver/emfplay/player.h"

#include "driver/include/emfjob.h"
#include "platform/base/export_guard.h"

#include <cstring>

// Turns the job block into a JobRequest and hands it, with the devmode module and the data file,
// to playJob, whose result it returns. A missing block, module or data file gives 0, as does a
// fault reported to the guard's handler.
extern "C" ORVIA_EXPORT int WktPrintEMF(PRINTEMFJOB* pJob, PRINTEMFMODULES* pModules) {
    if (!pJob || !pModules || !pModules->hDevmodeModule || !pModules->pDataFile) {
        return 0;
    }
    return orvia::base::exportGuard(
        [](orvia::base::ExportFault) { return 0; },
        [&] {
            PRINTEMFJOB job;
            std::memcpy(&job, pJob, sizeof job);
            orvia::emfplay::JobRequest request;
            request.jobId = job.dwJobId;
            request.flags = job.dwFlags;
            // The folder field may fill its array with no terminator, so the length is bounded.
            request.workFolder.assign(job.szWorkFolder,
                                      strnlen(job.szWorkFolder, sizeof job.szWorkFolder));
            return orvia::emfplay::playJob(pModules->hDevmodeModule, pModules->pDataFile, request);
        });
}
