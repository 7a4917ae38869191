/*
 * Keeps a four-octet address as four strings with one focused octet and one caret, and applies the
 * editing rules to them. Typing, pasting and deleting alter the focused string and then call
 * changed(), which puts it through octetChanged() and may move the focus on. The seconds functions
 * at the end are independent of the model and share only its reading of leading digits.
 */
#include "monitor/statlist/address_field.h"

#include <algorithm>

namespace orvia::monitor::statlist {

namespace {

// The value of the text's leading digits, as an edit's number query reads it.
unsigned long leadingValue(const std::string& text) {
    // Stops at the first character that is not a digit: "12a" gives 12, and "" gives 0. The cap is
    // applied at each digit, so a long number stays at the maximum.
    unsigned long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        v = std::min(v * 10 + unsigned(c - '0'), 0xFFFFFFFFul);
    }
    return v;
}

} // namespace

// The index must be 0 to 3, as it is not checked here; the caret is limited to the end of the
// text.
void AddressFieldModel::setFocus(int i, std::size_t caret) {
    m_focus = i;
    m_caret = std::min(caret, m_text[std::size_t(i)].size());
}

void AddressFieldModel::setText(int i, const std::string& text) {
    m_text[std::size_t(i)] = text.substr(0, kOctetLimit);
}

OctetChange octetChanged(const std::string& text) {
    // "300" becomes "255" and stays in the octet, "192" is kept and moves on, "25" is kept and
    // waits for more, and "1.2" becomes "12".
    OctetChange c{text};
    std::erase(c.text, '.');
    if (c.text.empty()) {
        return c;
    }
    if (leadingValue(c.text) > 255) {
        c.text = "255";
        c.value = 255;
    } else {
        c.value = int(leadingValue(c.text));
        c.moveOn = c.text.size() == AddressFieldModel::kOctetLimit;
    }
    return c;
}

void AddressFieldModel::changed() {
    std::string& t = m_text[std::size_t(m_focus)];
    const OctetChange c = octetChanged(t);
    // A typed "255" has three digits and so sets moveOn; without it, this text can only come from
    // a replacement. The caret then goes to the end.
    const bool cut = c.text == "255" && !c.moveOn; // a value above 255 was replaced
    t = c.text;
    m_caret = cut ? t.size() : std::min(m_caret, t.size());
    if (c.moveOn) {
        next();
    }
}

void AddressFieldModel::type(char c) {
    std::string& t = m_text[std::size_t(m_focus)];
    if (c == '.') {
        // A dot in an empty octet is ignored, so typing ".." cannot skip over octets.
        if (!t.empty()) {
            next();
        }
        return;
    }
    if (c == '\b') {
        if (m_caret > 0) {
            t.erase(--m_caret, 1);
            changed();
        }
        return;
    }
    if (c < '0' || c > '9') {
        return; // other control characters change nothing in a one-line edit
    }
    if (t.size() >= kOctetLimit) {
        return;
    }
    t.insert(m_caret++, 1, c);
    changed();
}

void AddressFieldModel::paste(const std::string& text) {
    std::string& t = m_text[std::size_t(m_focus)];
    // Cut to the free room before dots are removed: with "19" in the octet, pasting "2.168" adds
    // just "2", giving "192" and moving on. The inner min keeps the unsigned subtraction from
    // wrapping.
    const std::string part = text.substr(0, kOctetLimit - std::min(t.size(), kOctetLimit));
    if (part.empty()) {
        return;
    }
    t.insert(m_caret, part);
    m_caret += part.size();
    changed();
}

void AddressFieldModel::key(FieldKey k) {
    const std::string& t = m_text[std::size_t(m_focus)];
    switch (k) {
    case FieldKey::Home:
        setFocus(0, 0);
        break;
    case FieldKey::End:
        setFocus(3, m_text[3].size());
        break;
    case FieldKey::Left:
        if (m_caret == 0 || t.empty()) {
            const int to = std::max(m_focus - 1, 0);
            if (to != m_focus) {
                setFocus(to, m_text[std::size_t(to)].size());
                break;
            }
        }
        // Reached inside an octet, or in the first one where there is nothing further left; the
        // test keeps the unsigned caret from wrapping below 0.
        m_caret = m_caret > 0 ? m_caret - 1 : 0;
        break;
    case FieldKey::Right:
        if (m_caret >= t.size()) {
            const int to = std::min(m_focus + 1, 3);
            if (to != m_focus) {
                setFocus(to, 0);
                break;
            }
        }
        m_caret = std::min(m_caret + 1, t.size());
        break;
    case FieldKey::Back:
        type('\b');
        break;
    case FieldKey::Delete:
        if (m_caret < t.size()) {
            m_text[std::size_t(m_focus)].erase(m_caret, 1);
            changed();
        }
        break;
    }
}

void AddressFieldModel::click(int i) {
    if (i < 0) {
        setFocus(0, 0);
    } else if (i > 3) {
        setFocus(3, m_text[3].size());
    } else {
        setFocus(i, m_text[std::size_t(i)].size());
    }
}

// The count tells an empty octet from a typed zero: "10", "", "0", "1" fills in 10, 0, 0, 1 and
// returns 3.
int AddressFieldModel::query(std::array<BYTE, 4>& out) const {
    int typed = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        out[i] = BYTE(leadingValue(m_text[i]) & 0xFF);
        typed += m_text[i].empty() ? 0 : 1;
    }
    return typed;
}

std::optional<std::string> clampedSecondsText(const std::string& text, int highest) {
    // With highest at 60, "" and "0" give "1", "75" gives "60", "007" gives "7", and "30" gives
    // nothing, so the edit need not be rewritten.
    const unsigned v = unsigned(leadingValue(text) & 0xFFFF);
    if (v == 0) {
        return "1";
    }
    if (v > unsigned(highest)) {
        return std::to_string(highest);
    }
    if (text != std::to_string(v)) {
        return std::to_string(v);
    }
    return std::nullopt;
}

int secondsValue(const std::string& text, int highest, int fallback) {
    const unsigned long v = leadingValue(text);
    // Falls back instead of clamping: with highest 60 and fallback 10, "75" gives 10 and "45"
    // gives 45.
    return v == 0 || v > unsigned(highest) ? fallback : int(v);
}

} // namespace orvia::monitor::statlist
