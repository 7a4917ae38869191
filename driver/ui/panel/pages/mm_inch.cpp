/*
 * Holds one length as millimetres, inches and dots, and turns it into edit text and back.
 * SetMillimeters and SetInches cap the value and derive the other units from it; UpdateFromDots
 * goes the other way, so a caller that writes dots has to call it afterwards. ReadEdit parses with
 * the separator the constructor fetched and ends in one of the setters, while UpdateEdit goes
 * through format.
 */
#include "driver/ui/panel/pages/mm_inch.h"

#include "driver/ui/panel/pages/decimal_text.h"
#include "platform/base/text.h"
#include "platform/mfc/controls.h"

#include <clocale>
#include <cstdio>
#include <locale.h>

namespace orvia::panel {

namespace {

// The caps keep the dots of a length within a signed 32-bit range at 600 dots per inch.
constexpr double kMaxMillimeters = 90910130.6;
// At 600 dots per inch this is 2147483400 dots, just under 2147483647; the millimetre cap is the
// same length times 25.4.
constexpr double kMaxInches = 3579139.0;

} // namespace

CMMInch::CMMInch() {
    GetDecimalSeparator(separator);
}

bool CMMInch::GetDecimalSeparator(std::u16string& s) {
    return GetUserDecimalSeparator(s);
}

void CMMInch::SetMillimeters(double value, bool updateOthers) {
    millimeters = value > kMaxMillimeters ? kMaxMillimeters : value;
    if (updateOthers) {
        inches = millimeters / 25.4;
        // Adding 0.5 rounds to the nearest dot: 210 mm at 600 dpi is 4960.63, stored as 4961.
        dots = std::uint32_t(std::int64_t(dpi() * millimeters / 25.4 + 0.5));
    }
}

void CMMInch::SetInches(double value, bool updateOthers) {
    inches = value > kMaxInches ? kMaxInches : value;
    // Dots follow the inches whatever updateOthers says, and the fraction is dropped: 740.7
    // becomes 740.
    dots = std::uint32_t(std::int64_t(dpi() * inches));
    if (updateOthers)
        millimeters = inches * 25.4;
}

void CMMInch::UpdateFromDots() {
    millimeters = dots * 25.4 / dpi();
    inches = double(dots) / dpi();
}

double CMMInch::GetValue(bool mm) const {
    return (mm ? millimeters : inches) + 0.00001;
}

std::u16string CMMInch::format(const std::string& fmt, double value) const {
    char buf[64] = {};
    // Formatted with the point, whatever locale the program runs in; the user's separator is
    // put in afterwards.
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    // uselocale switches the calling thread only, and the old locale must be put back before
    // returning.
    locale_t previous = uselocale(c);
    // Integer conversions get the rounded value, as a 32-bit number with "l", else 16-bit.
    if (fmt.find_first_of("diuoxX") != std::string::npos) {
        const long rounded = long(value + 0.5);
        if (fmt.find('l') != std::string::npos)
            std::snprintf(buf, sizeof buf, fmt.c_str(), long(std::int32_t(rounded)));
        else
            std::snprintf(buf, sizeof buf, fmt.c_str(), int(std::int16_t(rounded)));
    } else {
        std::snprintf(buf, sizeof buf, fmt.c_str(), value);
    }
    uselocale(previous);
    return LocalizeDecimalPoint(base::utf8ToUtf16(buf), separator);
}

std::u16string CMMInch::FormatMillimeters() const {
    return format(millimeterFormat, millimeters);
}

std::u16string CMMInch::FormatInches() const {
    return format(inchFormat, inches);
}

bool CMMInch::UpdateEdit(CEdit* edit, bool mm) const {
    if (!edit || !edit->GetSafeHwnd())
        return false;
    const std::string wanted = base::utf16ToUtf8(mm ? FormatMillimeters() : FormatInches());
    CString now;
    edit->GetWindowText(now);
    // Equal text is left alone, so a refresh causes no change notification.
    if (std::string(LPCSTR(now)) == wanted)
        return false;
    edit->SetWindowText(wanted.c_str());
    return true;
}

bool CMMInch::ReadEdit(CEdit* edit, bool mm) {
    if (!edit || !edit->GetSafeHwnd())
        return false;
    CString now;
    edit->GetWindowText(now);
    const double v =
        ParseDecimal(CanonicalizeDecimalPoint(base::utf8ToUtf16(LPCSTR(now)), separator));
    if (mm)
        SetMillimeters(v, true);
    else
        SetInches(v, true);
    return true;
}

} // namespace orvia::panel
