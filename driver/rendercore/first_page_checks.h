// The checks before a job's first page, which the user interface module answers: whether the
// printer can take the job, and whether a refused job is cancelled quietly.
#pragma once

#include "driver/rendercore/pdev.h"

namespace orvia::rendercore {

// What the user interface module's department-code calls are handed first: the devmode helper
// and the driver data file.
struct HelperModules {
    HMODULE helper;
    const void* dataFile;
};
inline HelperModules helperModules(const PDEV& p) {
    return {p.hHelperModule, p.dataFile.empty() ? nullptr : p.dataFile.data()};
}

// Whether the output goes to a file on disk (the checks are then skipped).
void noteDiskFileOutput(PDEV& p);
// TRUE: print. Asks the user interface module's uiCheckPriorPrint; a job the player reprints,
// output to a disk file, or no module lets the job print.
bool checkPriorPrint(PDEV& p);
// TRUE: the refused job is cancelled quietly (pages counted and skipped) instead of aborted.
bool preCheckCancelJob(PDEV& p);
// Tells the UI module that the quietly cancelled job has ended; its answer (1 without the
// function).
BOOL postCheckCancelJob(PDEV& p);
// Puts the colour mode the prior-print check chose into the devmode.
void applyColorModeChange(PDEV& p);

} // namespace orvia::rendercore
