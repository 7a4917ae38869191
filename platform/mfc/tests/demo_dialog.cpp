// The demo dialog's template (in dialog units, as a resource script would have it) and code.
#include "demo_dialog.h"

namespace demo {

// Describes a dialog as constant data, fills its controls once when it opens, and turns user
// actions into short texts. The message map sends control notifications to the handlers, which
// read the control concerned and pass a sentence to report. DoDataExchange links the template's
// control ids to the members, so the list, tree, slider and other wrapped controls can be used
// only after that exchange has run. The remaining controls are looked up by id when needed.
const DialogTemplate kDemoTemplate = {
    DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    0,
    0,
    0,
    320,
    230,
    "Orvia controls",
    "MS Shell Dlg",
    8,
    {
        {IDC_STATIC, WC_STATIC, "&Name:", SS_LEFT, 7, 9, 40, 8},
        {IDC_NAME, WC_EDIT, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 50, 7, 100, 14},
        {IDC_STATIC, WC_STATIC, "Notes:", SS_LEFT, 7, 26, 40, 8},
        {IDC_NOTES, WC_EDIT, "First line\r\nSecond line",
         ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 50, 24, 100, 34},
        {IDC_ENABLE, WC_BUTTON, "&Enable scanning", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 62, 100, 10},
        {IDC_GROUP, WC_BUTTON, "Mode", BS_GROUPBOX, 7, 76, 143, 38},
        {IDC_RADIO_A, WC_BUTTON, "&Colour", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14, 88, 60,
         10},
        {IDC_RADIO_B, WC_BUTTON, "&Grey", BS_AUTORADIOBUTTON, 14, 100, 60, 10},
        {IDC_STATIC, WC_STATIC, "Paper:", SS_LEFT, 7, 122, 40, 8},
        {IDC_COLOR, WC_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 50, 120, 100, 60},
        {IDC_LIST, WC_LISTBOX, "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, 138, 143,
         40},
        {IDC_ITEMS, WC_LISTVIEW, "",
         LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 160, 7, 153, 60},
        {IDC_TREE, WC_TREEVIEW, "",
         TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | WS_BORDER | WS_TABSTOP, 160, 72, 75, 56},
        {IDC_TABS, WC_TABCONTROL, "", WS_TABSTOP, 240, 72, 73, 56},
        {IDC_STATIC, WC_STATIC, "Progress:", SS_LEFT, 160, 136, 40, 8},
        {IDC_PROGRESS, PROGRESS_CLASS, "", WS_BORDER, 205, 135, 108, 10},
        {IDC_SLIDER, TRACKBAR_CLASS, "", TBS_AUTOTICKS | WS_TABSTOP, 160, 150, 100, 20},
        {IDC_COUNT, WC_EDIT, "3", ES_NUMBER | WS_BORDER | WS_TABSTOP, 265, 152, 48, 14},
        {IDC_SPIN, UPDOWN_CLASS, "",
         UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS, 0, 0, 11, 14},
        {IDC_STATUS, WC_STATIC, "Ready.", SS_LEFT | SS_SUNKEN, 7, 190, 306, 12},
        {IDC_APPLY, WC_BUTTON, "&Apply", BS_PUSHBUTTON | WS_TABSTOP, 153, 209, 50, 14},
        {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 208, 209, 50, 14},
        {IDCANCEL, WC_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 263, 209, 50, 14},
    }};

// Controls without an entry, such as the notes edit, the radio buttons and the tree, change
// without a report. The scroll entry names no control id, so OnHScroll has to check the sender
// itself.
BEGIN_MESSAGE_MAP(CDemoDialog, CDialog)
ON_BN_CLICKED(IDC_APPLY, OnApply)
ON_BN_CLICKED(IDC_ENABLE, OnEnable)
ON_LBN_SELCHANGE(IDC_LIST, OnListChange)
ON_CBN_SELCHANGE(IDC_COLOR, OnColorChange)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_ITEMS, OnItemChanged)
ON_WM_HSCROLL()
END_MESSAGE_MAP()

void CDemoDialog::DoDataExchange(CDataExchange* dx) {
    // The DDX_Control lines attach the wrapper members to the control windows. DDX_Text and
    // DDX_Check below copy values instead, in the direction dx carries: members to controls when
    // the dialog opens, controls to members on UpdateData(TRUE).
    DDX_Control(dx, IDC_ITEMS, m_items);
    DDX_Control(dx, IDC_TREE, m_tree);
    DDX_Control(dx, IDC_PROGRESS, m_progress);
    DDX_Control(dx, IDC_SLIDER, m_slider);
    DDX_Control(dx, IDC_SPIN, m_spin);
    DDX_Control(dx, IDC_TABS, m_tabs);
    DDX_Text(dx, IDC_NAME, m_name);
    DDX_Check(dx, IDC_ENABLE, m_enable);
}

