/*
 * Builds the list of optional equipment by laying the printer's stored state, or the model's
 * defaults, over the entries the model describes. The model decides which options exist; stored
 * data can only change their installed field. CInstalledOptions builds the list once on
 * construction and then hands out pointers into it, so edits made through them take effect at once
 * in memory and reach the printer data only through Write. Rebuilding the list, as RestoreDefaults
 * does, invalidates such pointers. The paper tray change setting travels with the list but is read
 * and written only for models that have it.
 */
#include "driver/ui/panel/core/installed_options.h"

#include <cstring>

namespace orvia::panel {

namespace {

constexpr std::size_t kOptionSpecEntry = 16; // item 37 entry
constexpr std::size_t kTrayUnitEntry = 32;   // item 26 unit entry
constexpr std::size_t kUnitTrayIds = 24;
// (32 - 24) / 2 = 4 tray ids fit in a unit entry.
constexpr std::size_t kMaxUnitTrays = (kTrayUnitEntry - kUnitTrayIds) / 2;

// Tray and memory entries are only ever switched on here, so equipment that item 37 already marks
// as installed stays so unless the memory limit removes it.
void applyDefaults(std::vector<OPTIONENTRY>& list, const SpecBinding* b) {
    std::vector<std::uint8_t> buf;
    for (auto& e : list) {
        switch (e.kind) {
        case kOptTray:
            if (querySpec(b, kOptTray, e.id, 2, buf) == 0 && (readAt<std::uint8_t>(buf, 4) & 2))
                e.installed = 1;
            break;
        case kOptMemory:
            if (querySpec(b, kOptMemory, e.id, 2, buf) == 0 && (readAt<std::uint8_t>(buf, 8) & 2)) {
                e.installed = 1;
                // Passes this entry itself as the one just changed, so the limit may uninstall
                // other memory options but not this one.
                LimitMemoryOptions(list.data(), list.size(), &e, b);
            }
            break;
        case kOptDeptCounter:
            // Cleared first because for this kind the model's own flag alone decides, whatever
            // item 37 said.
            e.installed = 0;
            if (querySpec(b, kOptDeptCounter, 0, 2, buf) == 0 && (readAt<std::uint8_t>(buf, 0) & 4))
                e.installed = 1;
            break;
        default:
            break;
        }
    }
}

// The stored installed fields, matched by kind and id; anything unmatched is ignored.
DWORD applyStored(PrinterData* printer, std::vector<OPTIONENTRY>& list, DWORD storedSize) {
    std::vector<std::uint8_t> stored;
    try {
        stored.assign(storedSize, 0);
    } catch (...) {
        // The size comes from the printer data, so a failed allocation is reported as an error
        // instead of escaping as an exception. The caller still fills in the unit types and
        // returns this code with the list.
        return 122;
    }
    DWORD type = 0, needed = 0;
    if (printer->get("InstallOption", &type, stored.data(), storedSize, &needed) != 0)
        return 0;
    // The second read may report a different size than the first, so only bytes that are both
    // reported and in the buffer count, in whole entries.
    std::size_t n = std::min<std::size_t>(needed, storedSize) / sizeof(OPTIONENTRY);
    for (std::size_t i = 0; i < n; ++i) {
        OPTIONENTRY s;
        std::memcpy(&s, stored.data() + i * sizeof s, sizeof s);
        for (auto& e : list)
            if (e.kind == s.kind && e.id == s.id) {
                // Only this field is taken over; the spec value and unit type come from the model.
                e.installed = s.installed;
                break;
            }
    }
    return 0;
}

// Each unit entry names its type and the trays it holds; the type is copied to the list entry of
// each such tray. If the query fails, the unit types stay 0.
void applyUnitTypes(std::vector<OPTIONENTRY>& list, const SpecBinding* b) {
    std::vector<std::uint8_t> units;
    DWORD count = 0;
    if (querySpec(b, kOptTray, 0, 2, units, &count))
        return;
    std::size_t n = std::min<std::size_t>(count, units.size() / kTrayUnitEntry);
    for (std::size_t u = 0; u < n; ++u) {
        std::size_t base = u * kTrayUnitEntry;
        auto type = readAt<std::uint16_t>(units, base);
        // The unit's own tray count is capped at 4, so a larger count cannot make the loop read
        // into the next unit's entry.
        std::size_t trays =
            std::min<std::size_t>(readAt<std::uint16_t>(units, base + 14), kMaxUnitTrays);
        for (std::size_t t = 0; t < trays; ++t) {
            auto id = readAt<std::uint16_t>(units, base + kUnitTrayIds + 2 * t);
            for (auto& e : list)
                if (e.kind == kOptTray && e.id == id) {
                    e.unitType = type;
                    break;
                }
        }
    }
}

// The order matters: the entries must exist before a state can be laid over them. An error before
// that point leaves the list empty.
DWORD buildList(PrinterData* printer, std::vector<OPTIONENTRY>& list, const SpecBinding* b,
                bool useStored) {
    list.clear();
    if (!b)
        return 13;
    if (!b->query)
        return 127;
    std::vector<std::uint8_t> spec;
    DWORD count = 0;
    if (DWORD e = querySpec(b, 37, 0, 2, spec, &count))
        return e;
    // Both the reported count and the bytes received limit the loop: a count of 10 with 96 bytes
    // gives 6 entries.
    std::size_t n = std::min<std::size_t>(count, spec.size() / kOptionSpecEntry);
    list.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t base = i * kOptionSpecEntry;
        OPTIONENTRY e{};
        e.kind = readAt<std::uint16_t>(spec, base);
        e.id = readAt<std::uint16_t>(spec, base + 2);
        e.specValue = readAt<std::uint16_t>(spec, base + 4);
        // Bit 1 of the flags means standard equipment: flags of 2 give 1, flags of 1 give 0.
        e.installed = (readAt<std::uint32_t>(spec, base + 8) >> 1) & 1;
        list.push_back(e);
    }

