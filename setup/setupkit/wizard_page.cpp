/*
 * Lays out, shows and paints the wizard pages and sorts their lists. runPage creates a page,
 * centres it and serves messages until its window is gone; meanwhile CWizardPage::WindowProc
 * answers static-colour requests through the header and owner-draw requests through the picture.
 * Both rely on setUpPage having run, because it attaches the header and loads the picture; until
 * then the header's colour method returns null and the default handling applies. Whether network
 * models are listed is one flag for the whole process, reached only through its getter and setter.
 */
#include "setup/setupkit/wizard_page.h"

#include "setup/setupkit/library.h"

#include "common/OrvInfo.h"
#include "common/ResIni.h"
#include "platform/gdi/gdi.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <cstdio>
#include <iterator>
#include <strings.h>

namespace orvia::setupkit {

void applyPageLayout(CDialog* page, const char* section, CFont* font,
                     const std::vector<std::pair<int, const char*>>& controls) {
    CResIni ini;
    // Any non-zero result leaves the page with the texts and font of its template.
    if (ini.InitIniFile(setupkitIniPath().c_str()) != 0) {
        return;
    }
    // The font counts only if it was read and also has a handle. Otherwise the texts are still
    // applied, with a null font and the flag 0.
    const bool haveFont =
        ini.GetDlgFont(_res_def{0, section, "ID_FONT"}, font) && font->GetSafeHandle() != nullptr;
    CFont* used = haveFont ? font : nullptr;
    ini.SetDlgMain(_res_def{0, section, "ID_TITLE"}, used, haveFont ? 1 : 0, page);
    for (const auto& [id, key] : controls) {
        ini.SetDlgCtrl(_res_def{UINT(id), section, key}, used, haveFont ? 1 : 0, page);
    }
}

void centreOnScreen(CWnd* window) {
    RECT r{};
    ::GetWindowRect(window->GetSafeHwnd(), &r);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    // This is the size of the primary screen. On a width of 1024 a page 400 wide starts at (1024 -
    // 400) / 2 = 312; a page wider than the screen gets a negative start and overhangs equally on
    // both sides.
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    ::SetWindowPos(window->GetSafeHwnd(), nullptr, (screenWidth - width) / 2,
                   (screenHeight - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

bool runPage(CDialog& page, UINT templateId, HWND owner) {
    if (!page.Create(templateId, owner ? CWnd::FromHandle(owner) : nullptr)) {
        return false;
    }
    centreOnScreen(&page);
    page.ShowWindow(SW_SHOW);
    ::SetForegroundWindow(page.GetSafeHwnd());
    // The page's own loop: it ends when the page is gone (nothing else may post a quit
    // message to the script's thread).
    const HWND hwnd = page.GetSafeHwnd();
    MSG msg;
    while (::IsWindow(hwnd)) {
        // Any dispatched message may destroy the page, so the window is tested again before each
        // further message is taken. What is still queued then stays for the caller's loop.
        while (::IsWindow(hwnd) && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        // Without this test, WaitMessage could block after the last dispatched message had
        // destroyed the page, with nothing left to wake it.
        if (::IsWindow(hwnd)) {
            WaitMessage();
        }
    }
    return true;
}

void PageHeader::attach(CDialog* page) {
    m_page = page;
    CWnd* title = page->GetDlgItem(4000);
    // The page is already remembered here, so a page without a title still gets its description on
    // white.
    if (!title) {
        return;
    }
    LOGFONT lf{};
    CFont* own = title->GetFont();
    if (!own || !own->GetLogFont(&lf)) {
        // Cleared again so that nothing from a failed GetLogFont mixes into the fallback font.
        lf = LOGFONT{};
        lf.lfHeight = 14;
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "Arial");
    }
    lf.lfWeight = 700;
    // The control only holds the font's handle, so the font is a member and must live as long as
    // the page's window.
    if (m_bold.CreateFontIndirect(&lf)) {
        title->SetFont(&m_bold);
    }
}

HBRUSH PageHeader::colour(WPARAM dc, LPARAM control) const {
    if (!m_page) {
        return nullptr;
    }
    const HWND c = reinterpret_cast<HWND>(control);
    CWnd* title = m_page->GetDlgItem(4000);
    CWnd* description = m_page->GetDlgItem(4001);
    if ((title && c == title->GetSafeHwnd()) || (description && c == description->GetSafeHwnd())) {
        // The brush fills the control's area, while the background colour fills the cells behind
        // the letters; both must be white. A stock brush needs no deleting.
        SetBkColor(reinterpret_cast<HDC>(dc), RGB(255, 255, 255));
        return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    }
    return nullptr;
}

namespace {
// The network page's model list, for as long as the library is loaded.
bool g_networkModelsListed = false;
} // namespace

bool networkModelsListed() {
    return g_networkModelsListed;
}
void setNetworkModelsListed(bool listed) {
    g_networkModelsListed = listed;
}

CWizardPage::CWizardPage(UINT templateId, const char* pictureFile, int pictureControl)
    : CDialog(templateId), m_pictureFile(pictureFile ? pictureFile : ""),
      m_pictureControl(pictureControl) {}

void CWizardPage::setUpPage(CListCtrl* list) {
    m_header.attach(this);
    if (m_pictureControl != 0) {
        m_picture.load(m_pictureFile.c_str());
        if (CWnd* picture = GetDlgItem(m_pictureControl)) {
            // Asks for a fresh WM_DRAWITEM, so the picture just loaded is drawn even if the
            // control was painted before.
            picture->Invalidate();
        }
    }
    // The lists of the language numbered 10 read better in this font than in the dialog's.
    if (list && COrvInfo().GetAppLanguage() == 10) {
        LOGFONT lf{};
        lf.lfHeight = 14;
        lf.lfWeight = FW_NORMAL;
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "Arial");
        if (m_listFont.CreateFontIndirect(&lf)) {
            list->SetFont(&m_listFont);
        }
    }
}

LRESULT CWizardPage::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CTLCOLORSTATIC) {
        if (HBRUSH white = m_header.colour(wParam, lParam)) {
            return reinterpret_cast<LRESULT>(white);
        }
    } else if (msg == WM_DRAWITEM && m_pictureControl != 0) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item && item->CtlType == ODT_STATIC && int(item->CtlID) == m_pictureControl) {
            m_picture.draw(item->hDC, item->rcItem);
            return TRUE;
        }
    }
    return CDialog::WindowProc(msg, wParam, lParam);
}

