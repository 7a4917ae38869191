/*
 * Runs the monitor's dialogs: a view holds a tab control whose pages draw from the results kept by
 * the application. Fetching and showing are separate steps: the refetch methods ask for new
 * results and then call the show and build methods, which work from the results held. The status
 * page reads its data under a busy flag, and a step that cannot take the flag leaves its controls
 * as they were. Lists and tabs are attached to member wrappers in OnInitDialog and detached on
 * WM_DESTROY, when the column widths are also saved to the profile.
 */
#include "monitor/statwatch/ui/views.h"

#include "monitor/statwatch/formats.h"
#include "monitor/statwatch/ui/main_frame.h"
#include "monitor/statwatch/ui/status_picture.h"
#include "monitor/statwatch/ui/templates.h"

#include "platform/mfc/window_dc.h"

#include <cstring>

namespace orvia::monitor::statwatch {

namespace {

std::string field(const char* text, std::size_t size) {
    // strnlen caps the length at size, so a fixed array filled to its last byte without a
    // terminator is not read past its end.
    return std::string(text, strnlen(text, size));
}

void setText(CWnd* dialog, int id, const std::string& text) {
    dialog->SetDlgItemText(id, text.c_str());
}

void show(CWnd* dialog, int id, bool visible) {
    // A control that the dialog does not have is passed over, so callers need not know which
    // template is in use.
    if (CWnd* c = dialog->GetDlgItem(id)) {
        c->ShowWindow(visible ? SW_SHOW : SW_HIDE);
    }
}

void enable(CWnd* dialog, int id, bool enabled) {
    if (CWnd* c = dialog->GetDlgItem(id)) {
        c->EnableWindow(enabled);
    }
}

// Releases a busy flag on every way out.
struct Busy {
    StatusResults& r;
    bool status;
    bool taken;
    // statusFlag picks the flag: true for status and panel text, false for toners and trays.
    // Callers have to test taken and leave the results alone when it is false.
    Busy(StatusResults& results, bool statusFlag)
        : r(results), status(statusFlag),
          taken(statusFlag ? results.tryStatusBusy() : results.tryTonerBusy()) {}
    ~Busy() {
        // A flag held by someone else must stay set, so only a successful take is undone.
        if (taken) {
            status ? r.releaseStatusBusy() : r.releaseTonerBusy();
        }
    }
};

} // namespace

// ---- status page ----

BOOL StatusPage::OnInitDialog() {
    CDialog::OnInitDialog();
    std::vector<std::pair<int, const char*>> layout = {{kDeviceGroup, "IDC_GROUP_DEVICE"},
                                                       {kDeviceLabel, "IDC_LABEL_DEVICE"},
                                                       {kPicture, "IDC_PICTR_DEVICE"},
                                                       {kPanelLabel, "IDC_LABEL_PANEL"},
                                                       {kPanel, "IDC_EDITB_PANEL"},
                                                       {kStatusGroup, "IDC_GROUP_STATUS"},
                                                       {kStatusLabel, "IDC_LABEL_STATUS"},
                                                       {kStatusText, "IDC_EDITB_STATUS"},
                                                       {kMessageLabel, "IDC_LABEL_MESSAGE"},
                                                       {kMessage, "IDC_EDITB_MESSAGE"},
                                                       {kReorder, "IDC_LABEL_REORDER"},
                                                       {1000, "IDC_BUTTN_MESSAGE"},
                                                       {kBack, "IDC_BUTTN_BW"},
                                                       {kForward, "IDC_BUTTN_FW"}};
    if (!m_small) {
        const char* colours[4] = {"BLACK", "CYAN", "MAGENTA", "YELLOW"};
        static std::vector<std::string> keys; // the layout keys live as long as the program
        // Filled once, and completely, before c_str() is taken below: layout stores bare pointers,
        // which a vector that still grows could leave dangling.
        if (keys.empty()) {
            for (const char* c : colours) {
                for (const char* form :
                     {"IDC_LABEL_%s_TONER", "IDC_PICTR_%s_TONER", "IDC_LABEL_%s_RATIO"}) {
                    char key[64];
                    std::snprintf(key, sizeof key, form, c);
                    keys.push_back(key);
                }
            }
        }
        for (int s = 0; s < 4; ++s) {
            // There are three keys per colour, in the order of the forms: slot 1 takes keys[3] to
            // keys[5], which are IDC_LABEL_CYAN_TONER, IDC_PICTR_CYAN_TONER and
            // IDC_LABEL_CYAN_RATIO.
            layout.push_back({kTonerName[s], keys[std::size_t(s * 3)].c_str()});
            layout.push_back({kTonerBar[s], keys[std::size_t(s * 3 + 1)].c_str()});
            layout.push_back({kTonerRatio[s], keys[std::size_t(s * 3 + 2)].c_str()});
        }
        layout.push_back({kTonerGroup, "IDC_GROUP_TONER"});
        layout.push_back({kTrayGroup, "IDC_GROUP_TRAY"});
        layout.push_back({kTrayList, "IDC_LISTC_TRAY"});
    }
    // The small page takes its places from a section of its own, and its list names none of the
    // toner and tray controls.
    m_app.texts().applyLayout(*this, m_small ? "IDD_TABDLG_STATUS_SMALL" : "IDD_TABDLG_STATUS",
                              layout, m_pageFont);
    if (!m_small) {
        // The dialog owns the list window; m_trays only wraps its handle, and only on the large
        // page.
        m_trays.Attach(GetDlgItem(kTrayList)->m_hWnd);
        m_trays.SetExtendedStyle(LVS_EX_FULLROWSELECT);
        const char* keys[4] = {"IDC_LISTC_TRAY_TRAY_NAME", "IDC_LISTC_TRAY_PAPER_SIZE",
                               "IDC_LISTC_TRAY_PAPER_TYPE", "IDC_LISTC_TRAY_REMAINING"};
        for (int c = 0; c < 4; ++c) {
            int width = 0;
            const std::string header =
                m_app.texts().columnText("IDD_TABDLG_STATUS", keys[c], &width);
            const std::string name = "TColumnWidth" + std::to_string(c);
            // A width saved when the page was last closed wins over the language file's, which
            // serves as the default. WM_DESTROY writes the same names, TColumnWidth0 to
            // TColumnWidth3.
            width = m_app.profile().readInt("Window", name.c_str(), width);
            m_trays.InsertColumn(c, header.c_str(), LVCFMT_LEFT, width);
        }
    }
    show(this, 1000, false);
    setText(this, kDeviceLabel, m_app.deviceTitle());
    redisplay();
    updateReorderLink();
    return TRUE;
}

LRESULT StatusPage::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        const int id = LOWORD(wParam);
        if (id == kReorder) {
            m_reorder.open();
            return 0;
        }
        if (id == kBack || id == kForward) {
            // Without a status set there is nothing to step through. The step is not limited here:
            // showStatusMessage clamps the index it reads and disables the button at either end.
            if (ConstSetPtr s = m_app.results().current(Kind::Status)) {
                m_app.results().selectStatus(s->selected + (id == kBack ? -1 : 1));
            }
            showStatusMessage();
            return 0;
        }
    }
    // WM_DESTROY reaches the page before its child windows are destroyed, so the widths can still
    // be read. Detach comes last because GetColumnWidth needs the handle.
    if (msg == WM_DESTROY && !m_small && m_trays.m_hWnd) {
        for (int c = 0; c < 4; ++c) {
            const std::string name = "TColumnWidth" + std::to_string(c);
            m_app.profile().writeInt("Window", name.c_str(), m_trays.GetColumnWidth(c));
        }
        m_trays.Detach();
    }
    // The base class handles WM_PAINT first; the picture and the toner bars are then drawn on top
    // through a client DC, and drawn any earlier they could be painted over.
    const LRESULT result = CDialog::WindowProc(msg, wParam, lParam);
    if (msg == WM_PAINT) {
        showStatusMessage();
        if (!m_small) {
            paintToners();
        }
    }
    return result;
}

