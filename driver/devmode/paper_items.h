// The answers of the paper path items, one per item or pair of items that share a layout;
// answerPaperItem picks one by the item id.
#pragma once

#include "driver/devmode/query.h"

namespace orvia::devmode::paper {

DWORD item20(const Query& q);        // paper sizes
DWORD limitsItem(const Query& q);    // items 21 and 75: custom and long paper limits
DWORD mediaOrSource(const Query& q); // items 22 and 24: media types, paper sources
DWORD item25(const Query& q);        // duplex
DWORD item26(const Query& q);        // option units with input trays
DWORD item27(const Query& q);        // output units
DWORD item34(const Query& q);        // output trays
DWORD item37(const Query& q);        // installable options

} // namespace orvia::devmode::paper
