// CFont owns a font handle of the graphics layer; qfontOf gives the widgets the same Qt font
// that DC text uses.
#include "platform/mfc/font.h"
#include "platform/gdi/qt_bridge.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {
// Manages the lifetime of font handles and turns point sizes into pixel heights. The creating
// methods fill a LOGFONT and meet in CreateFontIndirect, which first drops the font held before.
// m_owned decides whether DeleteObject, and through it the destructor, destroys the handle or
// merely forgets it. This mutex guards the table of non-owning wrappers behind FromHandle.
std::mutex g_lock;
} // namespace

namespace orvia::mfc {
QFont qfontOf(HFONT font) {
    return orvia::gdi::qfontOf(font);
}
LONG pointsToHeight(int points) {
    // Adding half the divisor rounds to the nearest pixel: 10 points give (960 + 36) / 72 = 13,
    // returned as -13. The minus sign asks for character height rather than cell height.
    return -((points * 96 + 36) / 72);
}
} // namespace orvia::mfc

CFont::~CFont() {
    DeleteObject();
}

BOOL CFont::CreateFontIndirect(const LOGFONT* logFont) {
    DeleteObject();
    m_hObject = ::CreateFontIndirect(logFont);
    m_owned = m_hObject != nullptr;
    return m_owned ? TRUE : FALSE;
}

BOOL CFont::CreatePointFont(int pointSize, LPCSTR faceName) {
    LOGFONT lf{};
    // The same rounding for tenths of a point: 90 gives 864, then 900 / 72 = 12, so -12.
    lf.lfHeight = -((pointSize * 96 / 10 + 36) / 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    // lf starts zeroed and at most LF_FACESIZE - 1 bytes are copied, so a long name is cut but
    // stays terminated.
    std::strncpy(lf.lfFaceName, faceName ? faceName : "", LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight,
                       BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                       BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCSTR faceName) {
    LOGFONT lf{height,    width,   escapement,   orientation,   weight,  italic,         underline,
               strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily, {}};
    std::strncpy(lf.lfFaceName, faceName ? faceName : "", LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* logFont) const {
    return GetObject(m_hObject, sizeof(LOGFONT), logFont);
}

BOOL CFont::DeleteObject() {
    BOOL ok = FALSE;
    // A handle that isn't owned is dropped without being destroyed, and the result is then FALSE.
    if (m_hObject && m_owned) {
        ok = ::DeleteObject(m_hObject);
    }
    m_hObject = nullptr;
    m_owned = false;
    return ok;
}

// Takes ownership: the handle is destroyed with this object unless Detach gives it up first.
BOOL CFont::Attach(HFONT font) {
    DeleteObject();
    m_hObject = font;
    m_owned = true;
    return font != nullptr;
}

HFONT CFont::Detach() {
    HFONT h = m_hObject;
    m_hObject = nullptr;
    m_owned = false;
    return h;
}

CFont* CFont::FromHandle(HFONT font) {
    // A lasting wrapper per handle, not owning it (MFC's temporary objects).
    static auto* wrappers = new std::map<HFONT, std::unique_ptr<CFont>>;
    std::lock_guard g(g_lock);
    auto& w = (*wrappers)[font];
    if (!w) {
        w = std::make_unique<CFont>();
        // m_owned stays false, so the wrapper never destroys the handle. The table keeps the
        // wrapper, so callers must not delete it.
        w->m_hObject = font;
    }
    return w.get();
}
