// The names a device error notice leaves in statwatch.err's "DEVICE" section, read back through
// the profile reader the device monitor uses.
#pragma once

#include "platform/base/profile.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace portstatustest {

struct DeviceNames {
    const char* model;
    const char* driver;
    const char* printer;
    const char* port;
};

inline void expectDeviceNotice(const std::filesystem::path& file, const DeviceNames& names) {
    const std::string path = file.string();
    char value[64];
    for (auto [k, v] : {std::pair{"MODELNAME", names.model}, std::pair{"DRVNAME", names.driver},
                        std::pair{"PRNNAME", names.printer}, std::pair{"PORTNAME", names.port}}) {
        SCOPED_TRACE(k);
        GetPrivateProfileString("DEVICE", k, "", value, sizeof value, path.c_str());
        EXPECT_STREQ(value, v);
    }
}

} // namespace portstatustest
