/*
 * Builds an address field from four octet edits and their separators inside one host edit, and
 * adds a separate edit that filters typed characters. The octets handle keys and text themselves;
 * when the caret has to leave one, it passes a virtual key to the host, which picks the octet to
 * focus. octetChanged checks the text both while typing and in GetOctets, so both apply the same
 * rules. The host window must exist before CreateFields is called.
 */
#include "monitor/statlist/ui/ip_address_edit.h"

#include "monitor/statlist/address_field.h"

namespace orvia::monitor::statlist {

namespace {

constexpr int kDotWidth = 4;
// Octets get the ids 0x100 to 0x103 and separators 0x104 to 0x107.
constexpr UINT kFirstChildId = 0x100;

std::string windowText(const CWnd& w) {
    CString text;
    w.GetWindowText(text);
    return std::string(LPCSTR(text));
}

} // namespace

// ---- octet ----

BEGIN_MESSAGE_MAP(CIpOctetEdit, CEdit)
ON_MESSAGE(WM_CHAR, OnCharMessage)
ON_CONTROL_REFLECT_EX(EN_CHANGE, OnChange)
ON_MESSAGE(WM_SETFOCUS, OnSetFocusMessage)
ON_MESSAGE(WM_KILLFOCUS, OnKillFocusMessage)
END_MESSAGE_MAP()

void CIpOctetEdit::toHost(UINT vk) {
    if (m_host) {
        m_host->OnFieldKey(vk);
    } else if (CWnd* parent = GetParent()) {
        // An octet without a host reports the key to its parent window as a key press.
        parent->SendMessage(WM_KEYDOWN, vk, 1);
    }
}

BOOL CIpOctetEdit::PreTranslateMessage(MSG* msg) {
    // Keys are caught before they are dispatched, so returning TRUE keeps the edit from also
    // moving its own caret.
    if (msg->message != WM_KEYDOWN || msg->hwnd != m_hWnd) {
        return CEdit::PreTranslateMessage(msg);
    }
    int start = 0, end = 0;
    GetSel(start, end);
    const int length = int(windowText(*this).size());
    switch (msg->wParam) {
    case VK_END:
        // In the last octet End stays with the edit and goes to the end of its text; Home does the
        // same in the first octet.
        if (m_index < 3) {
            toHost(VK_END);
            return TRUE;
        }
        break;
    case VK_HOME:
        if (m_index > 0) {
            toHost(VK_HOME);
            return TRUE;
        }
        break;
    case VK_LEFT:
        m_caret = start;
        // Left leaves the octet only from its start, and the first octet has no neighbour on that
        // side.
        if ((start == 0 || length == 0) && m_index > 0) {
            toHost(VK_LEFT);
            return TRUE;
        }
        break;
    case VK_RIGHT:
        m_caret = start;
        // With "192" the caret at 3 moves on to the next octet, while at 2 it just steps past the
        // last digit.
        if (start >= length && m_index < 3) {
            toHost(VK_RIGHT);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return CEdit::PreTranslateMessage(msg);
}

LRESULT CIpOctetEdit::OnCharMessage(WPARAM wParam, LPARAM) {
    const auto c = wParam;
    // Codes below 32 are control characters such as Backspace and the Ctrl+V paste; pasted text is
    // then checked in OnChange.
    if (c < 32 || (c >= '0' && c <= '9')) {
        return Default();
    }
    // A period is not entered as text but moves to the next octet. In an empty octet it does
    // nothing, so a second period does not skip an octet that is still empty.
    if (c == '.' && !windowText(*this).empty()) {
        toHost(VK_RIGHT);
    }
    return 0;
}

BOOL CIpOctetEdit::OnChange() {
    // SetWindowText below raises EN_CHANGE again, and the flag stops that nested call from
    // checking the text a second time.
    if (m_changing) {
        return FALSE;
    }
    const std::string text = windowText(*this);
    const OctetChange c = octetChanged(text);
    m_length = int(c.text.size());
    m_value = c.value;
    // The text is replaced only when the check altered it, because replacing it moves the caret,
    // which is then put at the end.
    if (c.text != text) {
        m_changing = true;
        SetWindowText(c.text.c_str());
        SetSel(m_length, m_length);
        m_changing = false;
    }
    if (c.moveOn) {
        toHost(VK_RIGHT);
    }
    // FALSE lets the parent receive the change notification as well.
    return FALSE;
}

LRESULT CIpOctetEdit::OnSetFocusMessage(WPARAM, LPARAM) {
    m_focus = true;
    return Default();
}

LRESULT CIpOctetEdit::OnKillFocusMessage(WPARAM, LPARAM) {
    m_focus = false;
    return Default();
}

// ---- dots ----

BEGIN_MESSAGE_MAP(CIpDotEdit, CEdit)
ON_MESSAGE(WM_SETFOCUS, OnSetFocusMessage)
ON_MESSAGE(WM_LBUTTONDOWN, OnButton)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnButton)
END_MESSAGE_MAP()

LRESULT CIpDotEdit::OnSetFocusMessage(WPARAM, LPARAM) {
    // A separator does not keep the focus but hands it to the octet the host last moved to.
    if (m_host) {
        m_host->octet(m_host->current())->SetFocus();
    }
    return 0;
}

LRESULT CIpDotEdit::OnButton(WPARAM, LPARAM) {
    return 0;
}

// ---- host ----

BEGIN_MESSAGE_MAP(CIpAddressEdit, CEdit)
ON_MESSAGE(WM_SETFOCUS, OnSetFocusMessage)
ON_MESSAGE(WM_CHAR, OnCharMessage)
END_MESSAGE_MAP()

CIpAddressEdit::~CIpAddressEdit() = default;

BOOL CIpAddressEdit::CreateFields() {
    // Needs the host window and runs once: a first octet already in place makes it return FALSE.
    if (!m_hWnd || m_octets[0]) {
        return FALSE;
    }
    RECT r{};
    GetClientRect(&r);
    // The frame's own border stays visible around the cells.
    InflateRect(&r, -2, -2);
    // A width of 120 gives cells of 30, split into 26 for the octet and 4 for the separator. The
    // minimum of 5 leaves an octet at least one pixel wide.
    const int d = std::max(int(r.right - r.left) / 4, kDotWidth + 1);
    const HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    for (int i = 0; i < 4; ++i) {
        const int left = int(r.left) + i * d;
        auto octet = std::make_unique<CIpOctetEdit>();
        octet->m_host = this;
        octet->m_index = i;
        const RECT cell{left, r.top, left + d - kDotWidth, r.bottom};
        if (!octet->CreateEx(0, WC_EDIT, "",
                             WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_CENTER | WS_CLIPSIBLINGS,
                             cell, this, kFirstChildId + UINT(i))) {
            return FALSE;
        }
        octet->SetLimitText(3);
        const RECT dot{left + d - kDotWidth, r.top, left + d, r.bottom};
        m_dots[std::size_t(i)].m_host = this;
        // The separator is a label: an edit's frame and margins leave no room for the dot in
        // a cell this narrow.
        if (!m_dots[std::size_t(i)].CreateEx(0, WC_STATIC, i < 3 ? "." : "",
                                             WS_CHILD | WS_VISIBLE | SS_CENTER, dot, this,
                                             kFirstChildId + 4 + UINT(i))) {
            return FALSE;
        }
        if (font) {
            octet->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font));
            m_dots[std::size_t(i)].SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font));
        }
        // The octet is stored only after both windows exist; on an earlier return the local
        // pointer destroys it.
        m_octets[std::size_t(i)] = std::move(octet);
    }
    // EnableField may have been called before there were cells, so the remembered state is applied
    // to them now.
    EnableField(m_enabled);
    return TRUE;
}

