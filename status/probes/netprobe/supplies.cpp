// Toners, other supplies and toner capacities: one entry per row of the consumables table that
// the model's value maps accept, with names, remaining percentages and colours.
#include "status/probes/netprobe/member.h"
#include "status/probes/netprobe/netprobe.h"

#include <algorithm>
#include <climits>

namespace {

using namespace orvia::netprobe;
namespace st = orvia::status;
using st::kClassInteger;
using st::kClassOctets;

// L x 100 / M in 64 bits, truncated toward zero, kept within 32 bits.
LONG percentOf(LONG level, LONG maximum) {
    // The level is widened before the multiplication: 50,000,000 x 100 already passes 32 bits. A
    // level of 30 with a maximum of 400 gives 3000 / 400 = 7. The maximum must not be 0; both
    // callers test m > 0 first.
    const long long p = static_cast<long long>(level) * 100 / maximum;
    // A level far above its maximum still fits a LONG: 2147483647 of 1 would be 214748364700 and
    // is held at 2147483647.
    return static_cast<LONG>(std::clamp<long long>(p, INT_MIN, INT_MAX));
}

// "c1-c2-c3" into three components; false without two hyphens.
bool parseColor(const char* text, LONG (&color)[3]) {
    // The second search starts one past the first hyphen, or it would find the same one again. The
    // components are written only after both hyphens are found, so a refused text leaves color as
    // it was and a caller can try another source.
    const char* first = std::strchr(text, '-');
    const char* second = first != nullptr ? std::strchr(first + 1, '-') : nullptr;
    if (second == nullptr) {
        return false;
    }
    color[0] = decimalOf(text);
    color[1] = decimalOf(first + 1);
    color[2] = decimalOf(second + 1);
    return true;
}

// The name from the map by row number, else the device's description.
void displayName(const STATAPI_MODULE* module, const char* map, unsigned long row, const Answers& a,
                 const char* description, char (&name)[256], BYTE& valid) {
    // Row 0 means there is no row to look up, so the map is skipped and the description is used.
    if (row != 0 && mapText(module, map, static_cast<long long>(row), name)) {
        valid = 1;
        return;
    }
    // Here a.text gets the valid flag to set; the map branch above sets it itself.
    a.text(description, name, &valid);
}

// devToner asks for these answers by name, so it does not depend on their order here.
const st::STATUS_ITEM kToner[] = {
    item("GETDEVTONER_COLORINDEX", kClassInteger), item("GETDEVTONER_TYPE", kClassInteger),
    item("GETDEVTONER_DESC", kClassOctets),        item("GETDEVTONER_UNIT", kClassInteger),
    item("GETDEVTONER_MAX", kClassInteger),        item("GETDEVTONER_LEVEL", kClassInteger),
    item("GETDEVTONER_PERCENT", kClassInteger)};

// The colour the device names for its colorant: a Get of the colorant text at ".1.<index>".
void askColorant(const Call& c, LONG index, STATAPI_TONER& e) {
    // Index 3 gives ".1.3". The item below keeps only a pointer into this string, so the string
    // has to live until ask has returned.
    const std::string suffix = ".1." + decimal(index);
    const st::STATUS_ITEM items[] = {
        {"def", "GETDEVTONER_COLORSTRING", suffix.c_str(), kClassOctets}};
    // This is a further request to the device, made while a toner row is being filled. The colour
    // becomes valid only when the text arrives, the map knows it and the mapped text parses;
    // otherwise the toner entry is still kept, without a colour from here.
    ask(*c.device, c.module, oidGroup(items), Ask::Get, [&](const Answers& a) {
        char colorant[256] = {};
        char color[256] = {};
        if (a.text("GETDEVTONER_COLORSTRING", colorant, nullptr) &&
            mapText(c.module, "GETDEVTONER_COLORSTRING", colorant, "", "", color, sizeof color) &&
            parseColor(color, e.color)) {
            e.colorValid = 1;
        }
    });
}

int devToner(const Call& c) {
    return rowMember<STATAPI_TONER>(
        c, oidGroup(kToner), Ask::Walk,
        [&](const Answers& a, STATAPI_TONER& e, const EntrySink& sink) {
            LONG type = 0;
            a.number("GETDEVTONER_TYPE", type);
            char typeText[256] = {};
            // The map serves as a filter: a type it does not list drops the row before more of it
            // is read. The text found is not stored.
            if (!mapText(c.module, "GETDEVTONER_TYPE", type, typeText)) {
                return false;
            }
            e.type = {1, {}, type};
            a.number("GETDEVTONER_COLORINDEX", e.colorIndex);
            a.number("GETDEVTONER_UNIT", e.unit);
            a.number("GETDEVTONER_MAX", e.maximum);
            a.number("GETDEVTONER_LEVEL", e.level);
            const unsigned long row =
                a.lastRow({"GETDEVTONER_COLORINDEX", "GETDEVTONER_UNIT", "GETDEVTONER_MAX",
                           "GETDEVTONER_LEVEL", "GETDEVTONER_DESC"});
            displayName(c.module, "GETDEVTONER_NAME", row, a, "GETDEVTONER_DESC", e.name,
                        e.nameValid);

            // An unanswered maximum counts as 0, so m > 0 below also implies a valid maximum.
            const LONG m = e.maximum.valid ? e.maximum.value : 0;
            const LONG l = e.level.value;
            bool percent = true;
            // The branch is empty because a.number has already stored the device's own percentage,
            // which goes before the calculated one.
            if (a.number("GETDEVTONER_PERCENT", e.percent)) {
            } else if (e.maximum.valid && e.level.valid && m > 0 && l >= 0) {
                e.percent = percentOf(l, m);
            } else if (e.level.valid && l < 0) {
                // A negative level is handed on unchanged instead of being divided: -3 stays -3,
                // and the remaining-text map can have an entry for it.
                e.percent = l;
            } else if (m > 0) {
                percent = false; // a capacity without a level tells no percentage
            } else {
                // With no usable level and no positive maximum, m itself is stored: 0 without a
                // maximum, or a negative maximum such as -2 as it stands.
                e.percent = m;
            }
            if (percent) {
                e.percentValid = 1;
                // The key is the pair of percentage and type, so the same percentage can have
                // different texts for different types. Percentage 7 of type 3 looks up "7" and
                // "3".
                mapText(c.module, "GETDEVTONER_REMAIN", decimal(e.percent), decimal(type), "",
                        e.remainText, sizeof e.remainText);
            }

            char color[256] = {};
            // The map key is sink.count() + 1, not the table row; the row only has to be non-zero.
            // A mapped text that does not parse also leads to the question to the device below.
            if (row != 0 && mapText(c.module, "GETDEVTONER_COLORINDEX", sink.count() + 1, color) &&
                parseColor(color, e.color)) {
                e.colorValid = 1;
            } else {
                // Without a valid colour index the request goes to index 0, that is ".1.0".
                askColorant(c, e.colorIndex.valid ? e.colorIndex.value : 0, e);
            }
            return true;
        });
}

const st::STATUS_ITEM kSupplies[] = {
    item("GETDEVSUPPLIES_TYPE", kClassInteger),  item("GETDEVSUPPLIES_DESC", kClassOctets),
    item("GETDEVSUPPLIES_UNIT", kClassInteger),  item("GETDEVSUPPLIES_MAX", kClassInteger),
    item("GETDEVSUPPLIES_LEVEL", kClassInteger), item("GETDEVSUPPLIES_PERCENT", kClassInteger)};

int devSupplies(const Call& c) {
    return rowMember<STATAPI_SUPPLIES>(
        c, oidGroup(kSupplies), Ask::Walk,
        [&](const Answers& a, STATAPI_SUPPLIES& e, const EntrySink&) {
            LONG type = 0;
            a.number("GETDEVSUPPLIES_TYPE", type);
            char except[256] = {};
            // The map works the other way round from the toner types: a listed type is left out
            // and an unlisted one is kept.
            if (mapText(c.module, "GETDEVSUPPLIES_EXCEPTTYPE", type, except)) {
                return false;
            }
            e.type = {1, {}, type};
            a.number("GETDEVSUPPLIES_UNIT", e.unit);
            if (a.number("GETDEVSUPPLIES_MAX", e.maximum)) {
                e.maximumValid = 1;
            }
            a.number("GETDEVSUPPLIES_LEVEL", e.level);
            const unsigned long row =
                a.lastRow({"GETDEVSUPPLIES_UNIT", "GETDEVSUPPLIES_MAX", "GETDEVSUPPLIES_LEVEL",
                           "GETDEVSUPPLIES_PERCENT", "GETDEVSUPPLIES_DESC"});
            displayName(c.module, "GETDEVSUPPLIES_NAME", row, a, "GETDEVSUPPLIES_DESC", e.name,
                        e.nameValid);
            // The sign of the level is tested before the division, so -3 of 400 stays -3 and does
            // not become 0. A level of 30 of 400 gives 7, and a maximum of 0 or less is stored
            // itself, which also keeps percentOf from dividing by 0.
            if (!a.number("GETDEVSUPPLIES_PERCENT", e.percent.value)) {
                const LONG m = e.maximum;
                const LONG l = e.level.value;
                e.percent.value = l < 0 ? l : m > 0 ? percentOf(l, m) : m;
            }
            e.percent.valid = 1;
            mapText(c.module, "GETDEVSUPPLIES_REMAIN", decimal(e.percent.value), decimal(type), "",
                    e.remainText, sizeof e.remainText);
            return true;
        });
}

// The type has to stay first: devTonerCap reads its node and its row number by position 0.
const st::STATUS_ITEM kTonerCap[] = {item("GETDEVTONERCAP_TYPE", kClassInteger),
                                     item("GETDEVTONERCAP_OPTION", kClassInteger),
                                     item("GETDEVTONERCAP_LIFE", kClassInteger)};

int devTonerCap(const Call& c) {
    return rowMember<STATAPI_TONERCAP>(
        c, oidGroup(kTonerCap), Ask::Walk,
        [&](const Answers& a, STATAPI_TONERCAP& e, const EntrySink&) {
            // The node is examined directly, because both the type and the row number below come
            // from it.
            const ITEM_VALUE* typeNode = GetItemValue(a.values(), 0);
            if (typeNode == nullptr || typeNode->valueClass == 0) {
                return false; // the row has no type column
            }
            a.number("GETDEVTONERCAP_TYPE", e.type);
            char listed[256] = {};
            if (!mapText(c.module, "GETDEVTONERCAP_TYPE", e.type.value, listed)) {
                return false;
            }
            e.listed = 1;
            // The last number of the type's OID is the row: an OID ending in .1.3 gives 3. This
            // row, not the type, is the key for the name, the capacity and the show index.
            const unsigned long row = LastOidArc(a.values(), 0);
            e.row = static_cast<LONG>(row);
            // A row without a mapped name is dropped; there is no description to use instead, as
            // there is for toners and supplies.
            if (!mapText(c.module, "GETDEVTONERCAP_NAME", e.row, e.name)) {
                return false;
            }
            e.nameValid = 1;
            if (a.number("GETDEVTONERCAP_OPTION", e.option)) {
                e.optionValid = 1;
            }
            a.number("GETDEVTONERCAP_LIFE", e.life);
            // Row 2 with option 1 and life 5000 looks up "2", "1" and "5000". A combination the
            // map lacks keeps the entry but leaves its capacity invalid.
            if (mapText(c.module, "GETDEVTONERCAP_CAP", decimal(e.row), decimal(e.option),
                        decimal(e.life.value), e.capacityText, sizeof e.capacityText)) {
                e.capacityValid = 1;
            }
            bool shown = false;
            const int index =
                mappedNumber(c.module, "GETDEVTONERCAP_SHOWINDEX", e.row, nullptr, &shown);
            // The flag decides, not the number, so a mapped index of 0 is kept and only an
            // unmapped row falls back to its own number.
            e.showIndex = shown ? index : e.row;
            return true;
        });
}

} // namespace

NETPROBE_MEMBER(GetDevToner, devToner)
NETPROBE_MEMBER(GetDevSupplies, devSupplies)
NETPROBE_MEMBER(GetDevTonerCap, devTonerCap)
