/*
 * Hooks a number box together with its inner text field, and stops refused characters before the
 * edit control handles them.
 */
#include "fax/telesend/number_controls.h"

#include "fax/app/dial_choices.h"

BOOL CNumberComboBox::SubclassNumberBox(HWND box) {
    if (!box || !SubclassWindow(box))
        return FALSE;
    PreSubclassWindow();
    return TRUE;
}

void CNumberComboBox::PreSubclassWindow() {
    // The m_hWnd test lets this run again without subclassing the field twice.
    if (HWND field = ::GetDlgItem(m_hWnd, kEditId); field && !m_edit.m_hWnd)
        m_edit.SubclassWindow(field);
}

BEGIN_MESSAGE_MAP(CCharFilterEdit, CEdit)
ON_MESSAGE(WM_CHAR, OnChar)
END_MESSAGE_MAP()

LRESULT CCharFilterEdit::OnChar(WPARAM wParam, LPARAM) {
    if (!orvia::faxapp::FilterPasses(m_kind, unsigned(wParam))) {
        MessageBeep(UINT(-1));
        return 0;
    }
    return Default();
}
