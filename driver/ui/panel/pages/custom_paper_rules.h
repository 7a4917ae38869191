// The rules of the custom paper dialogs that need no window: the model's size limits in both
// units, a new paper's starting size, the edited size stored in both units of an entry, the
// clamping of a size to the limits and the texts of the list and the ranges.
#pragma once

#include "driver/ui/panel/core/model_binding.h"
#include "driver/ui/panel/core/user_paper.h"
#include "driver/ui/panel/pages/mm_inch.h"

#include <cstddef>
#include <string>
#include <vector>

namespace orvia::panel {

struct CUSTOMPAPERLIMITS {
    double minWidthMm = 0, maxWidthMm = 0, minLengthMm = 0, maxLengthMm = 0;
    double minWidthIn = 0, maxWidthIn = 0, minLengthIn = 0, maxLengthIn = 0;
};
static_assert(sizeof(CUSTOMPAPERLIMITS) == 64 && offsetof(CUSTOMPAPERLIMITS, minWidthIn) == 32);

inline constexpr int kNormalPaperLimits = 21, kLongPaperLimits = 75;

// The limits of item 21 (normal) or 75 (long paper); false, all zero, when the model lacks it.
bool ReadCustomPaperLimits(const SpecBinding* binding, int item, CUSTOMPAPERLIMITS& limits);
// The most user papers the model allows: item 21 info 5 word 2, else (missing or 0) 10.
std::size_t MaxUserPapers(const SpecBinding* binding);
// A zeroed entry in the user's unit with the size of the model's default paper for it.
USERPAPERENTRY NewUserPaperEntry(const SpecBinding* binding, bool metric);
// The names of the model's own papers (item 20 info 3) through the resources.
std::vector<std::string> FixedPaperNames(const SpecBinding* binding, HINSTANCE resources);

// The editor's size into the entry: the chosen unit's words truncated, the other unit's rounded.
void StoreEditedSize(USERPAPERENTRY& entry, int unit, const CMMInch& width, const CMMInch& length);
// Holds a size inside [min, max] in each unit independently; a value inside stays as it was.
void ClampToLimits(CMMInch& size, double minMm, double maxMm, double minIn, double maxIn);
// Whether the larger side needs the long-paper range (beyond item 21's maximum length).
bool NeedsLongPaper(const SpecBinding* binding, int unit, const CMMInch& width,
                    const CMMInch& length);

// A resource text whose "%.Nf" conversions take the numbers in order ("%%" is a percent sign;
// anything else stands as it is), so a translated text is never used as a format.
std::string FormatDecimals(const std::string& format, const std::vector<double>& values);
// A list line: the name and the size in the entry's unit ("   %s x %s %s" filled with the
// numbers and the unit text), the user's decimal separator in place of the point.
std::string PaperListLine(const USERPAPERENTRY& entry, const std::string& pattern,
                          const std::string& inchUnit, const std::string& mmUnit,
                          const std::u16string& separator);

} // namespace orvia::panel
