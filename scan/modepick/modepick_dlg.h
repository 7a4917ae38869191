// CModepickDlg: the choice of a model and a language of its operating instructions, which the
// dialog opens (View) or has the instructions' installer copy to the PC (Install). The models,
// their languages and the PDF names come from "OIInstInfo.ini" beside the program, the texts
// and the installer's settings from "modepick.ini"; the last choice is kept in the registry.
#pragma once

#include "common/ResIni.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"
#include "scan/modepick/modepick_options.h"

#include <string>
#include <vector>

namespace orvia::modepick {

class CModepickDlg : public CDialog {
public:
    // `folder` is the program's folder with its trailing separator.
    CModepickDlg(const std::string& folder, const ModepickOptions& options);

    BOOL OnInitDialog() override;
    int Result() const { return m_nModalResult; }

    // The choice as it stands.
    const CString& SelectedModel() const { return m_strSelModel; }
    const CString& SelectedLanguage() const { return m_strSelLangCode; }
    const CString& SectionKey() const { return m_strSectionKey; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnView();
    afx_msg void OnInstall();
    afx_msg void OnModelChange();
    afx_msg void OnLanguageChange();
    afx_msg void OnLink();
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT mouseMessage);
    DECLARE_MESSAGE_MAP()

private:
    void FillModelList();
    void SelectModel();
    void FillChoice(const CString& model, const CString& language);
    void SaveChoice();
    void EnableButtons(BOOL enable);
    void ShowMessage(UINT id);
    std::string InfoValue(const char* section, const char* key);
    std::string TextValue(const char* section, const char* key);
    // Waits for the silent installer, the wait dialog shown meanwhile.
    void WaitForInstaller(HANDLE process);

    std::string m_folder;
    std::string m_infoPath; // OIInstInfo.ini
    ModepickOptions m_options;
    CFont m_font, m_linkFont;
    std::string m_textPath; // modepick.ini
    int m_bModelFound{0}, m_bLangFound{0};
    int m_nModelCount{0}, m_nLangCount{0};
    CString m_strSelLangCode, m_strSectionKey;
    std::vector<CString> m_langCodes, m_langNames;
    CString m_strSelModel, m_strSelLangName, m_strWantModel, m_strWantLang;
    CButton m_btnInstall, m_btnView;
    CStatic m_link;
    CComboBox m_cmbModel, m_cmbLanguage;
    CResIni m_resIni;
};

} // namespace orvia::modepick
