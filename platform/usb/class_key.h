// The numbered subkeys of the still-image class key: how a device is listed when it is plugged
// in and removed when it goes away.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvia::usb {

struct ClassKeyEntry {
    std::string subkey; // "0000" ...
    std::string createFileName;
};

// Creates the next free subkey "0000".."9999" with "CreateFileName" = devicePath,
// "DriverDesc" = description and "MatchingDeviceId" = matchingId. Returns the subkey's name.
std::optional<std::string> addClassKey(const std::string& devicePath,
                                       const std::string& description,
                                       const std::string& matchingId);
// Deletes the subkey (with everything below it); false when it could not be deleted.
bool removeClassKey(const std::string& subkey);
// Every subkey that has a "CreateFileName".
std::vector<ClassKeyEntry> listClassKeys();

} // namespace orvia::usb
