// The paper inputs: name, loaded paper (by size code or by measure), media, capacity and level.
#include "status/probes/netprobe/member.h"
#include "status/probes/netprobe/netprobe.h"
#include "status/probes/netprobe/paper_search.h"

#include <algorithm>
#include <climits>

namespace {

using namespace orvia::netprobe;
namespace st = orvia::status;
using st::kClassInteger;
using st::kClassOctets;

// fillTray fetches its answers by these same names, so a renamed item has to change in both
// places. The class is the value type wanted: an integer in a text column, such as the tests'
// "i:0", does not become a name.
const st::STATUS_ITEM kTray[] = {
    item("GETDEVTRAY_TRAYNAME", kClassOctets),  item("GETDEVTRAY_TRAYDESC", kClassOctets),
    item("GETDEVTRAY_SIZEUNIT", kClassInteger), item("GETDEVTRAY_SIZEX", kClassInteger),
    item("GETDEVTRAY_SIZEY", kClassInteger),    item("GETDEVTRAY_SIZECODE", kClassInteger),
    item("GETDEVTRAY_UNIT", kClassInteger),     item("GETDEVTRAY_MAX", kClassInteger),
    item("GETDEVTRAY_LEVEL", kClassInteger),    item("GETDEVTRAY_MEDIANAME", kClassOctets),
    item("GETDEVTRAY_MEDIATYPE", kClassOctets), item("GETDEVTRAY_MEDIACODE", kClassInteger)};

// The device's numbers are read first, then the configured texts that depend on them. For media
// and tray name the configuration comes first and the device's own text is the fallback.
bool fillTray(const STATAPI_MODULE* module, const Answers& a, STATAPI_TRAY& e) {
    a.number("GETDEVTRAY_SIZEUNIT", e.sizeUnit);
    readMeasure(a, "GETDEVTRAY_SIZEX", "GETDEVTRAY_SIZEY", e);
    a.number("GETDEVTRAY_UNIT", e.capacityUnit);
    if (a.number("GETDEVTRAY_MAX", e.maximum)) {
        e.maximumValid = 1;
    }
    a.number("GETDEVTRAY_LEVEL", e.level);
    a.number("GETDEVTRAY_SIZECODE", e.sizeCode);
    if (a.number("GETDEVTRAY_MEDIACODE", e.mediaCode)) {
        e.mediaCodeValid = 1;
    }
    // Any of the twelve items may be the one that answered, so all are offered for finding the row
    // number. Zero means no row is known.
    const unsigned long row =
        a.lastRow({"GETDEVTRAY_SIZEUNIT", "GETDEVTRAY_SIZEX", "GETDEVTRAY_SIZEY", "GETDEVTRAY_UNIT",
                   "GETDEVTRAY_MAX", "GETDEVTRAY_LEVEL", "GETDEVTRAY_SIZECODE",
                   "GETDEVTRAY_MEDIACODE", "GETDEVTRAY_TRAYNAME", "GETDEVTRAY_TRAYDESC",
                   "GETDEVTRAY_MEDIATYPE", "GETDEVTRAY_MEDIANAME"});

    // The unit text is looked up under GETDEVTRAY_UNIT but with the size unit's value, although
    // the item of that name delivers the capacity unit.
    if (e.sizeUnit.valid) {
        mapText(module, "GETDEVTRAY_UNIT", e.sizeUnit.value, e.sizeUnitText);
    }
    // The size code goes first. Its result is handed on in paperValid, so a name found by code is
    // kept while the measure is still scaled.
    if (e.sizeCode.valid && mapText(module, "GETDEVTRAY_PAPERCODE", e.sizeCode.value, e.paper)) {
        e.paperValid = 1;
    }
    nameAndScaleMeasure(module, "GETDEVTRAY_PAPER", e, e.paperValid, e.paper);
    if (e.mediaCodeValid && mapText(module, "GETDEVTRAY_MEDIACODE", e.mediaCode, e.mediaName)) {
        e.mediaNameValid = 1;
    }
    // The order is media code, then media name, then media type; each step runs only if the one
    // before gave nothing.
    if (!e.mediaNameValid && !a.text("GETDEVTRAY_MEDIANAME", e.mediaName, &e.mediaNameValid)) {
        a.text("GETDEVTRAY_MEDIATYPE", e.mediaName, &e.mediaNameValid);
    }
    if (row != 0 && mapText(module, "GETDEVTRAY_NAME", static_cast<long long>(row), e.name)) {
        e.nameValid = 1;
    }
    if (!e.nameValid && !a.text("GETDEVTRAY_TRAYDESC", e.name, &e.nameValid)) {
        a.text("GETDEVTRAY_TRAYNAME", e.name, &e.nameValid);
    }

    const LONG m = e.maximumValid ? e.maximum : 0;
    const LONG l = e.level.valid ? e.level.value : 0;
    bool percent = true;
    // A level of 125 with a maximum of 500 gives 25. The product is formed in long long because
    // level * 100 can exceed 32 bits, and the quotient is capped at INT_MAX. A negative level is a
    // code and not an amount, so it passes through unchanged.
    if (e.maximumValid && e.level.valid && m > 0) {
        e.percent.value = l < 0 ? l
                                : static_cast<LONG>(std::min<long long>(
                                      static_cast<long long>(l) * 100 / m, INT_MAX));
    } else if (l < 0) {
        e.percent.value = l;
    } else if (m <= 0) {
        // A maximum of zero or less is passed on as the percentage. With neither value reported m
        // is 0, which gives a valid 0.
        e.percent.value = m;
    } else {
        // Only a positive maximum without a level gets here, and no percentage can be given for
        // it.
        percent = false;
    }
    if (percent) {
        e.percent.valid = 1;
        mapText(module, "GETDEVTRAY_REMAIN", e.percent.value, e.remainText);
    }
    return e.level.valid || e.maximumValid || e.mediaCodeValid || e.mediaNameValid ||
           e.paperValid || e.percent.valid || e.sizeCode.valid || e.sizeUnit.valid || e.nameValid ||
           e.capacityUnit.valid || e.widthValid || e.lengthValid;
}

// The table is walked and each row fills one entry; the sink for further entries is not needed, so
// it stays unnamed.
int devTray(const Call& c) {
    return rowMember<STATAPI_TRAY>(c, oidGroup(kTray), Ask::Walk,
                                   [&](const Answers& a, STATAPI_TRAY& e, const EntrySink&) {
                                       return fillTray(c.module, a, e);
                                   });
}

} // namespace

NETPROBE_MEMBER(GetDevTray, devTray)
