// The network installation's device search through mibfinder, the check of one address, and
// the network device page (dialog 108) that offers the search's devices or a typed address.
#include "setup/setupkit/export_faults.h"
#include "setup/setupkit/library.h"
#include "setup/setupkit/port_text.h"
#include "setup/setupkit/setupkit.h"
#include "setup/setupkit/texts.h"
#include "setup/setupkit/usb_detection.h"
#include "setup/setupkit/wizard_page.h"

#include "setup/mibfinder/echo_request.h"
#include "setup/mibfinder/finder_client.h"

#include "platform/base/profile.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/resources.h"
#include "platform/window/message.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <strings.h>
#include <vector>

namespace orvia::setupkit {
namespace {

constexpr UINT IDD_SELECT_SEARCH_PRINTERPORT = 108;
constexpr int IDC_IPADDRESS_AREA = 1017;
constexpr int IDC_SEARCH_BUTTON = 1020;
// The two radio ids stay next to each other: CheckRadioButton clears the whole range from the
// first id to the last before it checks one, so no other control's id may fall between them.
constexpr int IDC_RESULT_RADIO = 1021;
constexpr int IDC_ADD_NEWPORT_RADIO = 1022;
constexpr int IDC_RESULT_LIST = 1048;
constexpr int ID_NEXT = 1049;
constexpr int ID_BACK = 1050;
constexpr int ID_CANCEL = 1051;
constexpr int IDC_IS_PICTURE = 1052;
constexpr int IDC_IPADDRESS_TEXT = 1089;
constexpr int SD_STA_IMAGE_2 = 1300;
constexpr int IDC_ISHEADER_TITLE = 4000;
constexpr int IDC_ISHEADER_DESCRIPT = 4001;
constexpr UINT IDS_TITLE_SETUP = 25057;
constexpr UINT IDS_IPADDR_ERR_MSG = 25082;
constexpr UINT IDS_NO_DEVICE = 25083;
constexpr UINT IDS_COL_MODELNAME = 25085;
constexpr UINT IDS_COL_DEVICENAME = 25086;
constexpr UINT IDS_COL_IPADDR = 25087;
constexpr UINT IDS_NO_DEVICE_2 = 25098;
// Size of a result buffer with its terminator, so a text keeps at most 259 characters. Buffers
// handed to copyResult() must be this large.
constexpr std::size_t kResultSize = 260;

// The two radio buttons exclude each other because they lie in one group: WS_GROUP stands on the
// first, and no control between them opens a new group.
const DialogTemplate kNetworkTemplate{
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0,
    0,
    0,
    333,
    218,
    "InstallShield Wizard",
    "Arial",
    9,
    {{IDC_ISHEADER_TITLE, WC_STATIC, "Select a Network Device", 0, 10, 6, 250, 10},
     {IDC_ISHEADER_DESCRIPT, WC_STATIC,
      "Select a device which connected with the Network, or  input IP Address directly.", 0, 20, 18,
      250, 16},
     {SD_STA_IMAGE_2, WC_STATIC, "", SS_ETCHEDHORZ, 0, 38, 333, 1},
     {IDC_IS_PICTURE, WC_STATIC, "", SS_OWNERDRAW, 8, 46, 70, 130},
     {IDC_RESULT_RADIO, WC_BUTTON, "Select in the searched list",
      BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 86, 46, 150, 10},
     {IDC_SEARCH_BUTTON, WC_BUTTON, "Search", WS_TABSTOP, 268, 44, 56, 14},
     {IDC_RESULT_LIST, WC_LISTVIEW, "",
      LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 96, 62, 228, 84},
     {IDC_ADD_NEWPORT_RADIO, WC_BUTTON, "Direct input", BS_AUTORADIOBUTTON, 86, 152, 150, 10},
     {IDC_IPADDRESS_TEXT, WC_STATIC, "IP Address :", 0, 96, 167, 50, 10},
     {IDC_IPADDRESS_AREA, WC_EDIT, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 150, 165, 90, 13},
     {-1, WC_STATIC, "InstallShield", 0, 4, 184, 50, 8},
     {ID_BACK, WC_BUTTON, "< &Back", WS_TABSTOP, 160, 197, 50, 14},
     {ID_NEXT, WC_BUTTON, "&Next >", BS_DEFPUSHBUTTON | WS_TABSTOP, 210, 197, 50, 14},
     {ID_CANCEL, WC_BUTTON, "Cancel", WS_TABSTOP, 274, 197, 50, 14}}};
const DialogResource kNetworkDialogs[] = {{IDD_SELECT_SEARCH_PRINTERPORT, &kNetworkTemplate}};

// Splits a script list at line feeds; entry i means the same device in each list. Empty lines
// inside are kept, so "A\n\nC" gives three entries, but nothing after the last line feed gives no
// entry, so "A\n" gives one.
std::vector<std::string> listLines(const char* list) {
    std::vector<std::string> out;
    if (!list || !*list) {
        return out;
    }
    std::istringstream in(list);
    for (std::string line; std::getline(in, line, '\n');) {
        out.push_back(line);
    }
    return out;
}

// The name list can come out shorter than the model list, for instance when the last device has no
// name, so an index past the end reads as empty text.
std::string listLine(const std::vector<std::string>& list, std::size_t i) {
    return i < list.size() ? list[i] : std::string();
}

// Cuts the text to 259 characters and sets the terminator itself, as memcpy brings none. A null
// buffer means that the caller does not want this result.
void copyResult(char* out, const std::string& text) {
    if (out) {
        const std::size_t length = std::min(text.size(), kResultSize - 1);
        std::memcpy(out, text.data(), length);
        out[length] = 0;
    }
}

// The caller says whether this is the first line, as an empty list cannot tell: after a first
// device with an empty name, the second name "X" must give "\nX" to stay at index 1.
void appendListLine(std::string& list, bool first, const std::string& text) {
    if (!first) {
        list += "\n";
    }
    list += text;
}

// The device's model as the outputs give it: the maker word and the private model name.
std::string privateModelText(const setup::MibFinder& finder, const std::string& address) {
    std::string model;
    finder.text(address, setup::kOidModelName, model);
    // The result of text() is not looked at; a model left empty gives an empty result, so the
    // maker word does not stand alone. "C250" becomes "Arventa C250".
    return model.empty() ? std::string() : "Arventa " + model;
}

// Column orders of the network page's list, for as long as the library is loaded.
ListSortState g_networkSort;

// The page keeps the search results as three parallel lists and leaves their order alone when the
// rows on screen are sorted; each device row carries its index into them. After runPage the caller
// reads the button text and, for Next, the four result texts that next() filled.
class CNetworkPage : public CWizardPage {
public:
    CNetworkPage(const char* bitmap, std::vector<std::string> models,
                 std::vector<std::string> names, std::vector<std::string> addresses)
        : CWizardPage(IDD_SELECT_SEARCH_PRINTERPORT, bitmap, IDC_IS_PICTURE),
          m_models(std::move(models)), m_names(std::move(names)),
          m_addresses(std::move(addresses)) {}

