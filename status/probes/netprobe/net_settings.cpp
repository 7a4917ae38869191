// The device's network configuration: TCP/IP, IPv6, DNS and WINS, Windows networking and
// zero-configuration networking, with the model's texts and captions.
#include "status/probes/netprobe/member.h"
#include "status/probes/netprobe/netprobe.h"

#include <algorithm>

namespace {

using namespace orvia::netprobe;
namespace st = orvia::status;
using st::kClassAny;
using st::kClassInteger;
using st::kClassIpAddress;
using st::kClassOctets;

// The first bytes of the answer as they arrive (an IpAddress: its octets in order).
bool address(const Answers& a, const char* name, BYTE* field, std::size_t size, BYTE& valid) {
    // Going through node applies the item's class check and refuses an empty value, so at least
    // one byte is copied below. On false neither the field nor its valid byte is touched.
    const ITEM_VALUE* value = a.node(name);
    if (value == nullptr) {
        return false;
    }
    // A longer answer is cut to the field. A shorter one leaves the rest of the field as it was,
    // which is zero in a fresh entry, and still counts as valid.
    std::memcpy(field, value->value, std::min<std::size_t>(size, value->valueLength));
    valid = 1;
    return true;
}

bool address(const Answers& a, const char* name, STATAPI_FLAGNUM& field) {
    return address(a, name, reinterpret_cast<BYTE*>(&field.value), 4, field.valid);
}

// The addresses are accepted in any class, since address copies raw bytes and does not interpret
// them.
const st::STATUS_ITEM kTcp[] = {
    item("GETDEVTCP_ENABLE", kClassInteger), item("GETDEVTCP_DHCP", kClassInteger),
    item("GETDEVTCP_IP", kClassAny), item("GETDEVTCP_SUBNET", kClassAny),
    item("GETDEVTCP_GATEWAY", kClassAny)};

// One Get gives at most one entry, reported when any of the five values was answered.
int devTcp(const Call& c) {
    return rowMember<STATAPI_TCP>(
        c, oidGroup(kTcp), Ask::Get, [&](const Answers& a, STATAPI_TCP& e, const EntrySink&) {
            a.number("GETDEVTCP_ENABLE", e.enable);
            a.number("GETDEVTCP_DHCP", e.dhcp);
            address(a, "GETDEVTCP_IP", e.ip);
            address(a, "GETDEVTCP_SUBNET", e.subnet);
            address(a, "GETDEVTCP_GATEWAY", e.gateway);
            // Both lookups run whether or not the number was answered. An unanswered number is
            // still 0 from the fresh entry, so its text may be the one for key 0; the valid byte
            // tells the two cases apart.
            mapText(c.module, "GETDEVTCP_ENABLE", e.enable.value, e.enableText);
            mapText(c.module, "GETDEVTCP_DHCP", e.dhcp.value, e.dhcpText);
            return e.enable.valid || e.dhcp.valid || e.ip.valid || e.subnet.valid ||
                   e.gateway.valid;
        });
}

// Read as a walk, so one row may carry just some of these columns.
const st::STATUS_ITEM kIpv6[] = {
    item("GETDEVTCPIPV6_PROTOCOL", kClassInteger), item("GETDEVTCPIPV6_AUTOCONF", kClassInteger),
    item("GETDEVTCPIPV6_ADDRESS", kClassOctets), item("GETDEVTCPIPV6_ROUTERADDRESS", kClassOctets)};

// Each row of the walk becomes its own entry, and the entries keep the order of the rows. The two
// numbers choose their texts by value, whereas the two addresses choose theirs by table row.
int devTcpIpv6(const Call& c) {
    return rowMember<STATAPI_TCPIPV6>(
        c, oidGroup(kIpv6), Ask::Walk, [&](const Answers& a, STATAPI_TCPIPV6& e, const EntrySink&) {
            if (a.number("GETDEVTCPIPV6_PROTOCOL", e.protocol)) {
                // One number keys two maps, one for the text of the setting and one for its
                // caption. Both stay empty when the item has no answer.
                mapText(c.module, "GETDEVTCPIPV6_ENABLE", e.protocol.value, e.enableText);
                mapText(c.module, "GETDEVTCPIPV6_ITEM_ENABLE", e.protocol.value, e.enableCaption);
            }
            if (a.number("GETDEVTCPIPV6_AUTOCONF", e.autoConf)) {
                mapText(c.module, "GETDEVTCPIPV6_AUTOCONF", e.autoConf.value, e.autoConfText);
                mapText(c.module, "GETDEVTCPIPV6_ITEM_AUTOCONF", e.autoConf.value,
                        e.autoConfCaption);
            }
            if (address(a, "GETDEVTCPIPV6_ADDRESS", e.address, sizeof e.address, e.addressValid)) {
                // The row is the last arc of the answer's OID, so an answer whose OID ends in .2
                // looks up key "2" in both maps below.
                const long long row = a.row("GETDEVTCPIPV6_ADDRESS");
                // With no element for this row the result is 0, the same as a map text of 0, since
                // found is not asked for.
                e.addressShow = mappedNumber(c.module, "GETDEVTCPIPV6_IPV6SHOW",
                                             static_cast<int>(row), nullptr);
                mapText(c.module, "GETDEVTCPIPV6_ITEM_IPV6", row, e.addressCaption);
            }
            // Works like the address above, but with the router's own OID row and its own maps, so
            // the two can use different keys within one entry.
            if (address(a, "GETDEVTCPIPV6_ROUTERADDRESS", e.router, sizeof e.router,
                        e.routerValid)) {
                const long long row = a.row("GETDEVTCPIPV6_ROUTERADDRESS");
                e.routerShow = mappedNumber(c.module, "GETDEVTCPIPV6_IPV6ROUTERSHOW",
                                            static_cast<int>(row), nullptr);
                mapText(c.module, "GETDEVTCPIPV6_ITEM_IPV6ROUTER", row, e.routerCaption);
            }
            // A row without any usable column is neither written nor counted.
            return e.protocol.valid || e.autoConf.valid || e.addressValid || e.routerValid;
        });
}

// Unlike the TCP/IP table, the server addresses here must come as IpAddress; an answer of another
// class counts as missing.
const st::STATUS_ITEM kTcpOpt[] = {item("GETDEVTCPOPT_DNSENABLE", kClassInteger),
                                   item("GETDEVTCPOPT_DNSHOSTNAME", kClassOctets),
                                   item("GETDEVTCPOPT_DNSDOMAINNAME", kClassOctets),
                                   item("GETDEVTCPOPT_DNS_1", kClassIpAddress),
                                   item("GETDEVTCPOPT_DNS_2", kClassIpAddress),
                                   item("GETDEVTCPOPT_WINS_1", kClassIpAddress),
                                   item("GETDEVTCPOPT_WINS_2", kClassIpAddress)};

// Reads the DNS switch first, because its value is the key for the captions of all the other
// fields.
int devTcpOpt(const Call& c) {
    return rowMember<STATAPI_TCPOPT>(
        c, oidGroup(kTcpOpt), Ask::Get, [&](const Answers& a, STATAPI_TCPOPT& e, const EntrySink&) {
            a.number("GETDEVTCPOPT_DNSENABLE", e.dnsEnable);
            // Every text of this entry is keyed by the DNS-enabled value.
            const long long key = e.dnsEnable.valid ? e.dnsEnable.value : 0;
            // The switch's own texts need a real answer. The captions below do not: without the
            // switch they are looked up with key 0.
            if (e.dnsEnable.valid) {
                mapText(c.module, "GETDEVTCPOPT_DNSENABLE", key, e.dnsEnableText);
                mapText(c.module, "GETDEVTCPOPT_ITEM_DNSENABLE", key, e.dnsEnableCaption);
            }
            // A caption is looked up only when its value is present, so an absent field keeps an
            // empty caption. The same holds for each field that follows.
            if (a.text("GETDEVTCPOPT_DNSHOSTNAME", e.host, &e.hostValid)) {
                mapText(c.module, "GETDEVTCPOPT_ITEM_DNSHOSTNAME", key, e.hostCaption);
            }
            if (a.text("GETDEVTCPOPT_DNSDOMAINNAME", e.domain, &e.domainValid)) {
                mapText(c.module, "GETDEVTCPOPT_ITEM_DNSDOMAINNAME", key, e.domainCaption);
            }
            // This address and its valid byte are separate fields of the entry, not a flag-number
            // pair, hence the cast and the explicit four bytes.
            if (address(a, "GETDEVTCPOPT_DNS_1", reinterpret_cast<BYTE*>(&e.dns1), 4,
                        e.dns1Valid)) {
                mapText(c.module, "GETDEVTCPOPT_ITEM_DNS1", key, e.dns1Caption);
            }
            if (address(a, "GETDEVTCPOPT_DNS_2", e.dns2)) {
                mapText(c.module, "GETDEVTCPOPT_ITEM_DNS2", key, e.dns2Caption);
            }
            if (address(a, "GETDEVTCPOPT_WINS_1", e.wins1)) {
                mapText(c.module, "GETDEVTCPOPT_ITEM_WINS1", key, e.wins1Caption);
            }
            if (address(a, "GETDEVTCPOPT_WINS_2", e.wins2)) {
                mapText(c.module, "GETDEVTCPOPT_ITEM_WINS2", key, e.wins2Caption);
            }
            // One answer of any kind is enough to report the entry; the switch itself need not be
            // among them.
            return e.dnsEnable.valid || e.hostValid || e.domainValid || e.dns1Valid ||
                   e.dns2.valid || e.wins1.valid || e.wins2.valid;
        });
}

const st::STATUS_ITEM kSmb[] = {
    item("GETDEVSMB_NETB", kClassInteger), item("GETDEVSMB_NETBOTCP", kClassInteger),
    item("GETDEVSMB_COMP", kClassOctets), item("GETDEVSMB_WORK", kClassOctets),
    item("GETDEVSMB_COMT", kClassOctets)};

// The two numbers get a map text when answered. The three names are copied as sent, cut to their
// fields, and set their own valid bytes.
int devSmb(const Call& c) {
    return rowMember<STATAPI_SMB>(
        c, oidGroup(kSmb), Ask::Get, [&](const Answers& a, STATAPI_SMB& e, const EntrySink&) {
            if (a.number("GETDEVSMB_NETB", e.netbios)) {
                mapText(c.module, "GETDEVSMB_NETB", e.netbios.value, e.netbiosText);
            }
            if (a.number("GETDEVSMB_NETBOTCP", e.overTcp)) {
                mapText(c.module, "GETDEVSMB_NETBOTCP", e.overTcp.value, e.overTcpText);
            }
            a.text("GETDEVSMB_COMP", e.computer, &e.computerValid);
            a.text("GETDEVSMB_WORK", e.workgroup, &e.workgroupValid);
            a.text("GETDEVSMB_COMT", e.comment, &e.commentValid);
            return e.netbios.valid || e.overTcp.valid || e.computerValid || e.workgroupValid ||
                   e.commentValid;
        });
}

// The automatic address is taken in any class, as in the TCP/IP table.
const st::STATUS_ITEM kRendezvous[] = {item("GETDEVRENDEZVOUS_ENABLE", kClassInteger),
                                       item("GETDEVRENDEZVOUS_NAME", kClassOctets),
                                       item("GETDEVRENDEZVOUS_AUTOIP", kClassAny)};

// One Get, at most one entry. Only the enable number is mapped to a text; the name and the address
// are copied from the answer.
int devRendezvous(const Call& c) {
    return rowMember<STATAPI_RENDEZVOUS>(
        c, oidGroup(kRendezvous), Ask::Get,
        [&](const Answers& a, STATAPI_RENDEZVOUS& e, const EntrySink&) {
            if (a.number("GETDEVRENDEZVOUS_ENABLE", e.enable)) {
                mapText(c.module, "GETDEVRENDEZVOUS_ENABLE", e.enable.value, e.enableText);
            }
            a.text("GETDEVRENDEZVOUS_NAME", e.name, &e.nameValid);
            // The address is kept in arrival order in the four bytes of the field, so its numeric
            // value depends on the machine's byte order.
            address(a, "GETDEVRENDEZVOUS_AUTOIP", reinterpret_cast<BYTE*>(&e.autoIp), 4,
                    e.autoIpValid);
            return e.enable.valid || e.nameValid || e.autoIpValid;
        });
}

} // namespace

// These names have to match the export list in netprobe.h, which declares the same functions. A
// body's nonzero code goes back to the caller unchanged; an exception that leaves the body becomes
// a code in guardedMember.
NETPROBE_MEMBER(GetDevTCP, devTcp)
NETPROBE_MEMBER(GetDevTCPIPv6, devTcpIpv6)
NETPROBE_MEMBER(GetDevTCPOpt, devTcpOpt)
NETPROBE_MEMBER(GetDevSMB, devSmb)
NETPROBE_MEMBER(GetDevRendezvous, devRendezvous)
