// The purchase link: the editor of the model's supplies address (Edit URL) and the status
// pages' "Re-order supplies" label made a live link to it.
#pragma once

#include "monitor/statwatch/purchase_record.h"

#include "platform/mfc/dialog.h"
#include "platform/mfc/font.h"

#include <string>

namespace orvia::monitor::statwatch {

class CDeviceMonitorApp;

enum EditUrlControl : int {
    kUrlEnable = 1021,
    kUrlDisable = 1024,
    kUrlEdit = 1010,
    kUrlGroup = 1053,
    kUrlLabel = 1054,
};

const DialogTemplate& editUrlTemplate();

// OK only for a change with an address of the web schemes; OK stores the record through the
// application and says so when the machine's settings refuse it.
class CEditUrlDlg : public CDialog {
public:
    CEditUrlDlg(CDeviceMonitorApp& app, CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    const PurchaseRecord& edited() const { return m_copy; }

private:
    void checkInput();

    CDeviceMonitorApp& m_app;
    PurchaseRecord m_copy;
    CFont m_dialogFont;
    bool m_ready = false;
};

// A label that opens an address when clicked: underlined, with the address kept beside it.
class LinkLabel {
public:
    // Makes the label (a static control with the notify style) a link to the address.
    void makeLink(CWnd* label, const std::string& text, const std::string& address);
    void clear() { m_link = false; }
    bool isLink() const { return m_link; }
    const std::string& address() const { return m_address; }
    // The label was clicked: opens a web address with the desktop's opener.
    bool open() const;

private:
    CFont m_font;
    std::string m_address;
    bool m_link = false;
};

} // namespace orvia::monitor::statwatch
