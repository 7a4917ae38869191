/*
 * Works out which optional units a printer has and records the answer in the `installed` field of
 * the entries held by CInstalledOptions. There are two sources: values under a registry key named
 * after the model, or live queries to the device through functions looked up in a loaded module.
 * Both routes end in ApplyDetectedMemory and ApplyDetectedFinisher, which match a raw memory size
 * or finisher name against the model's spec tables. The live route compares the device's
 * description with the model before it changes an option. An answer that is missing generally
 * leaves the options of that kind as they were.
 */
#include "driver/ui/panel/core/auto_config.h"

#include "driver/include/drvdata.h"
#include "driver/ui/panel/core/driver_modules.h"
#include "driver/ui/panel/core/feature_tests.h"
#include "driver/ui/panel/core/model_answers.h"
#include "driver/ui/panel/core/paper_model.h"
#include "driver/ui/panel/core/printer_utils.h"
#include "platform/base/errors.h"
#include "platform/base/module.h"
#include "platform/base/registry.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace orvia::panel {

namespace {

// Record sizes in bytes of two spec tables. A memory record has a 16-bit id at 0, a 32-bit size at
// 4 and flags at 8. A finisher record has its id at 0, a name of up to 40 bytes at 8, and signed
// punch and stapler words at 48 and 50.
constexpr std::size_t kMemoryEntry = 16, kFinisherEntry = 88;
constexpr char kInstalledOption[] = "Installed Option", kNumberOfTray[] = "Number of Tray",
               kInstalledRam[] = "Installed RAM", kFinisherOption[] = "Finisher Option",
               kCapabilities[] = "Capabilities";

// Returns the text up to the first NUL, or the whole answer if it has none. A failed query gives
// an empty string, which OptionHandOverKey takes as a missing name.
std::string specText(const SpecBinding* b, int item) {
    std::vector<std::uint8_t> t;
    if (querySpec(b, item, 0, 1, t) != 0 || t.empty())
        return {};
    return std::string(reinterpret_cast<const char*>(t.data()),
                       strnlen(reinterpret_cast<const char*>(t.data()), t.size()));
}

// True only for a REG_DWORD of exactly four bytes. A short value of another type may still have
// been written into `value`, so callers must use it only after a true result.
bool readDword(HKEY key, const char* name, DWORD& value) {
    DWORD type = 0, size = sizeof value;
    return RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
               ERROR_SUCCESS &&
           type == REG_DWORD && size == sizeof value;
}

// FindNth counts from 1. A model without an entry of this kind is skipped silently, so callers
// need not check first.
void setFirst(CInstalledOptions* o, std::uint16_t kind, bool on) {
    if (OPTIONENTRY* e = o->FindNth(kind, 1))
        e->installed = on ? 1 : 0;
}

// The first optional size of a memory module id at most `limit`, 0 when none.
std::uint32_t optionalSize(const std::vector<std::uint8_t>& table, DWORD count, std::uint16_t id,
                           std::uint32_t limit) {
    // Testing the end of each record against the table size keeps the reads in bounds when `count`
    // promises more records than the table holds.
    for (DWORD i = 0; i < count && (i + 1) * kMemoryEntry <= table.size(); ++i) {
        const std::size_t at = i * kMemoryEntry;
        if (readAt<std::uint16_t>(table, at) == id && (readAt<std::uint32_t>(table, at + 8) & 1)) {
            const std::uint32_t size = readAt<std::uint32_t>(table, at + 4);
            // The first optional record with this id settles the answer: if its size is over the
            // limit, later records with the same id are not tried.
            return size <= limit ? size : 0;
        }
    }
    return 0;
}

} // namespace

