/*
 * Builds menu entries whose captions come from one section of the language INI, with the caller's
 * text standing in for a missing one, and swaps a window's menu bar.
 */
#include "common/MenuTexts.h"

namespace orvia::common {

std::string MenuTexts::Caption(const char* key, const char* fallback) const {
    char text[256] = {};
    m_texts.GetIniString(m_section, key, "", text, sizeof text);
    return std::string(text[0] ? text : fallback);
}

void MenuTexts::Item(HMENU menu, UINT id, const char* key, const char* fallback) const {
    AppendMenu(menu, MF_STRING, id, Caption(key, fallback).c_str());
}

void MenuTexts::Popup(HMENU menu, HMENU popup, const char* key, const char* fallback) const {
    AppendMenu(menu, MF_POPUP, UINT_PTR(popup), Caption(key, fallback).c_str());
}

void ReplaceMenuBar(HWND frame, HMENU bar) {
    // The old handle must be read before SetMenu, which detaches that bar without destroying it.
    HMENU old = ::GetMenu(frame);
    ::SetMenu(frame, bar);
    if (old) {
        DestroyMenu(old);
    }
}

} // namespace orvia::common
