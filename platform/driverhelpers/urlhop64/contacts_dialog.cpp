// The support-contacts dialog (see contacts_dialog.h).
#include "platform/driverhelpers/urlhop64/contacts_dialog.h"

#include "platform/mfc/controls.h"
#include "platform/mfc/resources.h"

namespace orvia::urlhop {

namespace {

// Positions and sizes are in dialog units. Close carries IDOK, the one DoModal result that
// UrlJumpDialog turns into 1.
const DialogTemplate kContacts{
    DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    0,
    0,
    0,
    340,
    150,
    "Support Contacts",
    "MS Shell Dlg",
    8,
    {{-1, WC_STATIC, "Your support contacts:", SS_LEFT, 10, 8, 320, 10},
     {kContactList, WC_LISTVIEW, "", LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP, 10, 20,
      320, 100},
     {IDOK, WC_BUTTON, "Close", BS_DEFPUSHBUTTON | WS_TABSTOP, 276, 128, 54, 14}}};

} // namespace

CContactsDlg::CContactsDlg(CWnd* parent, std::vector<Contact> contacts)
    : CDialog(&kContacts, parent), m_contacts(std::move(contacts)) {}

BOOL CContactsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The cast relies on the template above giving kContactList the list-view class.
    auto* list = static_cast<CListCtrl*>(GetDlgItem(kContactList));
    if (!list) {
        return TRUE;
    }
    const char* headings[] = {"Name", "Telephone", "E-mail", "Web"};
    const int widths[] = {130, 100, 130, 150};
    // The column order is fixed by the SetItemText calls below: 1 is the telephone, 2 the e-mail,
    // 3 the web address.
    for (int i = 0; i < 4; ++i) {
        list->InsertColumn(i, headings[i], LVCFMT_LEFT, widths[i]);
    }
    for (std::size_t i = 0; i < m_contacts.size(); ++i) {
        const Contact& c = m_contacts[i];
        // The name is the item itself, in column 0; the other texts go to the row the insertion
        // returned.
        const int row = list->InsertItem(int(i), c.name.c_str());
        list->SetItemText(row, 1, c.phone.c_str());
        list->SetItemText(row, 2, c.mail.c_str());
        list->SetItemText(row, 3, c.web.c_str());
    }
    return TRUE;
}

} // namespace orvia::urlhop
