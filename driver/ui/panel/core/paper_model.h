// Paper, source and tray answers of the model that the pages, the revision and the constraint
// engine share: dimensions, printable limits, the paper geometry record, the effective paper
// size, layout rules and the counts of sources and option trays.
#pragma once

#include "driver/include/drvdevmode.h"
#include "driver/ui/panel/core/model_binding.h"

#include <cstdint>

namespace orvia::panel {

class CUserPaper;

// Width and length in 0.1 mm of a model paper (1..455 but 256); false otherwise.
bool GetPaperSizeDimensions(const SpecBinding* b, int paperId, std::uint16_t* width,
                            std::uint16_t* length);
// The model's default paper for metric or inch users; 1 when the model names none.
std::uint16_t GetDefaultPaperSize(const SpecBinding* b, bool metric);
// Whether a model paper exceeds the printable limits (long paper allowing); user papers never.
bool IsPaperSizeOverLimit(const SpecBinding* b, int paperId);
bool GetPrintableLimits(const SpecBinding* b, std::uint16_t* maxWidth, std::uint16_t* maxLength,
                        bool useLongPaper);
bool GetMinimumPaperLimits(const SpecBinding* b, std::uint16_t* minWidth, std::uint16_t* minLength);
// The 160-byte paper record of a model paper, or one built for a user paper from the limits.
bool GetPaperGeometry(const SpecBinding* b, const CUserPaper* users, int paperId,
                      std::uint8_t (&record)[160]);
// The size in 0.1 mm of the paper the job prints on.
bool GetEffectivePaperSize(const SpecBinding* b, const DRVDEVMODEW& dm, std::uint16_t* width,
                           std::uint16_t* length);
// An output paper size (or the paper, without one) over the printable limits is replaced by the
// printer's stored one, else by the model's default for the devmode's unit.
void ReviseOutputPaperSize(HANDLE printer, const SpecBinding* b, const CUserPaper* users,
                           DRVDEVMODEW& dm);
// An output paper size with no layout gives fit-to-paper (8); fit-to-paper without an output
// paper size gives none.
void ReviseFitToPaperLayout(DRVDEVMODEW& dm);
// The zoom range in percent for the paper at `resolution` dpi (600 when 0).
bool GetZoomRange(const SpecBinding* b, const CUserPaper* users, const DRVDEVMODEW& dm,
                  int resolution, std::uint16_t* minimum, std::uint16_t* maximum);
void OrderPosterGrid(DRVDEVMODEW& dm);
bool IsPosterGridValid(const DRVDEVMODEW* dm);
// 1, 3 and 4 stay; anything else is 2.
int NormalizeCode1To4(int code);

int CountPaperSources(const SpecBinding* b);
int CountOptionTrays(const SpecBinding* b);
int CountInputOptionTrays(const SpecBinding* b);
std::uint16_t GetInputOptionTrayId(const SpecBinding* b, int n);
std::uint16_t GetLargeCapacityTrayId(const SpecBinding* b);
std::uint16_t GetDefaultItem34(const SpecBinding* b);
std::uint16_t GetSourceWord(const SpecBinding* b, std::uint16_t source);
std::uint16_t GetMediaTypeWord(const SpecBinding* b, std::uint16_t media);
bool GetQualityEntry(const SpecBinding* b, std::uint16_t id, std::uint8_t (&entry)[32]);

} // namespace orvia::panel
