/*
 * Lets the edit control handle each key press, character and left click first, then reads the
 * start of the selection into m_nSelStart, since before Default the caret still stands at its old
 * place.
 */
#include "fax/engine/sel_keep_edit.h"

CSelKeepEdit::CSelKeepEdit() = default;
CSelKeepEdit::~CSelKeepEdit() = default;

BEGIN_MESSAGE_MAP(CSelKeepEdit, CEdit)
ON_MESSAGE(WM_KEYDOWN, OnKeyDown)
ON_MESSAGE(WM_CHAR, OnChar)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void CSelKeepEdit::KeepSelection() {
    m_nSelStart = LOWORD(DWORD(SendMessage(EM_GETSEL, 0, 0)));
}

LRESULT CSelKeepEdit::OnKeyDown(WPARAM, LPARAM) {
    const LRESULT result = Default();
    KeepSelection();
    return result;
}

LRESULT CSelKeepEdit::OnChar(WPARAM, LPARAM) {
    const LRESULT result = Default();
    KeepSelection();
    return result;
}

void CSelKeepEdit::OnLButtonDown(UINT, CPoint) {
    Default();
    KeepSelection();
}