namespace {
// Lives on the stack of sortByColumn. That is enough because SendMessage returns only after the
// sort has finished.
struct SortContext {
    const std::vector<std::vector<std::string>>* texts;
    int column;
    int order;
};

int CALLBACK compareListItems(LPARAM a, LPARAM b, LPARAM context) {
    const auto* c = reinterpret_cast<const SortContext*>(context);
    const auto text = [&](LPARAM row) -> std::string {
        const auto& rows = *c->texts;
        // A row index outside the table, or a row too short for the column, compares as empty text
        // and so comes first in ascending order.
        if (row < 0 || std::size_t(row) >= rows.size() ||
            std::size_t(c->column) >= rows[std::size_t(row)].size()) {
            return {};
        }
        // Only the first 260 characters take part in the comparison.
        return rows[std::size_t(row)][std::size_t(c->column)].substr(0, 260);
    };
    const int result = strcasecmp(text(a).c_str(), text(b).c_str());
    return c->order == 2 ? -result : result;
}
} // namespace

void sortByColumn(CListCtrl& list, ListSortState& state, int column,
                  const std::vector<std::vector<std::string>>& texts) {
    // There are eight order slots, so columns 0 to 7 can be sorted and a click on any other
    // changes nothing.
    if (column < 0 || column >= int(std::size(state.order))) {
        return;
    }
    int& order = state.order[column];
    // 0 or 2 becomes 1, and 1 becomes 2. Each column keeps its own slot: one left at 1 turns to 2
    // on its next click, even if another column was sorted in between.
    order = order == 1 ? 2 : 1;
    SortContext context{&texts, column, order};
    // The items move but their data still index `texts`, so the caller must not reorder `texts` to
    // match the list.
    list.SendMessage(LVM_SORTITEMS, WPARAM(&context), LPARAM(&compareListItems));
}

} // namespace orvia::setupkit
