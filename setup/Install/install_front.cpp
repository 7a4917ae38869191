// Install's decisions and starts: Install.cfg's languages, the menu program or the installer.
#include "setup/Install/install_front.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/base/profile.h"
#include "platform/kernel/sync_objects.h"
#include "platform/mfc/msgbox.h"
#include "setup/Install/language_dialog.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace orvia::install {

namespace {

// Settles a language number and starts one program from the medium. runInstallFront drives the
// rest: it takes a named mutex, reads Install.cfg into a MediumConfig, and gets the language from
// languageWithoutChoice or from the dialog. It then calls start for the menu program when a Bin
// folder exists, or for Setup otherwise. Numbers 1 to 13 tie the table, the configuration and the
// dialog list together, while 0 stands for no language settled.
constexpr const char* kMutexName = "TvkInstallexeObjectName2007";
constexpr const char* kCaption = "Install.exe";

// The buffer holds 259 characters and the terminator; a longer value is cut.
std::string cfgText(const fs::path& cfg, const char* section, const char* key) {
    char value[260] = {};
    GetPrivateProfileString(section, key, "", value, sizeof value, cfg.c_str());
    return value;
}

// Starts a command line in `directory` (made the current directory of the new program); the
// program named first is looked for there.
bool start(const std::string& commandLine, const fs::path& directory) {
    // Split so that the program name can be changed apart from its arguments, which keep their
    // backslashes.
    std::vector<std::string> argv = base::splitCommandLine(commandLine);
    if (argv.empty()) {
        return false;
    }
    for (char& c : argv[0]) {
        c = c == '\\' ? '/' : c;
    }
    // A relative name is resolved here against the target folder: "Setup" started in folder/Setup
    // becomes folder/Setup/Setup.
    if (!fs::path(argv[0]).is_absolute()) {
        argv[0] = (directory / argv[0]).string();
    }
    std::string line = base::joinCommandLine(argv);
    STARTUPINFO si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi{};
    // With no application name given, the program is taken from the command line, which must be a
    // writable buffer.
    if (!CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, directory.c_str(),
                       &si, &pi)) {
        return false;
    }
    // Closing the handles does not end the new program. Nothing waits for it, so true means that
    // it was created, not that it succeeded.
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return true;
}

} // namespace

// Row order matters: languageOf finds an entry at number - 1, so a new row must continue the
// numbering and the upper bound there must follow.
const std::vector<LanguageEntry>& languages() {
    static const std::vector<LanguageEntry> table = {
        {1, "English", "ENG", 1001, "IDS_LANG_ENG", "English"},
        {2, "French", "FRA", 1002, "IDS_LANG_FRA", "French"},
        {3, "FrenchCanadian", "FRC", 1003, "IDS_LANG_FRC", "French ( Canadian )"},
        {4, "German", "DEU", 1004, "IDS_LANG_DEU", "German"},
        {5, "Italian", "ITA", 1005, "IDS_LANG_ITA", "Italian"},
        {6, "Spanish", "ESP", 1006, "IDS_LANG_ESP", "Spanish"},
        {7, "Russian", "RUS", 1007, "IDS_LANG_RUS", "Russian"},
        {8, "Portuguese", "PTG", 1008, "IDS_LANG_PTG", "Portuguese"},
        {9, "Polish", "PLK", 1009, "IDS_LANG_PLK", "Polish"},
        {10, "SimplifiedChinese", "CHS", 1010, "IDS_LANG_CHS", "Chinese ( Simplified )"},
        {11, "Czech", "CSY", 1011, "IDS_LANG_CSY", "Czech"},
        {12, "TraditionalChinese", "CHT", 1012, "IDS_LANG_CHT", "Chinese ( Traditional )"},
        {13, "BrazilianPortuguese", "PTB", 1013, "IDS_LANG_PTB", "Portuguese ( Brazilian )"},
    };
    return table;
}

const LanguageEntry& languageOf(int number) {
    return number >= 2 && number <= 13 ? languages()[std::size_t(number - 1)] : languages()[0];
}

// A language id holds the primary language in its low 10 bits and the sublanguage above them:
// 0x0C0C gives primary 0x0C and sublanguage 3, hence 3 for French Canadian.
int languageNumberOf(LANGID id) {
    const WORD sub = SUBLANGID(id);
    switch (PRIMARYLANGID(id)) {
    case 0x04: // Chinese
        // Sublanguage 1 is Traditional; the other Chinese ids go to Simplified.
        return sub == 1 ? 12 : 10;
    case 0x05:
        return 11;
    case 0x07:
        return 4;
    case 0x0A:
        return 6;
    case 0x0C: // French
        return sub == 3 ? 3 : 2;
    case 0x10:
        return 5;
    case 0x15:
        return 9;
    case 0x16: // Portuguese
        return sub == 1 ? 13 : 8;
    case 0x19:
        return 7;
    default:
        return 1;
    }
}

