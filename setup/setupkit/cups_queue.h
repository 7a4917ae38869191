// The CUPS side of a suite printer: a queue on the CUPS server (when one answers) whose device
// URI hands each job to the suite's backend, which prints it through the suite's printer. The
// queue is the suite's when its device URI names this printer of this sysroot; a queue of the
// same name made by someone else is left alone and the suite's takes a "-2" suffix.
#pragma once

#include <string>

namespace orvia::setupkit {

// The printer's name with every character CUPS refuses in a queue name turned into '_'.
std::string cupsQueueName(const std::string& printer);

// orvia:/<printer>?sysroot=<sysroot>, both percent-encoded.
std::string suiteDeviceUri(const std::string& printer);

enum class QueueResult { NoServer, Present, Added, Removed, Failed };

// Makes the suite's queue for the printer unless it is there; `queue` gets its name, `why` the
// server's words when it failed (a server without the suite's backend refuses the scheme).
QueueResult ensureCupsQueue(const std::string& printer, std::string* queue = nullptr,
                            std::string* why = nullptr);
// Removes the suite's queue of the printer; Present when it had none.
QueueResult removeCupsQueue(const std::string& printer);

} // namespace orvia::setupkit
