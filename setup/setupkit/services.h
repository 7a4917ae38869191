// The systemd unit written beside a service the script creates: the service layer runs the
// service while the suite asks for it; the unit lets the administrator start it with the session.
#pragma once

#include <filesystem>
#include <string>

namespace orvia::setupkit {

// "orvia-<name>.service", the name lower-cased (service names compare without case), a blank
// made '-' and any other character but letters, digits, '_' and '.' written as \xNN.
std::string serviceUnitName(const std::string& service);
// <sysroot>/systemd/<unit name>.
std::filesystem::path serviceUnitPath(const std::string& service);
// Writes the unit (the program quoted as one word, the sysroot and service name in its
// environment); false for a text with a line break or when the file cannot be written.
bool writeServiceUnit(const std::string& service, const std::string& displayName,
                      const std::string& program);

} // namespace orvia::setupkit
