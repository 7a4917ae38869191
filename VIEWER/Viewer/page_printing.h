// Printing the current entry: the job the print dialog's answer starts, and each page drawn as
// the screen shows it (its pending rotation and inversion applied, even when the file does not
// hold them yet), fitted to the printable area or at its physical size.
#pragma once

#include "VIEWER/Viewer/document.h"

#include <functional>
#include <string>

class CDC;

namespace orvia::viewer {

// What the print dialog answered.
struct PrintSettings {
    std::string printer;
    std::string output; // the file the job goes to (printing to a file), else empty
    int first{1};       // 1-based, inclusive
    int last{1};
    int copies{1};
    bool landscape{false};
};

// Draws page `page` (1-based) of the current entry on a printer DC inside a started page. A page
// that cannot be loaded or drawn is reported (category 4, the image library's error); false.
bool PrintEntryPage(CDIRavovDoc& doc, DocumentHost& host, CDC& dc, int page, int fit);

enum class PrintEnd { Printed, NoPrinter, NotStarted, Failed, Cancelled };

// Told the page about to be printed and how many the job has; false cancels the job.
using PrintProgress = std::function<bool(int page, int count)>;

// Prints the chosen range of the current entry as one job named `title`; a page that fails is
// reported and skipped. A printer that cannot be opened, a job that cannot start and a job that
// fails on its way are shown (`kPrintFailedText`) and the job is cancelled. Nothing of the
// entry, its files or its pending edits changes. A job the progress cancels is taken back from
// the spooler, without a message.
PrintEnd PrintCurrentEntry(CDIRavovDoc& doc, DocumentHost& host, const PrintSettings& settings,
                           const std::string& title, int fit, const PrintProgress& progress = {});

inline constexpr const char* kPrintFailedText = "Failed to start print job.";

} // namespace orvia::viewer
