// The job log: one line per job that left the spooler, saying how it left (printed, deleted,
// cancelled, abandoned by its client, interrupted by the spooler's end, failed at the port)
// and how many of its bytes reached the port. Kept in the sysroot's spool folder, 0600.
#pragma once

#include "platform/base/types.h"

#include <filesystem>
#include <string>
#include <vector>

namespace orvia::spool {

struct JobLogEntry {
    DWORD job{0};
    std::string printer;
    std::string document;
    std::string outcome; // "printed", "deleted", "aborted", "abandoned", "discarded",
                         // "interrupted", "failed", "held" (by the driver's job query)
    unsigned long long sent{0};
    unsigned long long size{0};
    std::string detail;
};

std::filesystem::path jobLogPath();
std::vector<JobLogEntry> readJobLog();
// Appends one entry (tabs and line breaks in texts become blanks).
void appendJobLog(const JobLogEntry& entry);

} // namespace orvia::spool