// Shows the entry at the set's selected index as status text, recovery text and picture, and sets
// the two step buttons to match. Without a set nothing changes; with an empty one both buttons are
// disabled and the texts stay.
void StatusPage::showStatusMessage() {
    Busy busy(m_app.results(), true);
    if (!busy.taken) {
        return;
    }
    ConstSetPtr set = m_app.results().current(Kind::Status);
    if (!set) {
        return;
    }
    const int n = std::min(set->arrays[status_array::kStatus].valid(),
                           set->arrays[status_array::kMessages].valid());
    // std::max keeps the upper bound at 0 for an empty list, since std::clamp needs its low bound
    // not above the high one. With n = 3 and selected = 5, i becomes 2: back is enabled and
    // forward is not.
    const int i = std::clamp(set->selected, 0, std::max(n - 1, 0));
    enable(this, kBack, n > 0 && i > 0);
    enable(this, kForward, n > 1 && i < n - 1);
    if (n > 0) {
        const auto& m = set->arrays[status_array::kMessages].at<STATAPI_MESSAGE>(i);
        setText(this, kStatusText, field(m.status, sizeof m.status));
        std::string detail = field(m.recovery, sizeof m.recovery);
        // A Windows edit control breaks lines at CR LF, so a bare line feed gets a carriage return
        // put before it. The insert moves the line feed to at + 1, which is why the search goes on
        // at at + 2: "a\nb" becomes "a\r\nb".
        for (std::size_t at = detail.find('\n'); at != std::string::npos;
             at = detail.find('\n', at + 2)) {
            if (at == 0 || detail[at - 1] != '\r') {
                detail.insert(at, "\r");
            }
        }
        setText(this, kMessage, detail);
        paintPicture(field(m.picture, sizeof m.picture));
    }
}

