// CFilterEdit: devconsole's filtered edit field. Each field has a filter kind (which characters
// it takes), a maximum length and, for telephone numbers, a grouped length (a hyphen or a
// blank counts two when typing). A typed character that is not allowed or would make the text
// too long is refused with a beep; a change that leaves the text invalid (a paste) is taken
// back with the edit's undo. Characters are whole characters of the PC text (UTF-8); names
// take the device's own character list.
//
// The rules live in FilterRules, without a window; CFilterEdit applies them to a subclassed
// edit: PreTranslateMessage upper-cases, WM_CHAR filters, the reflected EN_CHANGE checks the
// whole text and the private message 0x0A00 takes an invalid change back.
#pragma once

#include "platform/mfc/controls.h"

#include <functional>
#include <string>

namespace orvia::devconsole {

struct FilterRules {
    // Filter kinds; any other value (the owners use 1) takes the device's character list.
    static constexpr int kPhone = 11, kSignedNumber = 12, kCode = 21, kDigits = 22, kCodeStar = 31,
                         kFreeText = 41, kDeviceText = 1;

    int m_nKind{kDeviceText};
    int m_bGroupedLength{0};
    int m_nMaximum{0};
    // The device's character list (CDeviceData::GetCharList) and code type, asked each time.
    std::function<std::string()> charList;
    std::function<int()> codeType;

    // The typed character as the field takes it: kind 11 upper-cases p and f; a device of code
    // type 28 upper-cases the Cyrillic small letters of its code page.
    char32_t TranslateChar(char32_t ch) const;
    // Whether a typed character goes on into the field whose text and selection are given;
    // control characters always do.
    bool AcceptChar(char32_t ch, const std::string& text, int selectionStart,
                    int selectionEnd) const;
    // Whether a whole text may stay: empty, or within the maximum with every character allowed.
    bool IsValidText(const std::string& text) const;
    bool IsAllowed(char32_t ch) const;
};

} // namespace orvia::devconsole

class CFilterEdit : public CEdit, public orvia::devconsole::FilterRules {
public:
    // Posted to itself to take an invalid change back.
    static constexpr UINT kTakeBackMessage = 0x0A00;

    // 1 while the control is taking back an invalid change.
    int m_bUndoPending{0};

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    afx_msg LRESULT OnCharMessage(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnChange();
    afx_msg LRESULT OnTakeBack(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