    // Null until next() or close() sets it to a string literal, so the pointer stays valid after
    // the page object is gone.
    const char* button = nullptr;
    std::string model, name, address, mac;

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        applyPageLayout(this, "DLG_C_SELECT_SEARCH_PRINTERPORT", &m_layoutFont,
                        {{ID_NEXT, "ID_NEXT"},
                         {ID_CANCEL, "ID_CANCEL"},
                         {ID_BACK, "ID_BACK"},
                         {IDC_RESULT_RADIO, "IDC_RESULT_RADIO"},
                         {IDC_SEARCH_BUTTON, "IDC_SEARCH_BUTTON"},
                         {IDC_RESULT_LIST, "IDC_RESULT_LIST"},
                         {IDC_ADD_NEWPORT_RADIO, "IDC_ADD_NEWPORT_RADIO"},
                         {IDC_IPADDRESS_AREA, "IDC_IPADDRESS_AREA"},
                         {SD_STA_IMAGE_2, "SD_STA_IMAGE_2"},
                         {IDC_IPADDRESS_TEXT, "IDC_IPADDRESS_TEXT"},
                         {-1, "IDC_IPADDRESS"},
                         {IDC_IS_PICTURE, "IDC_IS_PICTURE"},
                         {IDC_ISHEADER_TITLE, "IDC_ISHEADER_TITLE"},
                         {IDC_ISHEADER_DESCRIPT, "IDC_ISHEADER_DESCRIPT"}});
        m_list.SubclassDlgItem(IDC_RESULT_LIST, this);
        setUpPage(&m_list);
        m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
        Orv_AddListColumn(m_list.GetSafeHwnd(), setupkitText(IDS_COL_MODELNAME).c_str(),
                          setupkitText(IDS_COL_DEVICENAME).c_str(),
                          setupkitText(IDS_COL_IPADDR).c_str());
        if (!m_models.empty()) {
            for (std::size_t i = 0; i < m_models.size(); ++i) {
                const int row = m_list.InsertItem(int(i), m_models[i].c_str());
                // Sorting moves rows, so the device's index goes into the item data; next() finds
                // the device by it and not by the row number.
                m_list.SetItemData(row, DWORD_PTR(i));
                m_list.SetItemText(row, 1, listLine(m_names, i).c_str());
                m_list.SetItemText(row, 2, listLine(m_addresses, i).c_str());
            }
            CheckRadioButton(IDC_RESULT_RADIO, IDC_ADD_NEWPORT_RADIO, IDC_RESULT_RADIO);
            m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            // CheckRadioButton sends no click, so the enabled states that OnCommand sets for a
            // clicked radio button are set here by hand.
            GetDlgItem(IDC_IPADDRESS_AREA)->EnableWindow(FALSE);
            m_list.SetFocus();
        } else {
            // These two rows are messages and not devices. The list and its radio button are
            // switched off below, so that next() cannot take a message for a choice.
            m_list.InsertItem(0, setupkitText(IDS_NO_DEVICE).c_str());
            m_list.InsertItem(1, setupkitText(IDS_NO_DEVICE_2).c_str());
            CheckRadioButton(IDC_RESULT_RADIO, IDC_ADD_NEWPORT_RADIO, IDC_ADD_NEWPORT_RADIO);
            GetDlgItem(IDC_RESULT_RADIO)->EnableWindow(FALSE);
            m_list.EnableWindow(FALSE);
            GetDlgItem(IDC_IPADDRESS_AREA)->EnableWindow(TRUE);
            GetDlgItem(IDC_IPADDRESS_AREA)->SetFocus();
        }
        // FALSE tells the dialog manager that the focus is already set; with TRUE it would move
        // the focus to its own default control.
        return FALSE;
    }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        // A refill by addressEdited() sets m_filling, and its notifications then go to the base
        // class instead of being checked as typing.
        if (id == IDC_IPADDRESS_AREA && !m_filling) {
            if (code == EN_UPDATE) {
                DWORD from = 0, to = 0;
                GetDlgItem(id)->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                                            reinterpret_cast<LPARAM>(&to));
                // EN_UPDATE comes before EN_CHANGE, so the caret position after the keystroke is
                // known by the time addressEdited() needs it. A position of 0 does not replace the
                // stored one.
                if (to != 0) {
                    m_selection = to;
                }
            } else if (code == EN_CHANGE) {
                addressEdited();
            }
            return TRUE;
        }
        switch (id) {
        case IDC_RESULT_RADIO:
            m_list.EnableWindow(TRUE);
            m_list.SetFocus();
            GetDlgItem(IDC_IPADDRESS_AREA)->EnableWindow(FALSE);
            // Selects the row last clicked, or row 0 when none was clicked yet.
            m_list.SetItemState(m_focused, LVIS_SELECTED | LVIS_FOCUSED,
                                LVIS_SELECTED | LVIS_FOCUSED);
            return TRUE;
        case IDC_ADD_NEWPORT_RADIO:
            m_list.EnableWindow(FALSE);
            GetDlgItem(IDC_IPADDRESS_AREA)->EnableWindow(TRUE);
            GetDlgItem(IDC_IPADDRESS_AREA)->SetFocus();
            return TRUE;
        case IDC_SEARCH_BUTTON:
            close("SEARCH");
            return TRUE;
        case ID_NEXT:
            next();
            return TRUE;
        case ID_BACK:
            close("BACK");
            return TRUE;
        case ID_CANCEL:
            close("CANCEL");
            return TRUE;
        default:
            return CDialog::OnCommand(wParam, lParam);
        }
    }

    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header && header->idFrom == UINT_PTR(IDC_RESULT_LIST) &&
            header->code == LVN_COLUMNCLICK && !m_models.empty()) {
            // The texts are built in list order, so entry i belongs to the row whose item data is
            // i, wherever sorting has put that row.
            std::vector<std::vector<std::string>> texts;
            for (std::size_t i = 0; i < m_models.size(); ++i) {
                texts.push_back({m_models[i], listLine(m_names, i), listLine(m_addresses, i)});
            }
            sortByColumn(m_list, g_networkSort,
                         reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem, texts);
            return TRUE;
        }
        if (header && header->idFrom == UINT_PTR(IDC_RESULT_LIST) && header->code == NM_CLICK) {
            // Remembers the row for the case that next() finds none focused. It is a row position,
            // which becomes a device index only through the item data.
            const int row = m_list.GetNextItem(-1, LVNI_FOCUSED);
            if (row >= 0) {
                m_focused = row;
            }
        }
        return CDialog::OnNotify(wParam, lParam, result);
    }

    void OnOK() override { next(); }

    // CDialog::OnCommand leads IDCANCEL here, so Escape and the close box end the page with the
    // same text as the Cancel button.
    void OnCancel() override { close("CANCEL"); }