void StatusPage::paintPicture(const std::string& file) {
    CWnd* frame = GetDlgItem(kPicture);
    if (frame == nullptr) {
        return;
    }
    RECT r;
    // GetWindowRect gives screen coordinates, while the DC below draws in the client coordinates
    // of the page.
    frame->GetWindowRect(&r);
    ScreenToClient(&r);
    CClientDC dc(this);
    // What an earlier status showed goes first; a status without a picture shows none.
    dc.FillSolidRect(r.left, r.top, r.right - r.left, r.bottom - r.top, GetSysColor(COLOR_BTNFACE));
    m_pictureShown = drawStatusPicture(dc.m_hDC, r, file);
}

void StatusPage::showPanelText() {
    // The panel text is built from the status set, so it shares the status flag with
    // showStatusMessage.
    Busy busy(m_app.results(), true);
    if (!busy.taken) {
        return;
    }
    if (ConstSetPtr set = m_app.results().current(Kind::Status)) {
        const std::string text = panelText(*set);
        // An empty text is written too, which clears the earlier one; the caption is then greyed.
        setText(this, kPanel, text);
        enable(this, kPanelLabel, !text.empty());
    }
}

void StatusPage::showToners() {
    if (m_small) {
        return;
    }
    Busy busy(m_app.results(), false);
    if (!busy.taken) {
        return;
    }
    ConstSetPtr set = m_app.results().current(Kind::TonerTray);
    // A missing set counts as no toners: the four slots are hidden, and the loop moves on before
    // set is dereferenced.
    const int count = set ? set->arrays[toner_array::kToner].valid() : 0;
    for (int s = 0; s < 4; ++s) {
        const bool present = s < count;
        show(this, kTonerName[s], present);
        show(this, kTonerRatio[s], present);
        // The bar is hidden first and comes back below only if the slot has a level to draw.
        show(this, kTonerBar[s], false);
        if (!present) {
            continue;
        }
        const auto& toner = set->arrays[toner_array::kToner].at<STATAPI_TONER>(s);
        // Without a valid name the caption that the control already has stays.
        if (toner.nameValid == 1) {
            setText(this, kTonerName[s], field(toner.name, sizeof toner.name));
        }
        setText(this, kTonerRatio[s], tonerRatio(toner));
        // The width of 100 is only a probe: a negative result means that there is no bar to draw,
        // and paintToners skips the slot on the same test.
        show(this, kTonerBar[s], tonerBarWidth(toner, 100) >= 0);
    }
    // Invalidate only marks the page. The WM_PAINT that follows calls paintToners, which takes the
    // toner flag again after this method has released it.
    Invalidate();
}

void StatusPage::paintToners() {
    Busy busy(m_app.results(), false);
    if (!busy.taken) {
        return;
    }
    ConstSetPtr set = m_app.results().current(Kind::TonerTray);
    const int count = set ? set->arrays[toner_array::kToner].valid() : 0;
    CClientDC dc(this);
    // The page has controls for four slots, so further toners in the set are not drawn.
    for (int s = 0; s < std::min(count, 4); ++s) {
        const auto& toner = set->arrays[toner_array::kToner].at<STATAPI_TONER>(s);
        CWnd* bar = GetDlgItem(kTonerBar[s]);
        if (!bar) {
            continue;
        }
        RECT r;
        bar->GetWindowRect(&r);
        ScreenToClient(&r);
        const int width = tonerBarWidth(toner, r.right - r.left);
        if (width < 0) {
            continue;
        }
        const COLORREF colour =
            RGB(BYTE(toner.color[0]), BYTE(toner.color[1]), BYTE(toner.color[2]));
        // The fill starts one pixel in from the left and the top and is two pixels less high than
        // the control, which leaves its top and bottom edges visible: a control 12 pixels high
        // gets a bar of 10.
        dc.FillSolidRect(r.left + 1, r.top + 1, width, r.bottom - r.top - 2, colour);
    }
}

