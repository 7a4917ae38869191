// Firmware versions, serial number, service contacts, engine speed, power save and three
// printer settings.
#include "status/probes/netprobe/member.h"
#include "status/probes/netprobe/netprobe.h"

#include <algorithm>

namespace {

using namespace orvia::netprobe;
namespace st = orvia::status;
using st::kClassCounter;
using st::kClassInteger;
using st::kClassOctets;

// The controller or engine version: reported only when the model names its type.
void singleVersion(const Call& c, EntrySink& sink, const char* name, LONG type) {
    const st::STATUS_ITEM items[] = {item(name, kClassOctets)};
    ask(*c.device, c.module, oidGroup(items), Ask::Get, [&](const Answers& a) {
        STATAPI_VERSION e{};
        // Without a version text there is no entry, and the type name is not looked up.
        if (!a.text(name, e.version, &e.versionValid)) {
            return;
        }
        e.type = {1, {}, type};
        if (mapText(c.module, "GETDEVVERSION_TYPE", type, e.typeName)) {
            sink.report(&e);
        }
    });
}

const st::STATUS_ITEM kVersionTable[] = {item("GETDEVVERSION_TYPE", kClassInteger),
                                         item("GETDEVVERSION_VERSION", kClassOctets),
                                         item("GETDEVVERSION_NUMBER", kClassOctets)};

// Fills one array from three requests in a fixed order: controller, engine, then the version
// table. The table comes last because its rows are compared with the entries already stored.
int devVersion(const Call& c) {
    int code = beginMember(c.device, c.out, c.capacity, sizeof(STATAPI_VERSION), c.count, c.module);
    if (code != 0) {
        return code;
    }
    EntrySink sink(c.out, c.capacity, c.count, sizeof(STATAPI_VERSION));
    singleVersion(c, sink, "GETDEVVERSION_CONTROLLER", 3);
    // When the controller's entry has filled the array, the engine's request is skipped.
    if (sink.room()) {
        singleVersion(c, sink, "GETDEVVERSION_ENGINE", 4);
    }
    code = ask(*c.device, c.module, oidGroup(kVersionTable), Ask::Walk, [&](const Answers& a) {
        LONG type = 0;
        a.number("GETDEVVERSION_TYPE", type);
        // The smaller of count and capacity bounds the scan: with a count of 5 and a capacity of
        // 3, entries 0 to 2 are compared and nothing past the caller's array is read. Earlier
        // table rows are among them, so of several stored candidates for one type the first wins.
        const int stored = std::min(sink.count(), sink.capacity());
        for (int i = 0; i < stored; ++i) {
            if (reinterpret_cast<const STATAPI_VERSION*>(sink.stored(i))->type.value == type) {
                return; // the controller or engine entry already tells this one
            }
        }
        STATAPI_VERSION e{};
        // A table row needs a name that is not empty; the version and number texts are optional.
        if (!mapText(c.module, "GETDEVVERSION_TYPE", type, e.typeName) || e.typeName[0] == 0) {
            return;
        }
        e.type = {1, {}, type};
        a.text("GETDEVVERSION_NUMBER", e.number, &e.numberValid);
        a.text("GETDEVVERSION_VERSION", e.version, &e.versionValid);
        sink.report(&e);
    });
    // The walk's error counts only when nothing was reported. A controller version followed by a
    // failed walk still returns 0.
    return sink.count() == 0 ? code : 0;
}

const st::STATUS_ITEM kSerial[] = {item("GETDEVSERIAL_SERIAL", kClassOctets)};

int devSerial(const Call& c) {
    return rowMember<STATAPI_TEXT>(c, oidGroup(kSerial), Ask::Get,
                                   [](const Answers& a, STATAPI_TEXT& e, const EntrySink&) {
                                       return a.text("GETDEVSERIAL_SERIAL", e.text, &e.valid);
                                   });
}

const st::STATUS_ITEM kService[] = {item("GETDEVSRVINFO_DESC", kClassOctets),
                                    item("GETDEVSRVINFO_EMAIL", kClassOctets),
                                    item("GETDEVSRVINFO_URL", kClassOctets)};

int devSrvInfo(const Call& c) {
    return rowMember<STATAPI_SRVINFO>(c, oidGroup(kService), Ask::Walk,
                                      [](const Answers& a, STATAPI_SRVINFO& e, const EntrySink&) {
                                          a.text("GETDEVSRVINFO_DESC", e.description,
                                                 &e.descriptionValid);
                                          a.text("GETDEVSRVINFO_EMAIL", e.email, &e.emailValid);
                                          a.text("GETDEVSRVINFO_URL", e.url, &e.urlValid);
                                          // A single contact text is enough for the row to pass.
                                          return e.descriptionValid || e.emailValid || e.urlValid;
                                      });
}

const st::STATUS_ITEM kSpeed[] = {item("GETDEVSPEED_UNIT", kClassInteger),
                                  item("GETDEVSPEED_MAXSPEED", kClassInteger)};

// Walks the speed rows and condenses them into at most one entry, the fastest speed with its unit.
int devSpeed(const Call& c) {
    int code =
        beginMember(c.device, c.out, c.capacity, sizeof(STATAPI_TWOVALUES), c.count, c.module);
    if (code != 0) {
        return code;
    }
    STATAPI_TWOVALUES e{}; // first: the fastest speed, second: its unit
    code = ask(*c.device, c.module, oidGroup(kSpeed), Ask::Walk, [&](const Answers& a) {
        LONG speed = 0;
        // The comparison starts from the zeroed entry, so a speed of 0 or less is not taken, and
        // on a tie the earlier row stays. Rows of 1200, 1800 and 1500 leave 1800.
        if (a.number("GETDEVSPEED_MAXSPEED", speed) && speed > e.first.value) {
            e.first = {1, {}, speed};
            a.number("GETDEVSPEED_UNIT", e.second); // an earlier row's unit stays otherwise
        }
    });
    // An error ends the member here, even if earlier rows already gave a speed.
    if (code != 0) {
        return code;
    }
    if (e.second.valid) {
        mapText(c.module, "GETDEVSPEED_UNIT", e.second.value, e.text);
        // Scaled after the walk, because the rows are compared in the device's own numbers;
        // dividing earlier would set a reduced maximum against unreduced rows. It is whole
        // division, so 1830 becomes 30, and without a unit the speed stays as sent.
        e.first.value /= 60;
    }
    // When no row gave a positive speed, nothing is reported and the result is still 0.
    if (e.first.valid || e.second.valid) {
        EntrySink(c.out, c.capacity, c.count, sizeof e).report(&e);
    }
    return 0;
}

const st::STATUS_ITEM kPowerSave[] = {item("GETDEVPOWERSAVE_TIME", kClassCounter),
                                      item("GETDEVPOWERSAVE_MODE", kClassInteger)};

int devPowerSave(const Call& c) {
    return rowMember<STATAPI_TWOVALUES>(
        c, oidGroup(kPowerSave), Ask::Get,
        [&](const Answers& a, STATAPI_TWOVALUES& e, const EntrySink&) {
            if (a.number("GETDEVPOWERSAVE_TIME", e.first)) {
                // Whole division drops the remainder: 90000 becomes 900, and anything from 1 to 99
                // becomes 0.
                e.first.value /= 100;
            }
            a.number("GETDEVPOWERSAVE_MODE", e.second);
            mapText(c.module, "GETDEVPOWERSAVE_MODE", e.second.value, e.text);
            return e.first.valid || e.second.valid;
        });
}

// This setting and the two after it differ only in the item name; textValueMember does the work
// for all three.
int devOrientation(const Call& c) {
    return textValueMember(c, "GETDEVORIENTATION_VAL", Ask::Get);
}
int devWideA4(const Call& c) {
    return textValueMember(c, "GETDEVWIDEA4_VAL", Ask::Get);
}
int devTonerSave(const Call& c) {
    return textValueMember(c, "GETDEVTONERSAVE_VAL", Ask::Get);
}

} // namespace

NETPROBE_MEMBER(GetDevVersion, devVersion)
NETPROBE_MEMBER(GetDevSerial, devSerial)
NETPROBE_MEMBER(GetDevSrvInfo, devSrvInfo)
NETPROBE_MEMBER(GetDevSpeed, devSpeed)
NETPROBE_MEMBER(GetDevPowerSave, devPowerSave)
NETPROBE_MEMBER(GetDevOrientation, devOrientation)
NETPROBE_MEMBER(GetDevWideA4, devWideA4)
NETPROBE_MEMBER(GetDevTonerSave, devTonerSave)
