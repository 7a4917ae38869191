// docshow: which help file an option names, and the run that opens it and waits while the
// help window is open.
#pragma once

#include "platform/base/types.h"

#include <optional>
#include <string>

namespace orvia::launcher {

struct HelpRequest {
    std::string file; // the help file (its folder and name)
    UINT command;     // HTML Help command: 0 show the file, 15 a help context
    DWORD topic;
};

// The help the option (the whole command line) names; nothing when there is nothing to show
// (no OCR program, no driver folder, a second viewer that is not installed).
std::optional<HelpRequest> ResolveDocShow(const std::string& option);

// Opens the help and returns once the help window is gone (at once when none was opened).
int RunDocShow(const std::string& option);

} // namespace orvia::launcher
