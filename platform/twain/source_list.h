// The installed sources: every shared library below the source folder that exports DS_Entry,
// with the identity it answers to DAT_IDENTITY / MSG_GET. Each is loaded only while it is asked.
#pragma once

#include "platform/twain/twain.h"

#include <string>
#include <vector>

namespace orvia::twain {

struct InstalledSource {
    std::string path; // the library's real path (links in the folder are followed)
    TW_IDENTITY identity;
};

std::vector<InstalledSource> findInstalledSources();

} // namespace orvia::twain
