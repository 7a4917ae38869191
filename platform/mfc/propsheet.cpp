// Property sheets and pages.
#include "platform/mfc/propsheet.h"

#include "platform/mfc/control.h"

#include <QTabBar>
#include <algorithm>
#include <span>

// ---- pages ----

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId) {
    m_captionId = captionId;
}

CPropertyPage::CPropertyPage(const DialogTemplate* t) : CDialog(t) {}

CString CPropertyPage::GetCaption() const {
    // A title set in m_psp wins, but only when both the flag and the pointer are there. Next comes
    // the caption string, then the template's caption, and last an empty text.
    if ((m_psp.dwFlags & PSP_USETITLE) && m_psp.pszTitle) {
        return CString(m_psp.pszTitle);
    }
    CString caption;
    if (m_captionId && caption.LoadString(m_captionId)) {
        return caption;
    }
    const DialogTemplate* t = resolveTemplate();
    return CString(t && t->caption ? t->caption : "");
}

void CPropertyPage::SetModified(BOOL changed) {
    // The flag stays with the page, and the sheet works out its Apply button from all of them. A
    // page not yet added to a sheet just keeps the flag.
    m_modified = changed != FALSE;
    if (m_sheet) {
        m_sheet->pageModified();
    }
}

BOOL CPropertyPage::OnSetActive() {
    if (m_firstActive) {
        m_firstActive = false; // OnInitDialog filled the controls already
    } else {
        // On a later visit the controls are loaded again from the members, which may have changed
        // while another page was shown.
        UpdateData(FALSE);
    }
    return TRUE;
}

BOOL CPropertyPage::OnKillActive() {
    // FALSE, when the controls' data does not validate, keeps the page active: SetActivePage, the
    // tab control's change and Apply all stop on it.
    return UpdateData(TRUE);
}

BOOL CPropertyPage::OnApply() {
    OnOK();
    return TRUE;
}

// ---- sheets ----

BEGIN_MESSAGE_MAP(CPropertySheet, CDialog)
ON_COMMAND(ID_APPLY_NOW, OnApplyNow)
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet(LPCSTR caption, CWnd* parent, UINT selectPage)
    : m_title(caption), m_active(int(selectPage)) {
    m_pParentWnd = parent;
}

CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage)
    : m_active(int(selectPage)) {
    m_title.LoadString(captionId);
    m_pParentWnd = parent;
}

void CPropertySheet::AddPage(CPropertyPage* page) {
    // Only the pointer is kept, so the page object has to live as long as it is in m_pages.
    page->m_sheet = this;
    m_pages.push_back(page);
    // Before the sheet has a window there is no tab control, and OnInitDialog inserts the tabs
    // from m_pages. Afterwards the tab is added here; the page is already in the list, so the
    // third one gets index 2.
    if (m_hWnd) {
        m_tab.InsertItem(int(m_pages.size()) - 1, page->GetCaption());
    }
}

