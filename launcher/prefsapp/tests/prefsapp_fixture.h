// What the settings program's tests share: a sysroot with the suite installed and one USB
// printer, windows of the classes the program notifies, the sheet run with a script in place
// of a person, and the registry values the pages store.
#pragma once

#include "launcher/prefsapp/ui/main_sheet.h"
#include "launcher/prefsapp/ui/setting_app.h"
#include "platform/mfc/tests/mfc_test_support.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orvia::launcher::testing {

inline constexpr const char* kGeneralKey = "Software\\Arventa\\Orvia\\Settings\\General";
inline constexpr const char* kPcKey = "Software\\Arventa\\Orvia\\Settings\\ScanPcSettings";
inline constexpr const char* kUnitKey = "Software\\Arventa\\Orvia\\Settings\\ScanUnitSettings";

DWORD userNumber(const std::string& key, const char* name, DWORD missing = 0xFFFFFFFF);
std::string userText(const std::string& key, const char* name);
void setUserNumber(const std::string& key, const char* name, DWORD value);
void setUserText(const std::string& key, const char* name, const std::string& value);

// Top-level windows of a class, recording the numbers of the messages posted to them.
class NoticeWindow {
public:
    explicit NoticeWindow(const char* className);
    ~NoticeWindow();
    std::vector<UINT> received() const;

private:
    HWND m_hwnd{};
};

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The sheet of a program started with `args` (after the program's name), `script` acting in
    // it as a person would; the script ends it (OK or Cancel). DoModal's result.
    INT_PTR runSheet(std::vector<std::string> args,
                     const std::function<void(CPropSheetMainSetting&)>& script);
    // Serves messages for a moment so posted notices arrive.
    void settle();
    // A file in the install folder.
    std::filesystem::path makeFile(const std::string& name);

    std::filesystem::path m_install;
    std::vector<std::string> m_messages; // "caption: text" of each message box
    std::function<int(const std::string& text)> m_answer = [](const std::string&) { return IDOK; };
};

// A dialog of this program by its title (a nested modal dialog), or null.
HWND dialogTitled(const char* title);

} // namespace orvia::launcher::testing
