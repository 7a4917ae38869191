// Texts of the input controls: the byte count that stands for a text's length in the ANSI code
// page, the user's decimal separator, and numbers between their canonical form (decimal point
// ".") and the form the user sees.
#pragma once

#include <cstddef>
#include <string>

namespace orvia::panel {

// Units below 256 count 1 byte, others 2; with n > 0 only the first n units count.
std::size_t CountMultiByteLength(std::u16string_view text, std::size_t n = 0);

// The user locale's decimal separator; "." (and false) when it cannot be read.
bool GetUserDecimalSeparator(std::u16string& separator);
std::u16string UserDecimalSeparator();

// Every separator becomes "." (an empty separator or "." changes nothing).
std::u16string CanonicalizeDecimalPoint(std::u16string text, std::u16string_view separator);
// Every "." followed by a digit becomes the separator.
std::u16string LocalizeDecimalPoint(std::u16string text, std::u16string_view separator);

// A decimal number read from the start of a text as the standard library's wide parse reads it
// (leading blanks skipped, trailing characters ignored); `used` is the number of units the
// number took, 0 when there is none (the value is then 0).
double ParseDecimal(std::u16string_view text, std::size_t* used = nullptr);
// A base-10 integer read the same way.
long ParseInteger(std::u16string_view text, std::size_t* used = nullptr);

} // namespace orvia::panel
