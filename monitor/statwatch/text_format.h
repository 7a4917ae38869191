// Texts of the language files that carry numbers ("%d Devices are found.", the version line):
// each "%d" takes the next number and "%s" the text, "%%" is a percent sign; anything else in
// the file's text stands as written, so no text can make the program read what it was not
// given. Shared by the monitor programs.
#pragma once

#include <initializer_list>
#include <string>

namespace orvia::monitor {

std::string formatText(const std::string& format, std::initializer_list<long> numbers,
                       const std::string& text = "");

// The about boxes' version line: format with the high and low 16 bits of the most significant
// word of this program file's version, twice, and the language file's version text. Empty when
// the program file carries no version record.
std::string programVersionLine(const std::string& format, const std::string& versionText);

} // namespace orvia::monitor
