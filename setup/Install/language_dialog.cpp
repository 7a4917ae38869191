// The Select Language dialog: one list entry per offered language, OK only while one is chosen.
#include "setup/Install/language_dialog.h"

#include "common/DialogTexts.h"
#include "common/ResIni.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/msgmap.h"
#include "platform/mfc/resources.h"
#include "setup/Install/install_front.h"

#include <string>

namespace orvia::install {

namespace {

// Asks for a language in a modal dialog and returns its number, or 0 when the dialog is cancelled.
// chooseLanguage registers the template and strings, opens the text file for the system language
// and runs CInstallDlg. The dialog stores language numbers as item data, and OnOK copies the
// selected one to m_chosen, which is read after DoModal returns.
constexpr UINT IDD_INSTALL_DIALOG = 102;
constexpr int IDC_LANGUAGE_LIST = 1000;
constexpr char kSection[] = "IDD_INSTALL_DIALOG";

// The list has no LBS_SORT style, so entries stay in the order they are added and the initial
// position points at the intended language.
const DialogTemplate kTemplate{
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER,
    0,
    0,
    0,
    160,
    120,
    "Select Language",
    "MS Sans Serif",
    8,
    {{IDC_LANGUAGE_LIST, WC_LISTBOX, "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, 7,
      146, 84},
     {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 22, 98, 50, 14},
     {IDCANCEL, WC_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 88, 98, 50, 14}},
};
const DialogResource kDialogs[] = {{IDD_INSTALL_DIALOG, &kTemplate}};
const common::DialogControlKey kControls[] = {{IDOK, "IDOK"}, {IDCANCEL, "IDCANCEL"}};

// Keeps a reference to the texts, which must outlive the dialog, but its own copy of the order.
class CInstallDlg : public CDialog {
public:
    CInstallDlg(CResIni& texts, const std::vector<int>& order, int selected)
        : CDialog(IDD_INSTALL_DIALOG), m_texts(texts), m_order(order), m_selected(selected) {}
    int chosen() const { return m_chosen; }

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        common::ApplyDialogTexts(m_texts, kSection, kControls, m_font, this);
        auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LANGUAGE_LIST));
        for (int number : m_order) {
            int at = list->AddString(m_texts.LoadStringEX(languageOf(number).textId, nullptr));
            // Ties the entry to its language number, so OnOK needs no lookup by position or text.
            list->SetItemData(at, DWORD_PTR(number));
        }
        list->SetCurSel(m_selected);
        // SetCurSel sends no selection message, so the button's state is set here by hand.
        updateOk();
        return TRUE;
    }
    void OnOK() override {
        auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LANGUAGE_LIST));
        int at = list->GetCurSel();
        // Returning without the base call keeps the dialog open when nothing is selected.
        if (at < 0) {
            return;
        }
        // Stored before the base call ends the dialog.
        m_chosen = int(list->GetItemData(at));
        CDialog::OnOK();
    }
    void OnSelChange() { updateOk(); }

private:
    void updateOk() {
        auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LANGUAGE_LIST));
        GetDlgItem(IDOK)->EnableWindow(list->GetCurSel() >= 0);
    }

    CResIni& m_texts;
    std::vector<int> m_order;
    int m_selected;
    int m_chosen{0};
    CFont m_font;

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CInstallDlg, CDialog)
ON_LBN_SELCHANGE(IDC_LANGUAGE_LIST, OnSelChange)
END_MESSAGE_MAP()

} // namespace

int chooseLanguage(const std::filesystem::path& folder, int systemLanguage,
                   const std::vector<int>& order, int selected) {
    AfxRegisterDialogs(kDialogs);
    // The tables stay registered for the program's life.
    static std::vector<StringResource> strings;
    static std::vector<_res_def> defs;
    // Filled on the first call; later calls reuse the entries instead of adding them twice.
    if (strings.empty()) {
        for (const auto& l : languages()) {
            strings.push_back({l.textId, l.text});
            // The same textId keys both tables and is what the dialog passes to LoadStringEX.
            defs.push_back({l.textId, "Message", l.messageKey});
        }
    }
    AfxRegisterStringTable(strings);
    CResIni texts;
    // The system language picks the file for the dialog's texts, not the selected entry: 4 gives
    // Install_DEU.ini, and a number outside the table gives Install_ENG.ini.
    const LanguageEntry& own = languageOf(systemLanguage);
    std::string file = "Install_" + std::string(own.fileCode) + ".ini";
    texts.InitIniFile((folder / "INI" / file).c_str());
    texts.InitStringTable(defs.data(), int(defs.size()), nullptr);
    CInstallDlg dialog(texts, order, selected);
    return dialog.DoModal() == IDOK ? dialog.chosen() : 0;
}

} // namespace orvia::install