void StatusPage::showTrays() {
    // The handle is null before OnInitDialog attaches the list and after WM_DESTROY detaches it.
    if (m_small || !m_trays.m_hWnd) {
        return;
    }
    Busy busy(m_app.results(), false);
    if (!busy.taken) {
        return;
    }
    // The rows are removed only once the flag is held, so busy results leave the old list in view.
    // Without a set the list ends up empty.
    m_trays.DeleteAllItems();
    ConstSetPtr set = m_app.results().current(Kind::TonerTray);
    if (!set) {
        return;
    }
    const auto texts = [this](int id) { return m_app.text(id); };
    const EntryArray& trays = set->arrays[toner_array::kTray];
    for (int i = 0; i < trays.valid(); ++i) {
        const auto& t = trays.at<STATAPI_TRAY>(i);
        // InsertItem creates the row and fills column 0; SetItemText needs a row that exists, so
        // it comes after.
        m_trays.InsertItem(i, field(t.name, sizeof t.name).c_str());
        m_trays.SetItemText(i, 1, trayPaperSize(t, texts).c_str());
        m_trays.SetItemText(i, 2, field(t.mediaName, sizeof t.mediaName).c_str());
        m_trays.SetItemText(i, 3, trayRemaining(t, texts).c_str());
    }
}

// Shows the reorder link only for a purchase record that is both present and enabled. It is run
// again after the address editor is accepted, so it has to handle both a change of address and a
// switch between shown and hidden.
void StatusPage::updateReorderLink() {
    const PurchaseRecord& p = m_app.purchase();
    if (p.present && p.enabled == 1) {
        CString caption;
        // The caption is read back from the control, so the link keeps the wording that the layout
        // gave it.
        GetDlgItemText(kReorder, caption);
        m_reorder.makeLink(GetDlgItem(kReorder), std::string(caption), field(p.url, sizeof p.url));
        show(this, kReorder, true);
    } else {
        m_reorder.clear();
        show(this, kReorder, false);
    }
}

// The four steps each take and release a flag of their own, one after another, so busy toner
// results do not keep the status text from being shown.
void StatusPage::redisplay() {
    showStatusMessage();
    showPanelText();
    showToners();
    showTrays();
}

void StatusPage::refetch() {
    StatusResults& r = m_app.results();
    // The first status fetch settles whether the device answers; options, toners and trays are
    // asked for only if it does. The page is redrawn either way.
    r.fetchStatus();
    if (r.answering()) {
        r.fetch(Kind::Options);
        r.fetchStatus();
        r.fetchTonerTray();
    }
    redisplay();
}

// ---- device and network pages ----

BOOL GroupPage::OnInitDialog() {
    // One class serves both pages: m_network picks the control ids, the layout section, the keys
    // and the profile names.
    CDialog::OnInitDialog();
    m_app.texts().applyLayout(*this, m_network ? "IDD_TABDLG_NETWORK" : "IDD_TABDLG_DEVICE",
                              {{m_network ? kNetworkDetail : kDeviceDetail,
                                m_network ? "IDC_LISTB_NETWORK_DETAIL" : "IDC_LISTV_DEVICE_DETAIL"},
                               {m_network ? kNetworkGroups : kDeviceGroups,
                                m_network ? "IDC_LISTB_NETWORK_ITEM" : "IDC_LISTB_DEVICE_ITEM"},
                               {kDeviceGroup, "IDC_GROUP_DEVICE"},
                               {kDeviceLabel, "IDC_LABEL_DEVICE"}},
                              m_pageFont);
    // Both lists have to be attached before buildGroupList, which empties and fills them through
    // these wrappers.
    m_groups.Attach(GetDlgItem(m_network ? kNetworkGroups : kDeviceGroups)->m_hWnd);
    m_rows.Attach(GetDlgItem(m_network ? kNetworkDetail : kDeviceDetail)->m_hWnd);
    m_rows.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    const char* section = m_network ? "IDD_TABDLG_NETWORK" : "IDD_TABDLG_DEVICE";
    const char* keys[2] = {
        m_network ? "IDC_LISTB_NETWORK_DETAIL_ITEM" : "IDC_LISTV_DEVICE_DETAIL_ITEM",
        m_network ? "IDC_LISTB_NETWORK_DETAIL_VAL" : "IDC_LISTV_DEVICE_DETAIL_VAL"};
    for (int c = 0; c < 2; ++c) {
        int width = 0;
        const std::string header = m_app.texts().columnText(section, keys[c], &width);
        // The prefix keeps the widths of the two pages apart: the first column is NColumnWidth0 on
        // the network page and DColumnWidth0 on the device page.
        const std::string name = (m_network ? "NColumnWidth" : "DColumnWidth") + std::to_string(c);
        width = m_app.profile().readInt("Window", name.c_str(), width);
        m_rows.InsertColumn(c, header.c_str(), LVCFMT_LEFT, width);
    }
    setText(this, kDeviceLabel, m_app.deviceTitle());
    buildGroupList();
    // An empty list has no entry 0 to select. SetCurSel sends no LBN_SELCHANGE, so the rows are
    // filled by a direct call.
    if (m_groups.GetCount() > 0) {
        m_groups.SetCurSel(0);
        showGroupRows();
    }
    return TRUE;
}

