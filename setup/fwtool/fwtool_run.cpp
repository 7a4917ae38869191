// fwtool's run and its dialog.
#include "setup/fwtool/fwtool_run.h"

#include "common/DialogTexts.h"
#include "common/ResIni.h"
#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/kernel/sync_objects.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/msgmap.h"
#include "platform/mfc/resources.h"
#include "platform/window/window.h"
#include "setup/fwtool/fw_setup.h"
#include "setup/fwtool/nft_table.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <strings.h>

namespace fs = std::filesystem;

namespace orvia::fwtool {

namespace {

// Compares the exceptions named in a setup file with the nftables table and then adds or removes
// them, with a dialog or quietly. runFwtool loads the texts and groups, tests the preconditions,
// and calls applyExceptions up to twice: first to check, then to make the change. The check result
// and the options give a default action, which CFwSetupDlg lets the user alter in a windowed run.
// The message texts live in one CResIni that the dialog and the closing message box both read, so
// it has to be loaded before either is used.
constexpr const char* kMutexName = "Arventa Personal Firewall Setting Utility Mutex";
constexpr UINT IDS_TITLE = 1900;
constexpr UINT IDD_WFSETUP_DIALOG = 102;
constexpr int IDS_RECT = 1000, IDS_MESSAGE = 1001, IDC_RADIO_ENABLE = 1002,
              IDC_RADIO_DISABLE = 1003, IDS_DETAIL = 1004, IDC_LIST_APP = 1007;
constexpr char kSection[] = "IDD_WFSETUP_DIALOG";

// Ties a numeric string id to its key in the [Message] section. runFwtool turns the rows into
// _res_def entries, and from then on the code asks for a text by number only.
struct Text {
    UINT id;
    const char* key;
};
const Text kTexts[] = {
    {128, "IDR_MAINFRAME"},
    {1900, "IDR_MSGBOXTITLE"},
    {2009, "IDS_STR_EXPLAIN"},
    {2010, "IDS_STR_ADDEXPLAIN"},
    {2001, "IDS_STR_GENERALERR"},
    {2002, "IDS_STR_SUCCESSADDSETTING"},
    {2004, "IDS_STR_FAILEDADDSETTING"},
    {2003, "IDS_STR_SUCCESSDELSETTING"},
    {2005, "IDS_STR_FAILEDDELSETTING"},
    {2006, "IDS_STR_NOPFW"},
    {2007, "IDS_STR_PFWDISABLE"},
    {2008, "IDS_STR_NOAPP"},
    {2012, "IDS_STR_ABOUTBOX"},
    {2013, "IDS_STR_VERSIONFORMAT"},
    {2014, "IDS_STR_NOADMINISTRATOR"},
};

// Gives the text and icon for a result code. The two cancel codes have no row, because a cancelled
// run ends without a message box.
struct ResultText {
    int code;
    UINT id;
    UINT icon;
};
const ResultText kResultTexts[] = {
    {kAdded, 2002, MB_ICONINFORMATION},       {kAddFailed, 2004, MB_ICONERROR},
    {kRemoved, 2003, MB_ICONINFORMATION},     {kRemoveFailed, 2005, MB_ICONERROR},
    {kNotAdministrator, 2014, MB_ICONERROR},  {kNoFirewall, 2006, MB_ICONINFORMATION},
    {kFirewallOff, 2007, MB_ICONINFORMATION}, {kNothingInstalled, 2008, MB_ICONINFORMATION},
    {kGeneralError, 2001, MB_ICONERROR},
};

// The IDS_MESSAGE text lies inside the IDS_RECT band: the band is 300 by 34 units, the text starts
// at 7,4 and is 286 by 26. WS_GROUP on the first radio button starts the group that holds both.
const DialogTemplate kTemplate{
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER,
    0,
    0,
    0,
    300,
    200,
    "Windows Firewall Setting Tool",
    "MS Sans Serif",
    8,
    {{IDS_RECT, WC_STATIC, "", 0, 0, 0, 300, 34},
     {IDS_MESSAGE, WC_STATIC, "", 0, 7, 4, 286, 26},
     {IDC_LIST_APP, WC_LISTVIEW, "", LVS_REPORT | WS_BORDER, 7, 40, 286, 100},
     {IDC_RADIO_ENABLE, WC_BUTTON, "Enable", BS_AUTORADIOBUTTON | WS_GROUP, 7, 148, 140, 10},
     {IDC_RADIO_DISABLE, WC_BUTTON, "Disable", BS_AUTORADIOBUTTON, 7, 162, 140, 10},
     {IDS_DETAIL, WC_STATIC, "", 0, 150, 148, 143, 10},
     {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 186, 180, 50, 14},
     {IDCANCEL, WC_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 243, 180, 50, 14}},
};
const DialogResource kDialogs[] = {{IDD_WFSETUP_DIALOG, &kTemplate}};
// IDS_DETAIL is left out because OnInitDialog sets it separately, with the special font.
const common::DialogControlKey kControls[] = {{IDOK, "IDOK"},
                                              {IDCANCEL, "IDCANCEL"},
                                              {IDS_RECT, "IDS_RECT"},
                                              {IDS_MESSAGE, "IDS_MESSAGE"},
                                              {IDC_LIST_APP, "IDC_LIST_APP"},
                                              {IDC_RADIO_ENABLE, "IDC_RADIO_ENABLE"},
                                              {IDC_RADIO_DISABLE, "IDC_RADIO_DISABLE"}};
const StringResource kStrings[] = {{IDS_TITLE, "Windows Firewall Setting Tool"}};

// Shows the exceptions of the present groups and asks for add or remove. It keeps references to
// the texts and groups, so both must outlive the dialog; runFwtool holds them as locals around
// DoModal.
class CFwSetupDlg : public CDialog {
public:
    CFwSetupDlg(CResIni& texts, const std::vector<Group>& groups, bool add)
        : CDialog(IDD_WFSETUP_DIALOG), m_texts(texts), m_groups(groups), m_add(add) {}
    // Before OK this is the default passed to the constructor; after OK it is the user's choice.
    // It is worth reading only when DoModal returned IDOK.
    bool enable() const { return m_add; }

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        common::ApplyDialogTexts(m_texts, kSection, kControls, m_font, this);
        // The font is loaded into a member since a control uses its font without owning it. A null
        // result means no special font, and the flag passed with it below is then 0.
        CFont* special =
            common::LoadDialogFont(m_texts, {0, kSection, "ID_FONTSPECIAL"}, m_special);
        m_texts.SetDlgCtrl(_res_def{UINT(IDS_DETAIL), kSection, "IDS_DETAIL"}, special,
                           special ? 1 : 0, this);
        std::string message = std::string(m_texts.LoadStringEX(2009, nullptr)) + "\n" +
                              static_cast<const char*>(m_texts.LoadStringEX(2010, nullptr));
        SetDlgItemText(IDS_MESSAGE, message.c_str());
        CheckRadioButton(IDC_RADIO_ENABLE, IDC_RADIO_DISABLE,
                         m_add ? IDC_RADIO_ENABLE : IDC_RADIO_DISABLE);
        GetDlgItem(IDS_DETAIL)->ShowWindow(SW_HIDE);
        auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_LIST_APP));
        int column = 0;
        // The loop order fixes the column numbers: 0 is the group name, 1 the exception. A width
        // that is missing or not positive becomes 140.
        for (const char* key : {"IDC_LIST_APP_NAME", "IDC_LIST_APP_EXCEPTION"}) {
            _column_info info{};
            m_texts.SetListColumn(_res_def{0, kSection, key}, &info);
            list->InsertColumn(column++, info.text, LVCFMT_LEFT, info.width > 0 ? info.width : 140);
        }
        // The row number runs on across groups. A group with three details fills three rows and
        // shows its name on the first only; a present group without details gets no row.
        int row = 0;
        for (const Group& g : m_groups) {
            if (!g.present) {
                continue;
            }
            for (std::size_t i = 0; i < g.details.size(); ++i) {
                list->InsertItem(row, i == 0 ? g.name.c_str() : "");
                list->SetItemText(row, 1, g.details[i].c_str());
                ++row;
            }
        }
        return TRUE;
    }
    void OnOK() override {
        // The button has to be read before the base class ends the dialog. Cancel does not come
        // through here, so m_add then keeps its default.
        m_add = IsDlgButtonChecked(IDC_RADIO_ENABLE) == BST_CHECKED;
        CDialog::OnOK();
    }
    // The coloured band with the explanation in white on it.
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
        const int id = control ? control->GetDlgCtrlID() : 0;
        if (id == IDS_MESSAGE || id == IDS_RECT) {
            // The brush is made on first use and kept, since this handler runs at each repaint.
            // m_band goes on owning the handle that is returned.
            if (!m_band.GetSafeHandle()) {
                m_band.CreateSolidBrush(kBandColour);
            }
            dc->SetTextColor(RGB(255, 255, 255));
            // The text background takes the brush's colour, otherwise the letters would stand in
            // boxes of another colour on the band.
            dc->SetBkColor(kBandColour);
            return static_cast<HBRUSH>(m_band.GetSafeHandle());
        }
        return CDialog::OnCtlColor(dc, control, kind);
    }
    DECLARE_MESSAGE_MAP()

