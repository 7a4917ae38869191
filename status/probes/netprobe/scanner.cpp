// The scanner side: document feeders, scan sensors, colour spaces and image formats.
#include "status/probes/netprobe/member.h"
#include "status/probes/netprobe/netprobe.h"
#include "status/probes/netprobe/paper_search.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

using namespace orvia::netprobe;
namespace st = orvia::status;
using st::kClassCounter;
using st::kClassInteger;

// fillFeeder looks its answers up by these same names, so a spelling has to change in both places
// together.
const st::STATUS_ITEM kFeeder[] = {
    item("GETDEVSCNODH_TYPE", kClassInteger),      item("GETDEVSCNODH_SIZEUNIT", kClassInteger),
    item("GETDEVSCNODH_MAXFEEDX", kClassInteger),  item("GETDEVSCNODH_MAXFEEDY", kClassInteger),
    item("GETDEVSCNODH_MAX", kClassInteger),       item("GETDEVSCNODH_LEVEL", kClassInteger),
    item("GETDEVSCNODH_UNIT", kClassInteger),      item("GETDEVSCNODH_MAXSPEED", kClassInteger),
    item("GETDEVSCNODH_SPEEDUNIT", kClassInteger), item("GETDEVSCNODH_DUPLEX", kClassInteger),
    item("GETDEVSCNODH_ORDER", kClassInteger),     item("GETDEVSCNODH_STATUS", kClassInteger)};

bool fillFeeder(const STATAPI_MODULE* module, const Answers& a, STATAPI_SCNODH& e) {
    a.number("GETDEVSCNODH_TYPE", e.type);
    a.number("GETDEVSCNODH_SIZEUNIT", e.sizeUnit);
    // The raw figures are kept here. Scaling waits for nameAndScaleMeasure below, which also needs
    // the size unit read just above.
    readMeasure(a, "GETDEVSCNODH_MAXFEEDX", "GETDEVSCNODH_MAXFEEDY", e);
    if (a.number("GETDEVSCNODH_MAX", e.maximum)) {
        e.maximumValid = 1;
    }
    a.number("GETDEVSCNODH_LEVEL", e.level);
    a.number("GETDEVSCNODH_UNIT", e.unit);
    // The division comes before the text lookup, so the GETDEVSCNODH_SPEED map is searched with
    // the divided number: an answer of 3600 is looked up as 60.
    if (a.number("GETDEVSCNODH_MAXSPEED", e.speed)) {
        e.speed.value /= 60;
    }
    a.number("GETDEVSCNODH_SPEEDUNIT", e.speedUnit);
    a.number("GETDEVSCNODH_DUPLEX", e.duplex);
    a.number("GETDEVSCNODH_ORDER", e.order);
    a.number("GETDEVSCNODH_STATUS", e.status);

    if (e.type.valid) {
        mapText(module, "GETDEVSCNODH_TYPE", e.type.value, e.typeText);
    }
    // Needs type-independent data only: the size unit and both sides must have been read. It names
    // the paper from the device's own figures and then rescales them, so in unit 4 a width of
    // 210000 ends as 210. Anything that wants the raw measure has to run before this call.
    nameAndScaleMeasure(module, "GETDEVSCNODH_SIZE", e, e.sizeValid, e.sizeText);
    if (e.sizeUnit.valid) {
        mapText(module, "GETDEVSCNODH_SIZEUNIT", e.sizeUnit.value, e.sizeUnitText);
    }
    // Both members are references into the entry, so mapText writes straight into the entry's own
    // buffers. Keeping the array type, not a pointer, preserves the buffer size of 256.
    struct Text {
        const char* map;
        const STATAPI_FLAGNUM& value;
        char (&text)[256];
    };
    const Text texts[] = {{"GETDEVSCNODH_UNIT", e.unit, e.unitText},
                          {"GETDEVSCNODH_LEVEL", e.level, e.levelText},
                          {"GETDEVSCNODH_SPEED", e.speed, e.speedText},
                          {"GETDEVSCNODH_SPEEDUNIT", e.speedUnit, e.speedUnitText},
                          {"GETDEVSCNODH_DUPLEX", e.duplex, e.duplexText},
                          {"GETDEVSCNODH_ORDER", e.order, e.orderText},
                          {"GETDEVSCNODH_STATUS", e.status, e.statusText}};
    // A number the device did not answer is skipped, which leaves its text field as it was.
    for (const Text& t : texts) {
        if (t.value.valid) {
            mapText(module, t.map, t.value.value, t.text);
        }
    }
    // One answered number is enough for true. The texts do not count, so a value that has no map
    // entry still makes a usable entry.
    return e.type.valid || e.sizeUnit.valid || e.widthValid || e.lengthValid || e.sizeValid ||
           e.maximumValid || e.level.valid || e.unit.valid || e.speedUnit.valid || e.speed.valid ||
           e.duplex.valid || e.order.valid || e.status.valid;
}

