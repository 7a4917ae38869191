// The print engine's marker and counters, colour calibration and image coverage.
#include "status/probes/netprobe/member.h"
#include "status/probes/netprobe/netprobe.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

using namespace orvia::netprobe;
namespace st = orvia::status;
using st::kClassCounter;
using st::kClassInteger;

// Reads the print engine's figures and turns raw numbers into entries with the model's texts and
// mappings. Marker, calibration and coverage each fill an entry through rowMember from one item
// list. The counters run their own sequence, since they join a fixed list and a walked table in
// one array. Several lists are read by position, so their order is part of the result. The members
// share only these constant lists and the helpers they call.
const st::STATUS_ITEM kMarker[] = {
    item("GETDEVMARKER_TECH", kClassInteger),    item("GETDEVMARKER_LIFECOUNT", kClassCounter),
    item("GETDEVMARKER_ONCOUNT", kClassCounter), item("GETDEVMARKER_CUNIT", kClassInteger),
    item("GETDEVMARKER_PCOLOR", kClassInteger),  item("GETDEVMARKER_SCOLOR", kClassInteger),
    item("GETDEVMARKER_XADSS", kClassInteger),   item("GETDEVMARKER_YADSS", kClassInteger),
    item("GETDEVMARKER_AUNIT", kClassInteger)};

int devMarker(const Call& c) {
    return rowMember<STATAPI_MARKER>(
        c, oidGroup(kMarker), Ask::GetNext,
        [&](const Answers& a, STATAPI_MARKER& e, const EntrySink&) {
            if (a.number("GETDEVMARKER_TECH", e.technology)) {
                mapText(c.module, "GETDEVMARKER_TECH", e.technology.value, e.technologyText);
            }
            if (a.number("GETDEVMARKER_LIFECOUNT", e.lifeCount)) {
                e.lifeCountValid = 1;
            }
            a.number("GETDEVMARKER_ONCOUNT", e.powerOnCount);
            if (a.number("GETDEVMARKER_CUNIT", e.counterUnit)) {
                mapText(c.module, "GETDEVMARKER_CUNIT", e.counterUnit.value, e.counterUnitText);
            }
            a.number("GETDEVMARKER_PCOLOR", e.processColors);
            a.number("GETDEVMARKER_SCOLOR", e.spotColors);
            a.number("GETDEVMARKER_XADSS", e.xAddressability);
            a.number("GETDEVMARKER_YADSS", e.yAddressability);
            // The unit is handled after both axes because it rewrites their values in place.
            // Without a unit the axes keep the numbers the device sent.
            if (a.number("GETDEVMARKER_AUNIT", e.addressabilityUnit)) {
                mapText(c.module, "GETDEVMARKER_AUNIT", e.addressabilityUnit.value,
                        e.addressabilityUnitText);
                for (STATAPI_FLAGNUM* axis : {&e.xAddressability, &e.yAddressability}) {
                    // An axis the device left out is not converted, so no resolution is made up
                    // for it.
                    if (axis->valid) {
                        axis->value = tenThousandthsByUnit(axis->value, e.addressabilityUnit.value);
                    }
                }
            }
            // Known needs both colour counts, while the device flag below needs only one of them
            // above 1. Four process colours and no spot count give known 0 and device 1, so a
            // device flag of 0 is conclusive only when known is 1.
            e.colorKnown = e.processColors.valid && e.spotColors.valid ? 1 : 0;
            e.colorDevice = e.processColors.value > 1 || e.spotColors.value > 1 ? 1 : 0;
            return e.technology.valid || e.processColors.valid || e.spotColors.valid ||
                   e.colorKnown || e.lifeCountValid || e.powerOnCount.valid ||
                   e.counterUnit.valid || e.xAddressability.valid || e.yAddressability.valid ||
                   e.addressabilityUnit.valid;
        });
}

const st::STATUS_ITEM kFixedCounters[] = {
    item("GETDEVCOUNTER_MONO", kClassInteger), item("GETDEVCOUNTER_COLOR", kClassInteger),
    item("GETDEVCOUNTER_SIMMONO", kClassInteger), item("GETDEVCOUNTER_SIMCOLOR", kClassInteger)};
const st::STATUS_ITEM kCounterTable[] = {
    item("GETDEVCOUNTER_CLASS", kClassInteger), item("GETDEVCOUNTER_ROLL", kClassInteger),
    item("GETDEVCOUNTER_TYPE", kClassInteger), item("GETDEVCOUNTER_LEVEL", kClassInteger),
    item("GETDEVCOUNTER_MAX", kClassInteger)};

// Type and unit texts of a counter type; false when the model does not list the type.
bool counterType(const STATAPI_MODULE* module, LONG type, STATAPI_COUNTER& e) {
    // The type's text decides whether the counter is kept; a missing unit text does not reject it.
    if (!mapText(module, "GETDEVCOUNTER_TYPE", type, e.typeText)) {
        return false;
    }
    // The unit is looked up under the counter's type, not under a unit sent by the device.
    mapText(module, "GETDEVCOUNTER_UNIT", type, e.unitText);
    e.type.valid = 1;
    e.type.value = type;
    return true;
}