private:
    // Runs after each edit and lets it stand only if the whole text passes IsIpAddressText, which
    // therefore has to accept an address still being typed. Otherwise the last accepted text is
    // put back.
    void addressEdited() {
        CString text;
        GetDlgItemText(IDC_IPADDRESS_AREA, text);
        const std::string now(text);
        if (IsIpAddressText(now)) {
            m_previous = now;
            return;
        }
        MessageBeep(0);
        // SetDlgItemText sends the edit notifications while it runs, so the flag must be up before
        // the call and down after it, or the refill would be handled as a new edit.
        m_filling = true;
        SetDlgItemText(IDC_IPADDRESS_AREA, m_previous.c_str());
        m_filling = false;
        // For one refused character the caret goes back by one: a letter typed after "192.168"
        // puts it at 8, and the restored text gets it at 7.
        const DWORD caret = m_selection > 0 ? m_selection - 1 : 0;
        GetDlgItem(IDC_IPADDRESS_AREA)->SendMessage(EM_SETSEL, caret, caret);
    }

    void next() {
        button = "NEXT";
        if (IsDlgButtonChecked(IDC_RESULT_RADIO) == BST_CHECKED) {
            int row = m_list.GetNextItem(-1, LVNI_FOCUSED);
            if (row < 0) {
                row = m_focused;
            }
            const std::size_t i = std::size_t(m_list.GetItemData(row));
            model = listLine(m_models, i);
            name = listLine(m_names, i);
            address = listLine(m_addresses, i);
            char found[kResultSize] = {};
            // Only the MAC address is asked for, as model and name are in the lists already. The
            // return value is not used: a device that no longer answers leaves the MAC empty and
            // the page still ends with Next.
            Orv_GetModelOnNetwork(1, address.c_str(), nullptr, nullptr, found);
            mac = found;
            DestroyWindow();
            return;
        }
        CString text;
        GetDlgItemText(IDC_IPADDRESS_AREA, text);
        const std::string typed(text);
        // The check while typing has to let partial addresses through, so the text is tested again
        // here. A refused address leaves the page open for another try.
        if (!IsValidIpAddress(typed)) {
            ::MessageBox(GetSafeHwnd(), setupkitText(IDS_IPADDR_ERR_MSG).c_str(),
                         setupkitText(IDS_TITLE_SETUP).c_str(), MB_OK);
            return;
        }
        char foundModel[kResultSize] = {}, foundName[kResultSize] = {}, foundMac[kResultSize] = {};
        // An address where no supported device is found is accepted too; model, name and MAC are
        // then empty and only the address is filled.
        Orv_GetModelOnNetwork(1, typed.c_str(), foundModel, foundName, foundMac);
        model = foundModel;
        name = foundName;
        address = typed;
        mac = foundMac;
        DestroyWindow();
    }

    void close(const char* text) {
        button = text;
        DestroyWindow();
    }

    std::vector<std::string> m_models, m_names, m_addresses;
    CListCtrl m_list;
    CFont m_layoutFont;
    // The last text that passed the check. It starts empty, so a refused first character leaves an
    // empty field.
    std::string m_previous;
    DWORD m_selection = 0;
    int m_focused = 0;
    bool m_filling = false;
};

} // namespace