BOOL CDemoDialog::OnInitDialog() {
    // Has to come first: as in MFC, the base call runs DoDataExchange, and m_items, m_tree and the
    // other wrappers used below have no window before that.
    CDialog::OnInitDialog();
    // Checks the last argument and clears the others in the id range from first to last, so the
    // ids of one radio group must stay consecutive in the enum.
    CheckRadioButton(IDC_RADIO_A, IDC_RADIO_B, IDC_RADIO_A);
    auto* color = static_cast<CComboBox*>(GetDlgItem(IDC_COLOR));
    for (const char* paper : {"A4", "Letter", "Legal"}) {
        color->AddString(paper);
    }
    color->SetCurSel(0);
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LIST));
    for (const char* item : {"Inbox", "Sent faxes", "Scans", "Outbox"}) {
        list->AddString(item);
    }
    m_items.InsertColumn(0, "Device", LVCFMT_LEFT, 110);
    m_items.InsertColumn(1, "State", LVCFMT_LEFT, 90);
    const char* rows[][2] = {
        {"Office printer", "Ready"}, {"Lab scanner", "Busy"}, {"Fax", "Off line"}};
    for (int i = 0; i < 3; ++i) {
        // The row must exist before its second column and data can be set. InsertItem supplies
        // column 0, and the rows carry the data values 100, 101 and 102.
        m_items.InsertItem(i, rows[i][0]);
        m_items.SetItemText(i, 1, rows[i][1]);
        m_items.SetItemData(i, DWORD_PTR(100 + i));
    }
    HTREEITEM root = m_tree.InsertItem("Devices");
    m_tree.InsertItem("Printer", root);
    m_tree.InsertItem("Scanner", root);
    // Expanding comes after the children are inserted, since an item without children has nothing
    // to open.
    m_tree.Expand(root, TVE_EXPAND);
    m_tabs.InsertItem(0, "Main");
    m_tabs.InsertItem(1, "More");
    m_progress.SetRange(0, 100);
    m_progress.SetPos(40);
    m_slider.SetRange(0, 10);
    m_slider.SetPos(5);
    // UDS_AUTOBUDDY pairs the spin with the control before it in the template, so IDC_SPIN must
    // stay directly after the IDC_COUNT edit. UDS_SETBUDDYINT then makes the position show up as
    // the number in that edit.
    m_spin.SetRange(0, 99);
    m_spin.SetPos(3);
    return TRUE;
}

void CDemoDialog::report(const char* what) {
    // The member keeps the text readable from outside the dialog, which the demo test relies on
    // after each action.
    m_lastEvent = what;
    SetDlgItemText(IDC_STATUS, what);
}

void CDemoDialog::OnApply() {
    ++m_clicks;
    // Brings the typed name into m_name before it is formatted; without this the report would show
    // the name from the last exchange.
    UpdateData(TRUE);
    CString s;
    s.Format("Applied %d time(s) for \"%s\".", m_clicks, m_name.GetString());
    report(s);
}

void CDemoDialog::OnEnable() {
    report(IsDlgButtonChecked(IDC_ENABLE) ? "Scanning enabled." : "Scanning disabled.");
}

void CDemoDialog::OnListChange() {
    CString item;
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LIST));
    // The notification arrives after the selection has moved, so GetCurSel already gives the new
    // row: row 2 reports "Folder: Scans".
    list->GetText(list->GetCurSel(), item);
    report("Folder: " + item);
}

void CDemoDialog::OnColorChange() {
    CString paper;
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_COLOR));
    combo->GetLBText(combo->GetCurSel(), paper);
    report("Paper: " + paper);
}

void CDemoDialog::OnItemChanged(NMHDR* header, LRESULT* result) {
    auto* nm = reinterpret_cast<NMLISTVIEW*>(header);
    // The list also notifies when a row loses its selection or only its focus changes. Requiring
    // the selected bit to be new gives one report when the selection moves from one row to
    // another.
    if ((nm->uNewState & LVIS_SELECTED) && !(nm->uOldState & LVIS_SELECTED)) {
        report("Device: " + m_items.GetItemText(nm->iItem, 0));
    }
    *result = 0;
}

void CDemoDialog::OnHScroll(UINT code, UINT pos, CWnd* scrollBar) {
    // Window handles are compared because the pointer passed in need not be the m_slider object
    // itself.
    if (scrollBar && scrollBar->m_hWnd == m_slider.m_hWnd) {
        // Scales the slider's 0 to 10 onto the bar's 0 to 100, so position 7 sets the bar to 70.
        m_progress.SetPos(m_slider.GetPos() * 10);
        CString s;
        s.Format("Level %d.", m_slider.GetPos());
        report(s);
    }
}

} // namespace demo
