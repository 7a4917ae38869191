// Message boxes by category and code through the Viewer's message table.
#include "VIEWER/Viewer/messages.h"

#include "VIEWER/Viewer/message_table.h"

#include <cctype>
#include <cstring>

namespace orvia::viewer {

int ViewerMessages::ShowMessage(const std::string& text, UINT type) {
    return m_output.Box(m_owner, text, m_output.LoadText(kIdAppTitle), type);
}

int ViewerMessages::ReportMessage(int category, int code, int subcode) {
    const MSGENTRY* e = FindMessageEntry(ViewerMessageTable(), category, code, subcode);
    return ShowMessage(m_output.LoadText(e->nStringId), MessageBoxType(*e));
}

int ViewerMessages::ReportText(const std::string& text, int category, int code, int subcode) {
    const MSGENTRY* e = FindMessageEntry(ViewerMessageTable(), category, code, subcode);
    return ShowMessage(text, MessageBoxType(*e));
}

// Copies the pattern in one pass and never scans an inserted value again, so a percent sign in a
// file name stays as it is: "%d of %s, 50%%" with "3" and "a%d" gives "3 of a%d, 50%".
std::string FillText(const std::string& pattern, std::initializer_list<std::string> values) {
    std::string out;
    auto next = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            out += pattern[i];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // Flags, width, precision and length are skipped without effect: for "%-5ld" j stops at
        // the d and the value goes in unpadded.
        std::size_t j = i + 1;
        while (j < pattern.size() && std::strchr("-+ #0123456789.l", pattern[j]) != nullptr)
            ++j;
        if (j < pattern.size() && std::strchr("sduixX", pattern[j]) != nullptr) {
            if (next != values.end())
                out += *next++;
            i = j;
        } else {
            // The characters after the sign are copied by the next turns, so "50% off" comes out
            // unchanged.
            out += '%'; // not a conversion: kept as written
        }
    }
    return out;
}

} // namespace orvia::viewer