// "Arventa" (with or without a blank) and a series name of AddDrvInfoI.ini, then exactly one
// digit.
bool IsOrvSupportName(const char* text) {
    const std::string ini = addDrvInfoIniPath();
    // A name with "PCL5e" is refused even if its series is listed. This test minds case, while the
    // series comparison below does not.
    if (!text || std::strstr(text, "PCL5e") || ini.empty()) {
        return false;
    }
    const std::size_t length = std::strlen(text);
    std::size_t matched = 0;
    // The sections are MODEL1, MODEL2 and so on up to MODEL127. The first one without a
    // SeriesProductIdStr ends the search, so the numbering must have no gap.
    for (int n = 1; n <= 127; ++n) {
        char series[260] = {};
        GetPrivateProfileString(("MODEL" + std::to_string(n)).c_str(), "SeriesProductIdStr", "",
                                series, sizeof series, ini.c_str());
        if (!series[0]) {
            break;
        }
        for (const std::string& prefix :
             {std::string("Arventa ") + series, std::string("Arventa") + series}) {
            // A later match replaces an earlier one, so if several series fit, the last in the
            // numbering decides where the digit is expected.
            if (length >= prefix.size() && strncasecmp(text, prefix.c_str(), prefix.size()) == 0) {
                matched = prefix.size();
            }
        }
    }
    // With a series "QX", the text "Arventa QX3" matches 10 characters and has its digit at index
    // 10, so it goes on. "Arventa QX" ends where the digit should be and fails.
    if (matched == 0 || matched >= length || text[matched] < '0' || text[matched] > '9') {
        return false;
    }
    // "Arventa QX35" fails because a second digit follows, while "Arventa QX3 PS" passes, as only
    // the one character after the digit counts.
    return matched + 1 == length || text[matched + 1] < '0' || text[matched + 1] > '9';
}

} // namespace orvia::setupkit

