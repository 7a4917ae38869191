// CDC and the graphics-object classes: what needs more than one call of the graphics layer.
#include "platform/mfc/dc.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

// Lasting wrappers for handles a program did not create through the classes (MFC's temporary
// objects); they never own their handles.
template <class T, class H> T* wrapperOf(H handle) {
    static std::mutex lock;
    static auto* wrappers = new std::map<H, std::unique_ptr<T>>;
    std::lock_guard g(lock);
    auto& w = (*wrappers)[handle];
    if (!w) {
        w = std::make_unique<T>();
    }
    return w.get();
}

template <class T> T* gdiWrapper(HGDIOBJ h) {
    if (!h) {
        return nullptr;
    }
    T* w = wrapperOf<T, HGDIOBJ>(h);
    w->m_hObject = h; // not owned: Detach before any delete
    return w;
}

} // namespace

CDC::~CDC() {
    DeleteDC();
}

BOOL CDC::Attach(HDC hdc) {
    DeleteDC();
    m_hDC = hdc;
    m_owned = true;
    return hdc != nullptr;
}

BOOL CDC::DeleteDC() {
    HDC h = std::exchange(m_hDC, nullptr);
    bool owned = std::exchange(m_owned, false);
    return h && owned ? ::DeleteDC(h) : FALSE;
}

CDC* CDC::FromHandle(HDC hdc) {
    if (!hdc) {
        return nullptr;
    }
    CDC* w = wrapperOf<CDC, HDC>(hdc);
    w->m_hDC = hdc;
    w->m_owned = false;
    return w;
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
    return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr));
}

BOOL CDC::CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* devMode) {
    return Attach(::CreateDC(driver, device, output, devMode));
}

BOOL CDC::CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* devMode) {
    return Attach(::CreateIC(driver, device, output, devMode));
}

// The object a wrapper stands for while it is out of the DC: a wrapper that does not own it.
template <class T> static T* previous(HGDIOBJ h) {
    T* w = gdiWrapper<T>(h);
    return w;
}

CPen* CDC::SelectObject(CPen* pen) {
    return previous<CPen>(::SelectObject(m_hDC, pen ? pen->m_hObject : nullptr));
}
CBrush* CDC::SelectObject(CBrush* brush) {
    return previous<CBrush>(::SelectObject(m_hDC, brush ? brush->m_hObject : nullptr));
}
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    return previous<CBitmap>(::SelectObject(m_hDC, bitmap ? bitmap->m_hObject : nullptr));
}
CGdiObject* CDC::SelectStockObject(int index) {
    return previous<CGdiObject>(::SelectObject(m_hDC, ::GetStockObject(index)));
}
CPalette* CDC::SelectPalette(CPalette* palette, BOOL forceBackground) {
    return previous<CPalette>(
        ::SelectPalette(m_hDC, palette ? HPALETTE(*palette) : nullptr, forceBackground));
}

void CDC::FillSolidRect(const RECT* r, COLORREF c) {
    // MFC fills through an opaque empty ExtTextOut in the background colour.
    COLORREF old = ::SetBkColor(m_hDC, c);
    ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, r, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

void CDC::Draw3dRect(const RECT* r, COLORREF topLeft, COLORREF bottomRight) {
    int x = r->left, y = r->top, w = r->right - r->left, h = r->bottom - r->top;
    FillSolidRect(x, y, w - 1, 1, topLeft);
    FillSolidRect(x, y, 1, h - 1, topLeft);
    FillSolidRect(x + w, y, -1, h, bottomRight);
    FillSolidRect(x, y + h, w, -1, bottomRight);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
    return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

BOOL CPalette::CreateHalftonePalette(CDC* dc) {
    return Attach(::CreateHalftonePalette(dc ? dc->m_hDC : nullptr));
}
