// The work files of a recorded job: the per-user work folder and its spool folder, the job file,
// the captured font files, their removal, and the end of the document on the recording path.
#pragma once

#include "driver/rendercore/pdev.h"

#include <string>

namespace orvia::rendercore::emf {

// U: the user's work folder for this model, ending with '/'; false without the model's data.
bool userWorkFolder(PDEV& p, std::string& out);
// Makes the folder and any missing parents (each new one only for the user); true when it exists
// afterwards as a folder.
bool makeDirectoryPath(const std::string& path);
// The spool folder W below U, made when missing; false unless it is a real folder of this user
// that nobody else may write.
bool prepareSpoolFolder(const std::string& userFolder, std::string& spoolFolder);

std::string jobFilePath(const PDEV& p);
std::string jobFolderPath(const PDEV& p);
std::string pageFilePath(const PDEV& p, DWORD page);

bool createJobFile(PDEV& p, const std::string& printerName);
bool writeJobDevmode(PDEV& p);
bool writeJobPage(PDEV& p);
bool finishJobFile(PDEV& p);
void removeJobFolder(PDEV& p);
void deleteJobFiles(PDEV& p);
bool captureFontFile(PDEV& p, FONTOBJ* font);
bool deleteFontFiles(PDEV& p);
// Job files in W that no recording or playing process holds any more and that are older than
// a day: left by a job whose player never ran. Removed at the start of the next job.
void removeStaleJobs(PDEV& p);

// The devmode record's data: the ANSI public part and the private part.
std::vector<BYTE> ansiDevmode(const PDEV& p);

// The job's error message (memory, disk full, any other failure), each kind once per PDEV; the
// text goes to the host process's error stream and is kept in lastPrintError. Code 0: nothing.
void showPrintError(PDEV& p, DWORD code);

// Page start and end of the recording path.
BOOL startEmfPage(PDEV& p);
BOOL endEmfPage(PDEV& p);
bool isSpoolJobDeleted(PDEV& p);
// The layout scale of the page in percent (100 when no rule applies).
SHORT layoutScale(PDEV& p);
// The end of a recorded document: the job handed to the player, or removed.
BOOL endRecordedDoc(PDEV& p);
// A free slot of the print-to-file list for the job's output file; false when the job prints to
// no file or every slot is taken.
bool registerOutputFile(PDEV& p);
// The player program with its parameter file.
bool launchEmfPlayer(PDEV& p, bool registered, const std::string& driverDirectory);
// Escape 32766 of the player's replay job.
BOOL moveOutputFile(PDEV& p);
// The slot of the list that holds this replay job's output, moved to its destination.
BOOL moveRegisteredOutput(PDEV& p, const std::string& list);
// Whether DrvEndDoc ends a recorded job.
inline bool recordingEnds(const PDEV& p) {
    return (p.flJob & 1) && p.bStartDocDone == 1 && p.dwNtVersion >= 0x50000 && p.cPagesStarted > 0;
}
inline bool recordsPages(const PDEV& p) {
    return (p.flJob & 1) && p.dwNtVersion >= 0x50000;
}

} // namespace orvia::rendercore::emf