using namespace orvia::setupkit;

extern "C" {

// Returns the number of devices listed and gives their texts as lists of lines, where the same
// line of each list belongs to the same device.
int Orv_SearchPrinterOnNetwork(int mode, const char* model, char* models, char* names,
                               char* addresses, char* macs) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_SearchPrinterOnNetwork() start.", 0);
        // The outputs are emptied first, so a return without a finder leaves empty lists and not
        // old contents. Null outputs are allowed.
        for (char* out : {models, names, addresses, macs}) {
            if (out) {
                *out = 0;
            }
        }
        auto finder = orvia::setup::MibFinder::load();
        if (!finder) {
            return 0;
        }
        std::string modelList, nameList, addressList, macList;
        int count = 0;
        for (const orvia::setup::FoundDevice& found : finder->search()) {
            if (!finder->present(found.address, orvia::setup::kOidPrinterMib)) {
                continue;
            }
            // Mode 1 takes each series that IsOrvSupportName knows. Any other mode wants the
            // description to equal model apart from case, and a null model then lists nothing.
            const bool listed = mode == 1
                                    ? IsOrvSupportName(found.description.c_str())
                                    : model && strcasecmp(found.description.c_str(), model) == 0;
            if (!listed) {
                continue;
            }
            // A device without a readable system name still adds an empty line; leaving it out
            // would shift the names after it to the wrong devices.
            std::string sysName;
            finder->text(found.address, orvia::setup::kOidSysName, sysName);
            appendListLine(modelList, count == 0, privateModelText(*finder, found.address));
            appendListLine(nameList, count == 0, sysName);
            appendListLine(addressList, count == 0, found.address);
            appendListLine(macList, count == 0, finder->mac(found.address));
            // Only devices that passed both tests are counted, so count == 0 above marks the first
            // line written and not the first device seen.
            ++count;
        }
        // The script's buffers hold one line per printer of at most 200 devices.
        auto give = [](char* out, const std::string& list) {
            if (out) {
                std::memcpy(out, list.c_str(), list.size() + 1);
            }
        };
        give(models, modelList);
        give(names, nameList);
        give(addresses, addressList);
        give(macs, macList);
        return count;
    });
}