// Reports the fixed counters first and the rows of the counter table after them, through one sink.
int devCounter(const Call& c) {
    int code = beginMember(c.device, c.out, c.capacity, sizeof(STATAPI_COUNTER), c.count, c.module);
    if (code != 0) {
        return code;
    }
    EntrySink sink(c.out, c.capacity, c.count, sizeof(STATAPI_COUNTER));
    // The fixed counters are best effort: their errors are not reported.
    ask(*c.device, c.module, oidGroup(kFixedCounters), Ask::Get, [&](const Answers& a) {
        // Fixed counters get their type from their place in kFixedCounters, 1000 to 1003, so
        // GETDEVCOUNTER_SIMMONO is 1002. The list must keep its order, or values appear under
        // another type's texts.
        LONG type = 1000;
        for (const st::STATUS_ITEM& counter : kFixedCounters) {
            STATAPI_COUNTER e{};
            LONG value = 0;
            if (a.number(counter.value, value) && counterType(c.module, type, e)) {
                e.level = {1, {}, value};
                sink.report(&e);
            }
            // Advances for a counter that gave no value too; otherwise the ones after it would
            // slip to the wrong type.
            ++type;
        }
    });
    // Taken before the walk, which adds to the same count.
    const int fixed = sink.count();
    code = ask(*c.device, c.module, oidGroup(kCounterTable), Ask::Walk, [&](const Answers& a) {
        STATAPI_COUNTER e{};
        LONG type = 0;
        a.number("GETDEVCOUNTER_TYPE", type);
        // Rows whose type the model does not list are dropped before their other columns are read.
        if (!counterType(c.module, type, e)) {
            return;
        }
        a.number("GETDEVCOUNTER_CLASS", e.counterClass);
        a.number("GETDEVCOUNTER_ROLL", e.rollOver);
        a.number("GETDEVCOUNTER_LEVEL", e.level);
        a.number("GETDEVCOUNTER_MAX", e.maximum);
        sink.report(&e);
    });
    // One fixed counter is enough to hide an error of the walk. With none, the walk's code is
    // returned even if some rows were reported before it failed.
    return fixed > 0 ? 0 : code;
}

const st::STATUS_ITEM kColorCalib[] = {
    item("GETDEVCOLORCALIB_OFFSET", kClassInteger), item("GETDEVCOLORCALIB_CYAN", kClassInteger),
    item("GETDEVCOLORCALIB_MAGENTA", kClassInteger), item("GETDEVCOLORCALIB_YELLOW", kClassInteger),
    item("GETDEVCOLORCALIB_BLACK", kClassInteger)};

int devColorCalib(const Call& c) {
    return rowMember<STATAPI_COLORCALIB>(
        c, oidGroup(kColorCalib), Ask::Get,
        [&](const Answers& a, STATAPI_COLORCALIB& e, const EntrySink&) {
            bool any = false;
            // The index ties kColorCalib to e.values: 0 is the offset, 1 cyan and 4 black. A
            // change to the list has to be matched in this bound and in the entry.
            for (int i = 0; i < 5; ++i) {
                auto& v = e.values[i];
                const char* name = kColorCalib[i].value;
                if (!a.number(name, v.raw)) {
                    continue;
                }
                v.valid = 1;
                bool found = false;
                const int mapped = mappedNumber(c.module, name, v.raw, nullptr, &found);
                // The separate flag tells a mapping to 0 from no mapping at all; without one the
                // raw number stands in.
                v.mapped = found ? mapped : v.raw;
                any = true;
            }
            // One value that arrived is enough, whether or not the model maps it.
            return any;
        });
}

const st::STATUS_ITEM kImageArea[] = {item("GETDEVIMAGEAREA_AVECYAN", kClassInteger),
                                      item("GETDEVIMAGEAREA_AVEMAGENTA", kClassInteger),
                                      item("GETDEVIMAGEAREA_AVEYELLOW", kClassInteger),
                                      item("GETDEVIMAGEAREA_AVEBLACK", kClassInteger),
                                      item("GETDEVIMAGEAREA_LASTCYAN", kClassInteger),
                                      item("GETDEVIMAGEAREA_LASTMAGENTA", kClassInteger),
                                      item("GETDEVIMAGEAREA_LASTYELLOW", kClassInteger),
                                      item("GETDEVIMAGEAREA_LASTBLACK", kClassInteger)};

int devImageArea(const Call& c) {
    return rowMember<STATAPI_IMAGEAREA>(
        c, oidGroup(kImageArea), Ask::Get,
        [](const Answers& a, STATAPI_IMAGEAREA& e, const EntrySink&) {
            bool any = false;
            // Slots 0 to 3 take the averages and 4 to 7 the last coverage, in the order of
            // kImageArea.
            for (int i = 0; i < 8; ++i) {
                // The read stands left of the || so that it runs in each round. With any on the
                // left, the first value found would stop the remaining slots from being filled.
                any = a.number(kImageArea[i].value, e.values[i]) || any;
            }
            return any;
        });
}

} // namespace

NETPROBE_MEMBER(GetDevMarker, devMarker)
NETPROBE_MEMBER(GetDevCounter, devCounter)
NETPROBE_MEMBER(GetDevColorCalib, devColorCalib)
NETPROBE_MEMBER(GetDevImageArea, devImageArea)
