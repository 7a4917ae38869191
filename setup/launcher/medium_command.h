// What one call of the medium's menu asks of launcher: the language, the menu item and the
// operation of its command line, and the program and arguments or the document they lead to.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvia::medium {

struct Language {
    int number;
    const char* folder;          // the language's folder of the tools and manuals
    const char* installerSwitch; // "/l0x0009"
    const char* modepickOption;  // "-LANG ENG"
};

// The language of a "/L:" code: ENU, ENG, DEU, FRA, FRC and ESP without regard to case, the
// others in upper case only; anything else is English (1).
const Language& languageOf(const std::string& code);

struct Request {
    std::string language; // the "/L:" code
    std::string menuItem; // the "/M:" text
    char operation{0};    // I, R, V, W; 0 without "/O:"
    int number{0};
};

Request parseRequest(const std::string& commandLine);

// The medium's root: the launcher's folder shortened by as many characters as `launcherKey`
// (the launcher's folder relative to the root) has; a key longer than the folder leaves it.
std::filesystem::path mediumRoot(const std::filesystem::path& launcherFolder,
                                 const std::string& launcherKey);

struct Start {
    std::filesystem::path program;
    std::vector<std::string> arguments;
};

// The program an I or R request starts; nothing for another letter or number.
std::optional<Start> startOf(const Request& request, const std::filesystem::path& root);

} // namespace orvia::medium
