// Font handles point at a record with the LOGFONT and its QFont. Heights follow Windows: a
// negative lfHeight is the character height in pixels, a positive one the cell height.
#include "platform/mfc/font.h"

#include <QFontInfo>
#include <QStringList>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace {

struct FontObject {
    LOGFONT logFont{};
    QFont qfont;
    bool stock{false};
};

std::mutex g_lock;
std::set<FontObject*>& fonts() {
    static auto* s = new std::set<FontObject*>;
    return *s;
}

QFont makeQFont(const LOGFONT& lf) {
    QFont f;
    QString face = QString::fromUtf8(lf.lfFaceName, int(strnlen(lf.lfFaceName, LF_FACESIZE)));
    if (face.isEmpty() || face == "MS Shell Dlg" || face == "MS Shell Dlg 2" ||
        face == "MS Sans Serif" || face == "Tahoma" || face == "Segoe UI") {
        // The dialog faces of Windows are not on Linux; the desktop's sans serif stands in.
        f.setFamilies(QStringList() << face << "DejaVu Sans"
                                    << "Liberation Sans"
                                    << "Sans Serif");
    } else {
        f.setFamilies(QStringList() << face << "Sans Serif");
    }
    LONG h = lf.lfHeight == 0 ? -11 : lf.lfHeight;
    f.setPixelSize(int(h < 0 ? -h : h * 4 / 5)); // a cell height includes internal leading
    if (lf.lfWeight != FW_DONTCARE) {
        f.setWeight(lf.lfWeight >= FW_BOLD       ? QFont::Bold
                    : lf.lfWeight >= FW_SEMIBOLD ? QFont::DemiBold
                    : lf.lfWeight >= FW_MEDIUM   ? QFont::Medium
                    : lf.lfWeight <= FW_LIGHT    ? QFont::Light
                                                 : QFont::Normal);
    }
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    return f;
}

FontObject* lookup(HGDIOBJ h) {
    auto* p = static_cast<FontObject*>(h);
    return fonts().count(p) ? p : nullptr;
}

LOGFONT stockLogFont(int index) {
    LOGFONT lf{};
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    const char* face = "MS Shell Dlg";
    lf.lfHeight = orvia::mfc::pointsToHeight(8);
    if (index == SYSTEM_FONT) {
        face = "System";
        lf.lfHeight = 16;
        lf.lfWeight = FW_BOLD;
    } else if (index == ANSI_FIXED_FONT || index == OEM_FIXED_FONT || index == SYSTEM_FIXED_FONT) {
        face = "Courier New";
        lf.lfHeight = 13;
    }
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

} // namespace

HFONT CreateFontIndirect(const LOGFONT* logFont) {
    if (!logFont) {
        return nullptr;
    }
    auto* obj = new FontObject{*logFont, makeQFont(*logFont), false};
    obj->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
    std::lock_guard g(g_lock);
    fonts().insert(obj);
    return reinterpret_cast<HFONT>(obj);
}

HGDIOBJ GetStockObject(int index) {
    static std::map<int, FontObject*>* stock = new std::map<int, FontObject*>;
    if (index < OEM_FIXED_FONT || index > DEFAULT_GUI_FONT || index == 15) {
        return nullptr;
    }
    std::lock_guard g(g_lock);
    auto& slot = (*stock)[index];
    if (!slot) {
        LOGFONT lf = stockLogFont(index);
        slot = new FontObject{lf, makeQFont(lf), true};
        fonts().insert(slot);
    }
    return slot;
}

BOOL DeleteObject(HGDIOBJ object) {
    std::lock_guard g(g_lock);
    FontObject* f = lookup(object);
    if (!f || f->stock) {
        return f ? TRUE : FALSE;
    }
    fonts().erase(f);
    delete f;
    return TRUE;
}

int GetObject(HGDIOBJ object, int size, LPVOID buffer) {
    std::lock_guard g(g_lock);
    FontObject* f = lookup(object);
    if (!f) {
        return 0;
    }
    if (!buffer) {
        return sizeof(LOGFONT);
    }
    if (size < int(sizeof(LOGFONT))) {
        return 0;
    }
    std::memcpy(buffer, &f->logFont, sizeof(LOGFONT));
    return sizeof(LOGFONT);
}

namespace orvia::mfc {
QFont qfontOf(HFONT font) {
    {
        std::lock_guard g(g_lock);
        if (FontObject* f = lookup(font)) {
            return f->qfont;
        }
    }
    return qfontOf(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
}
LONG pointsToHeight(int points) {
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
    lf.lfHeight = -((pointSize * 96 / 10 + 36) / 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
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
    if (m_hObject && m_owned) {
        ok = ::DeleteObject(m_hObject);
    }
    m_hObject = nullptr;
    m_owned = false;
    return ok;
}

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
        w->m_hObject = font;
    }
    return w.get();
}
