// The job log (see job_log.h): a text file of tab-separated lines, appended whole.
#include "platform/spool/job_log.h"

#include "platform/base/sysroot.h"

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace orvia::spool {

namespace {

// Turns job log entries into tab-separated lines and back again. Texts go through clean on the way
// out, because a tab or line break inside a document name would shift the columns or split the
// record. The order in which appendJobLog joins the columns has to match the indexes readJobLog
// uses.
std::string clean(std::string s) {
    for (char& c : s) {
        if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return s;
}

} // namespace

std::filesystem::path jobLogPath() {
    return base::spoolDirectory() / "joblog";
}

std::vector<JobLogEntry> readJobLog() {
    std::vector<JobLogEntry> entries;
    std::ifstream in(jobLogPath());
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> parts;
        std::stringstream s(line);
        std::string part;
        while (std::getline(s, part, '\t')) {
            parts.push_back(part);
        }
        // Detail may be absent: an entry with an empty one ends in a tab, and getline yields no
        // part after it, so the line splits into six parts instead of seven.
        if (parts.size() < 6) {
            continue;
        }
        JobLogEntry e;
        e.job = DWORD(std::strtoul(parts[0].c_str(), nullptr, 10));
        e.printer = parts[1];
        e.document = parts[2];
        e.outcome = parts[3];
        e.sent = std::strtoull(parts[4].c_str(), nullptr, 10);
        e.size = std::strtoull(parts[5].c_str(), nullptr, 10);
        e.detail = parts.size() > 6 ? parts[6] : "";
        entries.push_back(std::move(e));
    }
    return entries;
}

void appendJobLog(const JobLogEntry& e) {
    std::string line = std::to_string(e.job) + "\t" + clean(e.printer) + "\t" + clean(e.document) +
                       "\t" + clean(e.outcome) + "\t" + std::to_string(e.sent) + "\t" +
                       std::to_string(e.size) + "\t" + clean(e.detail) + "\n";
    // O_APPEND puts the write at the file's current end, and O_NOFOLLOW makes the open fail if the
    // last path component is a symbolic link.
    int fd =
        open(jobLogPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return;
    }
    // One write per line: lines of concurrent writers never interleave.
    ssize_t n = write(fd, line.data(), line.size());
    (void)n;
    close(fd);
}

} // namespace orvia::spool
