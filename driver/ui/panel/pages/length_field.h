// A length typed in an edit with its spin and range text, in the user's unit (millimetres as
// whole numbers, inches with one decimal): the Basic page's duplex margin, the booklet's gutter
// and the poster's overlap.
#pragma once

#include "driver/ui/panel/pages/input_edits.h"
#include "driver/ui/panel/pages/mm_inch.h"

namespace orvia::panel {

struct LengthField {
    CDoubleEdit edit;
    CSpinButtonCtrl spin;
    CMMInch value;
    bool millimetres = false;
    int scale = 10;
    double minimum = 0, maximum = 2;

    // Binds the controls, sets the range (0 .. maximum, in the unit) and shows the dots at the
    // resolution.
    void Setup(CWnd* dialog, int editId, int spinId, int rangeId, double maximumLength,
               short resolution, WORD dots, HINSTANCE resources);
    // The length in the current unit.
    double Current() const { return millimetres ? value.millimeters : value.inches; }
    void Store(double length);
    // The typed text read into the value and the spin moved to it.
    void TextChanged();
    // The spin's position taken as the length and shown; false for another control's scroll.
    bool Scrolled(CWnd* bar);
    // Clamped into the range as on leaving the edit; true when the typed length was outside.
    bool Clamp();
    // Shows the dots at the resolution; the edit is rewritten only when its text differs.
    void ShowDots(std::uint32_t dots);
    void Show() { value.UpdateEdit(&edit, millimetres); }
};

} // namespace orvia::panel
