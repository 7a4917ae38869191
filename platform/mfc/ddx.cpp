// The DDX_ and DDV_ exchange functions.
#include "platform/mfc/ddx.h"

#include "platform/mfc/msgbox.h"
#include "platform/mfc/wnd.h"

#include <cerrno>
#include <cstdlib>

// Moves values between dialog controls and variables, with the exchange object's flag choosing the
// direction: true reads the controls, false fills them. The DDX functions do the moving and the
// DDV functions check limits on values already read. A rejected value shows a message and marks
// the exchange failed, but nothing here stops later calls from running.
HWND CDataExchange::PrepareCtrl(int id) {
    return ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
    if (dx->m_bSaveAndValidate) {
        dx->m_pDlgWnd->GetDlgItemText(id, value);
    } else {
        dx->m_pDlgWnd->SetDlgItemText(id, value);
    }
}

namespace {
// Shared by the signed and unsigned overloads. It parses into 64 bits so that lo and hi can be
// tested before narrowing; for UINT, "-1" falls below lo and is rejected. On rejection the
// variable keeps its old value.
template <class T>
void exchangeNumber(CDataExchange* dx, int id, T& value, long long lo, long long hi) {
    if (!dx->m_bSaveAndValidate) {
        CString s;
        s.Format("%lld", static_cast<long long>(value));
        dx->m_pDlgWnd->SetDlgItemText(id, s);
        return;
    }
    CString s;
    dx->m_pDlgWnd->GetDlgItemText(id, s);
    s.Trim();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a stale value would
    // reject good input.
    errno = 0;
    long long v = std::strtoll(s, &end, 10);
    // Empty text needs its own test, since strtoll would yield 0 with end at the terminator. Text
    // such as "12a" leaves end at the "a" and fails.
    if (s.IsEmpty() || *end != 0 || errno != 0 || v < lo || v > hi) {
        AfxMessageBox("Please enter an integer.", MB_ICONEXCLAMATION);
        ::SetFocus(dx->PrepareCtrl(id));
        dx->Fail();
        return;
    }
    value = static_cast<T>(v);
}
} // namespace

void DDX_Text(CDataExchange* dx, int id, int& value) {
    exchangeNumber(dx, id, value, INT32_MIN, INT32_MAX);
}
void DDX_Text(CDataExchange* dx, int id, UINT& value) {
    exchangeNumber(dx, id, value, 0, UINT32_MAX);
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
    if (dx->m_bSaveAndValidate) {
        value = int(dx->m_pDlgWnd->IsDlgButtonChecked(id));
    } else {
        dx->m_pDlgWnd->CheckDlgButton(id, UINT(value));
    }
}

void DDX_Radio(CDataExchange* dx, int id, int& value) {
    // The group runs from this button to the next control with WS_GROUP.
    HWND first = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) {
        // Stays -1 if no button in the group is checked.
        value = -1;
    }
    int index = 0;
    for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT), ++index) {
        // The first button normally carries WS_GROUP itself, so it is exempt from the stop test.
        // Each sibling passed counts towards the index.
        if (h != first && (GetWindowLongPtr(h, GWL_STYLE) & WS_GROUP)) {
            break;
        }
        if (dx->m_bSaveAndValidate) {
            if (SendMessage(h, BM_GETCHECK, 0, 0) == BST_CHECKED) {
                value = index;
            }
        } else {
            SendMessage(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
    if (dx->m_bSaveAndValidate) {
        index = int(dx->m_pDlgWnd->SendDlgItemMessage(id, CB_GETCURSEL));
    } else {
        dx->m_pDlgWnd->SendDlgItemMessage(id, CB_SETCURSEL, WPARAM(index));
    }
}

void DDX_CBString(CDataExchange* dx, int id, CString& value) {
    if (dx->m_bSaveAndValidate) {
        // When filling instead, a matching list item is selected, and the text is set directly
        // only if none matches.
        dx->m_pDlgWnd->GetDlgItemText(id, value);
    } else if (dx->m_pDlgWnd->SendDlgItemMessage(id, CB_SELECTSTRING, WPARAM(-1),
                                                 reinterpret_cast<LPARAM>(value.GetString())) ==
               CB_ERR) {
        dx->m_pDlgWnd->SetDlgItemText(id, value);
    }
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
    if (dx->m_bSaveAndValidate) {
        index = int(dx->m_pDlgWnd->SendDlgItemMessage(id, LB_GETCURSEL));
    } else {
        dx->m_pDlgWnd->SendDlgItemMessage(id, LB_SETCURSEL, WPARAM(index));
    }
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    // Attaches once: later exchanges, in either direction, find the handle set and leave the
    // control alone.
    if (control.m_hWnd == nullptr) {
        control.SubclassWindow(dx->PrepareCtrl(id));
    }
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars) {
    // Call after the matching DDX_Text, which has already stored the value; a length equal to
    // maxChars passes.
    if (dx->m_bSaveAndValidate && value.GetLength() > maxChars) {
        CString msg;
        msg.Format("Enter no more than %d characters.", maxChars);
        AfxMessageBox(msg, MB_ICONEXCLAMATION);
        dx->Fail();
    }
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue) {
    if (dx->m_bSaveAndValidate && (value < minValue || value > maxValue)) {
        CString msg;
        msg.Format("Enter an integer between %d and %d.", minValue, maxValue);
        AfxMessageBox(msg, MB_ICONEXCLAMATION);
        dx->Fail();
    }
}
