// Setup item editing rules: the editor table, the clock's picture, address and range texts and
// the access-code overlap check.
#include "remote/devconsole/setup_edit.h"

#include <cstdio>
#include <cstdlib>

namespace orvia::devconsole {

// Undoes SetupItemNumber: 0xD194 is 0xD000 + 404, so n is 101. A sub-item is written one number
// further; 0xD195 leaves a remainder of 1 and gives -1, so it is not taken for its parent.
int SetupItemOf(int number) {
    if (number < 0xD000 || (number - 0xD000) % 4 != 0)
        return -1;
    return (number - 0xD000) / 4;
}

namespace {
// The filter kinds of the edit fields (FilterRules): the device's characters, a signed number
// text, codes with or without "#", digits, free ASCII text.
constexpr int kDeviceText = 1, kSignedNumber = 12, kCode = 21, kDigits = 22, kCodeStar = 31,
              kFreeText = 41;
} // namespace

// The item number decides before the type, because the type is too coarse: the block parser gives
// type 1 to plain texts and the password alike, and type 0 to code choices as well as ordinary
// option lists.
SetupEditorSpec EditorForItem(int n, int type) {
    switch (n) {
    case 102:
        return {SetupEditor::Text, kDeviceText, 30};
    case 103:
        return {SetupEditor::Text, kSignedNumber, 20};
    case 443:
        return {SetupEditor::Text, kDeviceText, 15};
    case 507:
        return {SetupEditor::Text, kFreeText, 15};
    case kPasswordItem:
        return {SetupEditor::Password, kDigits, 4};
    case 501:
    case 502:
    case 503:
    case 504:
    case 505:
        return {SetupEditor::Address, 0, 0};
    case 306:
    case 322:
        return {SetupEditor::CodeChoice, kCode, 5};
    case 434:
        return {SetupEditor::CodeChoice, kCode, 4};
    case 435:
        return {SetupEditor::CodeChoice, kCodeStar, 4};
    default:
        break;
    }
    // No maximum is set, since the width depends on the range text, which is not passed in;
    // ParseNumberRange hands it out as highestText.
    if (type == 4)
        return {SetupEditor::Number, kDigits, 0};
    return {SetupEditor::Choice, 0, 0};
}

// Traced with "h:mm:ss tt": the first "s" stands at 5 behind the separator ":", so positions 4 and
// 5 go and leave "h:mms tt"; the last step takes the second "s" and gives "h:mm tt".
std::string TimePictureWithoutSeconds(const std::string& picture) {
    std::string out = picture;
    size_t s = out.find('s');
    if (s == std::string::npos)
        return out;
    // The locale's separator: what stands between the hours and the minutes.
    std::string separator = ":";
    size_t hour = out.find_first_of("hH");
    if (hour != std::string::npos) {
        size_t end = out.find_first_not_of(out[hour], hour);
        size_t minute = out.find('m', end == std::string::npos ? out.size() : end);
        if (end != std::string::npos && minute != std::string::npos && minute > end)
            separator = out.substr(end, std::min<size_t>(minute - end, 4));
    }
    // The size test comes first because s is unsigned: with fewer characters before the "s" than
    // the separator has, the subtraction would wrap.
    if (s >= separator.size() &&
        out.compare(s - separator.size(), separator.size(), separator) == 0)
        out.erase(s - separator.size(), separator.size() + 1);
    else
        out.erase(s, 1);
    if (size_t more = out.find('s'); more != std::string::npos)
        out.erase(more, 1);
    return out;
}

// "192.168.1" yields 192, 168, 1, 0. A closing dot puts pos at the text's end, where substr still
// gives an empty part that reads as 0.
std::array<BYTE, 4> ParseAddressText(const std::string& text) {
    std::array<BYTE, 4> out{};
    const std::string head = text.substr(0, std::min<size_t>(text.size(), 16));
    size_t pos = 0;
    for (size_t i = 0; i < 4 && pos <= head.size(); ++i) {
        size_t dot = head.find('.', pos);
        const std::string part =
            head.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
        out[i] = BYTE(std::atoi(part.c_str()));
        if (dot == std::string::npos)
            break;
        pos = dot + 1;
    }
    return out;
}

// "0...99" gives 0, 99 and the text "99"; without the dots the outputs keep their old values.
// Unlike SetupNumberRange, an end without digits reads as 0 here.
bool ParseNumberRange(const std::string& text, int& lowest, int& highest,
                      std::string& highestText) {
    size_t dots = text.find("...");
    if (dots == std::string::npos)
        return false;
    lowest = std::atoi(text.substr(0, dots).c_str());
    highestText = text.substr(dots + 3);
    highest = std::atoi(highestText.c_str());
    return true;
}

std::string RangeLabel(const std::string& format, const std::string& range) {
    std::string shown = range;
    if (size_t dots = shown.find("..."); dots != std::string::npos)
        shown.replace(dots, 3, " - ");
    size_t at = format.find("%s");
    // The first "%" must be that of "%s" and none may follow, so even "100%% %s" falls back to the
    // range alone.
    bool one = at != std::string::npos && format.find('%', at + 2) == std::string::npos &&
               format.find('%') == at;
    if (!one)
        return shown;
    // The text goes in as it stands: never read as a format of its own.
    return format.substr(0, at) + shown + format.substr(at + 2);
}

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Either code may be the longer one: "12" clashes with "312" whichever of them is being edited.
bool Overlap(const std::string& a, const std::string& b) {
    return Contains(a, b) || Contains(b, a);
}

} // namespace

// The lookup holds a reference to data and must not outlive it. The pointer it returns leads into
// the item's sub-item, good only until the setup items are rebuilt.
AccessCodeOf AccessCodesOf(CDeviceData& data) {
    return [&data](int n) -> const std::string* {
        const SETUPITEM* item = data.FindSetupItem(SetupItemNumber(n));
        return item && !item->subItems.empty() ? &item->subItems[0].text : nullptr;
    };
}

bool AccessCodeAccepted(int n, const std::string& code, const AccessCodeOf& codeOf) {
    struct Rule {
        int item;
        size_t minimum;
        std::array<int, 3> others; // 0: none
    };
    // Each pair stands in both items' rows, so a clash is found whichever is edited; a new pair
    // needs both entries. 306 and 322 are not compared with each other.
    static constexpr Rule kRules[] = {
        {306, 1, {434, 435, 0}},
        {322, 1, {434, 435, 0}},
        {434, 2, {306, 322, 435}},
        {435, 2, {306, 322, 434}},
    };
    for (const Rule& rule : kRules) {
        if (rule.item != n)
            continue;
        if (code.size() < rule.minimum)
            return false;
        for (int other : rule.others) {
            if (other == 0)
                continue;
            const std::string* theirs = codeOf(other);
            // An empty code is no code: compared as a text it would be in every code, and two
            // empty codes would refuse each other for ever.
            if (!theirs || theirs->empty())
                continue;
            if (Overlap(code, *theirs))
                return false;
        }
        return true;
    }
    return true;
}

} // namespace orvia::devconsole