// Finds modules that add up to `m`, which is in the same unit as the table sizes. Base memory and
// standard modules are taken off first, then up to two optional modules fill the rest, largest
// first. With m = 1024, a base of 256 and options of 512 and 256, the rest is 768, then 256, then
// 0. Returns 1 only when nothing is left over; a zero `m` changes nothing.
int ApplyDetectedMemory(const SpecBinding* b, CInstalledOptions* o, std::uint32_t m) {
    if (!b || !o || m == 0)
        return 0;
    o->ClearKind(kOptMemory);
    std::vector<std::uint8_t> base, table;
    DWORD count = 0;
    std::uint32_t total = 0;
    if (querySpec(b, MDITEM_MEMORY, 0, 1, base) == 0)
        total = readAt<std::uint32_t>(base, 0);
    querySpec(b, MDITEM_MEMORY, 0, 2, table, &count);
    for (DWORD i = 0; i < count && (i + 1) * kMemoryEntry <= table.size(); ++i) {
        const std::size_t at = i * kMemoryEntry;
        // Flag bit 1 set with bit 0 clear marks a module that counts towards the total without
        // being chosen. Records with bit 0 set are the optional ones that optionalSize accepts.
        if ((readAt<std::uint32_t>(table, at + 8) & 3) != 2)
            continue;
        total += readAt<std::uint32_t>(table, at + 4);
        if (OPTIONENTRY* e = o->Lookup(kOptMemory, readAt<std::uint16_t>(table, at)))
            e->installed = 1;
    }
    // The subtraction is unsigned, so a total above `m` has to be caught here or the rest would
    // wrap to a huge number.
    std::uint32_t rest = total > m ? 0 : m - total;
    for (int round = 0; round < 2 && rest > 0; ++round) {
        OPTIONENTRY* best = nullptr;
        std::uint32_t bestSize = 0;
        for (auto& e : o->Entries()) {
            if (e.kind != kOptMemory || e.installed)
                continue;
            // Passing the rest as the limit means a chosen module cannot exceed it, so the
            // subtraction after the search stays at zero or above. Of equal sizes, the earlier
            // entry wins.
            const std::uint32_t size = optionalSize(table, count, e.id, rest);
            if (size > bestSize) {
                best = &e;
                bestSize = size;
            }
        }
        if (!best)
            break;
        best->installed = 1;
        rest -= bestSize;
    }
    // The rest still equals `m` only if the total was zero and no optional module fitted. The
    // smallest optional module is then marked as the nearest choice, but the rest is not reduced,
    // so the result is still 0.
    if (rest == m) {
        OPTIONENTRY* smallest = nullptr;
        std::uint32_t smallestSize = 0;
        for (auto& e : o->Entries()) {
            if (e.kind != kOptMemory || e.installed)
                continue;
            const std::uint32_t size = optionalSize(table, count, e.id, 0xFFFFFFFF);
            if (size && (!smallest || size < smallestSize)) {
                smallest = &e;
                smallestSize = size;
            }
        }
        if (smallest)
            smallest->installed = 1;
    }
    return rest == 0 ? 1 : 0;
}

// Installs each output unit whose table name equals `name` exactly, case included. Returns 1 once
// a record matches, even if the option list has no entry for its id. With no match it falls back
// to unit 99 and returns 0. An empty name returns before anything is cleared.
int ApplyDetectedFinisher(const SpecBinding* b, CInstalledOptions* o, const std::string& name,
                          bool punch) {
    if (!o || name.empty())
        return 0;
    // A copy of the `installed` words by position, taken before ClearKind so that earlier stapler
    // bits can still be read. It relies on the entries keeping their number and order until the
    // lookups below.
    std::vector<std::uint32_t> before;
    for (const auto& e : o->Entries())
        before.push_back(e.installed);
    const OPTIONENTRY* former99 = o->Lookup(kOptOutputUnit, 99);
    const bool stapler99 = former99 && (former99->installed & kStaplerInstalled);
    o->ClearKind(kOptOutputUnit);
    std::vector<std::uint8_t> table;
    DWORD count = 0;
    querySpec(b, MDITEM_OUTPUTUNITS, 0, 3, table, &count);
    bool matched = false;
    for (DWORD i = 0; i < count && (i + 1) * kFinisherEntry <= table.size(); ++i) {
        const std::size_t at = i * kFinisherEntry;
        const char* entryName = reinterpret_cast<const char*>(table.data() + at + 8);
        if (std::string(entryName, strnlen(entryName, 40)) != name)
            continue;
        matched = true;
        OPTIONENTRY* e = o->Lookup(kOptOutputUnit, readAt<std::uint16_t>(table, at));
        if (!e)
            continue;
        const bool hadStapler = before[std::size_t(e - o->Entries().data())] & kStaplerInstalled;
        const auto punchWord = readAt<std::int16_t>(table, at + 48);
        const auto staplerWord = readAt<std::int16_t>(table, at + 50);
        e->installed = 1;
        // The table word decides first: 1 or more sets the bit whatever was detected, a negative
        // word leaves it off, and 0 defers to the `punch` argument. The stapler word works the
        // same way, with the entry's earlier stapler bit as the deciding value.
        if (punchWord >= 1 || (punchWord == 0 && punch))
            e->installed |= kPunchInstalled;
        if (staplerWord >= 1 || (staplerWord == 0 && hadStapler))
            e->installed |= kStaplerInstalled;
    }
    if (!matched) {
        InstallTrayOption({b, o}, 99, punch, stapler99);
        return 0;
    }
    return 1;
}

