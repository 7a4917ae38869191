// sitecfg's two stores: the program's own INI (registry key name, language file, model names),
// read only, and the per-user key HKCU\Software\<Company>\Configuration Web Page with the
// search settings. Also the one command-line form that opens a device's page without a window.
#pragma once

#include "launcher/sitecfg/search_types.h"

#include <string>
#include <vector>

namespace orvia::launcher::sitecfg {

inline constexpr const char* kAppTitle = "Configuration Web Page";

// The application's search settings and model table, owned for the whole run.
class AppSettings {
public:
    AppSettings() = default;
    ~AppSettings();
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    SEARCH_SETTINGS settings;
    std::string company;
    std::string folder; // the program's folder: sitecfg.ini, the language file, sitecfg.htm

    // The registry key of the settings under HKCU.
    std::string appKey() const { return "Software\\" + company + "\\" + kAppTitle; }

    void ReadSearchSettings();
    // Failure: language file missing or empty, or no model name at all.
    bool ReadModelTable(const std::string& iniPath);
    void WriteSearchSettings() const;
    // Takes over a confirmed copy's entries and values (the old entries are freed).
    void TakeSettings(const SEARCH_SETTINGS& confirmed);
    // The language file's full path.
    std::string languagePath() const;

private:
    std::vector<MODEL_ENTRY> m_models;
};

// "a.b.c.d": each part like atoi, cut to one octet; missing parts stay 0.
void ParseAddress(const char* text, BYTE out[4]);

// Reads "Company" from the INI; empty when the file is missing or empty or the key is.
std::string ReadCompany(const std::string& iniPath);

// The page of a device: "http://" + address + "/indexcos.htm".
std::string DevicePageAddress(const std::string& address);
// The program that opens sitecfg.htm in `folder`, its file name only; empty when none.
std::string FindBrowser(const std::string& folder);
// Starts the browser with the page, or lets the desktop open it.
void OpenPage(const std::string& folder, const std::string& url);

// What the command line asks: nothing (a window), the page of an address, or an error.
struct CommandLineRequest {
    enum Kind { Window, OpenAddress, Invalid } kind = Window;
    std::string address;
};
CommandLineRequest ParseCommandLine(const std::string& commandLine);

} // namespace orvia::launcher::sitecfg
