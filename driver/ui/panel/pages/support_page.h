// The Support page: the maker's banner, the product text with the driver's version, the driver's
// files with their versions, and the rows that open the printer's status web page, the driver
// download page and the outside support-contacts dialog.
#pragma once

#include "driver/ui/panel/pages/display_controls.h"
#include "driver/ui/panel/pages/page_bases.h"

#include <string>
#include <variant>
#include <vector>

namespace orvia::panel {

// A resource format filled safely: "%s", "%d" and "%0Nd" take the next argument, "%%" is a
// percent sign; a missing or mismatched argument inserts nothing.
std::string FormatResourceText(const std::string& format,
                               const std::vector<std::variant<std::string, int>>& args);

// The product text of the model: the string 3055 over the maker, the model, the version and the
// product lines; `version` is the driver's version text (the built-in one when empty).
std::string SupportProductText(HINSTANCE resources, const SpecBinding* binding,
                               const std::string& version);
// One line of the file list for a file of the driver's folder: its name and its version (the
// driver data file's version bytes for the data file, else the file's date), upper case.
std::string SupportFileLine(const std::string& folder, const std::string& name,
                            const std::string& dataFileName,
                            const std::vector<std::uint8_t>& dataFile);

// Opens a web address (http or https) in the desktop's browser; anything else does nothing.
// Whether the shell took it.
bool OpenWebAddress(const std::string& address);

// The rows, packed from the bottom; what is hidden leaves no gap.
struct SUPPORTROWS {
    bool status = true, download = true, contacts = true;
};
SUPPORTROWS SupportRowsOf(const SpecBinding* binding);

class CAboutDlg : public CPropPage {
public:
    explicit CAboutDlg(UISESSION* session);
    ~CAboutDlg() override;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;

    const std::string& SupportAddress() const { return m_support; }
    const std::string& StatusAddress() const { return m_status; }
    const std::string& DownloadAddress() const { return m_download; }
    const SUPPORTROWS& Rows() const { return m_rows; }

protected:
    afx_msg void OnBanner();
    afx_msg void OnStatusPage();
    afx_msg void OnDownload();
    afx_msg void OnContacts();
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT mouseMessage);
    DECLARE_MESSAGE_MAP()

private:
    void layout();
    void fillFileList();
    static void open(const std::string& address);

    CButton m_banner;
    CBKStatic m_product;
    CBKStatic m_panel;
    CEdit m_files;
    CButton m_statusButton, m_downloadButton, m_contactsButton;
    CStatic m_statusText, m_downloadText, m_contactsText;
    std::string m_support, m_status, m_download;
    HBITMAP m_bitmap = nullptr;
    HCURSOR m_hand = nullptr;
    SUPPORTROWS m_rows;
    // The panel's colours: the product text, the panel and the file list.
    struct PanelColours {
        COLORREF text, background;
        HBRUSH brush;
    };
    PanelColours m_colours[3]{};
};

} // namespace orvia::panel
