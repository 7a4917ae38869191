// The address field of the search settings: an edit of the dialog turned into the frame of four
// octet edits with dots between them that act as one field, and the digit-only edit of the
// seconds fields. The typing rules are those of address_field.h.
#pragma once

#include "platform/mfc/controls.h"

#include <array>
#include <memory>

namespace orvia::monitor::statlist {

class CIpAddressEdit;

class CIpOctetEdit : public CEdit {
public:
    CIpAddressEdit* m_host{};
    int m_index{0};
    int m_length{0};
    int m_value{0};
    int m_caret{0};
    bool m_focus{false};

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    afx_msg LRESULT OnCharMessage(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnChange();
    afx_msg LRESULT OnSetFocusMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnKillFocusMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // Hands a key to the host (or the parent when there is none).
    void toHost(UINT vk);
    bool m_changing{false};
};

class CIpDotEdit : public CEdit {
public:
    CIpAddressEdit* m_host{};

protected:
    // The separators never keep the focus or the button.
    afx_msg LRESULT OnSetFocusMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnButton(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

class CIpAddressEdit : public CEdit {
public:
    ~CIpAddressEdit() override;

    // Builds the octets and dots inside the frame, once, after the edit is attached.
    BOOL CreateFields();
    // The four values (low 8 bits each) and how many octets hold text.
    int GetOctets(std::array<BYTE, 4>& out) const;
    // Enables or disables the frame and every octet and dot.
    void EnableField(BOOL enable);
    // End, Home, Left and Right as the field moves between octets.
    void OnFieldKey(UINT vk);

    CIpOctetEdit* octet(int i) { return m_octets[std::size_t(i)].get(); }
    int current() const { return m_current; }

protected:
    afx_msg LRESULT OnSetFocusMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCharMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    int focusedOctet() const;
    void focusOctet(int i, int caret);

    std::array<std::unique_ptr<CIpOctetEdit>, 4> m_octets;
    std::array<CIpDotEdit, 4> m_dots;
    int m_current{0};
    BOOL m_enabled{TRUE};
};

// Takes control characters and digits; every other typed character is dropped (a paste is
// not filtered).
class CDigitEdit : public CEdit {
protected:
    afx_msg LRESULT OnCharMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

} // namespace orvia::monitor::statlist
