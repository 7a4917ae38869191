// The display-name rule.
#include "VIEWER/Viewer/check_doc_attr.h"

#include <cstring>

namespace orvia::viewer {

// The character test comes before the length test, so a long name holding '*' is refused for the
// character.
BOOL CCheckDocAttr::Check(LPCSTR name, BOOL report) const {
    if (name == nullptr)
        return FALSE;
    for (const char* refused : {"*", "/"}) {
        if (std::strchr(name, refused[0]) != nullptr) {
            if (report)
                m_host.ReportFormatted(2, 2, {refused});
            return FALSE;
        }
    }
    // Counted in bytes: 100 pass, 101 are refused.
    if (std::strlen(name) > 100) {
        if (report)
            m_host.ReportMessage(2, 1023);
        return FALSE;
    }
    return TRUE;
}

} // namespace orvia::viewer
