// The CUPS side of a suite printer: a queue on the CUPS server (when one answers) whose device
// URI hands each job to the suite's backend, which prints it through the suite's printer. The
// queue is the suite's when its device URI names this printer of this sysroot; a queue of the
// same name made by someone else is left alone and the suite's takes a "-2" suffix. The queue
// takes PDF documents, and what the server's own filters turn into PDF; it refuses the rest.
//
// The functions that take a SuitePrinter touch nothing but the server, so a program that runs
// as root may call them for a user's sysroot; the others name a printer of this process's
// sysroot.
#pragma once

#include "platform/base/sysroot.h"

#include <optional>
#include <string>

namespace orvia::setupkit {

// A printer of the suite: its name in the spooler of `sysroot` (an absolute folder).
struct SuitePrinter {
    std::string name;
    std::string sysroot;
};

// The printer's name with every character CUPS refuses in a queue name turned into '_'.
std::string cupsQueueName(const std::string& printer);

// orvia:/<printer>?sysroot=<sysroot>, both percent-encoded.
std::string suiteDeviceUri(const SuitePrinter& printer);

enum class QueueResult { NoServer, Present, Added, Removed, Failed };

// Makes the suite's queue for the printer unless it is there; `queue` gets its name, `why` the
// server's words when it failed (a server without the suite's backend refuses the scheme).
QueueResult ensureCupsQueue(const SuitePrinter& printer, std::string* queue = nullptr,
                            std::string* why = nullptr);
// Removes the suite's queue of the printer; Present when it had none.
QueueResult removeCupsQueue(const SuitePrinter& printer);

// Removes every queue of the suite that leads into `sysroot`: how many went, nothing when no
// server answers or one refused.
std::optional<int> removeSysrootQueues(const std::string& sysroot);
// Whether the server keeps a queue of the suite for any sysroot; nothing when no server answers.
std::optional<bool> anySuiteQueue();

inline SuitePrinter printerOfThisSysroot(const std::string& name) {
    return {name, base::sysroot().string()};
}
inline std::string suiteDeviceUri(const std::string& printer) {
    return suiteDeviceUri(printerOfThisSysroot(printer));
}
inline QueueResult ensureCupsQueue(const std::string& printer, std::string* queue = nullptr,
                                   std::string* why = nullptr) {
    return ensureCupsQueue(printerOfThisSysroot(printer), queue, why);
}
inline QueueResult removeCupsQueue(const std::string& printer) {
    return removeCupsQueue(printerOfThisSysroot(printer));
}

} // namespace orvia::setupkit