LRESULT GroupPage::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE) {
        showGroupRows();
        return 0;
    }
    // The widths are saved while the wrapper still has its handle, as on the status page.
    if (msg == WM_DESTROY && m_rows.m_hWnd) {
        for (int c = 0; c < 2; ++c) {
            const std::string name =
                (m_network ? "NColumnWidth" : "DColumnWidth") + std::to_string(c);
            m_app.profile().writeInt("Window", name.c_str(), m_rows.GetColumnWidth(c));
        }
        m_rows.Detach();
        m_groups.Detach();
    }
    return CDialog::WindowProc(msg, wParam, lParam);
}

// Rebuilds the list from the groups that the results now offer. Emptying it drops the selection,
// so OnInitDialog and refetch select entry 0 and fill the rows afterwards.
void GroupPage::buildGroupList() {
    m_groups.ResetContent();
    m_rows.DeleteAllItems();
    // The int value of a DeviceGroup is the index here, so the keys have to stay in the order of
    // that enum, and a new group needs its key at the matching place.
    static const char* deviceKeys[] = {
        "IDC_LISTB_DEVICE_GENERAL",    "IDC_LISTB_DEVICE_PDL",       "IDC_LISTB_DEVICE_COUNTER",
        "IDC_LISTB_DEVICE_CONSUMABLE", "IDC_LISTB_DEVICE_TONERCAP",  "IDC_LISTB_DEVICE_PRNDETAIL",
        "IDC_LISTB_DEVICE_COLORCALIB", "IDC_LISTB_DEVICE_IMAGEAREA", "IDC_LISTB_DEVICE_FINISHER",
        "IDC_LISTB_DEVICE_SCANNER",    "IDC_LISTB_DEVICE_FAX"};
    // The same rule ties this array to NetworkGroup.
    static const char* networkKeys[] = {
        "IDC_LISTB_NETWORK_GENERAL", "IDC_LISTB_NETWORK_TCPIP",     "IDC_LISTB_NETWORK_NETWARE",
        "IDC_LISTB_NETWORK_SMB",     "IDC_LISTB_NETWORK_APPLETALK", "IDC_LISTB_NETWORK_RENDEZVOUS"};
    std::vector<int> kinds;
    if (m_network) {
        for (NetworkGroup g : networkGroups(m_app.results())) {
            kinds.push_back(int(g));
        }
    } else {
        for (DeviceGroup g : deviceGroups(m_app.results())) {
            kinds.push_back(int(g));
        }
    }
    for (int kind : kinds) {
        const std::string name =
            m_app.texts().columnText(m_network ? "IDD_TABDLG_NETWORK" : "IDD_TABDLG_DEVICE",
                                     m_network ? networkKeys[kind] : deviceKeys[kind]);
        const int index = m_groups.AddString(name.c_str());
        // The position in the list is not the group number once a group is left out, so the number
        // is stored with the entry. With groups 0 and 3 on offer, the second entry has index 1 but
        // data 3, and showGroupRows reads the data.
        m_groups.SetItemData(index, DWORD_PTR(kind));
    }
}

void GroupPage::showGroupRows() {
    m_rows.DeleteAllItems();
    const int selected = m_groups.GetCurSel();
    // GetCurSel gives LB_ERR, which is -1, when nothing is selected; the old rows are already gone
    // by then.
    if (selected < 0) {
        return;
    }
    const int kind = int(m_groups.GetItemData(selected));
    const auto texts = [this](int id) { return m_app.text(id); };
    const std::vector<Row> rows = m_network
                                      ? networkRows(NetworkGroup(kind), m_app.results(), texts)
                                      : deviceRows(DeviceGroup(kind), m_app.results(), texts);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        m_rows.InsertItem(int(i), rows[i].item.c_str());
        m_rows.SetItemText(int(i), 1, rows[i].value.c_str());
    }
}

