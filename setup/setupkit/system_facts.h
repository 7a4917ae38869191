// The rules behind the system facts, apart from where the facts come from.
#pragma once

#include "platform/base/language_id.h"

namespace orvia::setupkit {

// Not metric: the United States (1), Canada (2), the codes 50-59 and 500-599, and an unknown
// country (0).
bool metricCountry(int code);

// "SUBLANG_ENGLISH_US", "_UK" or "_CAN" for English of those sublanguages, else "NULL".
const char* englishVariant(LANGID language);

} // namespace orvia::setupkit
