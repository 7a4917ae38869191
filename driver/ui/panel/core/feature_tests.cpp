/*
 * Answers whether a feature can be used by combining the model's records with the options
 * installed on the printer. Each test reads a record through querySpec, looks at its flag bits,
 * and where the record carries requirement flags passes them to CheckOptionRequirement. That
 * function in turn relies on the duplex, output unit, HDD and memory tests, which match record
 * entries against the option list. Nothing is cached, so a changed option shows in the next call.
 * InstallTrayOption is the one function here that changes the option list.
 */
#include "driver/ui/panel/core/feature_tests.h"

#include <vector>

namespace orvia::panel {

namespace {

using Buf = std::vector<std::uint8_t>;

// These bits are tested in the flags byte at offset 8 of both the output unit and the amount
// entries.
constexpr std::uint32_t kOptional = 1;
constexpr std::uint32_t kStandard = 2;
constexpr std::uint16_t kNoOutputUnit = 99;
constexpr std::size_t kOutputUnitEntry = 24;
constexpr std::size_t kAmountEntry = 16;

// A failed query and an empty answer are treated alike, so callers may read the first byte after
// true.
bool ask(const SpecBinding* b, int item, int sub, int type, Buf& out, DWORD* count = nullptr) {
    return querySpec(b, item, sub, type, out, count) == 0 && !out.empty();
}

// `i` counts 32-bit words, not bytes: index 3 reads at byte 12.
std::uint32_t u32(const Buf& b, std::size_t i) {
    return readAt<std::uint32_t>(b, 4 * i);
}

// The number of whole entries an answer holds: the reported count, bounded by its size.
std::size_t entries(const Buf& b, DWORD count, std::size_t entrySize) {
    // A count of 5 with 40 bytes of 16-byte entries gives 2, which keeps the loops inside the
    // buffer.
    return std::min<std::size_t>(count, b.size() / entrySize);
}

// Without an option list nothing counts as installed.
bool installed(const FeatureContext& c, std::uint16_t kind, std::uint16_t id) {
    if (!c.options)
        return false;
    const OPTIONENTRY* e = c.options->Lookup(kind, id);
    return e && e->installed;
}

bool anyInstalled(const FeatureContext& c, std::uint16_t kind) {
    if (!c.options)
        return false;
    for (const auto& e : c.options->Entries())
        if (e.kind == kind && e.installed)
            return true;
    return false;
}

// Items 35 and 36: is there a unit, optional with any option of the kind installed or standard.
bool unitAvailable(const FeatureContext& c, std::uint16_t kind) {
    // `kind` serves both as the item number asked for and as the kind in the option list.
    Buf b;
    DWORD n = 0;
    if (!ask(c.binding, kind, 0, 2, b, &n))
        return false;
    for (std::size_t i = 0; i < entries(b, n, kAmountEntry); ++i) {
        std::uint8_t flags = b[kAmountEntry * i + 8];
        // The entry's own id is not compared here; one installed option of the kind is enough.
        // unitTotal is stricter and looks up each id.
        if ((flags & kOptional) && anyInstalled(c, kind))
            return true;
        if (flags & kStandard)
            return true;
    }
    return false;
}

// The base value plus every standard entry and every optional one that is installed.
std::uint32_t unitTotal(const FeatureContext& c, std::uint16_t kind) {
    Buf b;
    // An entry holds its id at byte 0, its amount at 4 and its flags at 8. With a base of 64, a
    // standard 32 and an optional 128 that is not installed, the total is 96. If the entries
    // cannot be read, the base value stands alone.
    std::uint32_t total = ask(c.binding, kind, 0, 1, b) ? u32(b, 0) : 0;
    DWORD n = 0;
    if (!ask(c.binding, kind, 0, 2, b, &n))
        return total;
    for (std::size_t i = 0; i < entries(b, n, kAmountEntry); ++i) {
        std::size_t at = kAmountEntry * i;
        std::uint8_t flags = b[at + 8];
        if ((flags & kStandard) ||
            ((flags & kOptional) && installed(c, kind, readAt<std::uint16_t>(b, at))))
            total += readAt<std::uint32_t>(b, at + 4);
    }
    return total;
}

std::uint32_t duplexWord(const SpecBinding* b, std::size_t i) {
    Buf r;
    return ask(b, 25, 0, 1, r) ? u32(r, i) : 0;
}

// The job-type and collation records: {u32 flags, u32 requirement flags}.
bool flaggedWithRequirement(const FeatureContext& c, int item) {
    Buf r;
    // Bit 0 of the first word says the model has the feature; without it the requirement is not
    // looked at.
    if (!ask(c.binding, item, 0, 1, r) || !(u32(r, 0) & 1))
        return false;
    return CheckOptionRequirement(c, u32(r, 1));
}

} // namespace

// Every set bit has to be met, and flags of 0 always pass. Flags 6 with a memory amount of 64 need
// a duplex unit and an installed total of at least 64.
bool CheckOptionRequirement(const FeatureContext& c, std::uint32_t flags,
                            const OptionRequirement* amounts) {
    if ((flags & 4) && !IsDuplexUnitInstalled(c))
        return false;
    if (flags & 1) {
        // An amount is compared only when its bit in `given` is set; otherwise the presence of a
        // unit is enough.
        bool ok = amounts && (amounts->given & 1) ? GetTotalOptionValue35(c) >= amounts->hdd
                                                  : IsHddUnitAvailable(c);
        if (!ok)
            return false;
    }
    if (flags & 2) {
        // The same choice for memory, where the duplex tests do supply an amount.
        bool ok = amounts && (amounts->given & 2) ? GetInstalledMemory(c) >= amounts->memory
                                                  : IsMemoryOptionAvailable(c);
        if (!ok)
            return false;
    }
    if ((flags & 8) && !IsAnyOutputUnitAvailable(c))
        return false;
    return true;
}

bool IsDuplexUnitInstalled(const FeatureContext& c) {
    // Bit 0 means an optional unit, which must be installed; bit 1 is sufficient without any
    // option.
    std::uint32_t flags = duplexWord(c.binding, 0);
    if ((flags & 1) && anyInstalled(c, kOptDuplex))
        return true;
    return flags & 2;
}

bool IsAnyOutputUnitAvailable(const FeatureContext& c) {
    Buf b;
    DWORD n = 0;
    if (!ask(c.binding, 27, 0, 1, b, &n))
        return false;
    for (std::size_t i = 0; i < entries(b, n, kOutputUnitEntry); ++i) {
        std::size_t at = kOutputUnitEntry * i;
        std::uint16_t id = readAt<std::uint16_t>(b, at);
        std::uint8_t flags = b[at + 8];
        // Id 99 is skipped before its flags are read, so even a standard entry with that id does
        // not count.
        if (id == kNoOutputUnit)
            continue;
        if (flags & kStandard)
            return true;
        if (flags & kOptional) {
            const OPTIONENTRY* e = c.options ? c.options->Lookup(kOptOutputUnit, id) : nullptr;
            // Only bit 0 is tested, since InstallTrayOption adds the punch and stapler values to
            // the same field.
            if (e && (e->installed & 1))
                return true;
        }
    }
    return false;
}

bool IsHddUnitAvailable(const FeatureContext& c) {
    return unitAvailable(c, kOptHdd);
}

bool IsMemoryOptionAvailable(const FeatureContext& c) {
    return unitAvailable(c, kOptMemory);
}

std::uint32_t GetTotalOptionValue35(const FeatureContext& c) {
    return unitTotal(c, kOptHdd);
}

std::uint32_t GetInstalledMemory(const FeatureContext& c) {
    return unitTotal(c, kOptMemory);
}

// Looks at the model's record only; IsDuplexAvailable also checks the requirements.
bool HasDuplexBuiltinFlag(const FeatureContext& c) {
    return duplexWord(c.binding, 0) & 3;
}

bool HasDuplexOptionFlag(const FeatureContext& c) {
    return duplexWord(c.binding, 0) & 0xC;
}

bool IsDuplexAvailable(const FeatureContext& c) {
    Buf r;
    if (!ask(c.binding, 25, 0, 1, r) || !(u32(r, 0) & 3))
        return false;
    // For bits 0 and 1 the requirement flags are word 1 and the memory amount word 3. `given` is
    // 2, so an HDD requirement is checked by presence.
    OptionRequirement need{2, u32(r, 3), 0};
    return CheckOptionRequirement(c, u32(r, 1), &need);
}

bool IsDuplexOptionAvailable(const FeatureContext& c) {
    Buf r;
    if (!ask(c.binding, 25, 0, 1, r) || !(u32(r, 0) & 0xC))
        return false;
    // Bits 2 and 3 have their own pair: requirement flags in word 2 and the memory amount in word
    // 4.
    OptionRequirement need{2, u32(r, 4), 0};
    return CheckOptionRequirement(c, u32(r, 2), &need);
}

bool IsBookletAvailable(const FeatureContext& c) {
    Buf r;
    if (!ask(c.binding, 29, 0, 1, r) || !(u32(r, 0) & 1))
        return false;
    // Mode bits 0 and 1 need either form of duplex, and bit 2 needs bit 0 of item 28. A mode of 5
    // therefore needs both, and the requirement in word 3 comes on top.
    const std::uint32_t mode = u32(r, 2);
    if ((mode & 3) && !IsDuplexAvailable(c) && !IsDuplexOptionAvailable(c))
        return false;
    if (mode & 4) {
        Buf nup;
        if (!ask(c.binding, 28, 0, 1, nup) || !(nup[0] & 1))
            return false;
    }
    return CheckOptionRequirement(c, u32(r, 3));
}

bool IsCollateAvailable(const FeatureContext& c) {
    return flaggedWithRequirement(c, 38);
}
bool IsCheckThenPrintAvailable(const FeatureContext& c) {
    return flaggedWithRequirement(c, 60);
}
bool IsMailboxAvailable(const FeatureContext& c) {
    return flaggedWithRequirement(c, 73);
}
bool IsSecureMailboxAvailable(const FeatureContext& c) {
    return flaggedWithRequirement(c, 74);
}
bool IsMemoryPrintAvailable(const FeatureContext& c) {
    return flaggedWithRequirement(c, 61);
}
bool IsConfidentialPrintAvailable(const FeatureContext& c) {
    return flaggedWithRequirement(c, 62);
}

// A source listed in item 24 is there without any option; one that is not listed has to be an
// installed tray option.
bool IsPaperSourceAvailable(const FeatureContext& c, std::uint16_t source) {
    Buf b;
    DWORD n = 0;
    if (ask(c.binding, 24, 0, 1, b, &n))
        for (std::size_t i = 0; i < entries(b, n, 4); ++i)
            if (readAt<std::uint16_t>(b, 4 * i) == source)
                return true;
    return installed(c, kOptTray, source);
}

bool IsOptionKindOffered(const SpecBinding* b, std::uint16_t kind) {
    Buf r;
    DWORD n = 0;
    if (!ask(b, 37, kind, 2, r, &n))
        return false;
    // The kind is compared again in each entry, and bit 0 of the flags byte must be set as well.
    for (std::size_t i = 0; i < entries(r, n, 16); ++i)
        if (readAt<std::uint16_t>(r, 16 * i) == kind && (r[16 * i + 8] & 1))
            return true;
    return false;
}

bool HasDuplexFlag16(const SpecBinding* b) {
    return duplexWord(b, 0) & 0x10;
}
bool HasDuplexFlag100(const SpecBinding* b) {
    return duplexWord(b, 0) & 0x100;
}

bool IsSourceFlagClear(const SpecBinding* b) {
    Buf r;
    // A missing answer counts as a clear flag and gives true.
    return !ask(b, 22, 0, 8, r) || !(r[0] & 1);
}

bool HasFeatureBits79(const SpecBinding* b) {
    Buf r;
    return ask(b, 79, 0, 1, r) && (u32(r, 0) & 7);
}

bool TestFrontCoverFlags(const SpecBinding* b, std::uint32_t mask) {
    Buf r;
    // Word 2 holds the front cover flags and word 4 the back cover flags. Any one bit of `mask` is
    // enough, and a mask of 0 gives false.
    return ask(b, 57, 0, 2, r) && (u32(r, 2) & mask);
}

bool TestBackCoverFlags(const SpecBinding* b, std::uint32_t mask) {
    Buf r;
    return ask(b, 57, 0, 2, r) && (u32(r, 4) & mask);
}

bool HasSpecModule15(const SpecBinding* b) {
    Buf r;
    // Only the success of the query counts; the content of the entry is not looked at.
    return querySpec(b, 7, 15, 1, r) == 0;
}

bool InstallTrayOption(const FeatureContext& c, std::uint16_t id, bool punch, bool stapler) {
    OPTIONENTRY* e = c.options ? c.options->Lookup(kOptOutputUnit, id) : nullptr;
    if (!e)
        return false;
    // Assigning 1 drops punch and stapler values from an earlier call, so the additions below
    // cannot pile up.
    e->installed = 1;
    Buf r;
    // The two unit numbers at bytes 48 and 50 need 52 bytes.
    if (querySpec(c.binding, 27, id, 3, r) != 0 || r.size() < 52)
        return false;
    const std::uint16_t punchUnit = readAt<std::uint16_t>(r, 48);
    const std::uint16_t staplerUnit = readAt<std::uint16_t>(r, 50);
    // A unit number of 1 is added without being asked for and 65535 is never added. Any other
    // number, such as 7, is added only when the caller asks for it.
    if (punchUnit == 1 || (punchUnit < 65535 && punch))
        e->installed += kPunchInstalled;
    if (staplerUnit == 1 || (staplerUnit < 65535 && stapler))
        e->installed += kStaplerInstalled;
    return true;
}

} // namespace orvia::panel