// Builds the key path from two spec texts: "Maker" and "Model" give
// SOFTWARE\Wow6432Node\Maker\Model. Naming Wow6432Node outright reaches the 32-bit part of the
// registry from a 64-bit process. If either text is empty, `key` is left untouched.
bool OptionHandOverKey(const SpecBinding* b, std::string& key) {
    const std::string maker = specText(b, MDITEM_WORKFOLDER1),
                      model = specText(b, MDITEM_WORKFOLDER2);
    if (maker.empty() || model.empty())
        return false;
    key = "SOFTWARE\\Wow6432Node\\" + maker + "\\" + model;
    return true;
}

// Applies the values found under the model's key; each one is optional, and a missing or mistyped
// one leaves its options alone. Returns 87 without an option list, 6 when the key path cannot be
// built, 7 when the key does not open, otherwise 0.
DWORD ConfigureOptionsFromRegistry(const SpecBinding* b, CInstalledOptions* o) {
    if (!o)
        return 87;
    std::string path;
    if (!OptionHandOverKey(b, path))
        return 6;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 7;
    DWORD value = 0;
    bool punch = false;
    // Bits 1 and 2 are duplex and hard disk. Bit 4 is kept in `punch` until the finisher is
    // handled; bits 8 and 16 are read further down.
    if (readDword(key, kInstalledOption, value)) {
        setFirst(o, kOptDuplex, value & 1);
        setFirst(o, kOptHdd, value & 2);
        punch = (value & 4) != 0;
    }
    if (readDword(key, kNumberOfTray, value)) {
        o->ClearKind(kOptTray);
        const DWORD standard = DWORD(CountPaperSources(b));
        // The stored number includes the standard sources, so 4 trays on a model with 2 standard
        // ones installs the first two option trays. A large-capacity unit met on the way uses up
        // its place in the count but is not marked.
        DWORD k = value > standard ? value - standard : 0;
        for (DWORD n = 1; n <= k; ++n) {
            OPTIONENTRY* e = o->FindNth(kOptTray, n);
            if (!e)
                break;
            if (e->unitType != kLargeCapacityUnit)
                e->installed = 1;
        }
    }
    // The division brings the value to the unit of the memory table: 524288 becomes 512. Anything
    // below 1024 becomes 0, which ApplyDetectedMemory ignores.
    if (readDword(key, kInstalledRam, value))
        ApplyDetectedMemory(b, o, value / 1024);
    // Read again after the tray step because a large-capacity unit can be an entry of the tray
    // kind, and clearing that kind later would undo its setting.
    if (readDword(key, kInstalledOption, value)) {
        if (OPTIONENTRY* lcu = o->FindLargeCapacityUnit())
            lcu->installed = (value & 8) ? 1 : 0;
        for (auto& e : o->Entries())
            if (e.kind == kOptOutputBin)
                e.installed = (value & 16) ? 1 : 0;
    }
    DWORD type = 0, size = 0;
    // The first call asks only for type and size. The buffer is then one zeroed byte longer than
    // the value, since registry strings may be stored without a terminating NUL.
    if (RegQueryValueEx(key, kFinisherOption, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_SZ && size > 0 && size < 4096) {
        std::vector<char> text(size + 1, 0);
        if (RegQueryValueEx(key, kFinisherOption, nullptr, &type,
                            reinterpret_cast<BYTE*>(text.data()), &size) == ERROR_SUCCESS) {
            o->ClearKind(kOptOutputUnit);
            ApplyDetectedFinisher(b, o, std::string(text.data()), punch);
        }
    }
    if (readDword(key, kCapabilities, value))
        setFirst(o, kOptDeptCounter, value & 1);
    RegCloseKey(key);
    return 0;
}

// Removes the five values that ConfigureOptionsFromRegistry reads and leaves the key itself in
// place. Failed deletions are ignored, so absent values do not matter and a second call does no
// harm. Failure to open the key returns the registry's own error code.
DWORD DeleteOptionRegistryValues(const SpecBinding* b) {
    std::string path;
    if (!OptionHandOverKey(b, path))
        return 6;
    HKEY key = nullptr;
    const LONG r = RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (r != ERROR_SUCCESS)
        return DWORD(r);
    for (const char* name :
         {kInstalledOption, kNumberOfTray, kFinisherOption, kInstalledRam, kCapabilities})
        RegDeleteValue(key, name);
    RegCloseKey(key);
    return 0;
}

namespace {

using HostQuery = int (*)(const char*);
using HostText = int (*)(const char*, WORD, char*, WORD*);
using RecordQuery = int (*)(PORTSELECTION*);
using RecordText = int (*)(PORTSELECTION*, WORD, char*, WORD*);

// A text answer: the size first, then a zeroed buffer one byte longer.
template <class Fn, class Arg> std::string textAnswer(Fn fn, Arg arg) {
    if (!fn)
        return {};
    WORD length = 0;
    // The result of the size call is not examined; a length still at zero means there is no
    // answer. In the second call, a zero return means failure.
    fn(arg, 0, nullptr, &length);
    if (length == 0)
        return {};
    std::vector<char> buf(std::size_t(length) + 1, 0);
    WORD got = length;
    if (!fn(arg, length, buf.data(), &got))
        return {};
    return std::string(buf.data());
}

// Which kinds of option the model's list contains, so that AutoConfigureWithModule applies only
// answers that have an entry to go to.
struct Kinds {
    bool trays = false, hdd = false, duplex = false, memory = false, finisher = false,
         department = false, bins = false;
};

Kinds kindsOf(const CInstalledOptions& o) {
    Kinds k;
    for (const auto& e : o.Entries()) {
        k.trays |= e.kind == kOptTray;
        k.hdd |= e.kind == kOptHdd;
        k.duplex |= e.kind == kOptDuplex;
        k.memory |= e.kind == kOptMemory;
        k.finisher |= e.kind == kOptOutputUnit;
        k.department |= e.kind == kOptDeptCounter;
        k.bins |= e.kind == kOptOutputBin;
    }
    return k;
}

// `largeCapacity`: 1 when the device reported the large-capacity tray among its trays (it is
// not one of the option trays counted here).
void applyTrayCount(const SpecBinding* b, CInstalledOptions* o, int maxTray,
                    int largeCapacity = 0) {
    // A count of zero or less is taken as no answer, and the trays keep their state.
    if (maxTray <= 0)
        return;
    const int standard = CountPaperSources(b), optional = CountOptionTrays(b);
    // One tray and any large-capacity tray are taken off the device's count, and the result is
    // held between the standard and the full number. With maxTray 5, largeCapacity 1, 2 standard
    // and 2 optional trays, 3 remain, so k is 1: the first option tray is installed and the second
    // cleared.
    const int k =
        std::clamp(std::max(maxTray - 1 - largeCapacity, 0), standard, standard + optional) -
        standard;
    for (int i = 1; i <= optional; ++i) {
        OPTIONENTRY* e = o->FindNth(kOptTray, std::uint32_t(i));
        if (e && e->unitType != kLargeCapacityUnit)
            e->installed = i <= k ? 1 : 0;
    }
}

// A device's tray or bin records (264 bytes each, the name as text at byte 8), fetched in one
// call of the module's `(host, records, count)` function; at most 256 of them.
constexpr std::size_t kDeviceRecord = 264, kDeviceRecordName = 8, kMaxDeviceRecords = 256;
using HostRecords = int (*)(const char*, BYTE*, int);

// Returns an empty list when the function is missing, the count is not positive or the call
// returns zero. Names are cut at the end of their record, so an unterminated one cannot run into
// the next.
std::vector<std::string> deviceRecordNames(HostRecords fn, const char* host, int count) {
    std::vector<std::string> names;
    if (!fn || count <= 0)
        return names;
    const std::size_t n = std::min<std::size_t>(std::size_t(count), kMaxDeviceRecords);
    std::vector<BYTE> records(n * kDeviceRecord, 0);
    if (!fn(host, records.data(), int(n)))
        return names;
    for (std::size_t i = 0; i < n; ++i) {
        const char* name =
            reinterpret_cast<const char*>(&records[i * kDeviceRecord + kDeviceRecordName]);
        names.emplace_back(name, strnlen(name, kDeviceRecord - kDeviceRecordName));
    }
    return names;
}

// Compares without regard to case. An empty wanted name matches nothing; otherwise it would match
// any record the device left blank.
bool namedAmong(const std::vector<std::string>& names, const char* name, std::size_t size) {
    const std::string wanted(name, strnlen(name, size));
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) {
        return !wanted.empty() && strcasecmp(n.c_str(), wanted.c_str()) == 0;
    });
}

