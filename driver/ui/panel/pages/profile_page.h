// The Profile page of the document sheet: the user's named settings (the profile store) with
// the built-in "DEFAULT" and "UNTITLED" lines; selecting a line applies it, the current settings
// are saved under a name, a profile is deleted, and profiles are exchanged with ".PRO" files.
// The comment of the selected line and the settings that differ from the defaults show below.
// The page works on its own copy of the session's settings between activation and leaving.
#pragma once

#include "driver/include/drvdevmode.h"
#include "driver/ui/panel/core/profile_store.h"
#include "driver/ui/panel/pages/display_controls.h"
#include "driver/ui/panel/pages/page_bases.h"

#include <memory>
#include <string>

namespace orvia::panel {

// What a line of the profile list stands for.
enum SettingsKind : int { kSettingsUntitled = 1, kSettingsDefault = 2, kSettingsProfile = 3 };

class CProfileMain : public CProfilePropPage {
public:
    explicit CProfileMain(UISESSION* session);
    ~CProfileMain() override;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;

    int GetSettingsKind(const DRVDEVMODEW& settings) const;
    const DRVDEVMODEW& Working() const { return m_working; }
    CProfileStore& Store() { return *m_store; }
    const std::string& StorePath() const { return m_storePath; }

protected:
    afx_msg void OnSelChange();
    afx_msg void OnSaveAs();
    afx_msg void OnDelete();
    afx_msg void OnImport();
    afx_msg void OnExport();
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    DECLARE_MESSAGE_MAP()

private:
    void refresh();
    void fillList();
    void addUntitled();
    void selectCurrent();
    void showStoreError(std::uint32_t kind, std::uint32_t systemError);
    std::string text(UINT id) const;
    std::string profileName(const DRVDEVMODEW& settings) const;
    void setProfileName(DRVDEVMODEW& settings, const std::string& name) const;
    int lineKind(int line) const;
    std::string lineText(int line) const;
    bool sameSettings(const DRVDEVMODEW& a, const DRVDEVMODEW& b) const;
    void reviseFromSession(DRVDEVMODEW& settings);
    // The chosen file, split into the remembered folder and name; empty when cancelled.
    std::string chooseFile(bool open, UINT title);

    CListBox m_list;
    CMultiColumnListBox m_differences;
    CEdit m_comment;
    std::unique_ptr<CProfileStore> m_store;
    std::string m_storePath;
    DRVDEVMODEW m_working{};
    DRVDEVMODEW m_untitled{};
    std::uint32_t m_untitledFlag = 0;
    std::string m_folder, m_fileName;
};

} // namespace orvia::panel