// Returns 0 for an accepted printer, -1 when there is no address, no ping reply or no finder, and
// -2 when the address does not answer as a printer of the wanted kind.
int Orv_GetModelOnNetwork(int mode, const char* address, char* model, char* name, char* mac) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_GetModelOnNetwork() start.", 0);
        for (char* out : {model, name, mac}) {
            if (out) {
                *out = 0;
            }
        }
        if (!address) {
            return -1;
        }
        const LibraryFacts& facts = library();
        // The ping comes first only where the system is not NT or has a major version up to 5; on
        // later ones the finder's own queries decide.
        if ((!facts.nt || facts.majorVersion <= 5) && !orvia::setup::pingHost(address)) {
            return -1;
        }
        auto finder = orvia::setup::MibFinder::load();
        if (!finder) {
            return -1;
        }
        std::string description;
        // text() gives 0 on success. The name counts only in mode 1; other modes accept any device
        // that has a description and the printer MIB.
        if (finder->text(address, orvia::setup::kOidDescription, description) != 0 ||
            !finder->present(address, orvia::setup::kOidPrinterMib) ||
            (mode == 1 && !IsOrvSupportName(description.c_str()))) {
            return -2;
        }
        if (model) {
            copyResult(model, privateModelText(*finder, address));
        }
        if (name) {
            std::string sysName;
            finder->text(address, orvia::setup::kOidSysName, sysName);
            copyResult(name, sysName);
        }
        if (mac) {
            copyResult(mac, finder->mac(address));
        }
        return 0;
    });
}

const char* Orv_DispSelectNetworkDevice(HWND owner, const char* bitmap, const char* models,
                                        const char* names, const char* addresses, const char*,
                                        char* model, char* name, char* address, char* mac) {
    return guarded([&]() -> const char* {
        SetupLog(0, "Orv_DispSelectNetworkDevice() start.", 0);
        // Each call starts without results: a page left by Back, Cancel or Search gives none.
        for (char* out : {model, name, address, mac}) {
            if (out) {
                // Clears four bytes and not just the first, so each output needs at least that
                // much room even when the page gives no result.
                std::memset(out, 0, 4);
            }
        }
        // A static initializer runs once, so the template is registered a single time however
        // often the page is shown.
        static const bool registered = [] {
            AfxRegisterDialogs(kNetworkDialogs);
            return true;
        }();
        (void)registered;
        setNetworkModelsListed(models && *models);
        CNetworkPage page(bitmap, listLines(models), listLines(names), listLines(addresses));
        runPage(page, IDD_SELECT_SEARCH_PRINTERPORT, owner);
        // The button text is still null if the page ended without next() or close(), so it is
        // tested before strcmp.
        if (page.button && std::strcmp(page.button, "NEXT") == 0) {
            copyResult(model, page.model);
            copyResult(name, page.name);
            copyResult(address, page.address);
            copyResult(mac, page.mac);
        }
        return page.button;
    });
}
}
