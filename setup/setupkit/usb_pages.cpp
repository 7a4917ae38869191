// The USB notices shown before the cable is plugged in, and the choice among several USB
// devices the script found.
#include "setup/setupkit/export_faults.h"
#include "setup/setupkit/library.h"
#include "setup/setupkit/setupkit.h"
#include "setup/setupkit/wizard_page.h"

#include "platform/mfc/controls.h"
#include "platform/mfc/resources.h"

#include <cstring>

namespace orvia::setupkit {
namespace {

// Shows two notices that must be acknowledged and a list from which one USB device is chosen. Both
// notices are the same class, CNoticePage, fed with different control ids, layout section and text
// keys; the list is CUsbChoicePage. Each export registers the dialog templates before it builds
// its page on the stack and passes it to runPage. The notices answer 1 or 0, while the choice
// answers with an index into the caller's entries, or with their count when nothing was chosen.
constexpr UINT IDD_NEWHARD_DLG = 120;
constexpr UINT IDD_LOGO_DLG = 122;
constexpr UINT IDD_SELECT_USB_DEVICE = 117;
constexpr int IDC_CHECK = 25011;
constexpr int IDC_CHECK_LOGO = 25012;
constexpr int ID_LOGO_OK = 1087;
constexpr int IDC_LST_USBDEVICE = 1073;
constexpr int ID_USB_CONFIRM = 1049;

constexpr const char* kNextNote = "After you accept above contents, please check the following "
                                  "'OK' check box and click 'Next' button in the bottom.";

// The ids written here as bare numbers, 1076, 1077 and 1092, come back in Orv_DispNewHardMsg as
// picture and text keys; a change has to be made in both places.
const DialogTemplate kNewHardTemplate{
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0,
    0,
    0,
    300,
    200,
    "Information for USB Connect",
    "Arial",
    9,
    {{1077, WC_STATIC,
      "When you connect a USB cable to your PC, the following message may appear. Please click "
      "'Next' button then follow the on-screen instructions.",
      0, 7, 7, 286, 24},
     {1076, WC_STATIC, "", SS_OWNERDRAW, 7, 34, 286, 100},
     {1092, WC_STATIC, kNextNote, 0, 7, 140, 286, 20},
     {IDC_CHECK, WC_BUTTON, "&OK", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 165, 60, 10},
     {IDOK, WC_BUTTON, "&Next >", BS_DEFPUSHBUTTON | WS_TABSTOP, 243, 180, 50, 14}}};
// Has the same geometry as the notice above but its own ids, among them ID_LOGO_OK in place of
// IDOK for Next. The numbers 1086, 1091 and 25026 must agree with the key list in Orv_DispLogoMsg.
const DialogTemplate kLogoTemplate{
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0,
    0,
    0,
    300,
    200,
    "Information for USB Connect",
    "Arial",
    9,
    {{25026, WC_STATIC,
      "If you connect a USB cable to your PC, the following message may appear. But you can "
      "continue the installation with no problem.\nPlease click 'Continue Anyway' button.",
      0, 7, 7, 286, 24},
     {1086, WC_STATIC, "", SS_OWNERDRAW, 7, 34, 286, 100},
     {1091, WC_STATIC, kNextNote, 0, 7, 140, 286, 20},
     {IDC_CHECK_LOGO, WC_BUTTON, "&OK", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 165, 60, 10},
     {ID_LOGO_OK, WC_BUTTON, "&Next >", BS_DEFPUSHBUTTON | WS_TABSTOP, 243, 180, 50, 14}}};
// LVS_SINGLESEL limits the choice to one row, and LVS_SHOWSELALWAYS keeps it visible while the
// focus is on the OK button. There is no sorting style, so row numbers equal entry numbers, which
// the returned index relies on.
const DialogTemplate kUsbChoiceTemplate{
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0,
    0,
    0,
    220,
    130,
    "Select Connecting Device",
    "Arial",
    9,
    {{-1, WC_STATIC, "Select a Device that you want to install.", 0, 7, 7, 206, 10},
     {IDC_LST_USBDEVICE, WC_LISTVIEW, "",
      LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 7, 20, 206, 84},
     {ID_USB_CONFIRM, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 163, 110, 50, 14}}};
const DialogResource kUsbDialogs[] = {{IDD_NEWHARD_DLG, &kNewHardTemplate},
                                      {IDD_LOGO_DLG, &kLogoTemplate},
                                      {IDD_SELECT_USB_DEVICE, &kUsbChoiceTemplate}};

// The static's initialiser runs once per process, however many of the exports below are called.
void registerUsbDialogs() {
    static const bool registered = [] {
        AfxRegisterDialogs(kUsbDialogs);
        return true;
    }();
    (void)registered;
}

// A notice: Next is enabled only while the check box is ticked; Next closes it.
class CNoticePage : public CWizardPage {
public:
    // `section` and the key names are kept as bare pointers and must outlive the page; the two
    // callers pass string literals.
    CNoticePage(UINT id, const char* bitmap, int picture, const char* section, int check, int next,
                std::vector<std::pair<int, const char*>> keys)
        : CWizardPage(id, bitmap, picture), m_section(section), m_check(check), m_next(next),
          m_keys(std::move(keys)) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        applyPageLayout(this, m_section, &m_layoutFont, m_keys);
        setUpPage(nullptr);
        // The box starts unticked, so Next has to start disabled; from then on OnCommand keeps the
        // two in step.
        GetDlgItem(m_next)->EnableWindow(FALSE);
        GetDlgItem(m_check)->SetFocus();
        // FALSE tells the dialog manager that the focus has been set here. With TRUE it would move
        // it to its own first choice.
        return FALSE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        const int id = LOWORD(wParam);
        if (id == m_check) {
            // An automatic check box has already changed its state when this command arrives, so
            // the query gives the new state.
            GetDlgItem(m_next)->EnableWindow(IsDlgButtonChecked(m_check) == BST_CHECKED);
            return TRUE;
        }
        if (id == m_next) {
            // Tested again so that a Next command which did not come from a click on the enabled
            // button cannot close an unticked notice.
            if (IsDlgButtonChecked(m_check) == BST_CHECKED) {
                DestroyWindow();
            }
            return TRUE;
        }
        return CDialog::OnCommand(wParam, lParam);
    }
    // Swallows an IDOK that OnCommand did not take as Next, as on the logo notice, where Next has
    // another id. The default handler would end the dialog.
    void OnOK() override {}
    void OnCancel() override { DestroyWindow(); }

private:
    const char* m_section;
    int m_check;
    int m_next;
    std::vector<std::pair<int, const char*>> m_keys;
    CFont m_layoutFont;
};

class CUsbChoicePage : public CWizardPage {
public:
    // `chosen` starts at `count`, one past the last index, which stands for "none"; closing the
    // page without OK leaves it there. The entries are borrowed and have to stay valid while the
    // page is being set up.
    CUsbChoicePage(unsigned count, const USB_DEVICE_ENTRY* entries)
        : CWizardPage(IDD_SELECT_USB_DEVICE), chosen(count), m_count(count), m_entries(entries) {}
    unsigned chosen;
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // Ties m_list to the control made from the template; it has no window before this, so the
        // calls on it below depend on it.
        m_list.SubclassDlgItem(IDC_LST_USBDEVICE, this);
        setUpPage(&m_list);
        m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
        Orv_AddUSBDeviceListColumn(m_list.GetSafeHwnd(), "Product Name", 0);
        Orv_AddUSBDeviceListColumn(m_list.GetSafeHwnd(), "Port Name", 1);
        // A null array leaves the list empty whatever the count says. No row can then be focused,
        // and OK gives `count`.
        for (unsigned i = 0; i < m_count && m_entries; ++i) {
            const USB_DEVICE_ENTRY& e = m_entries[i];
            // The text fields may fill their arrays without a terminator, so strnlen bounds them
            // by the array size.
            const int row = m_list.InsertItem(
                int(i), std::string(e.product, strnlen(e.product, sizeof e.product)).c_str());
            m_list.SetItemText(row, 1, std::string(e.port, strnlen(e.port, sizeof e.port)).c_str());
        }
        if (m_count > 0) {
            // The first row gets the focus state as well as the selection, because OK asks for the
            // focused row. Pressing OK straight away therefore chooses entry 0.
            m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        }
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (LOWORD(wParam) == ID_USB_CONFIRM) {
            const int row = m_list.GetNextItem(-1, LVNI_FOCUSED);
            // GetNextItem returns -1 when no row has the focus; that, like a row outside the
            // entries, becomes m_count.
            chosen = row >= 0 && unsigned(row) < m_count ? unsigned(row) : m_count;
            DestroyWindow();
            return TRUE;
        }
        return CDialog::OnCommand(wParam, lParam);
    }
    void OnOK() override {}
    void OnCancel() override { DestroyWindow(); }

private:
    unsigned m_count;
    const USB_DEVICE_ENTRY* m_entries;
    CListCtrl m_list;
};

} // namespace
} // namespace orvia::setupkit

