// The fax program's own English string table: folder names, column headers, outbox states,
// result texts, status-bar and menu prompts, falling back to the message texts.
#pragma once

#include <string>

namespace orvia::faxapp {

// The text of a string id; empty when the table has none.
std::string TelesendText(unsigned id);

} // namespace orvia::faxapp
