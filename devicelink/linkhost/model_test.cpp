// The model test of device names.
#include "devicelink/linkhost/model_test.h"

#include "platform/base/files.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"

#include <filesystem>
#include <vector>

namespace orvia::linkhost {

namespace {

// Looks for a known model's mark inside a text. With the ini file, its sections are tried in order
// and both sides are uppercased, so case does not matter; without it, two fixed spellings are
// compared exactly.
std::string upper(std::string text) {
    CharUpperBuff(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

} // namespace

bool passesModelTest(const std::string& text, const std::string& iniPath) {
    if (GetFileAttributes(iniPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return (contains(text, "Vid_2f6b") && contains(text, "Pid_15")) ||
               (contains(text, "VID_2F6B") && contains(text, "PID_15"));
    }
    std::string wanted = upper(text);
    // Sections must be numbered from MODEL1 without a gap, as those behind a gap are not reached.
    for (int n = 1;; ++n) {
        std::string section = "MODEL" + std::to_string(n);
        char value[32] = {};
        // The default "\x01" tells a missing key from an empty one.
        GetPrivateProfileString(section.c_str(), "REG_PidVid", "\x01", value, sizeof value,
                                iniPath.c_str());
        if (std::string(value) == "\x01") {
            return false; // the first section without the key ends the list
        }
        // An empty value would match every text.
        if (value[0] != 0 && wanted.find(upper(value)) != std::string::npos) {
            return true;
        }
    }
}

std::string modelInfoPath() {
    std::error_code ec;
    // If the link cannot be read, the path is empty and the result is the bare file name, relative
    // to the current folder.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (self.parent_path() / "OrvModelInfo.ini").string();
}

} // namespace orvia::linkhost
