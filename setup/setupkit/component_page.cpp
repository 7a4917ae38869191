// The component page (dialog of section DLG_C_SELECT_COMPONENTS): the user ticks the components
// to install, or in a modification those to keep; the page gives the button and the ticked
// components' labels.
#include "setup/setupkit/export_faults.h"
#include "setup/setupkit/library.h"
#include "setup/setupkit/setupkit.h"
#include "setup/setupkit/texts.h"
#include "setup/setupkit/wizard_page.h"

#include "platform/base/registry.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/resources.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace orvia::setupkit {
namespace {

// Shows a checkbox list of components named by the calling script and hands back the pressed
// button and the labels of the ticked rows. The exported function splits the comma-separated
// names, packs the flags into a request and runs the page. The page builds one row for each name,
// and list notifications then keep the description, the linked ticks and the Next button up to
// date. Closing the page records the button before the window goes, and the exported function
// reads it from the page object afterwards. Row numbers in the list and in the page's own row
// vector must stay equal, since nearly all the handlers go from one to the other.
constexpr UINT IDD_SELECT_COMPONENTS = 115;
constexpr int ID_COMP_NEXT = 1049;
constexpr int ID_COMP_BACK = 1050;
constexpr int ID_COMP_CANCEL = 1051;
constexpr int IDC_COMP_LIST = 1063;
constexpr int IDC_COMP_DESCRIPTION_AREA = 1064;
constexpr int IDC_COMP_DESCRIPTION = 1065;
constexpr int IDC_SELECT_COMP_TEXT = 1066;
constexpr int IDC_SELECT_ALL_BUTTON = 1067;
constexpr int IDC_SELECT_CLEAR_BUTTON = 1068;
constexpr int IDC_SELECTCOMP_PICTURE = 1069;
constexpr UINT IDS_NEXT = 25020;
constexpr UINT IDS_ITEMSTR_OCR7_OTHER = 25021;
constexpr UINT IDS_STR_SELECTCOMP_INST = 25039;
constexpr UINT IDS_MODIFY = 25076;
constexpr UINT IDS_STR_SELECTCOMP_MODIFY_0 = 25091;
constexpr UINT IDS_STR_SELECTCOMP_MODIFY_1 = 25092;
constexpr UINT IDS_STR_SELECTCOMP_MODIFY_2 = 25093;
constexpr UINT IDS_STR_SELECTCOMP_MODIFY_3 = 25094;

// The components the script may name, in the order of the page's initial-state arguments.
enum Component { kPrinterDriver, kOcr7, kOcr5, kDeviceMonitor, kUtilities, kComponentCount };
// The name is compared exactly with what the script passes; label and description are string ids
// that setupkitText turns into the shown text.
struct ComponentText {
    const char* name;
    UINT label;
    UINT description;
};
// Indexed by Component, so the rows must keep the enum's order. For example kOcr7 is 1 and picks
// label 25072 and description 25073.
constexpr std::array<ComponentText, kComponentCount> kComponents{{
    {"Printer Driver", 25067, 25026},
    {"Readiris7(OCR Soft)", 25072, 25073},
    {"Readiris5.5(OCR Soft)", 25070, 25065},
    {"Device Monitor", 25069, 25064},
    {"Scanner and Applications", 25068, 25063},
}};

// The bare ids (4000, 4001, 1300, 7, -1) appear again in the layout table of OnInitDialog; change
// them in both places. The instruction text and the Next caption are replaced there at run time.
const DialogTemplate kComponentsTemplate{
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0,
    0,
    0,
    333,
    218,
    "InstallShield Wizard",
    "Arial",
    9,
    {{4000, WC_STATIC, "Select Components", 0, 10, 6, 250, 10},
     {4001, WC_STATIC, "Select Components that you prefer. ", 0, 20, 18, 300, 16},
     {1300, WC_STATIC, "", SS_ETCHEDHORZ, 0, 38, 333, 1},
     {IDC_SELECTCOMP_PICTURE, WC_STATIC, "", SS_OWNERDRAW, 8, 46, 70, 130},
     {IDC_SELECT_COMP_TEXT, WC_STATIC,
      "Select the Components you wish to install, clear the Components you do not wish to "
      "install. ",
      0, 86, 44, 238, 26},
     {IDC_COMP_LIST, WC_LISTVIEW, "",
      LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER | WS_BORDER | WS_TABSTOP,
      86, 72, 130, 86},
     {IDC_COMP_DESCRIPTION_AREA, WC_BUTTON, "Description", BS_GROUPBOX, 222, 68, 102, 92},
     {IDC_COMP_DESCRIPTION, WC_STATIC, "", 0, 228, 80, 90, 76},
     {IDC_SELECT_ALL_BUTTON, WC_BUTTON, "&Select All", WS_TABSTOP, 86, 164, 60, 14},
     {IDC_SELECT_CLEAR_BUTTON, WC_BUTTON, "&Clear All", WS_TABSTOP, 152, 164, 60, 14},
     {-1, WC_STATIC, "InstallShield", 0, 4, 184, 50, 8},
     {7, WC_STATIC, "", SS_ETCHEDHORZ, 0, 190, 333, 1},
     {ID_COMP_BACK, WC_BUTTON, "< &Back", WS_TABSTOP, 160, 197, 50, 14},
     {ID_COMP_NEXT, WC_BUTTON, "&Next >", BS_DEFPUSHBUTTON | WS_TABSTOP, 210, 197, 50, 14},
     {ID_COMP_CANCEL, WC_BUTTON, "Cancel", WS_TABSTOP, 274, 197, 50, 14}}};
const DialogResource kComponentDialogs[] = {{IDD_SELECT_COMPONENTS, &kComponentsTemplate}};

// The button of the last component page, for a page that cannot be made (null before any).
const char* g_componentButton = nullptr;

// OCR counts as supported unless the suite's key says 0.
bool ocrSupported() {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        // Without the suite's key there is nothing that rules OCR out.
        return true;
    }
    DWORD value = 1;
    DWORD size = sizeof value;
    DWORD type = 0;
    // Only a value of exactly four bytes counts as read; a shorter one, or one too long for the
    // buffer, is treated like a missing one.
    const bool read = RegQueryValueEx(key, "OCR Support", nullptr, &type,
                                      reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
                      size == sizeof value;
    RegCloseKey(key);
    // Missing gives true, 1 gives true, 0 gives false.
    return !read || value != 0;
}

// What the script asked for. The order of names is the order of the rows, while initial is indexed
// by Component, where nonzero means ticked at the start.
struct ComponentRequest {
    std::vector<std::string> names;
    std::array<int, kComponentCount> initial{};
    int ocrVersion = 0;
    bool modify = false;
    bool allowBack = true;
    bool linkDriver = false;
};

// Works in two modes. An installation can go on at once; a modification holds Next disabled until
// the ticks differ from the state it started with.
class CComponentsPage : public CWizardPage {
public:
    CComponentsPage(const char* bitmap, ComponentRequest request)
        : CWizardPage(IDD_SELECT_COMPONENTS, bitmap, IDC_SELECTCOMP_PICTURE),
          m_request(std::move(request)) {}

