// The network interface's statistics and the NetWare and AppleTalk settings.
#include "status/probes/netprobe/member.h"
#include "status/probes/netprobe/netprobe.h"

#include <algorithm>
#include <climits>

namespace {

using namespace orvia::netprobe;
namespace st = orvia::status;
using st::kClassCounter;
using st::kClassInteger;
using st::kClassOctets;

// Collects a device's interface counters and its NetWare and AppleTalk settings over SNMP, with
// one item table per request. The counters need two GetNext requests that fill a single entry, so
// that member does its own checks and reports once at the end; the two settings members go through
// rowMember with one Get each. Numbers are stored first and then used as keys into the value map
// named like the item. An entry is reported only when at least one of its values was answered. The
// order of the two counter tables fixes the slots in the entry's counters array, while the
// settings are looked up by name.
const st::STATUS_ITEM kNetInfo1[] = {
    item("GETDEVNETINFO_MACADDRESS", kClassOctets), item("GETDEVNETINFO_TIME", kClassCounter),
    item("GETDEVNETINFO_INUCAST", kClassCounter),   item("GETDEVNETINFO_OUTUCAST", kClassCounter),
    item("GETDEVNETINFO_INNUCAST", kClassCounter),  item("GETDEVNETINFO_OUTNUCAST", kClassCounter),
    item("GETDEVNETINFO_INERR", kClassCounter),     item("GETDEVNETINFO_OUTERR", kClassCounter),
    item("GETDEVNETINFO_INIP", kClassCounter),      item("GETDEVNETINFO_OUTIP", kClassCounter)};
// These eleven items continue the counters array where the first table stops, so moving one here
// moves its counter in the entry.
const st::STATUS_ITEM kNetInfo2[] = {
    item("GETDEVNETINFO_INSNMP", kClassCounter),    item("GETDEVNETINFO_OUTSNMP", kClassCounter),
    item("GETDEVNETINFO_INTCP", kClassCounter),     item("GETDEVNETINFO_OUTTCP", kClassCounter),
    item("GETDEVNETINFO_INUDP", kClassCounter),     item("GETDEVNETINFO_OUTUDP", kClassCounter),
    item("GETDEVNETINFO_INICMP", kClassCounter),    item("GETDEVNETINFO_OUTICMP", kClassCounter),
    item("GETDEVNETINFO_INICMPERR", kClassCounter), item("GETDEVNETINFO_OUTICMPERR", kClassCounter),
    item("GETDEVNETINFO_DESTICMP", kClassCounter)};

// Does by hand what rowMember does for one request, since rowMember would make a separate entry
// for each request. Count stays 0 until both requests have succeeded.
int devNetInfo(const Call& c) {
    int code = beginMember(c.device, c.out, c.capacity, sizeof(STATAPI_NETINFO), c.count, c.module);
    if (code != 0) {
        return code;
    }
    // Lives outside both callbacks so that the second request adds to what the first one stored.
    STATAPI_NETINFO e{};
    bool any = false;
    code = ask(*c.device, c.module, oidGroup(kNetInfo1), Ask::GetNext, [&](const Answers& a) {
        if (const ITEM_VALUE* mac = a.node("GETDEVNETINFO_MACADDRESS")) {
            // Copies at most six bytes; a shorter answer leaves the remaining bytes zero, and
            // macValid is set all the same.
            std::memcpy(e.mac, mac->value, std::min<std::size_t>(6, mac->valueLength));
            e.macValid = 1;
        }
        LONG ticks = 0;
        if (a.number("GETDEVNETINFO_TIME", ticks)) {
            // The cast makes the count unsigned before the division, so a value past 2147483647
            // that arrived as a negative LONG still divides correctly: -2 becomes 4294967294 and
            // gives 42949672. The remainder is dropped, so 12345 gives 123.
            e.uptime = static_cast<DWORD>(ticks) / 100;
            e.uptimeValid = 1;
        }
        // Skips the address and the time, handled above: table index 2 goes to counters[0] and
        // index 9 to counters[7]. An unanswered item leaves its slot invalid.
        for (int i = 2; i < 10; ++i) {
            a.number(kNetInfo1[i].value, e.counters[i - 2]);
        }
    });
    if (code != 0) {
        return code;
    }
    code = ask(*c.device, c.module, oidGroup(kNetInfo2), Ask::GetNext, [&](const Answers& a) {
        for (int i = 0; i < 11; ++i) {
            // Index 0 goes to counters[8] and index 10 to counters[18], directly after the eight
            // slots of the first request.
            a.number(kNetInfo2[i].value, e.counters[8 + i]);
        }
    });
    // A failure here also drops what the first request stored, so the caller gets the code and no
    // half-filled entry.
    if (code != 0) {
        return code;
    }
    any = e.macValid || e.uptimeValid;
    for (const STATAPI_FLAGNUM& counter : e.counters) {
        any = any || counter.valid;
    }
    // When nothing was answered the member still returns 0, with a count of 0.
    if (any) {
        EntrySink(c.out, c.capacity, c.count, sizeof e).report(&e);
    }
    return 0;
}

const st::STATUS_ITEM kNetWare[] = {
    item("GETDEVNETWARE_ENABLE", kClassInteger), item("GETDEVNETWARE_FRAME", kClassInteger),
    item("GETDEVNETWARE_MODE", kClassInteger),   item("GETDEVNETWARE_BIN", kClassInteger),
    item("GETDEVNETWARE_NAME", kClassOctets),    item("GETDEVNETWARE_TREE", kClassOctets),
    item("GETDEVNETWARE_CONT", kClassOctets),    item("GETDEVNETWARE_POLLING", kClassInteger)};

// Fills one entry from one Get. The mapped numbers are read first, because the polling divisor
// further down depends on the mode.
int devNetWare(const Call& c) {
    return rowMember<STATAPI_NETWARE>(
        c, oidGroup(kNetWare), Ask::Get,
        [&](const Answers& a, STATAPI_NETWARE& e, const EntrySink&) {
            // Holds references into the entry, so the loop writes straight into it; the array
            // reference also keeps the size of 256 that the mapText template deduces.
            struct Mapped {
                const char* name;
                STATAPI_FLAGNUM& field;
                char (&text)[256];
            };
            const Mapped mapped[] = {{"GETDEVNETWARE_ENABLE", e.enable, e.enableText},
                                     {"GETDEVNETWARE_FRAME", e.frame, e.frameText},
                                     {"GETDEVNETWARE_MODE", e.mode, e.modeText},
                                     {"GETDEVNETWARE_BIN", e.bin, e.binText}};
            for (const Mapped& m : mapped) {
                if (a.number(m.name, m.field)) {
                    // A number without a map element keeps its valid byte and an empty text.
                    mapText(c.module, m.name, m.field.value, m.text);
                }
            }
            a.text("GETDEVNETWARE_NAME", e.name, &e.nameValid);
            a.text("GETDEVNETWARE_TREE", e.tree, &e.treeValid);
            a.text("GETDEVNETWARE_CONT", e.context, &e.contextValid);
            if (a.number("GETDEVNETWARE_POLLING", e.polling)) {
                e.pollingValid = 1;
                char divisor[256] = {};
                // The divisor is chosen by the mode, with key 0 when the device gave none. Without
                // a matching element the polling value stays as the device sent it.
                if (mapText(c.module, "GETDEVNETWARE_POLLINGDIV", e.mode.valid ? e.mode.value : 0,
                            divisor)) {
                    const long long by = decimalOf(divisor);
                    if (by != 0) { // in 64 bits: the smallest number divided by -1 fits
                        // A polling value of 180 with a divisor of 60 gives 3. The one quotient
                        // too large for 32 bits, -2147483648 / -1 = 2147483648, is cut to
                        // 2147483647.
                        e.polling = static_cast<LONG>(std::min<long long>(e.polling / by, INT_MAX));
                    }
                }
            }
            return e.enable.valid || e.frame.valid || e.mode.valid || e.bin.valid || e.nameValid ||
                   e.treeValid || e.contextValid || e.pollingValid;
        });
}

const st::STATUS_ITEM kAppleTalk[] = {item("GETDEVAPPLETALK_ENABLE", kClassInteger),
                                      item("GETDEVAPPLETALK_PNAME", kClassOctets),
                                      item("GETDEVAPPLETALK_ZONE", kClassOctets)};

// Only the enable number has a map text; name and zone are copied as sent. Any one of the three is
// enough for an entry.
int devAppleTalk(const Call& c) {
    return rowMember<STATAPI_APPLETALK>(
        c, oidGroup(kAppleTalk), Ask::Get,
        [&](const Answers& a, STATAPI_APPLETALK& e, const EntrySink&) {
            if (a.number("GETDEVAPPLETALK_ENABLE", e.enable)) {
                mapText(c.module, "GETDEVAPPLETALK_ENABLE", e.enable.value, e.enableText);
            }
            a.text("GETDEVAPPLETALK_PNAME", e.name, &e.nameValid);
            a.text("GETDEVAPPLETALK_ZONE", e.zone, &e.zoneValid);
            return e.enable.valid || e.nameValid || e.zoneValid;
        });
}

} // namespace

// Expanded at global scope, after the unnamed namespace whose bodies they call. Each line defines
// the C-linkage function STATAPISRV_ plus the name and runs the body inside guardedMember, so no
// exception crosses the export.
NETPROBE_MEMBER(GetDevNetInfo, devNetInfo)
NETPROBE_MEMBER(GetDevNetWare, devNetWare)
NETPROBE_MEMBER(GetDevAppleTalk, devAppleTalk)