void CPropertySheet::RemovePage(int index) {
    if (index < 0 || index >= GetPageCount()) {
        return;
    }
    CPropertyPage* page = m_pages[std::size_t(index)];
    // Pages are built when first shown, so one that was never visited has no window to destroy.
    if (page->m_hWnd) {
        page->DestroyWindow();
    }
    m_pages.erase(m_pages.begin() + index);
    if (m_hWnd) {
        m_tab.DeleteItem(index);
        // Removing the last of three pages while it is active moves m_active from 2 to 1. Removing
        // the only page gives -1, for which buildPage finds no page and showPage stops.
        if (m_active >= GetPageCount()) {
            m_active = GetPageCount() - 1;
        }
        showPage(m_active);
    }
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[std::size_t(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* page) const {
    auto it = std::find(m_pages.begin(), m_pages.end(), page);
    // A page that is not in this sheet gives -1.
    return it == m_pages.end() ? -1 : int(it - m_pages.begin());
}

void CPropertySheet::SetTitle(LPCSTR title, UINT style) {
    m_title = title ? title : "";
    if (style & PSH_PROPTITLE) {
        m_title += " Properties";
    }
    if (m_hWnd) {
        SetWindowText(m_title);
    }
}

void CPropertySheet::makeTemplate() {
    // The largest page in the sheet's units: a page's own font may measure its units larger.
    short cx = 100, cy = 60;
    SIZE sheetUnits =
        orvia::mfc::dialogBaseUnits(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    for (CPropertyPage* p : m_pages) {
        if (const DialogTemplate* t = p->resolveTemplate()) {
            SIZE units = orvia::mfc::templateBaseUnits(*t);
            // Page units are turned into sheet units, rounded up so that nothing is cut off. A
            // page 200 wide with a base width of 7 in a sheet with 6 needs (1400 + 5) / 6 = 234.
            cx = std::max(cx, short((t->cx * units.cx + sheetUnits.cx - 1) / sheetUnits.cx));
            cy = std::max(cy, short((t->cy * units.cy + sheetUnits.cy - 1) / sheetUnits.cy));
        }
    }
    // Room for the margins, the tab strip and the row of buttons; OnInitDialog places them.
    m_sheetTemplate = DialogTemplate{DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                     0,
                                     0,
                                     0,
                                     short(cx + 22),
                                     short(cy + 62),
                                     m_title,
                                     nullptr,
                                     0,
                                     {}};
    // The template is a member because m_template keeps pointing at it after this method returns.
    m_template = &m_sheetTemplate;
}

INT_PTR CPropertySheet::DoModal() {
    // Built anew each time, so pages added and titles set since the last run count.
    makeTemplate();
    return CDialog::DoModal();
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD style, DWORD exStyle) {
    makeTemplate();
    // A style of -1 keeps the default from makeTemplate; another value replaces it, and WS_VISIBLE
    // is added in either case.
    if (style != DWORD(-1)) {
        m_sheetTemplate.style = style;
    }
    m_sheetTemplate.exStyle = exStyle;
    m_sheetTemplate.style |= WS_VISIBLE;
    return CreateIndirect(&m_sheetTemplate, parent);
}

BOOL CPropertySheet::OnInitDialog() {
    SetWindowText(m_title);
    RECT client{};
    GetClientRect(&client);
    // These are dialog units. MapDialogRect turns them into pixels in place, after which right and
    // bottom serve as width and height.
    RECT margin{0, 0, 7, 7}, button{0, 0, 50, 14}, gap{0, 0, 4, 4};
    MapDialogRect(&margin);
    MapDialogRect(&button);
    MapDialogRect(&gap);
    int bw = button.right, bh = button.bottom, m = margin.right;
    // Below the tab control there is room for the gap, the row of buttons and the bottom margin.
    RECT tabRect{m, m, client.right - m, client.bottom - m - bh - gap.bottom};
    m_tab.Create(WS_VISIBLE | WS_TABSTOP, tabRect, this, AFX_IDC_TAB_CONTROL);
    m_tab.SetFont(GetFont());
    // Tabs and pages share their indexes; OnNotify relies on this when it passes the selected tab
    // to showPage.
    for (int i = 0; i < GetPageCount(); ++i) {
        m_tab.InsertItem(i, m_pages[std::size_t(i)]->GetCaption());
    }
    m_pageRect = tabRect;
    m_tab.AdjustRect(FALSE, &m_pageRect);
    struct Spec {
        int id;
        const char* text;
        DWORD style;
    } buttons[] = {{IDOK, "OK", BS_DEFPUSHBUTTON},
                   {IDCANCEL, "Cancel", BS_PUSHBUTTON},
                   {ID_APPLY_NOW, "&Apply", BS_PUSHBUTTON | WS_DISABLED},
                   {IDHELP, "Help", BS_PUSHBUTTON}};
    // Help stands last in the table, so a count of 3 leaves it out.
    int count = (m_psh.dwFlags & PSH_HASHELP) ? 4 : 3;
    // The row is aligned to the right margin. With a client width of 400, margin 10, buttons 75
    // wide, gap 6 and three buttons, x is 400 - 10 - 225 - 12 = 153. The buttons start at 153, 234
    // and 315, and the last ends at 390.
    int x = client.right - m - count * bw - (count - 1) * gap.right;
    int y = client.bottom - m - bh;
    for (const Spec& s : std::span(buttons, std::size_t(count))) {
        HWND h = ::CreateWindowEx(
            0, WC_BUTTON, s.text, s.style | WS_CHILD | WS_VISIBLE | WS_TABSTOP, x, y, bw, bh,
            m_hWnd, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(s.id)), nullptr, nullptr);
        ::SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.m_hObject), FALSE);
        x += bw + gap.right;
    }
    // A start page that does not exist falls back to the first one.
    if (m_active < 0 || m_active >= GetPageCount()) {
        m_active = 0;
    }
    if (GetPageCount() > 0) {
        m_tab.SetCurSel(m_active);
        showPage(m_active);
    }
    return TRUE;
}

bool CPropertySheet::buildPage(int index) {
    CPropertyPage* page = GetPage(index);
    if (!page) {
        return false;
    }
    // Already built: the window and what the user entered in it are kept from visit to visit.
    if (page->m_hWnd) {
        return true;
    }
    const DialogTemplate* t = page->resolveTemplate();
    if (!t || !page->build(*t, m_hWnd, true)) {
        return false;
    }
    // Page templates are written disabled (WS_DISABLED), as the system's sheets enable them.
    ::EnableWindow(page->m_hWnd, TRUE);
    page->MoveWindow(&m_pageRect);
    return true;
}