    // Stays CANCEL if the window goes away without finish(). Only string literals are stored here,
    // so the pointer remains valid after the page object is gone.
    const char* button = "CANCEL";
    // Each label is followed by a comma, the last one too: two ticks give "A,B,". Filled only by
    // OnOK, so Back and Cancel leave it empty.
    std::string ticked;

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        applyPageLayout(this, "DLG_C_SELECT_COMPONENTS", &m_layoutFont,
                        {{ID_COMP_NEXT, "ID_NEXT"},
                         {ID_COMP_CANCEL, "ID_CANCEL"},
                         {ID_COMP_BACK, "ID_BACK"},
                         {IDC_COMP_LIST, "IDC_COMP_LIST"},
                         {IDC_SELECT_ALL_BUTTON, "IDC_SELECT_ALL_BUTTON"},
                         {IDC_SELECT_CLEAR_BUTTON, "IDC_SELECT_CLEAR_BUTTON"},
                         {1300, "SD_STA_IMAGE_2"},
                         {7, "7"},
                         {-1, "-1"},
                         {IDC_SELECTCOMP_PICTURE, "IDC_SELECTCOMP_PICTURE"},
                         {IDC_SELECT_COMP_TEXT, "IDC_SELECT_COMP_TEXT"},
                         {IDC_COMP_DESCRIPTION_AREA, "IDC_COMP_DESCRIPTION_AREA"},
                         {IDC_COMP_DESCRIPTION, "IDC_COMP_DESCRIPTION"},
                         {4000, "IDC_ISHEADER_TITLE"},
                         {4001, "IDC_ISHEADER_DESCRIPT"}});
        // The list control must be attached before setUpPage and FillComponentList use m_list.
        m_list.SubclassDlgItem(IDC_COMP_LIST, this);
        setUpPage(&m_list);
        if (m_request.modify) {
            SetDlgItemText(ID_COMP_NEXT, setupkitText(IDS_MODIFY).c_str());
            // The ticks still equal the initial state here; OnNotify enables the button once they
            // differ.
            GetDlgItem(ID_COMP_NEXT)->EnableWindow(FALSE);
        } else {
            SetDlgItemText(ID_COMP_NEXT, setupkitText(IDS_NEXT).c_str());
            SetDlgItemText(IDC_SELECT_COMP_TEXT, setupkitText(IDS_STR_SELECTCOMP_INST).c_str());
        }
        FillComponentList();
        // Comes after FillComponentList because modifyInstruction looks at the rows to see which
        // components are named.
        if (m_request.modify) {
            SetDlgItemText(IDC_SELECT_COMP_TEXT, setupkitText(modifyInstruction()).c_str());
        }
        if (!m_rows.empty()) {
            m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        }
        // Called directly so that the text does not depend on a notification; with an empty list
        // it returns without doing anything.
        ShowComponentDescription(0);
        if (!m_request.allowBack) {
            GetDlgItem(ID_COMP_BACK)->EnableWindow(FALSE);
        }
        return TRUE;
    }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        switch (LOWORD(wParam)) {
        case ID_COMP_NEXT:
            OnOK();
            return TRUE;
        case ID_COMP_BACK:
            finish("BACK");
            return TRUE;
        case ID_COMP_CANCEL:
            finish("CANCEL");
            return TRUE;
        case IDC_SELECT_ALL_BUTTON:
        case IDC_SELECT_CLEAR_BUTTON:
            for (int i = 0; i < m_list.GetItemCount(); ++i) {
                // Each changed tick sends LVN_ITEMCHANGED, so the driver link and the state of
                // Next are handled in OnNotify as for a click.
                m_list.SetCheck(i, LOWORD(wParam) == IDC_SELECT_ALL_BUTTON);
            }
            return TRUE;
        default:
            return CDialog::OnCommand(wParam, lParam);
        }
    }
    // Reached from the Next button and also from the Enter key, which is why the disabled state is
    // tested here again.
    void OnOK() override {
        CWnd* next = GetDlgItem(ID_COMP_NEXT);
        if (next && !next->IsWindowEnabled()) {
            return; // a modification that changes nothing has nothing to do
        }
        for (int i = 0; i < m_list.GetItemCount() && std::size_t(i) < m_rows.size(); ++i) {
            if (m_list.GetCheck(i)) {
                ticked += m_rows[std::size_t(i)].label + ",";
            }
        }
        finish("NEXT");
    }
    // Covers Esc and the close box, which do not pass through the Cancel button's case in
    // OnCommand.
    void OnCancel() override { finish("CANCEL"); }

    // Handles the list's notifications and leaves those of other controls to the base class. Ticks
    // set by tickChanged come back through here while the outer call is still running.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!header || header->idFrom != UINT_PTR(IDC_COMP_LIST)) {
            return CDialog::OnNotify(wParam, lParam, result);
        }
        if (header->code == NM_CLICK || header->code == NM_RCLICK) {
            const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
            // A click beside the rows gives item -1 and changes nothing.
            if (click->iItem >= 0) {
                // A click on the checkbox does not by itself select the row, so it is selected
                // here to match the description shown.
                m_list.SetItemState(click->iItem, LVIS_SELECTED | LVIS_FOCUSED,
                                    LVIS_SELECTED | LVIS_FOCUSED);
                ShowComponentDescription(click->iItem);
            }
        } else if (header->code == LVN_ITEMCHANGED && !m_filling) {
            const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
            // A row that gains the selection (a click or the arrow keys) shows its description.
            if ((change->uNewState & ~change->uOldState & LVIS_SELECTED) && change->iItem >= 0) {
                ShowComponentDescription(change->iItem);
            }
            // Bits 12 to 15 hold the number of the state image: 1 is an empty box, 2 a ticked one,
            // 0 none. For example 0x2000 >> 12 is 2.
            const UINT before = (change->uOldState & LVIS_STATEIMAGEMASK) >> 12;
            const UINT now = (change->uNewState & LVIS_STATEIMAGEMASK) >> 12;
            // Zero on either side means that the box is just appearing or going, or that the
            // change concerns something else such as the selection.
            if (before != 0 && now != 0 && before != now) {
                tickChanged(change->iItem, now == 2);
            }
            if (m_request.modify) {
                // Computed after tickChanged, so linked ticks are counted. Setting the ticks back
                // to their first state disables the button again.
                GetDlgItem(ID_COMP_NEXT)->EnableWindow(differsFromInitial());
            }
        }
        *result = 0;
        return TRUE;
    }