void GroupPage::refetch() {
    StatusResults& r = m_app.results();
    r.fetchStatus();
    if (r.answering()) {
        // Each page asks just for the kinds in its own list, so refreshing one does not fetch the
        // other's data.
        const std::vector<Kind> kinds =
            m_network
                ? std::vector<Kind>{Kind::AppleTalk, Kind::NetInfo, Kind::NetWare, Kind::Rendezvous,
                                    Kind::Smb,       Kind::Tcp,     Kind::IPv6}
                : std::vector<Kind>{Kind::ColorCalib, Kind::Counters,     Kind::PrintSettings,
                                    Kind::Fax,        Kind::Finisher,     Kind::DeviceInfo,
                                    Kind::ImageArea,  Kind::Interpreters, Kind::Scanner,
                                    Kind::Supplies,   Kind::TonerCap};
        for (Kind k : kinds) {
            r.fetch(k);
        }
    }
    // New results can change which groups are on offer, so the list is built anew and the
    // selection returns to the first entry.
    buildGroupList();
    if (m_groups.GetCount() > 0) {
        m_groups.SetCurSel(0);
        showGroupRows();
    }
}

// ---- links page ----

BOOL LinksPage::OnInitDialog() {
    CDialog::OnInitDialog();
    m_app.texts().applyLayout(*this, "IDD_TABDLG_URL",
                              {{kDeviceGroup, "IDC_GROUP_DEVICE"},
                               {kDeviceLabel, "IDC_LABEL_DEVICE"},
                               {kSupportText, "IDC_RICHE_URL"}},
                              m_pageFont);
    setText(this, kDeviceLabel, m_app.deviceTitle());
    buildSupportText();
    return TRUE;
}

void LinksPage::buildSupportText() {
    ConstSetPtr info = m_app.results().current(Kind::ServerInfo);
    // info is null when no server info is held; supportText is called all the same and receives
    // the null pointer.
    setText(this, kSupportText, supportText(info.get(), [this](int id) { return m_app.text(id); }));
}

void LinksPage::refetch() {
    StatusResults& r = m_app.results();
    r.fetchStatus();
    if (r.answering()) {
        r.fetch(Kind::ServerInfo);
    }
    // Without an answer the text is still rebuilt, from the server info already held.
    buildSupportText();
}

// ---- views ----

MonitorView::MonitorView(CDeviceMonitorApp& app, bool full) : m_app(app), m_full(full) {}

MonitorView::~MonitorView() = default;

bool MonitorView::create(CWnd* frame) {
    // CreateIndirect runs OnInitDialog before it returns, so after a success the pages exist and
    // m_frameSize is set. fitFrame therefore has to come after create.
    return CreateIndirect(m_full ? &fullViewTemplate() : &smallViewTemplate(), frame);
}

