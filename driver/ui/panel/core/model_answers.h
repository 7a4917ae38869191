// Answers derived from the model data and the devmode that many pages share: the paper length
// limit, the sheet orientation of a layout, output-tray numbers, page-order and layout texts,
// punch holes, halftone names, the job-type input fields and the player flags of item 76.
#pragma once

#include "driver/include/drvdevmode.h"
#include "driver/ui/panel/core/installed_options.h"
#include "driver/ui/panel/core/model_binding.h"

#include <cstdint>
#include <string_view>

namespace orvia::panel {

// The longer side (millimetres when metric, else inches) against the model's maximum length;
// 0 without long-paper limits (item 75) or without item 21.
int ExceedsMaxPaperLength(const SpecBinding* b, double width, double height, bool metric);
// The same test for sizes in 0.1 mm, as the devmode holds them.
int ExceedsMaxPaperLength10(const SpecBinding* b, int width, int length);
// The orientation of the physical sheet under the devmode's layout.
int GetLayoutOrientation(const DRVDEVMODEW* dm);
int GetLayoutIconId(const DRVDEVMODEW* dm, int duplex, int bindingMargin);
int OutputTrayToIndex(int trayCode);
int IndexToOutputTray(int bin);
// A finisher table's staple code 1..6 as it stands, anything else 0; its punch codes 1, 2, 3 as
// the punch setting's 2, 3, 1, anything else 0.
std::uint32_t ValidateCode1To6(std::uint32_t code);
std::uint32_t ShiftCode1To3(std::uint32_t code);
int GetPageOrderStringId(int orientation, int pagesPerSheet, int order);
int GetPunchHoleCount(const SpecBinding* b, const CInstalledOptions* options, const DRVDEVMODEW& dm,
                      int punchEdge);

#pragma pack(push, 4)
struct JOBTYPEFIELDRULES {
    std::uint32_t required1;
    std::uint32_t maxLength1;
    std::uint32_t classes1;
    std::uint32_t required2;
    std::uint32_t maxLength2;
    std::uint32_t classes2;
    char label1[32];
    char label2[32];
};
#pragma pack(pop)
static_assert(sizeof(JOBTYPEFIELDRULES) == 88 && offsetof(JOBTYPEFIELDRULES, label1) == 24 &&
              offsetof(JOBTYPEFIELDRULES, label2) == 56);

int GetJobTypeFieldRules(const SpecBinding* b, int jobType, JOBTYPEFIELDRULES* out);
std::uint16_t GetHalftoneStringId(const SpecBinding* b, std::uint16_t halftone);
// Whether the devmode's graphics may use the halftone setting (raster graphics on a model that
// offers it, the halftone or quality record not refusing it), and whether it must.
int IsHalftoneModeUsable(const SpecBinding* b, const DRVDEVMODEW* dm);
int IsHalftoneModeForced(const SpecBinding* b, const DRVDEVMODEW* dm);
int GetSpecKeyFlags(const SpecBinding* b, std::uint32_t* flags);
int HasSpecKeyFlag2(const SpecBinding* b);
int HasSpecKeyFlag1Clear(const SpecBinding* b);
// The model name (item 11) or an alias (item 51) is part of the text.
int MatchesModelName(const SpecBinding* b, std::string_view text);
// The name holds one of the characters a stored name may not contain.
int CheckFileNameChars(std::string_view name);
int IsBlankString(const char* text);

} // namespace orvia::panel
