// Whether a device path or hardware-key text belongs to one of the suite's models: by the
// "REG_PidVid" keys of OrvModelInfo.ini beside linkhost, or without that file by the
// vendor and product-family marks in their two usual spellings.
#pragma once

#include <string>

namespace orvia::linkhost {

// iniPath: OrvModelInfo.ini in linkhost's folder (it may be missing).
bool passesModelTest(const std::string& text, const std::string& iniPath);

// OrvModelInfo.ini in the folder of the running program.
std::string modelInfoPath();

} // namespace orvia::linkhost