private:
    // One list line; its index in m_rows is its item number in the list.
    struct Row {
        int component; // -1: a name outside the table
        std::string label;
    };

    // Makes a row for each requested name, known or not. A name outside the table gets an empty
    // label and starts unticked.
    void FillComponentList() {
        // The checkbox style has to be set before the rows get their ticks.
        m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
        RECT client{};
        m_list.GetClientRect(&client);
        m_list.InsertColumn(0, "", LVCFMT_LEFT, client.right - client.left);
        // Keeps OnNotify from treating the initial ticks as the user's. Otherwise the driver link
        // could alter rows already set, and m_rows would not yet hold the row being ticked.
        m_filling = true;
        for (const std::string& name : m_request.names) {
            Row row{-1, {}};
            for (int c = 0; c < kComponentCount; ++c) {
                if (name == kComponents[std::size_t(c)].name) {
                    row.component = c;
                }
            }
            // This component has a second label for when the OCR version is not 7; its description
            // still comes from the table.
            if (row.component == kOcr7 && m_request.ocrVersion != 7) {
                row.label = setupkitText(IDS_ITEMSTR_OCR7_OTHER);
            } else if (row.component >= 0) {
                row.label = setupkitText(kComponents[std::size_t(row.component)].label);
            }
            const int at = m_list.InsertItem(m_list.GetItemCount(), row.label.c_str());
            // The row is passed directly because it joins m_rows only on the next line, where it
            // is moved from.
            m_list.SetCheck(at, initialTick(row));
            m_rows.push_back(std::move(row));
        }
        m_filling = false;
    }

    // Used both to set the first ticks and as the baseline in differsFromInitial, so the two
    // cannot drift apart. With initial {1,0,0,1,0} the driver and the device monitor give 1, the
    // others and unknown names 0.
    int initialTick(const Row& row) const {
        return row.component >= 0 && m_request.initial[std::size_t(row.component)] != 0 ? 1 : 0;
    }

    // Searches the filled rows, so it is meaningful only after FillComponentList.
    bool named(Component c) const {
        for (const Row& r : m_rows) {
            if (r.component == c) {
                return true;
            }
        }
        return false;
    }

    // The instruction of a modification: which components the list leaves out, to be added
    // from the installation disk.
    UINT modifyInstruction() const {
        // Either OCR component is enough. OCR counts as left out only if it is supported and
        // neither is named. With the device monitor listed that gives text 2, otherwise 0; without
        // the monitor it gives 3, otherwise 1.
        const bool ocrNamed = named(kOcr7) || named(kOcr5);
        const bool ocr = ocrSupported();
        if (named(kDeviceMonitor)) {
            return ocrNamed ? IDS_STR_SELECTCOMP_MODIFY_0
                            : (ocr ? IDS_STR_SELECTCOMP_MODIFY_2 : IDS_STR_SELECTCOMP_MODIFY_0);
        }
        return ocrNamed ? IDS_STR_SELECTCOMP_MODIFY_1
                        : (ocr ? IDS_STR_SELECTCOMP_MODIFY_3 : IDS_STR_SELECTCOMP_MODIFY_1);
    }

    void ShowComponentDescription(int item) {
        // Lets callers pass 0 for an empty list.
        if (item < 0 || std::size_t(item) >= m_rows.size()) {
            return;
        }
        const int c = m_rows[std::size_t(item)].component;
        SetDlgItemText(IDC_COMP_DESCRIPTION,
                       c >= 0 ? setupkitText(kComponents[std::size_t(c)].description).c_str()
                              : "Error");
    }

    // The printer driver is what the other components work through: without it nothing else
    // is installed, and any other component brings it along.
    void tickChanged(int item, bool on) {
        // Without linkDriver the ticks are independent of each other.
        if (!m_request.linkDriver || item < 0 || std::size_t(item) >= m_rows.size()) {
            return;
        }
        const bool isDriver = m_rows[std::size_t(item)].component == kPrinterDriver;
        // Unticking the driver clears the other rows; ticking another row ticks the driver. Each
        // SetCheck calls this method again through OnNotify, but that ends at once: a cleared
        // component and a ticked driver match neither branch. Ticking the driver or clearing
        // another component therefore leaves the remaining rows alone.
        for (int i = 0; i < int(m_rows.size()); ++i) {
            const bool rowIsDriver = m_rows[std::size_t(i)].component == kPrinterDriver;
            if (isDriver && !on && i != item) {
                m_list.SetCheck(i, FALSE);
            } else if (!isDriver && on && rowIsDriver) {
                m_list.SetCheck(i, TRUE);
            }
        }
    }

    // Compares with the start and not with the last change, so ticking a row and clearing it again
    // counts as no difference.
    bool differsFromInitial() const {
        for (int i = 0; i < int(m_rows.size()) && i < m_list.GetItemCount(); ++i) {
            const Row& row = m_rows[std::size_t(i)];
            // An OCR 7 row whose label text came out empty is left out of the comparison, so its
            // tick alone does not enable Next.
            if (row.component == kOcr7 && row.label.empty()) {
                continue;
            }
            if ((m_list.GetCheck(i) ? 1 : 0) != initialTick(row)) {
                return true;
            }
        }
        return false;
    }

    // The one way out for all the buttons. The result is stored first; the page object outlives
    // its window, so the caller can still read it.
    void finish(const char* pressed) {
        button = pressed;
        DestroyWindow();
    }

    ComponentRequest m_request;
    std::vector<Row> m_rows;
    // True only while FillComponentList runs.
    bool m_filling = false;
    CListCtrl m_list;
    CFont m_layoutFont;
};

