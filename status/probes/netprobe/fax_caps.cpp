// The device's fax lines and what it sends and receives: resolutions, paper sizes and
// compressions arrive as bit masks, one entry per set bit that the model names.
#include "status/probes/netprobe/member.h"
#include "status/probes/netprobe/netprobe.h"

namespace {

using namespace orvia::netprobe;
namespace st = orvia::status;
using st::kClassInteger;
using st::kClassOctets;

// Answers queries about a device's fax side in two shapes. The channel member walks a table and
// fills an entry from each row, while the resolution, size and compression members read bit masks
// and turn the named bits into entries. Mask requests go through eachNamedBit, which asks and
// names, while its callers faxBits and faxComp prepare the output array and build the entries.
// Array, capacity, count and device travel in the Call, so the members keep no state between
// calls.
const st::STATUS_ITEM kChannel[] = {item("GETDEVFAXCHANNEL_TYPE", kClassInteger),
                                    item("GETDEVFAXCHANNEL_STATUS", kClassInteger),
                                    item("GETDEVFAXCHANNEL_SENDSPEED", kClassInteger),
                                    item("GETDEVFAXCHANNEL_RECVSPEED", kClassInteger),
                                    item("GETDEVFAXCHANNEL_NUMBER", kClassOctets)};

int faxChannel(const Call& c) {
    return rowMember<STATAPI_FAXCHANNEL>(
        c, oidGroup(kChannel), Ask::Walk,
        [&](const Answers& a, STATAPI_FAXCHANNEL& e, const EntrySink&) {
            // The text is looked up only for a number that arrived, so no text appears for a type
            // the device did not send. A number the model cannot name still counts for the row.
            if (a.number("GETDEVFAXCHANNEL_TYPE", e.type)) {
                mapText(c.module, "GETDEVFAXCHANNEL_TYPE", e.type.value, e.typeText);
            }
            if (a.number("GETDEVFAXCHANNEL_STATUS", e.status)) {
                mapText(c.module, "GETDEVFAXCHANNEL_STATUS", e.status.value, e.statusText);
            }
            a.number("GETDEVFAXCHANNEL_SENDSPEED", e.sendSpeed);
            a.number("GETDEVFAXCHANNEL_RECVSPEED", e.receiveSpeed);
            a.text("GETDEVFAXCHANNEL_NUMBER", e.number, &e.numberValid);
            // One value out of the five is enough; a row with just a phone number passes.
            return e.type.valid || e.status.valid || e.sendSpeed.valid || e.receiveSpeed.valid ||
                   e.numberValid;
        });
}

// One Get of the mask item; each set bit the item's map names is handed to onBit with its
// number and text. The request's code is returned.
int eachNamedBit(const Call& c, const char* name,
                 const std::function<void(DWORD mask, DWORD bit, const char* text)>& onBit) {
    const st::STATUS_ITEM items[] = {item(name, kClassOctets)};
    return ask(*c.device, c.module, oidGroup(items), Ask::Get, [&](const Answers& a) {
        const ITEM_VALUE* value = a.node(name);
        if (value == nullptr) {
            return;
        }
        const DWORD mask = BigEndianToLeft(value->value, value->valueLength);
        for (DWORD bit = 0; bit < 32; ++bit) {
            char text[256] = {};
            // Bits count from the top: a mask of 0xA0000000 yields bits 0 and 2, because
            // 0x80000000 >> 2 is 0x20000000. The mask test stands first so that clear bits cost no
            // lookup.
            if ((mask & (0x80000000u >> bit)) != 0 && mapText(c.module, name, bit, text)) {
                onBit(mask, bit, text);
            }
        }
    });
}

int faxBits(const Call& c, const char* name) {
    // This has to succeed before the sink is built over the caller's array; on an error the device
    // is not asked for the mask.
    int code = beginMember(c.device, c.out, c.capacity, sizeof(STATAPI_FAXBIT), c.count, c.module);
    if (code != 0) {
        return code;
    }
    EntrySink sink(c.out, c.capacity, c.count, sizeof(STATAPI_FAXBIT));
    return eachNamedBit(c, name, [&](DWORD mask, DWORD bit, const char* text) {
        STATAPI_FAXBIT e{};
        e.valid = 1;
        // The whole mask is repeated in each entry, so a caller can still see set bits that got no
        // entry for want of a name.
        e.mask = mask;
        e.bit = bit;
        copyText(e.text, sizeof e.text, text, std::strlen(text));
        sink.report(&e);
    });
}

int faxSendReso(const Call& c) {
    return faxBits(c, "GETDEVFAXSENDRESO_RESO");
}
int faxRecvReso(const Call& c) {
    return faxBits(c, "GETDEVFAXRECVRESO_RESO");
}
int faxSendSize(const Call& c) {
    return faxBits(c, "GETDEVFAXSENDSIZE_FEEDX");
}
int faxRecvSize(const Call& c) {
    return faxBits(c, "GETDEVFAXRECVSIZE_FEEDX");
}

// Mono, gray and colour masks in this order into one array; their Gets' errors are not
// reported.
int faxComp(const Call& c, const char* const (&names)[3]) {
    int code = beginMember(c.device, c.out, c.capacity, sizeof(STATAPI_FAXCOMP), c.count, c.module);
    if (code != 0) {
        return code;
    }
    // One sink serves the three requests, so the entries of a later kind follow those of an
    // earlier one.
    EntrySink sink(c.out, c.capacity, c.count, sizeof(STATAPI_FAXCOMP));
    // The kind doubles as the position in names plus one: kind 2 reads names[1], the gray item.
    // The lists in faxSendComp and faxRecvComp must therefore keep their order, or entries carry
    // the wrong kind.
    for (LONG kind = 1; kind <= 3; ++kind) {
        eachNamedBit(c, names[kind - 1], [&](DWORD mask, DWORD bit, const char* text) {
            STATAPI_FAXCOMP e{};
            e.kind = {1, {}, kind};
            e.valid = 1;
            e.mask = mask;
            e.bit = bit;
            copyText(e.text, sizeof e.text, text, std::strlen(text));
            sink.report(&e);
        });
    }
    return 0;
}

int faxSendComp(const Call& c) {
    static const char* const names[3] = {"GETDEVFAXSENDCOMP_MONO", "GETDEVFAXSENDCOMP_GRAY",
                                         "GETDEVFAXSENDCOMP_COLOR"};
    return faxComp(c, names);
}
int faxRecvComp(const Call& c) {
    static const char* const names[3] = {"GETDEVFAXRECVCOMP_MONO", "GETDEVFAXRECVCOMP_GRAY",
                                         "GETDEVFAXRECVCOMP_COLOR"};
    return faxComp(c, names);
}

} // namespace

NETPROBE_MEMBER(GetDevFaxChannel, faxChannel)
NETPROBE_MEMBER(GetDevFaxSendReso, faxSendReso)
NETPROBE_MEMBER(GetDevFaxRecvReso, faxRecvReso)
NETPROBE_MEMBER(GetDevFaxSendSize, faxSendSize)
NETPROBE_MEMBER(GetDevFaxRecvSize, faxRecvSize)
NETPROBE_MEMBER(GetDevFaxSendComp, faxSendComp)
NETPROBE_MEMBER(GetDevFaxRecvComp, faxRecvComp)
