// The right pane while the full-page layout is shown: the document's working image, fitted into
// the pane. (The full-page view's own commands belong to it and are not here yet.)
#pragma once

#include "VIEWER/Viewer/document.h"
#include "platform/mfc/wnd.h"

class CPageView : public CWnd {
public:
    explicit CPageView(CDIRavovDoc& doc) : m_doc(doc) {}

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    CDIRavovDoc& m_doc;
};