BOOL MonitorView::OnInitDialog() {
    CDialog::OnInitDialog();
    const char* section = m_full ? "IDD_DEVICEMONITOR_FORM" : "IDD_DEVICEMONITOR_FORM_SMALL";
    m_app.texts().applyLayout(*this, section,
                              {{kSwitchView, "IDC_BUTTN_SWITCHVIEW"},
                               {kRefresh, "IDC_BUTTN_REFRESH"},
                               {kTabs, "IDC_TABCT_DETAIL"},
                               {kNextTime, "IDC_CHBOX_NEXTTIME"},
                               {kSearch, "IDC_BUTTN_SEARCH"},
                               {kEditUrl, "IDC_BUTTN_URL"},
                               {kTrapViewer, "IDC_BUTTN_QTU"}},
                              m_viewFont);
    // Hidden controls still exist and keep their state, so toggleNextTime can read and set the
    // check box even when it is not shown.
    show(this, kEditUrl, m_app.purchase().present != 0);
    show(this, kTrapViewer, m_app.trapViewerAvailable());
    show(this, kSearch, !m_app.hideSearch());
    show(this, kNextTime, !m_app.hideNextTime());
    // The frame's size from the view's ID_TITLE (its cx and cy), else the template's.
    RECT size{0, 0, 330, m_full ? 290 : 205};
    if (RECT given{}; m_app.readLayoutSize(section, "ID_TITLE", &given)) {
        size = given;
    }
    // The size is in dialog units up to here. MapDialogRect turns it into pixels by the font of
    // this dialog, and fitFrame passes the result to the frame.
    MapDialogRect(&size);
    m_frameSize = {size.right, size.bottom};
    m_tabs.Attach(GetDlgItem(kTabs)->m_hWnd);

    const char* tabKeys[4] = {"IDC_TABCT_DETAIL1", "IDC_TABCT_DETAIL2", "IDC_TABCT_DETAIL3",
                              "IDC_TABCT_DETAIL4"};
    const char* tabNames[4] = {"Status", "Device", "Network", "Links"};
    // The status page is made in both views; the other three need the full view and the
    // application's consent.
    const bool shown[4] = {true, m_full && m_app.showDevicePage(),
                           m_full && m_app.showNetworkPage(), m_full && m_app.showLinksPage()};
    int count = 0;
    RECT area;
    m_tabs.GetClientRect(&area);
    for (int e = 0; e < 4; ++e) {
        if (!shown[e]) {
            continue;
        }
        // Both views read the tab names from the full view's section; a missing name falls back to
        // the English one.
        std::string name = m_app.texts().value("IDD_DEVICEMONITOR_FORM", tabKeys[e]);
        // m_tabIndex maps a page to its tab position, and the two differ once a page is left out:
        // without the device page, network is page 2 but tab 1, and links is page 3 but tab 2.
        m_tabIndex[std::size_t(e)] =
            int(m_tabs.InsertItem(count, name.empty() ? tabNames[e] : name.c_str()));
        ++count;
    }
    // AdjustRect takes the strip of tabs off the area, so it has to wait until the tabs are
    // inserted.
    m_tabs.AdjustRect(FALSE, &area);
    auto place = [&](CDialog& page, const DialogTemplate& t) {
        // The page becomes a child of the tab control, so area, which is in that control's client
        // coordinates, fits without conversion. The page's own OnInitDialog runs inside this call.
        page.CreateIndirect(&t, &m_tabs);
        page.MoveWindow(&area);
    };
    m_status = std::make_unique<StatusPage>(m_app, !m_full);
    place(*m_status, statusPageTemplate(!m_full));
    if (shown[1]) {
        m_device = std::make_unique<GroupPage>(m_app, false);
        place(*m_device, groupPageTemplate(false));
    }
    if (shown[2]) {
        m_network = std::make_unique<GroupPage>(m_app, true);
        place(*m_network, groupPageTemplate(true));
    }
    if (shown[3]) {
        m_links = std::make_unique<LinksPage>(m_app);
        place(*m_links, linksPageTemplate());
    }
    m_tabs.SetCurSel(0);
    // SetCurSel sends no TCN_SELCHANGE, so the page has to be shown by a direct call; selectPage
    // does the same.
    showSelectedPage();
    // Setting the check by code sends no BN_CLICKED, so nextTimeClicked does not run and the watch
    // list stays untouched.
    CheckDlgButton(kNextTime, m_app.watched() ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

// The view keeps ownership of the pages. The status page goes in untested, so the list is free of
// null pointers only after OnInitDialog has made that page.
std::vector<CWnd*> MonitorView::pages() {
    std::vector<CWnd*> out{m_status.get()};
    for (CWnd* p : {static_cast<CWnd*>(m_device.get()), static_cast<CWnd*>(m_network.get()),
                    static_cast<CWnd*>(m_links.get())}) {
        if (p) {
            out.push_back(p);
        }
    }
    return out;
}

int MonitorView::pageCount() const {
    // Before the tabs are attached and after WM_DESTROY there is no handle, and the count is 0.
    return m_tabs.m_hWnd ? m_tabs.GetItemCount() : 0;
}

void MonitorView::selectPage(int tab) {
    m_tabs.SetCurSel(tab);
    showSelectedPage();
}

void MonitorView::showSelectedPage() {
    const int current = m_tabs.GetCurSel();
    CWnd* pages[4] = {m_status.get(), m_device.get(), m_network.get(), m_links.get()};
    for (int e = 0; e < 4; ++e) {
        // The pointer is tested before the index is compared, because m_tabIndex is set only for
        // tabs that were inserted.
        if (pages[e] && pages[e]->m_hWnd) {
            pages[e]->ShowWindow(m_tabIndex[std::size_t(e)] == current ? SW_SHOW : SW_HIDE);
        }
    }
}

LRESULT MonitorView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header && header->idFrom == UINT_PTR(kTabs) && header->code == TCN_SELCHANGE) {
            showSelectedPage();
            return 0;
        }
    }
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        CMainFrame* frame = m_app.frame();
        switch (LOWORD(wParam)) {
        case kSwitchView:
            if (frame) {
                // Nothing of this view is used after the call, so the frame is free to replace the
                // view within it.
                m_full ? frame->switchToSmallView() : frame->switchToLargeView();
            }
            return 0;
        case kRefresh:
            refreshCurrentPage();
            return 0;
        case kNextTime:
            nextTimeClicked();
            return 0;
        case kSearch:
            m_app.startDeviceList();
            return 0;
        case kEditUrl:
            editUrl();
            return 0;
        case kTrapViewer:
            m_app.startTrapViewer();
            return 0;
        }
    }
    if (msg == WM_DESTROY && m_tabs.m_hWnd) {
        m_tabs.Detach();
    }
    return CDialog::WindowProc(msg, wParam, lParam);
}

