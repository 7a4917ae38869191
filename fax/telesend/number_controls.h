// The number controls of the fax dialogs: the send dialog's number box, whose text field keeps
// its caret across focus changes, and the edit that lets only digits or fax-number characters
// through.
#pragma once

#include "fax/engine/sel_keep_edit.h"
#include "platform/mfc/mfc.h"

// Binds an editable combo box and subclasses its text field (id 1001) with a CSelKeepEdit.
class CNumberComboBox : public CComboBox {
public:
    static constexpr int kEditId = 1001;
    // Takes over the box's window and its text field's.
    BOOL SubclassNumberBox(HWND box);
    // The caret the text field kept after its last key, character or click.
    int KeptCaret() const { return m_edit.m_nSelStart; }
    CSelKeepEdit& Edit() { return m_edit; }

private:
    void PreSubclassWindow();
    CSelKeepEdit m_edit;
};

// A refused character beeps and does not reach the text. Kind 0 lets everything through, 3
// digits, 5 the characters of a fax number; control characters always pass.
class CCharFilterEdit : public CEdit {
public:
    void SetKind(int kind) { m_kind = kind; }
    int Kind() const { return m_kind; }

protected:
    afx_msg LRESULT OnChar(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    int m_kind{0};
};
