// The count of received faxes nobody has viewed yet, and what shows it: the Received Log's
// label and the tray icon.
#pragma once

#include <string>

namespace orvia::faxapp {

class UnreadCounter {
public:
    void Set(long count) { m_count = count < 0 ? 0 : count; }
    // Non-zero: a fax arrived; 0: one was viewed or deleted (never below 0).
    void OnReceptionNotice(int newReception) {
        if (newReception != 0)
            ++m_count;
        else if (m_count > 0)
            --m_count;
    }
    long Count() const { return m_count; }
    bool ShowsNewFaxIcon() const { return m_count > 0; }

private:
    long m_count{0};
};

// A folder label with its count: "Name (3)", or the plain name for 0.
std::string CountedLabel(const std::string& name, long count);

} // namespace orvia::faxapp
