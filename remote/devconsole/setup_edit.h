// The rules of editing one setup item, without a window: which editor an item gets, the time
// picture of the clock without seconds, address and range texts, and the check that keeps the
// access codes of items 306, 322, 434 and 435 from containing one another.
#pragma once

#include "remote/devconsole/device_data.h"

#include <array>
#include <functional>
#include <string>

namespace orvia::devconsole {

// Setup item numbers n (the device data item is 0xD000 + 4 * n).
inline constexpr int kClockItem = 101, kPasswordItem = 155, kAddressModeItem = 500;
inline constexpr int SetupItemNumber(int n) {
    return 0xD000 + 4 * n;
}
// n of a device data item number; -1 for a number that is not a setup item's.
int SetupItemOf(int number);

enum class SetupEditor {
    Choice,     // the option list
    Text,       // one text field
    Password,   // old, new and confirmed password
    Address,    // the IP address control
    CodeChoice, // the option list and the first sub-item's code
    Number,     // a number field with its spin and range
};

struct SetupEditorSpec {
    SetupEditor editor;
    int filterKind; // of the text or code field; 0: none
    int maximum;    // characters; 0: none
};

// The editor of item n whose type is `type`.
SetupEditorSpec EditorForItem(int n, int type);

// The clock's time picture without seconds: the separator in front of the first "s" (the text
// between the hour and the minutes, at most 4 characters) goes with that "s", or only the "s"
// when it stands first; then one more "s", if any, goes too.
std::string TimePictureWithoutSeconds(const std::string& picture);

// Up to four decimal numbers separated by "." in the first 16 characters; a missing number is 0.
std::array<BYTE, 4> ParseAddressText(const std::string& text);

// A number item's range text "lowest...highest": false without "...". `highestText` is the
// text after "...", whose length is the field's maximum.
bool ParseNumberRange(const std::string& text, int& lowest, int& highest, std::string& highestText);

// The range label: `format`'s one "%s" replaced by the range text with " - " for "...". A
// format without exactly one "%s" shows the range text alone.
std::string RangeLabel(const std::string& format, const std::string& range);

// Whether `code` may become the first sub-item text of item n (306, 322, 434 or 435): long
// enough, and neither containing nor contained in the codes of the items it must not overlap.
// `codeOf` gives another item's code (its first sub-item text), or nullptr when the device has
// no such item; those are left out.
using AccessCodeOf = std::function<const std::string*(int n)>;
bool AccessCodeAccepted(int n, const std::string& code, const AccessCodeOf& codeOf);
// The codes as the device data holds them.
AccessCodeOf AccessCodesOf(CDeviceData& data);

} // namespace orvia::devconsole