void CPropertySheet::placePages() {
    // The page area follows the tab control, which a program may have moved since (a layout
    // from its language file).
    RECT area{};
    ::GetWindowRect(m_tab.m_hWnd, &area);
    // The pages are children of the sheet, so the tab control's screen rectangle has to be in the
    // sheet's client coordinates.
    ScreenToClient(&area);
    m_tab.AdjustRect(FALSE, &area);
    m_pageRect = area;
    for (CPropertyPage* p : m_pages) {
        if (p->m_hWnd) {
            p->MoveWindow(&m_pageRect);
        }
    }
}

void CPropertySheet::showPage(int index) {
    placePages();
    // Built before anything is hidden, so a page that cannot be created leaves the current one
    // visible and m_active as it was.
    if (!buildPage(index)) {
        return;
    }
    for (int i = 0; i < GetPageCount(); ++i) {
        if (i != index && m_pages[std::size_t(i)]->m_hWnd) {
            m_pages[std::size_t(i)]->ShowWindow(SW_HIDE);
        }
    }
    m_active = index;
    CPropertyPage* page = GetPage(index);
    // Called before the page is shown, so its controls are already filled when it appears.
    page->OnSetActive();
    page->ShowWindow(SW_SHOW);
}

BOOL CPropertySheet::SetActivePage(int index) {
    if (index < 0 || index >= GetPageCount()) {
        return FALSE;
    }
    if (!m_hWnd) {
        // Without a window the index is only remembered, and OnInitDialog opens the sheet on it.
        m_active = index;
        return TRUE;
    }
    if (index == m_active) {
        placePages();
        return TRUE;
    }
    CPropertyPage* current = GetActivePage();
    // The current page can refuse to be left, and then neither the tab nor the page changes.
    if (current && current->m_hWnd && !current->OnKillActive()) {
        return FALSE;
    }
    m_tab.SetCurSel(index);
    showPage(index);
    return TRUE;
}

BOOL CPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->idFrom == UINT_PTR(AFX_IDC_TAB_CONTROL)) {
        // Sent before the tab changes. TRUE in *result keeps the old tab, while the returned TRUE
        // only says that the message was handled.
        if (hdr->code == TCN_SELCHANGING) {
            CPropertyPage* current = GetActivePage();
            *result = (current && current->m_hWnd && !current->OnKillActive()) ? TRUE : FALSE;
            return TRUE;
        }
        if (hdr->code == TCN_SELCHANGE) {
            // The page being left has agreed by now, so the newly selected tab's page is shown
            // without asking again.
            showPage(m_tab.GetCurSel());
            *result = 0;
            return TRUE;
        }
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

void CPropertySheet::pageModified() {
    // One changed page is enough to keep Apply enabled; it is disabled once no page has its flag
    // set.
    bool any =
        std::any_of(m_pages.begin(), m_pages.end(), [](CPropertyPage* p) { return p->m_modified; });
    if (HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW)) {
        ::EnableWindow(apply, any ? TRUE : FALSE);
    }
}

BOOL CPropertySheet::Apply() {
    CPropertyPage* current = GetActivePage();
    // Only the active page is checked here, as a page left through its tab has already passed
    // OnKillActive.
    if (current && current->m_hWnd && !current->OnKillActive()) {
        return FALSE;
    }
    for (CPropertyPage* p : m_pages) {
        // A page that was never shown has no controls and so nothing to apply.
        if (p->m_hWnd) {
            if (!p->OnApply()) {
                // The refusing page is brought to the front and keeps its flag, as do those after
                // it. Pages before it have been applied and their flags cleared.
                SetActivePage(p);
                return FALSE;
            }
            p->m_modified = false;
        }
    }
    pageModified();
    return TRUE;
}

void CPropertySheet::OnApplyNow() {
    Apply();
}

void CPropertySheet::OnOK() {
    // When a page refuses, the sheet stays open.
    if (Apply()) {
        EndDialog(IDOK);
    }
}

void CPropertySheet::OnCancel() {
    CPropertyPage* current = GetActivePage();
    // Only the active page is asked, and a refusal keeps the sheet open before any page has been
    // reset.
    if (current && current->m_hWnd && !current->OnQueryCancel()) {
        return;
    }
    for (CPropertyPage* p : m_pages) {
        if (p->m_hWnd) {
            // Each built page is reset and cancelled before EndDialog, while its window still
            // exists.
            p->OnReset();
            p->OnCancel();
        }
    }
    EndDialog(IDCANCEL);
}
