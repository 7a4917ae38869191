// The question of suite shutdown before a window with work is closed.
#pragma once

#include <string>

namespace orvia::setupkit {

// The language file's question with its first "%s" replaced by the window's name. The text comes
// from a file a translator edits, so it is filled as text and never handed to a formatter.
std::string fillCloseQuestion(std::string text, const std::string& name);

} // namespace orvia::setupkit
