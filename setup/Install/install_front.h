// Install: the program the user starts from the medium's root. It settles the installation's
// language (the only one the medium offers, or the user's choice in the Select Language dialog)
// and starts the medium's menu program of that language, or the installer.
#pragma once

#include "platform/base/language_id.h"
#include "platform/base/types.h"

#include <filesystem>
#include <string>
#include <vector>

namespace orvia::install {

struct LanguageEntry {
    int number;
    const char* cfgKey;   // key in Install.cfg's Support and LauncherPath
    const char* fileCode; // of the dialog's language file Install_<code>.ini
    UINT textId;
    const char* messageKey;
    const char* text;
};

// The thirteen languages by number (1 to 13).
const std::vector<LanguageEntry>& languages();
// The language of a number; English for one outside the table.
const LanguageEntry& languageOf(int number);
// The installation's number of a Windows language id (1 for a language the medium has not).
int languageNumberOf(LANGID id);

// What Install.cfg says.
struct MediumConfig {
    int defaultLanguage{0};
    std::vector<int> offered; // by number, in table order
    std::string launcherFile;
};
MediumConfig readConfig(const std::filesystem::path& cfg);

// The language without asking (0 when the user must choose): the only offered one, else the
// default when none is offered.
int languageWithoutChoice(const MediumConfig& config);

// The list of the dialog: the offered languages in the order the dialog shows them.
std::vector<int> dialogOrder(const MediumConfig& config);
// The entry selected first: the system language's, else the last of the default language,
// else the first.
int initialSelection(const std::vector<int>& order, int systemLanguage, int defaultLanguage);

// The whole run for the program's folder. `chooser` stands for the dialog when not null (tests):
// it gets the list and the first selection and answers a number, or 0 for Cancel. Returns 0.
using LanguageChooser = int (*)(const std::vector<int>& order, int selected, void* context);
int runInstallFront(const std::filesystem::path& folder, int systemLanguage,
                    LanguageChooser chooser = nullptr, void* context = nullptr);

} // namespace orvia::install