private:
    static constexpr COLORREF kBandColour = RGB(85, 85, 190);
    CBrush m_band;
    CResIni& m_texts;
    const std::vector<Group>& m_groups;
    bool m_add;
    CFont m_font, m_special;
};

BEGIN_MESSAGE_MAP(CFwSetupDlg, CDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

// Check (0), add (1) or remove (2): 1 or 0 for the check, 0 or -1 for the changes.
int applyExceptions(std::vector<Group>& groups, NftTable& table, int mode) {
    // All groups are walked, not just the present ones: once one group is installed, the
    // exceptions of every group count. The walk ends at the first missing entry in a check and at
    // the first failure in a change; changes made before that failure stay.
    for (Group& g : groups) {
        for (Entry& e : g.entries) {
            // Field 0 selects the layout: "app;path kind;path;name" or "port;protocol;port;name".
            // An entry of another kind is passed over.
            const std::string& kind = e.fields[0];
            if (strcasecmp(kind.c_str(), "app") == 0) {
                // A program whose path cannot be resolved, for example through an unset variable,
                // is skipped in all three modes. The check therefore does not report it as
                // missing.
                if (resolveEntryPath(e.fields[1], e.fields[2]).empty()) {
                    continue;
                }
                const std::string& name = e.fields[3];
                if (mode == 0) {
                    auto allowed = table.programAllowed(name);
                    if (!allowed) {
                        return -1;
                    }
                    if (!*allowed) {
                        return 0;
                    }
                } else if (!(mode == 1 ? table.allowProgram(name) : table.removeProgram(name))) {
                    return -1;
                }
            } else if (strcasecmp(kind.c_str(), "port") == 0) {
                std::string protocol = e.fields[1];
                // Lower case is needed because openPort accepts only "tcp" and "udp", and portOpen
                // compares with the text of nft's listing.
                for (auto& c : protocol) {
                    c = char(std::tolower(static_cast<unsigned char>(c)));
                }
                if (protocol == "iis") {
                    protocol = "tcp";
                } else if (protocol != "tcp" && protocol != "udp") {
                    continue;
                }
                // No web server's port is known here: "www" is the port -1, which fails.
                int port = strcasecmp(e.fields[1].c_str(), "iis") == 0 &&
                                   strcasecmp(e.fields[2].c_str(), "www") == 0
                               ? -1
                               : std::atoi(e.fields[2].c_str());
                // atoi gives 0 for an empty or non-numeric field, so such an entry is skipped like
                // an unresolved program. The -1 of "iis;www" passes this test on purpose.
                if (port == 0) {
                    continue;
                }
                // With port -1 the check answers "missing", an add fails because openPort refuses
                // ports below 1, and a removal carries on because closePort finds no such rule.
                if (mode == 0) {
                    if (port < 0) {
                        return 0; // never open: the add that follows fails
                    }
                    auto open = table.portOpen(port, protocol);
                    if (!open) {
                        return -1;
                    }
                    if (!*open) {
                        return 0;
                    }
                } else if (!(mode == 1 ? table.openPort(port, protocol, e.fields[3])
                                       : table.closePort(port, protocol, e.fields[3]))) {
                    return -1;
                }
            }
        }
    }
    // A check that gets this far found nothing missing, which includes the case where each entry
    // was skipped.
    return mode == 0 ? 1 : 0;
}

// Turns the two-character sequences \r and \n of an ini value into real control characters:
// "Added.\nDone" becomes two lines. Each replacement shortens the text by one and creates no new
// sequence, so both loops end.
std::string unescape(std::string text) {
    for (std::size_t at; (at = text.find("\\r")) != std::string::npos;) {
        text.replace(at, 2, "\r");
    }
    for (std::size_t at; (at = text.find("\\n")) != std::string::npos;) {
        text.replace(at, 2, "\n");
    }
    return text;
}

} // namespace

