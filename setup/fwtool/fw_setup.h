// fwtool's setup and language files: the exception groups, their entries and presence checks,
// and the paths entries name.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orvia::fwtool {

// One entry or check: four fields separated by ";". Parsing stops at a missing separator or a
// field that is too long (the first under 16 characters, the others under 256); the fields not
// reached stay empty.
struct Entry {
    std::string fields[4];
    bool enabled{false};
};
Entry parseEntry(const std::string& text);

struct Group {
    std::string section;
    std::string name;
    bool present{false};
    std::vector<Entry> entries;
    std::vector<Entry> checks;
    std::vector<std::string> details;
};

// The setup file given, else fwprep.ini in the program's folder; the first LangWF*.ini of the
// folder, else the setup file.
std::filesystem::path setupFilePath(const std::filesystem::path& folder, const std::string& given);
std::filesystem::path languageFilePath(const std::filesystem::path& folder,
                                       const std::filesystem::path& setupFile);

// The groups "APP01", "APP02" ... up to the first whose name in the language file is empty.
std::vector<Group> readGroups(const std::filesystem::path& setupFile,
                              const std::filesystem::path& languageFile);

// The path an entry's kind and value name; empty when it cannot be resolved.
std::string resolveEntryPath(const std::string& kind, const std::string& value);

// Marks the groups whose first succeeding check is found (a group without checks is present);
// true when one is present.
bool checkGroupsPresent(std::vector<Group>& groups);

} // namespace orvia::fwtool
