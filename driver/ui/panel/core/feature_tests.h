// The model's features as the pages and the revision ask for them: model records combined with
// the printer's installed options. Every missing answer counts as "not available".
#pragma once

#include "driver/ui/panel/core/installed_options.h"
#include "driver/ui/panel/core/model_binding.h"

#include <cstdint>

namespace orvia::panel {

struct FeatureContext {
    const SpecBinding* binding = nullptr;
    CInstalledOptions* options = nullptr; // may be null: no option is installed
};

// Amounts a requirement is checked against (the duplex tests give a memory amount).
struct OptionRequirement {
    std::uint32_t given = 0; // bit 0 an HDD amount, bit 1 a memory amount
    std::uint32_t memory = 0;
    std::uint32_t hdd = 0;
};

// Requirement flags: 4 duplex unit, 1 HDD (amount), 2 memory (amount), 8 an output unit.
bool CheckOptionRequirement(const FeatureContext& c, std::uint32_t flags,
                            const OptionRequirement* amounts = nullptr);

bool IsDuplexUnitInstalled(const FeatureContext& c);
bool IsAnyOutputUnitAvailable(const FeatureContext& c);
bool IsHddUnitAvailable(const FeatureContext& c);
bool IsMemoryOptionAvailable(const FeatureContext& c);
std::uint32_t GetTotalOptionValue35(const FeatureContext& c);
std::uint32_t GetInstalledMemory(const FeatureContext& c);
bool HasDuplexBuiltinFlag(const FeatureContext& c);
bool HasDuplexOptionFlag(const FeatureContext& c);
bool IsDuplexAvailable(const FeatureContext& c);
bool IsDuplexOptionAvailable(const FeatureContext& c);
bool IsBookletAvailable(const FeatureContext& c);
bool IsCollateAvailable(const FeatureContext& c);
bool IsCheckThenPrintAvailable(const FeatureContext& c);
bool IsMailboxAvailable(const FeatureContext& c);
bool IsSecureMailboxAvailable(const FeatureContext& c);
bool IsMemoryPrintAvailable(const FeatureContext& c);
bool IsConfidentialPrintAvailable(const FeatureContext& c);
bool IsPaperSourceAvailable(const FeatureContext& c, std::uint16_t source);

bool IsOptionKindOffered(const SpecBinding* b, std::uint16_t kind);
bool HasDuplexFlag16(const SpecBinding* b);
bool HasDuplexFlag100(const SpecBinding* b);
bool IsSourceFlagClear(const SpecBinding* b);
bool HasFeatureBits79(const SpecBinding* b);
bool TestFrontCoverFlags(const SpecBinding* b, std::uint32_t mask);
bool TestBackCoverFlags(const SpecBinding* b, std::uint32_t mask);
bool HasSpecModule15(const SpecBinding* b);

// Installs output unit `id` with its built-in punch and stapler, and the optional ones asked
// for; false when the model has no record of that unit.
bool InstallTrayOption(const FeatureContext& c, std::uint16_t id, bool punch, bool stapler);

} // namespace orvia::panel
