// Cabinets (the Microsoft cabinet format) read with libmspack. Every name taken out of a cabinet
// is checked first: nothing is written outside the folder it is extracted to.
#pragma once

#include "platform/base/types.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvia::setupapi {

struct CabinetEntry {
    std::string name; // as stored, with the cabinet's backslashes
    DWORD size{0};
    WORD dosDate{0};
    WORD dosTime{0};
    WORD attributes{0}; // FILE_ATTRIBUTE_ bits as stored
};

// True when the file opens as a cabinet.
bool isCabinet(const std::filesystem::path& path);

// The entries, in the cabinet's order; nothing (and the last error) when it is not a cabinet.
std::optional<std::vector<CabinetEntry>> listCabinet(const std::filesystem::path& path);

// The name a stored entry has below a target folder: backslashes become folders; nothing for an
// empty, absolute or drive-qualified name, a "." or ".." component or a control character.
std::optional<std::filesystem::path> safeEntryPath(const std::string& name);

// Extracts the entry named `name` (as stored, matched exactly) to `target`: written to a new
// file beside it and renamed over it, so a link at `target` is replaced, never followed. The
// times come from the entry's DOS date and time (local time); the read-only bit from its
// attributes. False with the last error when the entry is missing, damaged or cannot be written.
bool extractEntry(const std::filesystem::path& cabinet, const std::string& name,
                  const std::filesystem::path& target);

// Extracts every entry below `folder` (created as needed), each at safeEntryPath; false at the
// first entry refused or failed (what was extracted before stays). `extracted` gets the paths.
bool extractAll(const std::filesystem::path& cabinet, const std::filesystem::path& folder,
                std::vector<std::filesystem::path>* extracted);

} // namespace orvia::setupapi
