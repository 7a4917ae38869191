// The edit field of the send dialog's number box: it keeps where the caret stood after each key
// press, character and click, so the dial pad inserts there and the caret returns there when
// the box gets the focus again.
#pragma once

#include "platform/mfc/mfc.h"

class CSelKeepEdit : public CEdit {
public:
    CSelKeepEdit();
    ~CSelKeepEdit() override;

    // The start of the selection (the caret when nothing is selected) after the last key
    // press, character or left-button press.
    WORD m_nSelStart{0};

protected:
    afx_msg LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnChar(WPARAM wParam, LPARAM lParam);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void KeepSelection();
};