// Whether the device reports the model's large-capacity tray; the unit's entry follows it.
int detectLargeCapacityTray(const SpecBinding* b, CInstalledOptions* o, HMODULE m,
                            const char* address, int maxTray) {
    OPTIONENTRY* unit = o->FindLargeCapacityUnit();
    auto info = base::procAs<HostRecords>(m, "GetTrayInfo");
    std::vector<std::uint8_t> model;
    if (!unit || !info || maxTray <= 0 ||
        querySpec(b, MDITEM_OPTIONUNITS, kLargeCapacityUnit, 9, model) != 0 || model.size() <= 8)
        return 0;
    const bool found =
        namedAmong(deviceRecordNames(info, address, maxTray),
                   reinterpret_cast<const char*>(model.data() + 8), model.size() - 8);
    unit->installed = found ? 1 : 0;
    return found ? 1 : 0;
}

// Each output bin of the model is installed when the device names it among its bins.
void detectOutputBins(const SpecBinding* b, CInstalledOptions* o, HMODULE m, const char* address) {
    auto count = base::procAs<HostQuery>(m, "GetMaxOutputTray");
    auto info = base::procAs<HostRecords>(m, "GetOutputTrayInfo");
    std::vector<std::uint8_t> bins;
    if (!count || !info || querySpec(b, MDITEM_OUTPUTTRAYS, 0, 8, bins) != 0)
        return;
    // If the device returns no names, each bin looked up below is marked as not installed. A
    // missing module function, by contrast, returns earlier and changes nothing.
    const std::vector<std::string> names = deviceRecordNames(info, address, count(address));
    constexpr std::size_t kBinEntry = 40;
    // Each 40-byte record has the bin's id at 0 and its name in the 32 bytes from offset 8.
    for (std::size_t k = 0; k + kBinEntry <= bins.size(); k += kBinEntry)
        if (OPTIONENTRY* e = o->Lookup(kOptOutputBin, readAt<std::uint16_t>(bins, k)))
            e->installed =
                namedAmong(names, reinterpret_cast<const char*>(&bins[k + 8]), kBinEntry - 8) ? 1
                                                                                              : 0;
}

} // namespace

