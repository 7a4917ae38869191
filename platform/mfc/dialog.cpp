// Building dialogs from templates, and the modal loop.
#include "platform/mfc/dialog.h"

#include "platform/mfc/app.h"
#include "platform/mfc/control.h"
#include "platform/mfc/controls_impl.h"
#include "platform/mfc/keys.h"

#include <QFontMetrics>
#include <cstring>
#include <strings.h>

// Builds dialogs from templates laid out in dialog units and runs them modally or modelessly.
// DoModal and CreateIndirect both go through build, which sets up the font, derives the base units
// from it, creates the window and its controls, and then sends WM_INITDIALOG. That message fills
// the controls from the variables, and OnOK reads them back before ending the dialog. A modal
// dialog is destroyed by DoModal once EndDialog has cleared the running flag; a modeless one is
// only hidden.
int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) {
        return -1;
    }
    // The product needs 64 bits. Adding half the divisor rounds to nearest, with halves away from
    // zero: 5 * 6 / 4 is 7.5 and gives 8, and -5 gives -8.
    long long p = static_cast<long long>(number) * numerator;
    long long half = std::llabs(denominator) / 2;
    long long q = (p >= 0) == (denominator > 0)
                      ? (std::llabs(p) + half) / std::llabs(denominator)
                      : -((std::llabs(p) + half) / std::llabs(denominator));
    return static_cast<int>(q);
}

namespace orvia::mfc {
SIZE dialogBaseUnits(HFONT font) {
    QFontMetrics fm(qfontOf(font));
    int width = fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The string has 52 letters, so dividing by 26 gives twice the average width, and adding 1
    // before halving rounds it: 338 pixels give 13, then 7.
    return SIZE{(width / 26 + 1) / 2, fm.height()};
}
} // namespace orvia::mfc

LONG GetDialogBaseUnits() {
    orvia::mfc::ensureMfc();
    SIZE s = orvia::mfc::dialogBaseUnits(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    // Width goes in the low word, height in the high word.
    return LONG(MAKELONG(WORD(s.cx), WORD(s.cy)));
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
    // Needs the base units that build stored in the window's control; any other window gets FALSE
    // and the rectangle stays unchanged.
    auto* c = dynamic_cast<orvia::mfc::WindowControl*>(orvia::mfc::controlOf(dialog));
    if (!c || !c->isDialog() || !rect) {
        return FALSE;
    }
    // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
    // height.
    rect->left = MulDiv(rect->left, c->baseX(), 4);
    rect->right = MulDiv(rect->right, c->baseX(), 4);
    rect->top = MulDiv(rect->top, c->baseY(), 8);
    rect->bottom = MulDiv(rect->bottom, c->baseY(), 8);
    return TRUE;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    // Works only for a window in the permanent map whose object is a CDialog.
    auto* d = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(dialog));
    if (!d) {
        return FALSE;
    }
    d->EndDialog(int(result));
    return TRUE;
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent) : m_pParentWnd(parent), m_templateId(templateId) {}
// Keeps the pointer, so the template must outlive its use by the dialog.
CDialog::CDialog(const DialogTemplate* t, CWnd* parent) : m_pParentWnd(parent), m_template(t) {}

const DialogTemplate* CDialog::resolveTemplate() const {
    // A template given directly wins over the id.
    return m_template ? m_template : orvia::mfc::findDialog(m_templateId);
}

