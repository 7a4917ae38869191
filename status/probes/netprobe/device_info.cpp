// What a device is and has installed: identity, model name, memory, disk, copies, form lines,
// panel messages, paper-path unit, option slots, language, interpreters and finishers.
#include "status/probes/netprobe/member.h"
#include "status/probes/netprobe/netprobe.h"

#include <algorithm>
#include <climits>

namespace {

using namespace orvia::netprobe;
namespace st = orvia::status;
using st::kClassAny;
using st::kClassInteger;
using st::kClassOctets;

// Answers questions about a device's identity and equipment by asking for named items and filling
// a result struct. Questions whose rows map one to one to entries go through rowMember, whose
// callback returns false to drop a row. Those that combine rows or queries (disk, paper path,
// language, finisher) call beginMember first, gather their answers with ask and report a single
// entry at the end. The model name is the exception: it is written into the caller's device
// record.
const st::STATUS_ITEM kInfo[] = {item("GETDEVINFO_DEVICE", kClassOctets),
                                 item("GETDEVINFO_LOCATION", kClassOctets),
                                 item("GETDEVINFO_MACADDRESS", kClassOctets)};

int devInfo(const Call& c) {
    return rowMember<STATAPI_INFO>(
        c, oidGroup(kInfo), Ask::GetNext, [](const Answers& a, STATAPI_INFO& e, const EntrySink&) {
            a.text("GETDEVINFO_DEVICE", e.device, &e.deviceValid);
            a.text("GETDEVINFO_LOCATION", e.location, &e.locationValid);
            if (const ITEM_VALUE* mac = a.node("GETDEVINFO_MACADDRESS")) {
                // At most 6 bytes are taken from a longer value; macValid is set whatever the
                // length was.
                std::memcpy(e.mac, mac->value, std::min<std::size_t>(6, mac->valueLength));
                e.macValid = 1;
            }
            return e.deviceValid || e.locationValid || e.macValid;
        });
}

const st::STATUS_ITEM kModel[] = {item("SEARCHDEVICE_MODEL", kClassOctets)};

// The answer goes into c.device->model and no entry is reported, so a caller must look at the
// device, not at the output area.
int devModelName(const Call& c) {
    int code = beginMember(c.device, c.out, c.capacity, sizeof(STATAPI_VALUE), c.count, c.module);
    if (code != 0) {
        return code;
    }
    return ask(*c.device, c.module, oidGroup(kModel), Ask::GetNext, [&](const Answers& a) {
        if (const ITEM_VALUE* model = a.node("SEARCHDEVICE_MODEL")) {
            // Cleared only once an answer is there, so the previous model stays when the item is
            // missing. Clearing before the copy removes the tail of a longer old name.
            std::memset(c.device->model, 0, sizeof c.device->model);
            copyText(c.device->model, sizeof c.device->model, model->value,
                     static_cast<std::size_t>(model->valueLength));
        }
    });
}

// One integer as a STATAPI_VALUE, or nothing.
int singleValue(const Call& c, const char* name, Ask kind) {
    const st::STATUS_ITEM items[] = {item(name, kClassInteger)};
    return rowMember<STATAPI_VALUE>(c, oidGroup(items), kind,
                                    [name](const Answers& a, STATAPI_VALUE& e, const EntrySink&) {
                                        e.valid = a.number(name, e.value) ? 1 : 0;
                                        return e.valid != 0;
                                    });
}

// Asked with GetNext, which finds the first instance after the item's OID; copies and form lines
// below use Get, which needs the exact instance.
int devMemory(const Call& c) {
    return singleValue(c, "GETDEVMEMORY_SIZE", Ask::GetNext);
}
int devCopies(const Call& c) {
    return singleValue(c, "GETDEVCOPIES_VAL", Ask::Get);
}
int devFormLines(const Call& c) {
    return singleValue(c, "GETDEVFORMLINES_VAL", Ask::Get);
}

const st::STATUS_ITEM kHdd[] = {item("GETDEVHDD_SIZE", kClassInteger),
                                item("GETDEVHDD_TYPE", kClassInteger)};

// Adds up the sizes of the rows with type 3 into one entry. Two sizes of 1500000000 sum to
// 3000000000, which is reported as 2147483647. Without a type 3 row nothing is reported, and the
// code is still that of the walk.
int devHdd(const Call& c) {
    int code = beginMember(c.device, c.out, c.capacity, sizeof(STATAPI_VALUE), c.count, c.module);
    if (code != 0) {
        return code;
    }
    long long sum = 0; // summed in 64 bits; an entry beyond 32 bits holds the largest value
    bool any = false;
    code = ask(*c.device, c.module, oidGroup(kHdd), Ask::Walk, [&](const Answers& a) {
        LONG type = 0;
        LONG size = 0;
        // A type 3 row without a readable size adds 0 but still counts as found, so the entry may
        // say 0.
        if (a.number("GETDEVHDD_TYPE", type) && type == 3) {
            any = true;
            sum += a.number("GETDEVHDD_SIZE", size) ? size : 0;
        }
    });
    // A failed walk discards the sum gathered so far, since a partial total would look like a
    // complete one.
    if (code == 0 && any) {
        const STATAPI_VALUE entry{0, 1,
                                  static_cast<LONG>(std::clamp<long long>(sum, INT_MIN, INT_MAX))};
        EntrySink(c.out, c.capacity, c.count, sizeof entry).report(&entry);
    }
    return code;
}

const st::STATUS_ITEM kDispMsg[] = {item("GETDEVDISPMSG_MSG", kClassOctets)};

int devDispMsg(const Call& c) {
    return rowMember<STATAPI_TEXT>(c, oidGroup(kDispMsg), Ask::Walk,
                                   [](const Answers& a, STATAPI_TEXT& e, const EntrySink&) {
                                       return a.text("GETDEVDISPMSG_MSG", e.text, &e.valid);
                                   });
}

const st::STATUS_ITEM kAdu[] = {item("GETDEVADU_PATHTYPE", kClassInteger)};

// Folds the table into one entry: value becomes 1 as soon as a row has type 3 or 4, and no later
// row can reset it. Types 1, 3, 2 give 1 and types 1, 2 give 0, both valid; a table without a
// readable type gives no entry.
int devAdu(const Call& c) {
    int code =
        beginMember(c.device, c.out, c.capacity, sizeof(STATAPI_TEXTVALUE), c.count, c.module);
    if (code != 0) {
        return code;
    }
    STATAPI_TEXTVALUE entry{};
    code = ask(*c.device, c.module, oidGroup(kAdu), Ask::Walk, [&](const Answers& a) {
        LONG type = 0;
        if (a.number("GETDEVADU_PATHTYPE", type)) {
            entry.valid = 1;
            entry.value |= (type == 3 || type == 4) ? 1 : 0;
        }
    });
    if (code == 0 && entry.valid) {
        // The text is looked up by the final 0 or 1, so this must come after the walk.
        mapText(c.module, "GETDEVADU_INSTALL", entry.value, entry.text);
        EntrySink(c.out, c.capacity, c.count, sizeof entry).report(&entry);
    }
    return code;
}

// The option kind of an answer's class.
BYTE optionKind(unsigned char valueClass) {
    switch (valueClass) {
    case st::kClassInteger:
        return 1;
    case st::kClassOctets:
        return 3;
    case st::kClassCounter:
        return 2;
    default:
        return 5; // object identifier or IP address
    }
}

// Shared by the four option members, which differ only in the item's name. kClassAny lets answers
// of different classes through, so kind records how value is to be read.
int devOption(const Call& c, const char* name) {
    const st::STATUS_ITEM items[] = {item(name, kClassAny)};
    return rowMember<STATAPI_OPTION>(
        c, oidGroup(items), Ask::Walk,
        [name](const Answers& a, STATAPI_OPTION& e, const EntrySink&) {
            const ITEM_VALUE* value = a.node(name);
            if (value == nullptr) {
                return false;
            }
            e.valid = 1;
            e.kind = optionKind(value->valueClass);
            std::memcpy(e.value, value->value, std::min<std::size_t>(255, value->valueLength));
            e.length = static_cast<DWORD>(value->valueLength);
            return true;
        });
}

int devOption1(const Call& c) {
    return devOption(c, "GETDEVOPTION_1");
}
int devOption2(const Call& c) {
    return devOption(c, "GETDEVOPTION_2");
}
int devOption3(const Call& c) {
    return devOption(c, "GETDEVOPTION_3");
}
int devOption4(const Call& c) {
    return devOption(c, "GETDEVOPTION_4");
}

const st::STATUS_ITEM kLangIndex[] = {item("GETDEVLANG_INDEX", kClassInteger)};

// Works in two steps: the index read first selects the row of the two texts. A failed or empty
// first step ends the call without an entry, as there is then no row to ask for.
int devLang(const Call& c) {
    int code = beginMember(c.device, c.out, c.capacity, sizeof(STATAPI_LANG), c.count, c.module);
    if (code != 0) {
        return code;
    }
    LONG index = 0;
    bool found = false;
    code = ask(*c.device, c.module, oidGroup(kLangIndex), Ask::GetNext,
               [&](const Answers& a) { found = a.number("GETDEVLANG_INDEX", index); });
    if (code != 0) {
        return code;
    }
    if (!found) {
        return -1; // no usable language index
    }
    // Index 2 gives the suffix .1.2. The items are given a pointer into this string, so it must
    // live until the ask below is done.
    const std::string suffix = ".1." + decimal(index);
    const st::STATUS_ITEM texts[] = {{"def", "GETDEVLANG_LANG", suffix.c_str(), kClassOctets},
                                     {"def", "GETDEVLANG_COUNTRY", suffix.c_str(), kClassOctets}};
    STATAPI_LANG entry{};
    entry.valid = 1;
    entry.index = index;
    // The texts are optional: the entry carries the index whatever their Get answers.
    ask(*c.device, c.module, oidGroup(texts), Ask::Get, [&](const Answers& a) {
        a.text("GETDEVLANG_LANG", entry.language, &entry.languageValid);
        a.text("GETDEVLANG_COUNTRY", entry.country, &entry.countryValid);
    });
    // Language and country together are the key of the map; a text that did not come back takes
    // part as empty.
    if (mapText(c.module, "GETDEVLANG_CONVERT", entry.language, entry.country, "", entry.converted,
                sizeof entry.converted)) {
        entry.convertedValid = 1;
    }
    EntrySink(c.out, c.capacity, c.count, sizeof entry).report(&entry);
    return 0;
}

const st::STATUS_ITEM kInterpreter[] = {
    item("GETDEVINTERPRETER_FAMILY", kClassInteger), item("GETDEVINTERPRETER_LEVEL", kClassOctets),
    item("GETDEVINTERPRETER_VERSION", kClassOctets), item("GETDEVINTERPRETER_DESC", kClassOctets)};

// Makes one entry per table row in which at least one of the four items came back. The name is
// looked up in the module's map by row number, and the device's own description is the fallback.
int devInterpreter(const Call& c) {
    return rowMember<STATAPI_INTERPRETER>(
        c, oidGroup(kInterpreter), Ask::Walk,
        [&](const Answers& a, STATAPI_INTERPRETER& e, const EntrySink&) {
            a.number("GETDEVINTERPRETER_FAMILY", e.family);
            a.text("GETDEVINTERPRETER_LEVEL", e.level, &e.levelValid);
            a.text("GETDEVINTERPRETER_VERSION", e.version, &e.versionValid);
            unsigned long row = 0;
            bool any = false;
            // The row number is taken from whichever item is present, as each may be missing; if
            // several are there, the last in this list wins.
            for (const char* name : {"GETDEVINTERPRETER_DESC", "GETDEVINTERPRETER_FAMILY",
                                     "GETDEVINTERPRETER_LEVEL", "GETDEVINTERPRETER_VERSION"}) {
                if (a.has(name)) {
                    row = a.row(name);
                    any = true;
                }
            }
            if (mapText(c.module, "GETDEVINTERPRETER_NAME", static_cast<long long>(row), e.name)) {
                e.nameValid = 1;
            } else {
                a.text("GETDEVINTERPRETER_DESC", e.name, &e.nameValid);
            }
            return any;
        });
}

const st::STATUS_ITEM kFinisher[] = {item("GETDEVFININFO_STAT", kClassInteger),
                                     item("GETDEVFININFO_DESC", kClassOctets)};
const st::STATUS_ITEM kFinisherUnits[] = {
    item("GETDEVFININFO_FOLD", kClassInteger), item("GETDEVFININFO_STITCH", kClassInteger),
    item("GETDEVFININFO_PUNCH", kClassInteger), item("GETDEVFININFO_SHIFT", kClassInteger),
    item("GETDEVFININFO_STAPLE", kClassInteger)};

// Gathers two queries into one entry: the finisher's description and state, then the units over
// the rows of their table. A failure of either query returns its code without an entry.
int devFinInfo(const Call& c) {
    int code = beginMember(c.device, c.out, c.capacity, sizeof(STATAPI_FININFO), c.count, c.module);
    if (code != 0) {
        return code;
    }
    STATAPI_FININFO entry{};
    code = ask(*c.device, c.module, oidGroup(kFinisher), Ask::GetNext, [&](const Answers& a) {
        a.text("GETDEVFININFO_DESC", entry.description, &entry.descriptionValid);
        if (a.number("GETDEVFININFO_STAT", entry.status)) {
            entry.statusValid = 1;
            mapText(c.module, "GETDEVFININFO_STATUS", entry.status, entry.statusText);
        }
    });
    if (code != 0) {
        return code;
    }
    // Present: any value but 2 for staple, punch and fold; 3 or 4 for shift and stitch.
    struct Unit {
        const char* name;
        // Points to the field of STATAPI_FININFO that the unit fills, so one loop serves the five
        // units.
        STATAPI_FLAGNUM STATAPI_FININFO::*field;
        bool notTwo;
    };
    const Unit units[] = {{"GETDEVFININFO_STAPLE", &STATAPI_FININFO::staple, true},
                          {"GETDEVFININFO_SHIFT", &STATAPI_FININFO::shift, false},
                          {"GETDEVFININFO_PUNCH", &STATAPI_FININFO::punch, true},
                          {"GETDEVFININFO_FOLD", &STATAPI_FININFO::fold, true},
                          {"GETDEVFININFO_STITCH", &STATAPI_FININFO::stitch, false}};
    int rows = 0;
    code = ask(*c.device, c.module, oidGroup(kFinisherUnits), Ask::Walk, [&](const Answers& a) {
        ++rows;
        for (const Unit& unit : units) {
            LONG value = 0;
            if (a.number(unit.name, value)) {
                STATAPI_FLAGNUM& field = entry.*unit.field;
                field.valid = 1;
                // value is set to 1 and never back to 0, so one row with the unit present is
                // enough. A staple value of 5 gives 1, a shift value of 5 gives 0, and 2 gives 0
                // for both, with valid set in each case.
                if (unit.notTwo ? value != 2 : (value == 3 || value == 4)) {
                    field.value = 1;
                }
            }
        }
    });
    // Without a unit row there is no entry, even if the description or state was read before.
    if (code != 0 || rows == 0) {
        return code;
    }
    // The rows may hold no usable number, so the entry is reported only if some field became
    // valid.
    bool seen = entry.descriptionValid || entry.statusValid;
    for (const Unit& unit : units) {
        seen = seen || (entry.*unit.field).valid;
    }
    if (seen) {
        EntrySink(c.out, c.capacity, c.count, sizeof entry).report(&entry);
    }
    return 0;
}

} // namespace

NETPROBE_MEMBER(GetDevInfo, devInfo)
NETPROBE_MEMBER(GetDevModelName, devModelName)
NETPROBE_MEMBER(GetDevMemory, devMemory)
NETPROBE_MEMBER(GetDevCopies, devCopies)
NETPROBE_MEMBER(GetDevFormLines, devFormLines)
NETPROBE_MEMBER(GetDevHdd, devHdd)
NETPROBE_MEMBER(GetDevDispMsg, devDispMsg)
NETPROBE_MEMBER(GetDevADU, devAdu)
NETPROBE_MEMBER(GetDevOption1, devOption1)
NETPROBE_MEMBER(GetDevOption2, devOption2)
NETPROBE_MEMBER(GetDevOption3, devOption3)
NETPROBE_MEMBER(GetDevOption4, devOption4)
NETPROBE_MEMBER(GetDevLang, devLang)
NETPROBE_MEMBER(GetDevInterpreter, devInterpreter)
NETPROBE_MEMBER(GetDevFinInfo, devFinInfo)
