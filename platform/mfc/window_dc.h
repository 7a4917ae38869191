// MFC's window device contexts: CPaintDC (BeginPaint/EndPaint in WM_PAINT), CClientDC and
// CWindowDC (GetDC/ReleaseDC). What they draw stays in the window's picture, which the window
// shows whenever it paints.
#pragma once

#include "platform/mfc/dc.h"
#include "platform/mfc/wnd.h"

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd) : m_hWnd(wnd ? wnd->GetSafeHwnd() : nullptr) {
        m_hDC = ::BeginPaint(m_hWnd, &m_ps);
    }
    ~CPaintDC() override {
        if (m_hDC) {
            ::EndPaint(m_hWnd, &m_ps);
            m_hDC = nullptr;
        }
    }

    PAINTSTRUCT m_ps{};

protected:
    HWND m_hWnd;
};

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->GetSafeHwnd() : nullptr) {
        m_hDC = ::GetDC(m_hWnd);
    }
    ~CClientDC() override {
        if (m_hDC) {
            ::ReleaseDC(m_hWnd, m_hDC);
            m_hDC = nullptr;
        }
    }

protected:
    HWND m_hWnd;
};

class CWindowDC : public CDC {
public:
    explicit CWindowDC(CWnd* wnd) : m_hWnd(wnd ? wnd->GetSafeHwnd() : nullptr) {
        m_hDC = ::GetWindowDC(m_hWnd);
    }
    ~CWindowDC() override {
        if (m_hDC) {
            ::ReleaseDC(m_hWnd, m_hDC);
            m_hDC = nullptr;
        }
    }

protected:
    HWND m_hWnd;
};