// Queries the device on `port` through `m`, which stays the caller's to free. Returns 87 for
// missing arguments, 3 without a module, 2 when the port gives no record or address, 5 without a
// description, 4 when the description is not this model's, and 0 otherwise. No option changes
// before the model check passes. After it, a function the module lacks just skips its step.
DWORD AutoConfigureWithModule(const SpecBinding* b, CInstalledOptions* o, HMODULE m,
                              const std::string& port) {
    if (!b || !o)
        return 87;
    if (!m)
        return 3;
    const Kinds kinds = kindsOf(*o);
    std::vector<std::uint8_t> flags;
    // Bit 2 of this spec byte selects the route. When set, the device is addressed by a port
    // selection record and only trays, hard disk, duplex and memory are queried; otherwise an IP
    // address is used and all kinds are covered.
    const bool local = querySpec(b, 51, 0, 1, flags) == 0 && !flags.empty() && (flags[0] & 2);
    if (local) {
        PORTSELECTION record{};
        if (!CallMakeSelPortInfo(port, &record,
                                 base::procAs<MakeSelPortInfoFn>(m, "MPMakeSelPortInfo")))
            return 2;
        const std::string description =
            textAnswer(base::procAs<RecordText>(m, "MPGetSysDescr"), &record);
        if (description.empty())
            return 5;
        if (!MatchesModelName(b, description))
            return 4;
        if (auto fn = base::procAs<RecordQuery>(m, "MPGetMaxTray"); fn && kinds.trays)
            applyTrayCount(b, o, fn(&record));
        if (auto fn = base::procAs<RecordQuery>(m, "MPGetHddUnit"); fn && kinds.hdd)
            setFirst(o, kOptHdd, fn(&record) != 0);
        if (auto fn = base::procAs<RecordQuery>(m, "MPGetDupUnit"); fn && kinds.duplex)
            setFirst(o, kOptDuplex, fn(&record) != 0);
        if (auto fn = base::procAs<RecordQuery>(m, "MPGetMemSize"); fn && kinds.memory)
            if (const int mb = fn(&record) / 1024; mb > 0)
                ApplyDetectedMemory(b, o, std::uint32_t(mb));
        return 0;
    }
    // The buffer is one byte longer than the size passed on, so its last byte stays zero.
    char address[1025] = {};
    if (!QueryPortIPAddress(m, port, address, 1024) || !address[0])
        return 2;
    const std::string description = textAnswer(base::procAs<HostText>(m, "GetSysDescr"), address);
    if (description.empty())
        return 5;
    if (!MatchesModelName(b, description))
        return 4;
    if (auto fn = base::procAs<HostQuery>(m, "GetMaxTray"); fn && kinds.trays) {
        const int maxTray = fn(address);
        // The large-capacity check runs first, as its result is an argument. applyTrayCount skips
        // that unit's entry, so the setting just made survives.
        applyTrayCount(b, o, maxTray, detectLargeCapacityTray(b, o, m, address, maxTray));
    }
    if (kinds.hdd) {
        std::vector<std::uint8_t> f79;
        // The feature flag picks which module function answers for the hard disk; for both, a
        // nonzero answer means installed.
        const bool spooler = querySpec(b, MDITEM_FEATUREFLAGS, 0, 1, f79) == 0 &&
                             (readAt<std::uint32_t>(f79, 0) & 0x200);
        if (auto fn = base::procAs<HostQuery>(m, spooler ? "GetSpoolerType" : "GetHddUnit"))
            setFirst(o, kOptHdd, fn(address) != 0);
    }
    if (auto fn = base::procAs<HostQuery>(m, "GetDupUnit"); fn && kinds.duplex)
        setFirst(o, kOptDuplex, fn(address) != 0);
    if (auto fn = base::procAs<HostQuery>(m, "GetMemSize"); fn && kinds.memory)
        if (const int mb = fn(address) / 1024; mb > 0)
            ApplyDetectedMemory(b, o, std::uint32_t(mb));
    if (kinds.bins)
        detectOutputBins(b, o, m, address);
    if (kinds.finisher) {
        auto punchCap = base::procAs<HostQuery>(m, "GetPunchCap");
        const int cap = punchCap ? punchCap(address) : 0;
        // Answers 0 and 2 count as no punch, as does a module without the function; any other
        // answer counts as punch.
        const bool punch = punchCap && cap != 0 && cap != 2;
        if (auto fn = base::procAs<HostText>(m, "GetFinisherUnit")) {
            // Unit 99 is set up first and stands if the device gives no finisher name. With a
            // name, ApplyDetectedFinisher clears the kind again and chooses from the table.
            o->ClearKind(kOptOutputUnit);
            InstallTrayOption({b, o}, 99, punch, false);
            const std::string name = textAnswer(fn, address);
            if (!name.empty())
                ApplyDetectedFinisher(b, o, name, punch);
        }
    }
    if (kinds.department) {
        if (HMODULE dept = LoadModuleFromOwnDir(m, GetSpecModuleName(b, 3))) {
            using DeptFn = std::int16_t (*)(const char*, std::int16_t*, std::int16_t*);
            if (auto fn = base::procAs<DeptFn>(dept, "Deptcode")) {
                std::int16_t mode = 0, answer = 0;
                // Here zero means the call succeeded, unlike the text and record functions above.
                // On failure the counter option keeps its state.
                if (fn(address, &mode, &answer) == 0)
                    setFirst(o, kOptDeptCounter, answer != 0);
            }
            // Released only after the call, because `fn` points into this library.
            FreeLibrary(dept);
        }
    }
    return 0;
}

// Loads the model's module for the length of one detection run. If loading fails, the null handle
// is passed on and comes back as code 3. The module is freed after the run because the functions
// called during it live there.
DWORD AutoConfigureOptions(const SpecBinding* b, CInstalledOptions* o, const std::string& port) {
    if (!b || !o)
        return 87;
    HMODULE m = LoadSpecModule(b, 1);
    const DWORD r = AutoConfigureWithModule(b, o, m, port);
    if (m)
        FreeLibrary(m);
    return r;
}

} // namespace orvia::panel
