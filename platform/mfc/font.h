// MFC's CFont on the graphics layer's font handles, and the Qt font of a handle.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/window/message_ids.h"

// Qt stays out of the layer's headers: the files that draw with the font include <QFont>.
class QFont;

namespace orvia::mfc {
// The Qt font of a handle (the default GUI font for nullptr or an unknown handle).
QFont qfontOf(HFONT font);
// The pixel height of a font of `points` points on the 96-dpi screen: MulDiv(pt, 96, 72).
LONG pointsToHeight(int points);
} // namespace orvia::mfc

class CFont {
public:
    CFont() = default;
    ~CFont();
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    BOOL CreateFontIndirect(const LOGFONT* logFont);
    // pointSize in tenths of a point, as MFC takes it.
    BOOL CreatePointFont(int pointSize, LPCSTR faceName);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                    BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCSTR faceName);
    int GetLogFont(LOGFONT* logFont) const;
    BOOL DeleteObject();
    BOOL Attach(HFONT font);
    HFONT Detach();
    operator HFONT() const { return m_hObject; }
    HFONT GetSafeHandle() const { return m_hObject; }
    static CFont* FromHandle(HFONT font);

    HFONT m_hObject{};

private:
    bool m_owned{false};
};
