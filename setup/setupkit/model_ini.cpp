// The model loop over an INI file of the model table.
#include "setup/setupkit/model_ini.h"

#include "platform/base/profile.h"

namespace orvia::setupkit {

std::string modelSection(int number) {
    return "MODEL" + std::to_string(number);
}

std::vector<std::string> readModelKey(const std::filesystem::path& ini, const char* key,
                                      int bound) {
    std::vector<std::string> values;
    const std::string file = ini.string();
    // With a bound of 0 only a missing value ends the loop. Sections 1, 2 and 4 holding the key
    // give two values, since the gap at 3 stops it.
    for (int n = 1; bound == 0 || n <= bound; ++n) {
        char value[MAX_PATH] = {};
        // The call returns the characters copied, so a missing file, section or key gives 0
        // through the empty default.
        if (GetPrivateProfileString(modelSection(n).c_str(), key, "", value, sizeof value,
                                    file.c_str()) == 0) {
            break;
        }
        values.emplace_back(value);
    }
    return values;
}

} // namespace orvia::setupkit
