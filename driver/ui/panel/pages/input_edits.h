// Edit controls that take only what the driver can store: decimal lengths in the user's form
// (CDoubleEdit), whole numbers (CIntEdit), texts limited in ANSI bytes (CMultiByteLimitEdit),
// and the same byte limit and a character filter for a plain edit window (the limit-edit
// functions).
#pragma once

#include "platform/mfc/mfc.h"

#include <cstdint>
#include <string>

namespace orvia::panel {

class CDoubleEdit : public CEdit {
public:
    CDoubleEdit();
    double GetValue() const;

    std::uint32_t integerOnly = 0;
    std::u16string separator;

protected:
    LRESULT OnChar(WPARAM ch, LPARAM);
    LRESULT OnPaste(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};

class CIntEdit : public CEdit {
public:
    std::uint32_t negativeAllowed = 0;

protected:
    LRESULT OnChar(WPARAM ch, LPARAM);
    LRESULT OnPaste(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};

class CMultiByteLimitEdit : public CEdit {
protected:
    LRESULT OnChar(WPARAM ch, LPARAM);
    LRESULT OnPaste(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};

struct LimitEditState;

// An edit that takes only the characters and byte count its limit-edit rules allow.
class CRuleLimitEdit : public CEdit {
public:
    const LimitEditState* rules = nullptr;

protected:
    LRESULT OnChar(WPARAM ch, LPARAM);
    LRESULT OnPaste(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};

// Set-up flags of a limit edit.
inline constexpr std::uint32_t kLimitDigits = 0x1;
inline constexpr std::uint32_t kLimitLetters = 0x2;
inline constexpr std::uint32_t kLimitMinimumLength = 0x4;
inline constexpr std::uint32_t kLimitAllButForbidden = 0x10;
inline constexpr std::uint32_t kLimitExtra = 0x20;
inline constexpr std::uint32_t kLimitFilter = 0x1000;

struct LimitEditState {
    std::uint32_t filterOn = 0;
    std::uint32_t digits = 0;
    std::uint32_t letters = 0;
    std::uint32_t allButForbidden = 0;
    std::uint32_t extraOn = 0;
    std::uint32_t flags = 0;
    std::uint32_t byteLimit = 0;
    char extra[32] = {};
    char forbidden[32] = {};
};

void SetupLimitEdit(HWND edit, std::uint32_t flags, std::uint32_t byteLimit, const char* extra,
                    std::uintptr_t ignored, LimitEditState* state);
bool IsLimitEditCharAllowed(char16_t ch, bool singleByteOnly, const LimitEditState& state);
// True: let the edit have the character.
bool LimitEditOnChar(HWND edit, char16_t ch, const LimitEditState& state);
// True when something was pasted.
bool LimitEditOnPaste(HWND edit, const LimitEditState& state);

// A finished input checked against the edit's rules: 0 valid, 1 empty, 2 shorter than the
// rules' length (flag 0x4), 6 a character the rules do not allow.
inline constexpr int kInputValid = 0;
inline constexpr int kInputEmpty = 1;
inline constexpr int kInputTooShort = 2;
inline constexpr int kInputBadCharacter = 6;
int ValidateInputText(HWND edit, const char* text, const LimitEditState& rules);

// The clipboard's Unicode text; false when there is none.
bool ClipboardUnicodeText(HWND owner, std::u16string& text);

} // namespace orvia::panel
