// The launcher's command line and the programs of the medium it names.
#include "setup/launcher/medium_command.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace orvia::medium {

namespace {

// Turns the launcher's command line into a program to start. parseRequest cuts the line into
// language, menu item and operation without judging them. startOf then looks the language up in a
// fixed table and picks program and arguments by letter and number, building paths on the root
// that mediumRoot derives from the launcher's own folder. Nothing here touches the disk, so a
// program missing from the medium only shows when it is started.
struct LanguageCode {
    const char* code;
    bool anyCase;
    Language language;
};

// Each entry's position equals its number, and languageOf falls back on position 1, so entries
// can't be reordered freely.
const LanguageCode kLanguages[] = {
    {"ENU", true, {0, "English", "/l0x0009", "-LANG ENG"}},
    {"ENG", true, {1, "English", "/l0x0009", "-LANG ENG"}},
    {"DEU", true, {2, "Deutsch", "/l0x0007", "-LANG DEU"}},
    {"FRA", true, {3, "Francais", "/l0x040c", "-LANG FRA"}},
    {"ESP", true, {4, "Espanol", "/l0x000a", "-LANG ESP"}},
    {"ITA", false, {5, "Italiano", "/l0x0010", "-LANG ITA"}},
    {"RUS", false, {6, "Russian", "/l0x0019", "-LANG RUS"}},
    {"PLK", false, {7, "Polish", "/l0x0015", "-LANG PLK"}},
    {"PTG", false, {8, "Portuguese", "/l0x0816", "-LANG PTG"}},
    {"CHS", false, {9, "Chinese_S", "/l0x0804", "-LANG CHS"}},
    {"FRC", true, {10, "Francais_C", "/l0x0c0c", "-LANG FRC"}},
    {"CHT", false, {11, "Chinese_T", "/l0x0404", "-LANG CHT"}},
    {"CSY", false, {12, "Czech", "/l0x0005", "-LANG CSY"}},
};

// The texts of one option are worked on in buffers of this many characters.
constexpr std::size_t kTextMax = 259;

std::string bounded(std::string text) {
    if (text.size() > kTextMax) {
        text.resize(kTextMax);
    }
    return text;
}

void dropTrailingQuote(std::string& text) {
    if (!text.empty() && text.back() == '"') {
        text.pop_back();
    }
}

} // namespace

// The reference points into the static table and stays valid for the whole run. For example, deu
// finds DEU, while ita fails the exact comparison and ends at the English fallback.
const Language& languageOf(const std::string& code) {
    for (const auto& l : kLanguages) {
        if (l.anyCase ? strcasecmp(code.c_str(), l.code) == 0 : code == l.code) {
            return l.language;
        }
    }
    return kLanguages[1].language;
}

Request parseRequest(const std::string& commandLine) {
    // The line is cut as a whole, not option by option, so whatever stands beyond character 259 is
    // lost.
    const std::string line = bounded(commandLine);
    Request r;
    if (std::size_t at = line.find("/L:"); at != std::string::npos) {
        std::string text = line.substr(at);
        // Later options are cut off from the right, one slash at a time, until at most 8
        // characters or only the leading slash remain. "/L:DEU /M:Quick Guide /O:I513" shrinks to
        // "/L:DEU /M:Quick Guide " and then to "/L:DEU ", whose code ends at the blank.
        while (text.size() > 8) {
            std::size_t slash = text.rfind('/');
            if (slash == 0 || slash == std::string::npos) {
                break;
            }
            text.resize(slash);
        }
        std::string code = text.substr(3);
        dropTrailingQuote(code);
        r.language = code.substr(0, code.find(' '));
    }
    if (std::size_t at = line.find("/M:"); at != std::string::npos) {
        std::string text = line.substr(at + 3);
        dropTrailingQuote(text);
        // The item ends at the next slash, so it can't contain one itself. The single blank before
        // the next option goes too: "Quick Guide /O:I513" leaves "Quick Guide".
        text = text.substr(0, text.find('/'));
        if (!text.empty() && text.back() == ' ') {
            text.pop_back();
        }
        r.menuItem = text;
    }
    if (std::size_t at = line.find("/O:"); at != std::string::npos) {
        std::string text = line.substr(at + 3);
        text = text.substr(0, text.find('/'));
        if (!text.empty()) {
            r.operation = text[0];
            // atoi stops at the first character that is no digit, so a blank or quote after the
            // number does no harm; a letter without digits gives 0.
            r.number = std::atoi(text.c_str() + 1);
        }
    }
    return r;
}

std::filesystem::path mediumRoot(const std::filesystem::path& launcherFolder,
                                 const std::string& launcherKey) {
    std::string folder = launcherFolder.string();
    // Only the key's length counts, its characters are not compared, so its separators may differ
    // from the folder's. "/m/Tools/Launch" has 15 characters and "/Tools/Launch" 13, which leaves
    // "/m".
    if (launcherKey.empty() || launcherKey.size() >= folder.size()) {
        return launcherFolder;
    }
    folder.resize(folder.size() - launcherKey.size());
    return folder;
}

std::optional<Start> startOf(const Request& request, const std::filesystem::path& root) {
    const Language& l = languageOf(request.language);
    const std::string install = l.installerSwitch;
    if (request.operation == 'I') {
        switch (request.number) {
        case 1:
            return Start{root / "Setup" / "Setup.exe", {install}};
        case 513:
            return Start{root / "Setup" / "Setup.exe", {install, "EASYINST"}};
        case 2:
            // The menu item stays a single argument, blanks included.
            return Start{root / "Manual" / "Setup" / "Setup.exe", {install, request.menuItem}};
        case 200:
            return Start{root / "Drivers" / "Setup.exe", {install, "ADDORVDRV"}};
        case 300:
            return Start{root / "Setup" / "Setup.exe", {install, "MODIFYUTIL"}};
        case 400:
            return Start{root / "Drivers" / "Setup.exe", {install, "DELPTRDRV"}};
        case 500:
            return Start{root / "Setup" / "Update" / "Setup.exe", {install}};
        default:
            return std::nullopt;
        }
    }
    if (request.operation == 'R') {
        switch (request.number) {
        case 1:
            return Start{root / "Tools" / "fwprep" / l.folder / "fwtool.exe", {}};
        case 2:
            return Start{root / "Tools" / "Uninstall" / l.folder / "sweeper.exe", {}};
        case 5: {
            // "-LANG" and the code, two arguments as the blank between them makes them.
            std::string option = l.modepickOption;
            std::size_t blank = option.find(' ');
            // Relies on the blank that every table entry's option contains: "-LANG CHT" splits at
            // position 5 into "-LANG" and "CHT".
            return Start{root / "Manual" / "modepick" / l.folder / "modepick.exe",
                         {option.substr(0, blank), option.substr(blank + 1)}};
        }
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace orvia::medium
