// Every driver devmode that enters the UI module is revised before anything uses it: filled
// with the model's defaults (mode 1) or merged into a valid devmode of this printer (mode 2).
// devmodefix does the model's part on the narrow form; the UI adds the owner stamps, the
// installed options, the private fields, the constraints and the EMF decision.
#pragma once

#include "driver/include/drvdevmode.h"
#include "driver/ui/panel/core/feature_tests.h"
#include "driver/ui/panel/core/model_binding.h"
#include "platform/base/types.h"

#include <string>

namespace orvia::panel {

class CKinsokuList;
class CUserPaper;

inline constexpr DWORD kReviseFill = 1;
inline constexpr DWORD kReviseMerge = 2;

// What one revision works with; nothing is owned.
struct ReviseContext {
    HANDLE printer = nullptr;
    const SpecBinding* binding = nullptr;
    const FeatureContext* features = nullptr;
    CKinsokuList* list = nullptr;
    const CUserPaper* users = nullptr;
    std::string port;
};

// The export's work: the helper of the printer's data file, the installed options and (mode 2)
// the user papers and constraint list, made for this one call. 1157 without the helper.
DWORD UiReviseDevmodeEx(HANDLE printer, const void* dataFile, const DRVDEVMODEW* source,
                        DRVDEVMODEW* target, DWORD mode);
// 0 without a binding or target; else devmodefix's answer (13 without a data file) after every
// step of the UI has run.
DWORD ReviseUiDevmode(const ReviseContext& context, const DRVDEVMODEW* source, DRVDEVMODEW* target,
                      DWORD mode);
// devmodefix alone: 8 without a target, 1157 without the module, 127 without its export.
DWORD ReviseWithHelper(const SpecBinding* binding, const CUserPaper* users,
                       const DRVDEVMODEW* source, DRVDEVMODEW* target, DWORD mode);
// The incoming paper choice made one the model or the user's papers know, sized from them.
void ReviseSourcePaper(const SpecBinding* binding, const CUserPaper* users, DEVMODEA& source,
                       const DRVDEVMODEA& defaults);
void ReviseOwnerStamps(const ReviseContext& context, const DRVDEVMODEW* source, DRVDEVMODEW& target,
                       DWORD mode);
std::uint32_t GetJobInfoFlags(const SpecBinding* binding, std::uint32_t flags);
void ReviseUiPrivateFields(const ReviseContext& context, DRVDEVMODEW& target, DWORD mode);
// Whether the job is recorded as EMF for the driver's own page processing (bit 0 of P+40).
int ReviseEmfFlag(DRVDEVMODEW& target);
bool IsDriverDevmode(const DRVDEVMODEW& dm);
// Another shape of devmode in the driver's: its public part (as far as `held` reaches, at most
// 220 bytes) and its private part only when that is the driver's; `hadPrivate` says which.
DRVDEVMODEW CopyIntoDriverShape(const DEVMODEW* dm, std::size_t held, bool& hadPrivate);
// A source without the driver's private part takes the defaults' (or their signature and
// capability words) so that the merge keeps its public settings.
void AdoptDefaultsPrivate(DRVDEVMODEW& source, bool hadPrivate, const DRVDEVMODEW& defaults);
// The driver's defaults for the printer.
bool BuildDefaultDevmode(HANDLE printer, const void* dataFile, DRVDEVMODEW* out);

} // namespace orvia::panel