void MonitorView::refreshCurrentPage() {
    const int current = m_tabs.GetCurSel();
    // The small view has just the status page, so the selected tab does not matter there. In the
    // full view a page's pointer is tested before its tab index, as in showSelectedPage.
    if (!m_full || m_tabIndex[0] == current) {
        m_status->refetch();
    } else if (m_device && m_tabIndex[1] == current) {
        m_device->refetch();
    } else if (m_network && m_tabIndex[2] == current) {
        m_network->refetch();
    } else if (m_links && m_tabIndex[3] == current) {
        m_links->refetch();
    }
}

// Updates message and panel text only; toners and trays stay as they are, unlike in
// showStatusPage.
void MonitorView::showStatus() {
    if (m_status) {
        m_status->showStatusMessage();
        m_status->showPanelText();
    }
}

void MonitorView::showStatusPage() {
    if (m_status) {
        m_status->redisplay();
    }
}

// Redraws from the results held, without asking the device; refetchAllPages is the counterpart
// that fetches.
void MonitorView::showAllPages() {
    if (m_status) {
        m_status->redisplay();
    }
    for (GroupPage* p : {m_device.get(), m_network.get()}) {
        if (p) {
            p->buildGroupList();
        }
    }
    if (m_links) {
        m_links->buildSupportText();
    }
}

void MonitorView::refetchAllPages() {
    // The small view is redrawn from the held status alone and starts no fetch.
    if (!m_full) {
        showStatus();
        return;
    }
    StatusResults& r = m_app.results();
    // No status fetch comes before this test, so it relies on what earlier requests found. The
    // group and links pages fetch the status and test again in their own refetch.
    if (r.answering()) {
        r.fetch(Kind::Options);
        r.fetchStatus();
        r.fetchTonerTray();
    }
    m_status->redisplay();
    for (GroupPage* p : {m_device.get(), m_network.get()}) {
        if (p) {
            p->refetch();
        }
    }
    if (m_links) {
        m_links->refetch();
    }
}

void MonitorView::fitFrame() {
    if (CMainFrame* frame = m_app.frame()) {
        frame->fitClient(m_frameSize);
    }
}

void MonitorView::nextTimeClicked() {
    // The state of the box is taken as the user's choice, and the watch list follows it. If adding
    // fails, the check is taken back so that box and list agree.
    if (IsDlgButtonChecked(kNextTime) == BST_CHECKED) {
        if (!m_app.addToWatchList()) {
            CheckDlgButton(kNextTime, BST_UNCHECKED);
        }
    } else {
        m_app.removeFromWatchList();
    }
}

void MonitorView::toggleNextTime() {
    // Here the box still shows the old state, so a checked box means removal. No click has changed
    // it, so it is set by code, and when adding only after the application has accepted the entry.
    if (IsDlgButtonChecked(kNextTime) == BST_CHECKED) {
        CheckDlgButton(kNextTime, BST_UNCHECKED);
        m_app.removeFromWatchList();
    } else if (m_app.addToWatchList()) {
        CheckDlgButton(kNextTime, BST_CHECKED);
    }
}

void MonitorView::editUrl() {
    if (!m_app.purchase().present) {
        return;
    }
    // The application translates no accelerators while the editor runs.
    m_app.setModalDialog(true);
    CEditUrlDlg editor(m_app, this);
    // updateReorderLink reads the purchase record again, so the link and its visibility follow an
    // accepted edit; after a cancel they stay.
    if (editor.DoModal() == IDOK && m_status) {
        m_status->updateReorderLink();
    }
    // The flag has to be cleared after a cancel too, so no return may come between setting it and
    // this line.
    m_app.setModalDialog(false);
}

} // namespace orvia::monitor::statwatch
