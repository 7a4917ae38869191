// The typing rules of the address field: four octet edits of at most three digits that act as
// one field (a "." or a third digit moves on, a value above 255 becomes 255, the arrow, Home and
// End keys cross octets), and the digit-only edits of the settings dialogs with their clamps.
// The window classes drive this model; tests drive it directly.
#pragma once

#include "platform/base/types.h"

#include <array>
#include <optional>
#include <string>

namespace orvia::monitor::statlist {

enum class FieldKey { Left, Right, Home, End, Back, Delete };

class AddressFieldModel {
public:
    static constexpr int kOctets = 4;
    static constexpr std::size_t kOctetLimit = 3;

    // A typed character in the octet with the focus.
    void type(char c);
    // Text pasted at the caret (cut to the octet's room; dots then vanish).
    void paste(const std::string& text);
    void key(FieldKey k);
    // A click on octet i (a click left of the first is -1, right of the last is 4).
    void click(int i);
    void focus(int i) { setFocus(i < 0 ? 0 : i > 3 ? 3 : i, 0); }

    // The four values (0 for an empty octet) and how many octets hold text.
    int query(std::array<BYTE, 4>& out) const;

    int focused() const { return m_focus; }
    const std::string& text(int i) const { return m_text[std::size_t(i)]; }
    std::size_t caret() const { return m_caret; }
    void setText(int i, const std::string& text);

private:
    void changed();
    void setFocus(int i, std::size_t caret);
    void next() { setFocus(m_focus < 3 ? m_focus + 1 : 3, 0); }

    std::array<std::string, kOctets> m_text;
    int m_focus = 0;
    std::size_t m_caret = 0;
};

// What an octet does after its text changed: its text without dots (cut to 255 when above),
// its value, and whether the focus moves on to the next octet.
struct OctetChange {
    std::string text;
    int value = 0;
    bool moveOn = false;
};
OctetChange octetChanged(const std::string& text);

// A character the digit edits take: a control character or a digit.
inline bool digitEditAccepts(char c) {
    return static_cast<unsigned char>(c) < 32 || (c >= '0' && c <= '9');
}

// The seconds edits: the text to show instead after a change (empty or 0 shows 1, above the
// highest shows it, a leading zero goes), or nothing when the text stands.
std::optional<std::string> clampedSecondsText(const std::string& text, int highest);
// The value OK stores: fallback when it is 0 or less or above highest.
int secondsValue(const std::string& text, int highest, int fallback);

} // namespace orvia::monitor::statlist
