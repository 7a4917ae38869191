// Restarting the spooler after ports changed, so that it opens them anew, and restarting the
// first job of a printer that waited for its device.
#pragma once

#include <string>

namespace orvia::setup::addrcheck {

// Stops the spooler (when it runs), starts it again and opens the local print server; with a
// printer name, restarts that printer's first job. True when the spooler runs again.
bool RestartSpooler(const std::string& printer);
void RestartFirstJob(const std::string& printer);

} // namespace orvia::setup::addrcheck
