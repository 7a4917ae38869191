// The device URI of the suite's queues: orvia:/<printer>?sysroot=<folder>, both parts
// percent-encoded (the setup library writes it).
#pragma once

#include <optional>
#include <string>

namespace orvia::cupsbackend {

struct SuiteQueue {
    std::string printer;
    std::string sysroot;
};

// Nothing for another scheme, a missing or empty part, bad percent-encoding, a relative sysroot
// or a control character.
std::optional<SuiteQueue> parseDeviceUri(const std::string& uri);

} // namespace orvia::cupsbackend
