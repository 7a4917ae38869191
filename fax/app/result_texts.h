// Display texts of the communication results kept in the log, and the result choices the log
// search offers.
#pragma once

#include "fax/app/app_texts.h"

#include <cstdint>
#include <string>

namespace orvia::faxapp {

// A choice of the log search; code 9000 stands for any result without a text of its own.
struct RESULTCHOICE {
    char text[256];
    std::int32_t code;
};
static_assert(sizeof(RESULTCHOICE) == 260);

inline constexpr int kResultOther = 9000;

// The text of a result code; detail completes the texts of codes 0x108 and 0x10B.
std::string GetResultText(const TextLoader& texts, int code, const std::string& detail);
// 13 for the sent log (kind 1), 9 for the received log (kind 2), else 0.
int GetResultChoiceCount(int kind);
// Fills entries, which holds at least GetResultChoiceCount(kind) entries.
void GetResultChoices(const TextLoader& texts, RESULTCHOICE* entries, int kind);

} // namespace orvia::faxapp