MediumConfig readConfig(const fs::path& cfg) {
    MediumConfig c;
    c.defaultLanguage = int(GetPrivateProfileInt("Main", "Default", 0, cfg.c_str()));
    for (const auto& l : languages()) {
        // Just the value 1 offers a language; an absent key reads as 0.
        if (GetPrivateProfileInt("Support", l.cfgKey, 0, cfg.c_str()) == 1) {
            c.offered.push_back(l.number);
        }
    }
    c.launcherFile = cfgText(cfg, "Main", "LauncherFile");
    return c;
}

// With nothing offered and no default configured this also gives 0, so a caller has to look at the
// number of offered languages before asking the user.
int languageWithoutChoice(const MediumConfig& config) {
    if (config.offered.size() > 1) {
        return 0;
    }
    return config.offered.empty() ? config.defaultLanguage : config.offered.front();
}

// Offered {1, 4, 10} comes out as {10, 1, 4}.
std::vector<int> dialogOrder(const MediumConfig& config) {
    // Simplified and Traditional Chinese, Czech, English, French, French Canadian, German,
    // Italian, Polish, Portuguese, Brazilian Portuguese, Russian, Spanish.
    static const int order[] = {10, 12, 11, 1, 2, 3, 4, 5, 9, 8, 13, 7, 6};
    std::vector<int> list;
    for (int n : order) {
        if (std::find(config.offered.begin(), config.offered.end(), n) != config.offered.end()) {
            list.push_back(n);
        }
    }
    return list;
}

// Answers a position in the list, not a language number: for {10, 1, 4}, system language 7 and
// default 4 it gives 2.
int initialSelection(const std::vector<int>& order, int systemLanguage, int defaultLanguage) {
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] == systemLanguage) {
            return int(i);
        }
    }
    // The test before the decrement lets the unsigned index stop after 0 without wrapping.
    for (std::size_t i = order.size(); i-- > 0;) {
        if (order[i] == defaultLanguage) {
            return int(i);
        }
    }
    return 0;
}

int runInstallFront(const fs::path& folder, int systemLanguage, LanguageChooser chooser,
                    void* context) {
    HANDLE mutex = CreateMutex(nullptr, TRUE, kMutexName);
    if (!mutex) {
        return 0;
    }
    // Must directly follow CreateMutex, since another call could replace the error code. An
    // existing mutex still yields a handle, which has to be closed.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return 0;
    }
    const fs::path cfg = folder / "Install.cfg";
    const MediumConfig config = readConfig(cfg);
    const bool menuMode = fs::is_directory(folder / "Bin");
    int language = languageWithoutChoice(config);
    // A 0 with nothing offered skips the dialog, and languageOf later turns it into English.
    if (language == 0 && config.offered.size() > 1) {
        std::vector<int> order = dialogOrder(config);
        int selected = initialSelection(order, systemLanguage, config.defaultLanguage);
        language = chooser ? chooser(order, selected, context)
                           : chooseLanguage(folder, systemLanguage, order, selected);
        if (language == 0) {
            CloseHandle(mutex);
            return 0; // Cancel
        }
    }
    if (menuMode) {
        std::string relative = cfgText(cfg, "LauncherPath", languageOf(language).cfgKey);
        for (char& c : relative) {
            c = c == '\\' ? '/' : c;
        }
        // Leading slashes are dropped because joining an absolute path would replace the medium's
        // folder: "/Bin/ENG" becomes "Bin/ENG". For a value without any other character the search
        // gives npos, and the minimum keeps substr in range, leaving the medium's folder itself.
        fs::path launcherFolder =
            folder / relative.substr(std::min(relative.find_first_not_of('/'), relative.size()));
        if (!start(config.launcherFile, launcherFolder)) {
            MessageBox(nullptr, "Execute Launcher Error.", kCaption, MB_ICONERROR);
        }
    } else if (!start("Setup", folder / "Setup")) {
        MessageBox(nullptr, "Execute Installer Error.", kCaption, MB_ICONERROR);
    }
    // Held until the start attempt is over, so a second Install leaves at once while the dialog or
    // an error message is open.
    CloseHandle(mutex);
    return 0;
}

} // namespace orvia::install