namespace {
void makeTemplateFont(const DialogTemplate& t, CFont& font) {
    if (t.fontFace) {
        LOGFONT lf{};
        lf.lfHeight = orvia::mfc::pointsToHeight(t.pointSize ? t.pointSize : 8);
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = DEFAULT_CHARSET;
        // Copies one character less than the field holds; the zeroed structure supplies the
        // terminator for a long name.
        std::strncpy(lf.lfFaceName, t.fontFace, LF_FACESIZE - 1);
        font.CreateFontIndirect(&lf);
    } else {
        font.Attach(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    }
}
} // namespace

SIZE orvia::mfc::templateBaseUnits(const DialogTemplate& t) {
    if (!t.fontFace) {
        return dialogBaseUnits(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    }
    CFont font;
    makeTemplateFont(t, font);
    return dialogBaseUnits(font);
}

// Returns with the window still hidden, so callers show it themselves. For a child dialog, owner
// is the parent window.
BOOL CDialog::build(const DialogTemplate& t, HWND owner, bool child) {
    orvia::mfc::ensureMfc();
    makeTemplateFont(t, m_font);
    SIZE base = orvia::mfc::dialogBaseUnits(m_font);
    auto dluRect = [&](int x, int y, int cx, int cy) {
        // Scales the edges, not the sizes, so neighbours meet without gaps. With base width 6, x 5
        // and cx 5 give 8 to 15, and an item at x 10 starts at 15.
        return RECT{MulDiv(x, int(base.cx), 4), MulDiv(y, int(base.cy), 8),
                    MulDiv(x + cx, int(base.cx), 4), MulDiv(y + cy, int(base.cy), 8)};
    };
    // Kept hidden so the dialog does not appear before its controls are created and filled.
    DWORD style = t.style & ~WS_VISIBLE;
    if (child) {
        style = (style & ~(WS_POPUP | WS_CAPTION | WS_THICKFRAME | DS_MODALFRAME)) | WS_CHILD;
    }
    RECT client = dluRect(0, 0, t.cx, t.cy);
    RECT frame = client;
    // The template gives the client size; this grows it by the borders and caption.
    AdjustWindowRectEx(&frame, style, FALSE, t.exStyle);
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    RECT pos = dluRect(t.x, t.y, 0, 0);
    int x = pos.left, y = pos.top;
    // A popup's template position is relative to the owner's client area, but the window is
    // created in screen coordinates.
    if (!child && owner) {
        POINT origin{x, y};
        ::ClientToScreen(owner, &origin);
        x = origin.x;
        y = origin.y;
    }
    if (t.windowClass) {
        orvia::mfc::registerDialogClass(t.windowClass);
    }
    if (!CreateEx(t.exStyle, t.windowClass ? t.windowClass : WC_DIALOG, t.caption, style, x, y,
                  width, height, owner, nullptr)) {
        return FALSE;
    }
    // Stored before WM_INITDIALOG so that OnInitDialog can already call MapDialogRect.
    if (auto* c = dynamic_cast<orvia::mfc::WindowControl*>(orvia::mfc::controlOf(m_hWnd))) {
        c->setBaseUnits(int(base.cx), int(base.cy));
    }
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.m_hObject), FALSE);
    HWND firstTab = nullptr;
    for (const DialogItem& item : t.items) {
        RECT r = dluRect(item.x, item.y, item.cx, item.cy);
        DWORD itemStyle = item.style | WS_CHILD | (item.hidden ? 0 : WS_VISIBLE);
        // A title that is a resource ordinal (an icon or bitmap static) shows no text.
        const char* text = item.text && IS_INTRESOURCE(item.text) ? "" : item.text;
        HWND h = ::CreateWindowEx(item.exStyle, item.className, text, itemStyle, r.left, r.top,
                                  r.right - r.left, r.bottom - r.top, m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<std::intptr_t>(item.id)),
                                  nullptr, nullptr);
        if (!h) {
            // One failed control abandons the whole dialog, including the controls already
            // created.
            DestroyWindow();
            return FALSE;
        }
        ::SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.m_hObject), FALSE);
        if (item.text && IS_INTRESOURCE(item.text) &&
            ::strcasecmp(item.className, WC_STATIC) == 0) {
            orvia::mfc::showTemplatePicture(h, item.style, item.text);
        }
        if (std::strcmp(item.className, WC_BUTTON) == 0 &&
            (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            SendMessage(DM_SETDEFID, WPARAM(item.id));
        }
        if (!firstTab && (item.style & WS_TABSTOP)) {
            firstTab = h;
        }
    }
    // Sent once every control exists. A handler that sets the focus itself returns FALSE to keep
    // it from moving to the first tab stop.
    if (SendMessage(WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), 0) && firstTab) {
        ::SetFocus(firstTab);
    }
    return TRUE;
}

LRESULT CDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        // Returned directly because build uses the result to decide about the focus.
        return OnInitDialog();
    }
    return CWnd::WindowProc(msg, wParam, lParam);
}

BOOL CDialog::OnInitDialog() {
    // Copies the variables into the controls, so an override must call this version to have them
    // filled.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) {
        return; // a value did not validate: the dialog stays
    }
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    // No UpdateData here, so edits still in the controls are not copied to the variables.
    EndDialog(IDCANCEL);
}

