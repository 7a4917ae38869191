// prefsapp's request: the page, the Scan page's tab and the device from the command line; the
// same record is what a second start hands to the running instance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvia::launcher {

struct SETTINGREQUEST {
    int32_t page;     // "-tp": 0 General, 1 push scan (not in this sheet), 2 Scan
    int32_t tab;      // "-stp": 0 Viewer ... 4 Custom; 0 unless page is 2
    char device[260]; // "-drv", NUL-terminated
};
static_assert(sizeof(SETTINGREQUEST) == 268 && offsetof(SETTINGREQUEST, tab) == 4 &&
              offsetof(SETTINGREQUEST, device) == 8);

// argv with the program first. True when the command line was not empty.
bool ParseCommandLine(const std::vector<std::string>& argv, SETTINGREQUEST* request);

// A request received from another process: false when the data is not exactly one record or
// the device name is not terminated inside it.
bool ReadSettingRequest(const void* data, size_t size, SETTINGREQUEST* request);

} // namespace orvia::launcher
