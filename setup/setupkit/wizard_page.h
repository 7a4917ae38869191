// What the library's own pages and dialogs share: their layout and texts from a section of
// setupkit.ini (font, caption and one key per control), centred on the screen, shown as
// modeless windows that run their own message loop until they are destroyed.
#pragma once

#include "platform/mfc/dialog.h"
#include "platform/mfc/font.h"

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

} // namespace orvia::setupkit