// Returns how many octets hold text after the check, so less than 4 means an incomplete address.
// Octets that were not created count as empty and give 0.
int CIpAddressEdit::GetOctets(std::array<BYTE, 4>& out) const {
    int typed = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        out[i] = 0;
        if (!m_octets[i]) {
            continue;
        }
        const OctetChange c = octetChanged(windowText(*m_octets[i]));
        out[i] = BYTE(c.value & 0xFF);
        typed += c.text.empty() ? 0 : 1;
    }
    return typed;
}

void CIpAddressEdit::EnableField(BOOL enable) {
    m_enabled = enable;
    EnableWindow(enable);
    for (std::size_t i = 0; i < 4; ++i) {
        if (m_octets[i]) {
            m_octets[i]->EnableWindow(enable);
        }
        if (m_dots[i].m_hWnd) {
            m_dots[i].EnableWindow(enable);
        }
    }
}

int CIpAddressEdit::focusedOctet() const {
    // Clicking into an octet sets its focus flag but not m_current, so the flags are asked first
    // and m_current serves when no octet has the focus.
    for (int i = 0; i < 4; ++i) {
        if (m_octets[std::size_t(i)] && m_octets[std::size_t(i)]->m_focus) {
            return i;
        }
    }
    return m_current;
}

void CIpAddressEdit::focusOctet(int i, int caret) {
    CIpOctetEdit* o = m_octets[std::size_t(i)].get();
    if (!o) {
        return;
    }
    m_current = i;
    o->SetFocus();
    const int length = int(windowText(*o).size());
    // A negative caret means the end of the text, and a larger one is cut to the length: with
    // "10", both -1 and 5 give 2.
    const int at = caret < 0 ? length : std::min(caret, length);
    o->SetSel(at, at);
}

void CIpAddressEdit::OnFieldKey(UINT vk) {
    switch (vk) {
    case VK_END:
        focusOctet(3, -1);
        break;
    case VK_HOME:
        focusOctet(0, 0);
        break;
    case VK_LEFT:
        // Left enters the previous octet at its end and Right the next at its start, as if the
        // text were continuous. The limits 0 and 3 keep the move inside the field.
        focusOctet(std::max(focusedOctet() - 1, 0), -1);
        break;
    case VK_RIGHT:
        focusOctet(std::min(focusedOctet() + 1, 3), 0);
        break;
    default:
        break;
    }
}

LRESULT CIpAddressEdit::OnSetFocusMessage(WPARAM, LPARAM) {
    // Focus given to the frame goes to the start of the first octet; until the cells exist the
    // frame handles it as a plain edit.
    if (m_octets[0]) {
        focusOctet(0, 0);
        return 0;
    }
    return Default();
}

LRESULT CIpAddressEdit::OnCharMessage(WPARAM, LPARAM) {
    return 0; // the frame holds no text of its own
}

// ---- digits ----

BEGIN_MESSAGE_MAP(CDigitEdit, CEdit)
ON_MESSAGE(WM_CHAR, OnCharMessage)
END_MESSAGE_MAP()

LRESULT CDigitEdit::OnCharMessage(WPARAM wParam, LPARAM) {
    // The range is tested before the cast because char would cut larger codes down: 305 would
    // become 49, the digit '1'.
    return wParam < 128 && digitEditAccepts(char(wParam)) ? Default() : 0;
}

} // namespace orvia::monitor::statlist