// Options add up over the arguments and are never cleared, so "-qs" followed by "/r" leaves quiet,
// add and remove all set. runFwtool settles that case in favour of add.
Options parseOptions(const std::vector<std::string>& args) {
    Options o;
    for (const auto& a : args) {
        // The code below reads a[0], so empty arguments must be gone by here.
        if (a.empty()) {
            continue;
        }
        // "/" also begins an absolute path here: "/" takes option letters only when nothing
        // but letters follows.
        bool letters = a.size() > 1 && std::all_of(a.begin() + 1, a.end(), [](char c) {
                           return std::isalpha(static_cast<unsigned char>(c)) != 0;
                       });
        // "/r" passes as option letters, while "/media/orv/second.ini" fails the letter test at
        // its second slash and is taken as the setup file.
        if (a[0] != '-' && !(a[0] == '/' && letters)) {
            o.setupFile = a;
            continue;
        }
        for (char c : a.substr(1)) {
            switch (std::tolower(static_cast<unsigned char>(c))) {
            case 'c':
                o.requireOn = true;
                break;
            case 'q':
                o.quiet = true;
                break;
            case 's':
                o.add = true;
                break;
            case 'r':
                o.remove = true;
                break;
            default:
                break; // d, n and others have no effect
            }
        }
    }
    return o;
}

