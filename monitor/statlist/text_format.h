// Texts of the language file that carry numbers ("%d Devices are found.", the version line):
// each "%d" takes the next number and "%s" the text, "%%" is a percent sign; anything else in
// the file's text stands as written, so no text can make the program read what it was not
// given.
#pragma once

#include <initializer_list>
#include <string>

namespace orvia::monitor::statlist {

std::string formatText(const std::string& format, std::initializer_list<long> numbers,
                       const std::string& text = "");

} // namespace orvia::monitor::statlist