using namespace orvia::setupkit;

extern "C" {

// On NT systems it returns 0 without showing anything; a caller cannot tell this from a page for
// which runPage reported failure.
int Orv_DispNewHardMsg(HWND owner, const char* bitmap) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_DispNewHardMsg() start.", 0);
        if (library().nt) {
            return 0; // the new-hardware wizard of this notice is the older systems' only
        }
        registerUsbDialogs();
        CNoticePage page(IDD_NEWHARD_DLG, bitmap, 1076, "IDD_NEWHARD_DLG", IDC_CHECK, IDOK,
                         {{IDOK, "IDOK"},
                          {IDC_CHECK, "IDC_CHECK"},
                          {1076, "IDC_IMG_NEWHARD"},
                          {1077, "IDC_NEWHARD_MSG"},
                          {1092, "IDC_NEWHARD_NEXT_MSG"}});
        return runPage(page, IDD_NEWHARD_DLG, owner) ? 1 : 0;
    });
}

int Orv_DispLogoMsg(HWND owner, const char* bitmap) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_DispLogoMsg() start.", 0);
        registerUsbDialogs();
        CNoticePage page(IDD_LOGO_DLG, bitmap, 1086, "IDD_LOGO_DLG", IDC_CHECK_LOGO, ID_LOGO_OK,
                         {{ID_LOGO_OK, "ID_LOGO_OK"},
                          {1086, "IDC_IMG_LOGO"},
                          {25026, "IDC_LOGO_MSG"},
                          {IDC_CHECK_LOGO, "IDC_CHECK_LOGO"},
                          {1091, "IDC_LOGO_NEXT_MSG"}});
        return runPage(page, IDD_LOGO_DLG, owner) ? 1 : 0;
    });
}

// With a count of 2, the results 0 and 1 are entries and 2 means no choice. The same value comes
// back when the page could not be run, so callers have to compare the result with `count` before
// using it as an index.
unsigned Orv_DispSelectUSBDevice(HWND owner, unsigned count, const USB_DEVICE_ENTRY* entries) {
    return guarded([&]() -> unsigned {
        SetupLog(0, "Orv_DispSelectUSBDevice() start.", 0);
        registerUsbDialogs();
        CUsbChoicePage page(count, entries);
        if (!runPage(page, IDD_SELECT_USB_DEVICE, owner)) {
            return count;
        }
        return page.chosen;
    });
}
}
