// The rule an entry's display name keeps: no '*' and no '/' (a name becomes a file name in
// the entry's folder), at most 100 characters.
#pragma once

#include "VIEWER/Viewer/document_host.h"

namespace orvia::viewer {

class CCheckDocAttr {
public:
    explicit CCheckDocAttr(DocumentHost& host) : m_host(host) {}
    // TRUE when the text may be a display name; with `report` a refusal is shown.
    BOOL Check(LPCSTR name, BOOL report) const;

private:
    DocumentHost& m_host;
};

} // namespace orvia::viewer
