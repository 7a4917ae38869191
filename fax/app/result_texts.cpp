/*
 * Turns result codes into display texts and lists the results a log search can choose from.
 * GetResultText maps a code to a text id and adds the detail or a hex number where needed, while
 * the choices come from two fixed tables, for sent and for received.
 */
#include "fax/app/result_texts.h"

#include <cstdio>
#include <cstring>

namespace orvia::faxapp {
namespace {

constexpr unsigned kOtherText = 16505;
constexpr unsigned kDetailSuffix = 16525;

// Several codes can share one text: 83, 84, 89 and 112 all give 16502.
unsigned ResultTextId(int code) {
    switch (code) {
    case 0:
        return 16500;
    case 64:
        return 16501;
    case 83:
    case 84:
    case 89:
    case 112:
        return 16502;
    case 117:
        return 16503;
    case 121:
    case 224:
        return 16504;
    case 0x100:
        return 16516;
    case 0x102:
        return 16519;
    case 0x103:
        return 16517;
    case 0x104:
        return 16518;
    case 0x108:
        return 16522;
    case 0x109:
        return 16520;
    case 0x10A:
        return 16521;
    case 0x10B:
        return 16523;
    default:
        return kOtherText;
    }
}

struct Choice {
    unsigned textId;
    int code;
};

// One code stands for each shared text, here 84 for 16502 and 121 for 16504.
constexpr Choice kSentChoices[] = {
    {16500, 0},     {16501, 64},    {16502, 84},          {16504, 121},   {16516, 0x100},
    {16517, 0x103}, {16518, 0x104}, {16519, 0x102},       {16522, 0x108}, {16520, 0x109},
    {16521, 0x10A}, {16523, 0x10B}, {16505, kResultOther}};
constexpr Choice kReceivedChoices[] = {{16500, 0},     {16502, 84},    {16503, 117},
                                       {16504, 121},   {16516, 0x100}, {16517, 0x103},
                                       {16518, 0x104}, {16519, 0x102}, {16505, kResultOther}};

} // namespace

std::string GetResultText(const TextLoader& texts, int code, const std::string& detail) {
    const unsigned id = ResultTextId(code);
    // Only codes 0x108 and 0x10B get here; the suffix is joined on before formatting, so detail is
    // filled into the combined text.
    if (id == 16522 || id == 16523)
        return FormatWithText(texts(id) + texts(kDetailSuffix), detail);
    if (id == kOtherText) {
        // Codes from 9000 on carry the device's own number above 9000.
        const unsigned shown = unsigned(code >= kResultOther ? code - kResultOther : code);
        // Code 9026 is shown as (1A) and code 300 as (12C). The longest output, eight hex digits
        // in brackets, fits.
        char hex[16];
        std::snprintf(hex, sizeof hex, "(%X)", shown);
        return texts(id) + hex;
    }
    return texts(id);
}

int GetResultChoiceCount(int kind) {
    if (kind == 1)
        return int(std::size(kSentChoices));
    if (kind == 2)
        return int(std::size(kReceivedChoices));
    return 0;
}

void GetResultChoices(const TextLoader& texts, RESULTCHOICE* entries, int kind) {
    // A kind other than 1 or 2 picks the received table, but its count of 0 leaves entries
    // untouched.
    const Choice* table = kind == 1 ? kSentChoices : kReceivedChoices;
    const int count = GetResultChoiceCount(kind);
    for (int i = 0; i < count; ++i) {
        const std::string text = texts(table[i].textId);
        // Clearing first and copying at most 255 characters keeps the text terminated.
        std::memset(entries[i].text, 0, sizeof entries[i].text);
        std::strncpy(entries[i].text, text.c_str(), sizeof entries[i].text - 1);
        entries[i].code = table[i].code;
    }
}

} // namespace orvia::faxapp
