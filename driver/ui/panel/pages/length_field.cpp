// The length field.
#include "driver/ui/panel/pages/length_field.h"

#include "driver/ui/panel/pages/decimal_text.h"
#include "driver/ui/panel/pages/layout_rules.h"

#include "platform/base/text.h"

#include <cstdio>
#include <string>

namespace orvia::panel {

// The caller sets `millimetres` before this call, because the scale, range, formats and text limit
// all follow from it.
void LengthField::Setup(CWnd* dialog, int editId, int spinId, int rangeId, double maximumLength,
                        short resolution, WORD dots, HINSTANCE resources) {
    edit.SubclassDlgItem(UINT(editId), dialog);
    spin.SubclassDlgItem(UINT(spinId), dialog);
    spin.SetBuddy(&edit);
    minimum = 0;
    maximum = maximumLength;
    // The spin counts whole millimetres or tenths of an inch, so a maximum of 2 inches becomes a
    // spin range of 0 to 20.
    scale = millimetres ? 1 : 10;
    spin.SetRange32(int(minimum * scale), int(maximum * scale));
    char format[64] = {};
    ::LoadString(resources, millimetres ? 4551 : 4552, format, sizeof format);
    std::string pattern = *format ? format : (millimetres ? "(%d - %d mm)" : "(%.1f - %.1f in.)");
    char range[128] = {};
    if (millimetres) {
        std::snprintf(range, sizeof range, pattern.c_str(), int(minimum), int(maximum));
    } else {
        std::snprintf(range, sizeof range, pattern.c_str(), minimum, maximum);
    }
    value.separator = UserDecimalSeparator();
    dialog->SetDlgItemText(
        rangeId,
        base::utf16ToUtf8(LocalizeDecimalPoint(base::utf8ToUtf16(range), value.separator)).c_str());
    value.resolution = resolution < 1 ? 600 : resolution;
    edit.separator = value.separator;
    if (millimetres) {
        value.millimeterFormat = "%d";
        edit.integerOnly = 1;
        // Two characters hold a whole number up to 99; the inch limit below leaves one digit on
        // each side of the separator.
        edit.SetLimitText(2);
    } else {
        value.inchFormat = "%.1f";
        edit.SetLimitText(UINT(value.separator.size() + 2));
    }
    // Comes last because the text it shows depends on the resolution, separator and format set
    // above.
    ShowDots(dots);
}

void LengthField::Store(double length) {
    if (millimetres) {
        value.SetMillimeters(length, true);
    } else {
        value.SetInches(length, true);
    }
}

void LengthField::TextChanged() {
    // Until Setup has bound the edit there is no text to read.
    if (!edit.m_hWnd) {
        return;
    }
    value.ReadEdit(&edit, millimetres);
    spin.SetPos32(SpinPositionOf(Current(), scale));
}

bool LengthField::Scrolled(CWnd* bar) {
    if (!bar || bar->m_hWnd != spin.m_hWnd || !scale) {
        return false;
    }
    // Position 15 at scale 10 is stored as 1.5; the test above also keeps a zero scale out of this
    // division.
    Store(double(spin.GetPos32()) / scale);
    Show();
    return true;
}

// Only the value is changed, so the caller must call Show to bring the edit into line. With a
// maximum of 2, a typed 3 stores 2 and returns true, while a typed 2 returns false because the
// unadjusted length is compared.
bool LengthField::Clamp() {
    const double typed = Current();
    const double clamped = ClampTypedLength(typed, minimum, maximum);
    Store(clamped);
    return typed < minimum || typed > maximum;
}

void LengthField::ShowDots(std::uint32_t dots) {
    value.dots = dots;
    value.UpdateFromDots();
    // The value can be set from dots before the controls exist; the edit is written only once it
    // is bound.
    if (edit.m_hWnd) {
        Show();
    }
}

} // namespace orvia::panel