// The lambda borrows the call by reference for its module, and ignores the sink because a feeder
// yields no further entries of its own.
int scnOdh(const Call& c) {
    return rowMember<STATAPI_SCNODH>(c, oidGroup(kFeeder), Ask::Walk,
                                     [&](const Answers& a, STATAPI_SCNODH& e, const EntrySink&) {
                                         return fillFeeder(c.module, a, e);
                                     });
}

// The two counts are expected in the counter class and the three resolution items as integers.
const st::STATUS_ITEM kSensor[] = {item("GETDEVSCNSENSOR_LIFECOUNT", kClassCounter),
                                   item("GETDEVSCNSENSOR_POWERONCOUNT", kClassCounter),
                                   item("GETDEVSCNSENSOR_RESOUNIT", kClassInteger),
                                   item("GETDEVSCNSENSOR_RESOX", kClassInteger),
                                   item("GETDEVSCNSENSOR_RESOY", kClassInteger)};

int scnSensor(const Call& c) {
    return rowMember<STATAPI_SCNSENSOR>(
        c, oidGroup(kSensor), Ask::Walk,
        [&](const Answers& a, STATAPI_SCNSENSOR& e, const EntrySink&) {
            a.number("GETDEVSCNSENSOR_LIFECOUNT", e.lifeCount);
            a.number("GETDEVSCNSENSOR_POWERONCOUNT", e.powerOnCount);
            a.number("GETDEVSCNSENSOR_RESOUNIT", e.resolutionUnit);
            a.number("GETDEVSCNSENSOR_RESOX", e.resolutionX);
            a.number("GETDEVSCNSENSOR_RESOY", e.resolutionY);
            // Without a unit the two resolutions stay valid but keep the device's raw numbers, and
            // no unit text is looked up.
            if (e.resolutionUnit.valid) {
                // Looping over pointers changes both axes in place with the same conversion. An
                // axis without an answer is left alone.
                for (STATAPI_FLAGNUM* axis : {&e.resolutionX, &e.resolutionY}) {
                    if (axis->valid) {
                        axis->value = tenThousandthsByUnit(axis->value, e.resolutionUnit.value);
                    }
                }
                // The map is named GETDEVSCNSENSOR_RUNIT, unlike the item GETDEVSCNSENSOR_RESOUNIT
                // that supplies the number.
                mapText(c.module, "GETDEVSCNSENSOR_RUNIT", e.resolutionUnit.value, e.unitText);
            }
            return e.lifeCount.valid || e.powerOnCount.valid || e.resolutionUnit.valid ||
                   e.resolutionX.valid || e.resolutionY.valid;
        });
}

// A single item needs neither an item table nor a fill function here, unlike the feeder and sensor
// members above.
int scnColSp(const Call& c) {
    return textValueMember(c, "GETDEVSCNCOLSP_TYPE", Ask::Walk);
}
int scnImage(const Call& c) {
    return textValueMember(c, "GETDEVSCNIMAGE_FORMAT", Ask::Walk);
}

} // namespace

// The four functions have internal linkage, so these lines are the one place that ties them to
// their member names.
NETPROBE_MEMBER(GetDevScnODH, scnOdh)
NETPROBE_MEMBER(GetDevScnSensor, scnSensor)
NETPROBE_MEMBER(GetDevScnColSp, scnColSp)
NETPROBE_MEMBER(GetDevScnImage, scnImage)