    DWORD result = 0;
    DWORD type = 0, storedSize = 0;
    // Asking without a buffer returns "more data" when there is a value to fetch; any other answer
    // leads to the defaults.
    bool stored = useStored && printer &&
                  printer->get("InstallOption", &type, nullptr, 0, &storedSize) == kErrorMoreData;
    if (!stored)
        applyDefaults(list, b);
    else
        result = applyStored(printer, list, storedSize);
    applyUnitTypes(list, b);
    return result;
}

} // namespace

DWORD ReadInstallOption(PrinterData* printer, std::vector<OPTIONENTRY>& entries,
                        const SpecBinding* binding) {
    return buildList(printer, entries, binding, true);
}

DWORD WriteInstallOption(PrinterData* printer, const OPTIONENTRY* entries, std::size_t count) {
    if (!entries || !printer)
        return 13;
    // The size is in bytes, 16 per entry, and is also what "InstallOptionSize" holds.
    DWORD size = static_cast<DWORD>(count * sizeof(OPTIONENTRY));
    printer->set("InstallOptionSize", kRegDword, &size, sizeof size);
    return printer->set("InstallOption", kRegBinary, entries, size);
}

int LimitMemoryOptions(OPTIONENTRY* entries, std::size_t count, const OPTIONENTRY* changed,
                       const SpecBinding* b) {
    if (!entries || !changed || changed->kind != kOptMemory)
        return 1;
    std::vector<std::uint8_t> buf;
    if (querySpec(b, kOptMemory, 0, 1, buf))
        return 1;
    // Summed in 64 bits, so adding large 32-bit amounts cannot wrap and slip under the maximum.
    std::uint64_t total = readAt<std::uint32_t>(buf, 4);
    const std::uint64_t maximum = readAt<std::uint32_t>(buf, 12);
    // Gets the memory size of one option from the model. An option whose record is unavailable or
    // too short is neither counted nor uninstalled.
    auto amount = [&](const OPTIONENTRY& e, std::uint32_t& out) {
        std::vector<std::uint8_t> rec;
        if (querySpec(b, kOptMemory, e.id, 2, rec) || rec.size() < 8)
            return false;
        out = readAt<std::uint32_t>(rec, 4);
        return true;
    };
    bool over = false;
    for (std::size_t i = 0; i < count && !over; ++i) {
        std::uint32_t a = 0;
        if (entries[i].kind == kOptMemory && entries[i].installed && amount(entries[i], a)) {
            total += a;
            over = total > maximum;
        }
    }
    for (std::size_t i = 0; i < count && over; ++i) {
        OPTIONENTRY& e = entries[i];
        std::uint32_t a = 0;
        // The changed entry is recognised by its address, so `changed` must point into `entries`;
        // a pointer to a copy would not protect it.
        if (e.kind != kOptMemory || !e.installed || &e == changed || !amount(e, a))
            continue;
        e.installed = 0;
        total -= a;
        over = total > maximum;
    }
    return 1;
}