int runFwtool(const Options& options, const Environment& environment) {
    // The dialog and string tables are registered first, as the dialog and the title are later
    // looked up by id.
    AfxRegisterDialogs(kDialogs);
    AfxRegisterStringTable(kStrings);
    const fs::path setup = setupFilePath(environment.folder, options.setupFile);
    const fs::path language = languageFilePath(environment.folder, setup);
    CResIni texts;
    std::vector<_res_def> defs;
    for (const Text& t : kTexts) {
        defs.push_back({t.id, "Message", t.key});
    }
    std::error_code ec;
    // The tests run from left to right, so the ini is opened only once both files are known to
    // exist. InitIniFile reports success with 0, InitStringTable reports failure with 0. The
    // message is fixed text because no loaded text can be relied on yet.
    if (!fs::is_regular_file(setup, ec) || !fs::is_regular_file(language, ec) ||
        texts.InitIniFile(language.c_str()) != 0 ||
        texts.InitStringTable(defs.data(), int(defs.size()), nullptr) == 0) {
        if (!options.quiet) {
            MessageBox(nullptr,
                       "Failed to load the setup file.\r\nThe application will now close. "
                       "Perform installation again. ",
                       "Windows Firewall Setting Tool", MB_ICONERROR);
        }
        return kGeneralError;
    }
    const std::string title = static_cast<const char*>(texts.LoadStringEX(IDS_TITLE, nullptr));
    // Shows the text for a result, unless the run is quiet or the text is empty, and hands the
    // code back unchanged. Quiet and windowed runs thus return the same code for the same outcome.
    auto finish = [&](int result) {
        if (!options.quiet) {
            for (const ResultText& r : kResultTexts) {
                if (r.code == result) {
                    std::string text =
                        unescape(static_cast<const char*>(texts.LoadStringEX(r.id, nullptr)));
                    if (!text.empty()) {
                        MessageBox(nullptr, text.c_str(), title.c_str(), r.icon);
                    }
                }
            }
        }
        return result;
    };
    std::vector<Group> groups = readGroups(setup, language);
    HANDLE mutex = nullptr;
    // Only windowed runs are limited to one at a time; a quiet run neither takes the mutex nor
    // looks at it.
    if (!options.quiet) {
        mutex = CreateMutex(nullptr, TRUE, kMutexName);
        // CreateMutex returns a valid handle even when the name already exists, so GetLastError
        // must be read straight after it and the handle still has to be closed.
        if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) {
            if (HWND first = FindWindow(nullptr, title.c_str())) {
                SetForegroundWindow(first);
            }
            if (mutex) {
                CloseHandle(mutex);
            }
            return kGeneralError;
        }
    }
    // Closes the mutex on each return below. finish has already shown its box by then, so the name
    // stays taken until the user dismisses it.
    struct Release {
        HANDLE h;
        ~Release() {
            if (h) {
                CloseHandle(h);
            }
        }
    } release{mutex};
    NftTable table(environment.nftProgram);
    // The order of these tests decides the code when several would fail: no usable nft gives 10
    // before nothing installed gives 12, and missing rights give 5 before a firewall that is off
    // gives 11.
    if (!table.available()) {
        return finish(kNoFirewall);
    }
    if (!checkGroupsPresent(groups)) {
        return finish(kNothingInstalled);
    }
    if (!environment.administrator) {
        return finish(kNotAdministrator);
    }
    if (options.requireOn) {
        auto on = table.firewallOn();
        // A ruleset that cannot be read counts as a firewall that is off.
        if (!on || !*on) {
            return finish(kFirewallOff);
        }
    }
    int check = applyExceptions(groups, table, 0);
    if (check < 0) {
        return finish(kGeneralError);
    }
    const bool allInPlace = check == 1;
    // -s always means add, even together with -r. With neither option the run toggles: add if
    // something is missing, remove if all is in place.
    bool add = options.add || (!allInPlace && !options.remove);
    if (!options.quiet) {
        // In a windowed run the options and the check only preselect a radio button; the user's
        // choice replaces them.
        CFwSetupDlg dialog(texts, groups, add);
        if (dialog.DoModal() != IDOK) {
            // Nothing has been changed yet, so the code reports what the check found: 13 when all
            // is in place, 14 otherwise.
            return allInPlace ? kCancelledAllInPlace : kCancelledSomeMissing;
        }
        add = dialog.enable();
    }
    // Entries that are already there do no harm in the add pass, as openPort and allowProgram
    // return true for them without adding a second rule.
    if (add) {
        return finish(applyExceptions(groups, table, 1) == 0 ? kAdded : kAddFailed);
    }
    return finish(applyExceptions(groups, table, 2) == 0 ? kRemoved : kRemoveFailed);
}

} // namespace orvia::fwtool
