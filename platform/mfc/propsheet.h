// Property sheets: a dialog with a tab control, one page (a child dialog built from its own
// template) per tab, and OK, Cancel and Apply. Pages are built when first shown; Apply and OK
// give every built page OnApply; a page's OnKillActive may keep it in front.
#pragma once

#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"

#include <vector>

class CPropertySheet;

inline constexpr UINT PSH_PROPTITLE = 0x1;
inline constexpr DWORD PSH_HASHELP = 0x200;
inline constexpr int AFX_IDC_TAB_CONTROL = 0x3020;

// The page record's fields this layer honours; callers set them before the page is added.
inline constexpr DWORD PSP_USETITLE = 0x0008;

// The sheet record's fields this layer honours: PSH_HASHELP adds a Help button (IDHELP), whose
// click reaches the sheet as WM_COMMAND.
struct PROPSHEETHEADER {
    DWORD dwSize;
    DWORD dwFlags;
};

struct PROPSHEETPAGE {
    DWORD dwSize;
    DWORD dwFlags;
    LPCSTR pszTitle; // the tab's text when dwFlags has PSP_USETITLE; not copied
};

class CPropertyPage : public CDialog {
public:
    CPropertyPage() = default;
    explicit CPropertyPage(UINT templateId, UINT captionId = 0);
    explicit CPropertyPage(const DialogTemplate* dialogTemplate);

    void SetModified(BOOL changed = TRUE);
    BOOL IsModified() const { return m_modified; }
    // The tab text: m_psp's title when PSP_USETITLE is set, else the caption string, else the
    // template's caption.
    CString GetCaption() const;

    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    virtual BOOL OnApply();
    virtual void OnReset() {}
    virtual BOOL OnQueryCancel() { return TRUE; }
    void OnOK() override {}
    void OnCancel() override {}

    PROPSHEETPAGE m_psp{sizeof(PROPSHEETPAGE), 0, nullptr};

private:
    friend class CPropertySheet;
    CPropertySheet* m_sheet{};
    UINT m_captionId{0};
    bool m_modified{false};
    bool m_firstActive{true};
};

class CPropertySheet : public CDialog {
public:
    CPropertySheet() = default;
    explicit CPropertySheet(LPCSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);
    explicit CPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);

    void AddPage(CPropertyPage* page);
    void RemovePage(int index);
    int GetPageCount() const { return int(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    CPropertyPage* GetActivePage() const { return GetPage(m_active); }
    int GetActiveIndex() const { return m_active; }
    int GetPageIndex(CPropertyPage* page) const;
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }
    void SetTitle(LPCSTR title, UINT style = 0);
    CTabCtrl* GetTabControl() { return &m_tab; }

    INT_PTR DoModal() override;
    BOOL Create(CWnd* parent = nullptr, DWORD style = DWORD(-1), DWORD exStyle = 0);
    // Applies the pages; FALSE if a page refused.
    BOOL Apply();

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // Called by the pages.
    void pageModified();

    PROPSHEETHEADER m_psh{sizeof(PROPSHEETHEADER), 0};

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    afx_msg void OnApplyNow();

private:
    void makeTemplate();
    bool buildPage(int index);
    void showPage(int index);
    void placePages();

    std::vector<CPropertyPage*> m_pages;
    CString m_title;
    int m_active{0};
    DialogTemplate m_sheetTemplate{};
    CTabCtrl m_tab;
    RECT m_pageRect{};

    DECLARE_MESSAGE_MAP()
};