CInstalledOptions::CInstalledOptions(PrinterData* printer, const SpecBinding* binding)
    : m_printer(printer), m_binding(binding) {
    std::vector<std::uint8_t> buf;
    if (querySpec(binding, 79, 0, 1, buf) == 0 && (readAt<std::uint32_t>(buf, 0) & 0x20))
        m_changeTrayEnabled = 1;
    m_error = ReadInstallOption(printer, m_entries, binding);
    // Without a readable stored value the setting keeps its initial 1.
    if (m_changeTrayEnabled && printer) {
        std::uint8_t v = 0;
        DWORD type = 0, needed = 0;
        if (printer->get("ChangePaperTray", &type, &v, 1, &needed) == 0 && needed >= 1)
            m_changeTray = v;
    }
}

// Passes no printer, so stored values are not consulted. They also stay as they are until Write is
// called.
int CInstalledOptions::RestoreDefaults() {
    m_error = buildList(nullptr, m_entries, m_binding, false);
    m_changeTray = m_changeTrayDefault;
    return m_error == 0 ? 1 : 0;
}

OPTIONENTRY* CInstalledOptions::Lookup(std::uint16_t kind, std::uint16_t id) {
    for (auto& e : m_entries)
        if (e.kind == kind && e.id == id)
            return &e;
    return nullptr;
}

// `n` counts from 1 among entries of the kind, installed or not. The decrement runs only when the
// kind matches, so other kinds do not use up the count.
OPTIONENTRY* CInstalledOptions::FindNth(std::uint16_t kind, std::uint32_t n) {
    if (n == 0)
        return nullptr;
    for (auto& e : m_entries)
        if (e.kind == kind && --n == 0)
            return &e;
    return nullptr;
}

// A `unitType` of 65535 or more matches every unit type; uninstalled entries are counted too.
std::uint32_t CInstalledOptions::CountKind(std::uint16_t kind, std::uint32_t unitType) const {
    std::uint32_t n = 0;
    for (const auto& e : m_entries)
        if (e.kind == kind && (unitType >= 65535 || e.unitType == unitType))
            ++n;
    return n;
}

void CInstalledOptions::ClearKind(std::uint16_t kind) {
    for (auto& e : m_entries)
        if (e.kind == kind)
            e.installed = 0;
}

// Looks through the output units from the n-th on and returns the first installed one. Uninstalled
// units count as positions: with units off, on, on, both 1 and 2 give the second and 3 gives the
// third. A request for 0 is treated as 1.
OPTIONENTRY* CInstalledOptions::FindInstalledTray(std::uint32_t n) {
    if (n == 0)
        n = 1;
    std::uint32_t seen = 0;
    for (auto& e : m_entries) {
        if (e.kind != kOptOutputUnit)
            continue;
        if (++seen >= n && e.installed)
            return &e;
    }
    return nullptr;
}

OPTIONENTRY* CInstalledOptions::FindLargeCapacityUnit() {
    for (auto& e : m_entries)
        if (e.kind == kOptTray && e.unitType == kLargeCapacityUnit)
            return &e;
    return nullptr;
}

DWORD CInstalledOptions::Write() {
    // An empty list is still a list: it is stored as an empty value.
    static const OPTIONENTRY kNone{};
    // An empty vector may return a null pointer, which WriteInstallOption refuses with 13; `kNone`
    // only supplies a valid address, and the count of 0 keeps it from being written.
    DWORD e = WriteInstallOption(m_printer, m_entries.empty() ? &kNone : m_entries.data(),
                                 m_entries.size());
    // The tray setting is written only after the list was stored, and its result then becomes the
    // result of the whole call.
    if (e == 0 && m_changeTrayEnabled && m_printer) {
        std::uint8_t v = static_cast<std::uint8_t>(m_changeTray);
        DWORD one = 1;
        m_printer->set("ChangePaperTraySize", kRegDword, &one, sizeof one);
        e = m_printer->set("ChangePaperTray", kRegBinary, &v, 1);
    }
    return e;
}

} // namespace orvia::panel
