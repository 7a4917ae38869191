// A frame's menu bar with its texts from the language INI: an item's or pop-up's caption is the
// entry of its key in the frame's section when the file gives one, else the program's own text.
#pragma once

#include "common/ResIni.h"

#include "platform/window/menu.h"

#include <string>

namespace orvia::common {

class MenuTexts {
public:
    MenuTexts(CResIni& texts, const char* section) : m_texts(texts), m_section(section) {}

    // The entry `key`, or `fallback` where the file has none or an empty one.
    std::string Caption(const char* key, const char* fallback) const;
    // Appends the command `id` under its caption.
    void Item(HMENU menu, UINT id, const char* key, const char* fallback) const;
    // Appends the pop-up menu `popup` under its caption.
    void Popup(HMENU menu, HMENU popup, const char* key, const char* fallback) const;

private:
    CResIni& m_texts;
    const char* m_section;
};

// Puts `bar` in place of the window's menu bar and destroys the one it replaces, so that a
// frame that builds its menu again (a language or view change) leaves no menu behind.
void ReplaceMenuBar(HWND frame, HMENU bar);

} // namespace orvia::common