// Cuts the caller's buffer in place, turning its commas into zeros, so the text must be writable
// and is no longer whole afterwards. Empty pieces are dropped: "A,,B" gives A and B. Blanks are
// kept, and a null pointer gives an empty list.
std::vector<std::string> splitNames(char* names) {
    std::vector<std::string> out;
    if (!names) {
        return out;
    }
    char* start = names;
    for (char* p = names;; ++p) {
        if (*p == ',' || *p == '\0') {
            // Has to be noted before the character is overwritten, since afterwards a comma and
            // the end look the same.
            const bool end = *p == '\0';
            *p = '\0';
            if (p != start) {
                out.emplace_back(start);
            }
            if (end) {
                break;
            }
            start = p + 1;
        }
    }
    return out;
}

} // namespace
} // namespace orvia::setupkit

using namespace orvia::setupkit;

extern "C" {

// The script's entry point. names is modified; out may be null, otherwise it needs room for 260
// characters. The result is NEXT, BACK or CANCEL, or, if the page cannot be run, the button of the
// previous page, which is null when there was none.
const char* Orv_SelectComponentsDlg(HWND owner, const char* bitmap, char* names, char* out,
                                    int printerDriver, int ocr7, int ocr5, int deviceMonitor,
                                    int utilities, int ocrVersion, int modify, int allowBack,
                                    int linkDriver) {
    return guarded([&]() -> const char* {
        SetupLog(0, "Orv_SelectComponentsDlg() start.", 0);
        // Cleared first, so that the caller finds an empty string even if the page cannot be run.
        if (out) {
            out[0] = '\0';
        }
        // A static initialiser runs once per process, so repeated calls do not register the dialog
        // again.
        static const bool registered = [] {
            AfxRegisterDialogs(kComponentDialogs);
            return true;
        }();
        (void)registered;
        ComponentRequest request;
        request.names = splitNames(names);
        // Must follow the order of Component, because initialTick indexes the array with it.
        request.initial = {printerDriver, ocr7, ocr5, deviceMonitor, utilities};
        request.ocrVersion = ocrVersion;
        request.modify = modify != 0;
        request.allowBack = allowBack != 0;
        request.linkDriver = linkDriver != 0;
        CComponentsPage page(bitmap, std::move(request));
        if (!runPage(page, IDD_SELECT_COMPONENTS, owner)) {
            return g_componentButton;
        }
        g_componentButton = page.button;
        if (out) {
            // 260 characters: whole labels only.
            std::string labels = page.ticked;
            // Each pass drops the last label. The search starts before the closing comma: in
            // "A,B," it finds the comma after A and leaves "A,". If no earlier comma exists, the
            // single label is too long and the result is empty.
            while (labels.size() > 259) {
                const auto cut = labels.rfind(',', labels.size() - 2);
                labels.resize(cut == std::string::npos ? 0 : cut + 1);
            }
            // At most 259 characters and the terminating zero, which is exactly 260.
            std::memcpy(out, labels.c_str(), labels.size() + 1);
        }
        return page.button;
    });
}
}
