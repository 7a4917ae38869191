// Who made a driver devmode: the owner stamps (user, computer, the printer's installation time)
// and the job-information fields a user keeps in the per-user default devmode.
#pragma once

#include "driver/include/drvdevmode.h"
#include "driver/ui/panel/core/model_binding.h"
#include "platform/base/types.h"

#include <cstdint>
#include <string>

namespace orvia::panel {

struct PrinterContext {
    HANDLE printer = nullptr;
    const SpecBinding* binding = nullptr;
};

// Field mask: 0x01 job type, 0x02/0x04/0x08 job ID fields, 0x10 bits 16-17 of the job-info
// flags, 0x20 user name, 0x40 job name, 0x80 department ID with bit 2 of the department flags;
// 0x10000 with 0x80 sets that bit when clearing instead of clearing it.
inline constexpr std::uint32_t kJobInfoAll = 0xFF;
inline constexpr std::uint32_t kJobInfoDeptFlagSet = 0x10000;

// "SOFTWARE\<maker>\PrinterDriver\<model>\<item 14>\<printer>"; false when a part is missing.
bool BuildInstalledTimeKey(const PrinterContext& context, std::string& key);
// The printer's installation time; with `create`, a missing value is written as now.
bool GetInstalledTime(const PrinterContext& context, SYSTEMTIME* time, bool create);
// Copies the masked fields between the private part and the user's own default devmode.
bool LoadJobInfoFromUserDevmode(const PrinterContext& context, DRVPRIVATE* priv,
                                std::uint32_t mask);
bool SaveJobInfoToUserDevmode(const PrinterContext& context, const DRVPRIVATE* priv,
                              std::uint32_t mask);
// What bit 0 clears the user-name stamp, bit 1 the computer-name stamp, bit 2 the masked fields.
void ClearJobFields(DRVPRIVATE& priv, std::uint32_t what, std::uint32_t mask);
// Copies the masked fields from one private part to another.
void CopyJobFields(const DRVPRIVATE& from, DRVPRIVATE& to, std::uint32_t mask);

} // namespace orvia::panel