// Blocks until the dialog ends and returns the EndDialog result, or -1 if the template is not
// found or the window cannot be built.
INT_PTR CDialog::DoModal() {
    const DialogTemplate* t = resolveTemplate();
    if (!t) {
        return -1;
    }
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!owner && AfxGetMainWnd()) {
        owner = AfxGetMainWnd()->m_hWnd;
    }
    // Climbs to the top-level window, since disabling just a child would leave the rest of its
    // window usable.
    while (owner && (GetWindowLongPtr(owner, GWL_STYLE) & WS_CHILD)) {
        owner = ::GetParent(owner);
    }
    // Remembers whether this call disables the owner, so one that was already disabled is not
    // enabled at the end.
    bool disableOwner = owner && ::IsWindowEnabled(owner);
    if (disableOwner) {
        ::EnableWindow(owner, FALSE);
    }
    // Set before build, because OnInitDialog runs inside it and may call EndDialog, which clears
    // the flag.
    m_inModal = true;
    m_nModalResult = -1;
    if (!build(*t, owner, false)) {
        m_inModal = false;
        if (disableOwner) {
            ::EnableWindow(owner, TRUE);
        }
        return -1;
    }
    if (m_inModal) { // OnInitDialog may already have ended it
        ShowWindow(SW_SHOW);
    }
    MSG msg;
    while (m_inModal) {
        // GetMessage returns zero for WM_QUIT. The quit is posted again because this loop has
        // consumed it.
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            PostQuitMessage(int(msg.wParam)); // for the loop outside ours
            break;
        }
        if (!orvia::mfc::walkPreTranslateTree(msg)) {
            DispatchMessage(&msg);
        }
    }
    m_inModal = false;
    // Enabled before the dialog goes away; otherwise the system could not activate the owner and
    // might bring another window forward.
    if (disableOwner) {
        ::EnableWindow(owner, TRUE);
    }
    if (m_hWnd) {
        ShowWindow(SW_HIDE);
        DestroyWindow();
    }
    // Freed only after the window is destroyed, as the controls were using the font.
    m_font.DeleteObject();
    return m_nModalResult;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_templateId = templateId;
    m_template = nullptr;
    return CreateIndirect(orvia::mfc::findDialog(templateId), parent);
}

BOOL CDialog::CreateIndirect(const DialogTemplate* t, CWnd* parent) {
    if (!t) {
        return FALSE;
    }
    m_template = t;
    m_pParentWnd = parent;
    // The template's style decides whether parent becomes a true parent or just the owner.
    bool child = (t->style & WS_CHILD) != 0;
    if (!build(*t, parent ? parent->m_hWnd : nullptr, child)) {
        return FALSE;
    }
    if (t->style & WS_VISIBLE) {
        ShowWindow(SW_SHOW);
    }
    return TRUE;
}

// For a modal dialog this only records the result and stops the loop; the window lives until
// DoModal destroys it, so the calling handler can still use it.
void CDialog::EndDialog(int result) {
    m_nModalResult = result;
    if (m_inModal) {
        m_inModal = false;
        PostMessage(WM_NULL); // wakes the modal loop if it waits
    } else if (m_hWnd) {
        ShowWindow(SW_HIDE); // a modeless dialog hides; its owner destroys it
    }
}

void CDialog::MapDialogRect(LPRECT rect) const {
    ::MapDialogRect(m_hWnd, rect);
}
void CDialog::SetDefID(UINT id) {
    SendMessage(DM_SETDEFID, id);
}
DWORD CDialog::GetDefID() const {
    return DWORD(SendMessage(DM_GETDEFID));
}
void CDialog::GotoDlgCtrl(CWnd* control) {
    if (control) {
        ::SetFocus(control->m_hWnd);
    }
}
void CDialog::NextDlgCtrl() const {
    HWND focus = ::GetFocus();
    // Starts after the focused control, or at the first child if nothing has the focus. There is
    // no wrapping: past the last sibling the focus stays put.
    HWND next = focus ? GetWindow(focus, GW_HWNDNEXT) : GetWindow(m_hWnd, GW_CHILD);
    for (; next; next = GetWindow(next, GW_HWNDNEXT)) {
        if ((GetWindowLongPtr(next, GWL_STYLE) & WS_TABSTOP) && ::IsWindowEnabled(next)) {
            ::SetFocus(next);
            return;
        }
    }
}
