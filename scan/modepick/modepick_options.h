// modepick's command line: -MODEL <model>, -LANG <code> and -M INST_ONLY; other switches are
// passed over.
#pragma once

#include <string>

namespace orvia::modepick {

struct ModepickOptions {
    bool installOnly{false};
    bool modelGiven{false};
    std::string model;
    std::string language;
};

ModepickOptions ParseModepickCommandLine(const std::string& commandLine);

} // namespace orvia::modepick
