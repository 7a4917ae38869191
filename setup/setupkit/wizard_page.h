// What the library's own pages and dialogs share: their layout and texts from a section of
// setupkit.ini (font, caption and one key per control), centred on the screen, shown as
// modeless windows that run their own message loop until they are destroyed.
#pragma once

#include "setup/setupkit/page_picture.h"

#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/font.h"
#include "platform/mfc/owner_draw.h"

#include <string>
#include <utility>
#include <vector>

namespace orvia::setupkit {

// Applies "ID_FONT", "ID_TITLE" and the listed control keys of the section.
void applyPageLayout(CDialog* page, const char* section, CFont* font,
                     const std::vector<std::pair<int, const char*>>& controls);
// Centres the window on the screen.
void centreOnScreen(CWnd* window);
// Creates the page from its template, owned by `owner`, shows it in front and serves messages
// until it is destroyed; false when it could not be made.
bool runPage(CDialog& page, UINT templateId, HWND owner);

// The header strip of a wizard page: the title (4000) in a bold version of its font (Arial 14
// bold when it has none), title and description (4001) on white.
class PageHeader {
public:
    void attach(CDialog* page);
    // The brush a static-colour request (wParam the DC, lParam the control) gets: white for the
    // header's two texts, else null (the control keeps its colours).
    HBRUSH colour(WPARAM dc, LPARAM control) const;

private:
    CDialog* m_page = nullptr;
    CFont m_bold;
};

// What every page of the library's set shares: the bold header on white, the picture from the
// script's bitmap file in an owner-drawn control, and the list font of language 10.
class CWizardPage : public CDialog {
public:
    // pictureControl 0: the page has no picture.
    CWizardPage(UINT templateId, const char* pictureFile = nullptr, int pictureControl = 0);

protected:
    // After the page's layout is applied: the header title made bold, the picture loaded, and
    // the list (null: none) given Arial 14 when the suite's language is 10.
    void setUpPage(CListCtrl* list);
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    std::string m_pictureFile;
    int m_pictureControl;
    PageHeader m_header;
    PagePicture m_picture;
    CFont m_listFont;
};

// Whether the model list the network page was last given holds a model: the three columns of
// Orv_AddListColumn are laid out for it (none before the page first ran).
bool networkModelsListed();
void setNetworkModelsListed(bool listed);

// Sorting of a page's list by a clicked column: the rows carry their index into `texts` as item
// data; a column's order is 1 (ascending) or 2 (descending), the first click on it gives 1,
// each further one turns it. Texts compare without regard to case.
struct ListSortState {
    int order[8] = {};
};
void sortByColumn(CListCtrl& list, ListSortState& state, int column,
                  const std::vector<std::vector<std::string>>& texts);

} // namespace orvia::setupkit
