// Requests from item groups and answers back into item values, through mibwire's simple form.
#include "status/probes/netprobe/snmp_query.h"

#include "status/mibwire/mibwire.h"
#include "status/mibwire/oid.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace orvia::netprobe {

namespace {

using status::STATUS_ITEM_GROUP;

// Dotted text to arcs; false when it is not a well-formed identifier.
bool parseArcs(const char* text, std::vector<DWORD>& arcs) {
    // A failed parse can leave some arcs behind, so callers use the vector only after a true
    // result.
    arcs.clear();
    if (text == nullptr) {
        return false;
    }
    const char* p = text;
    // One leading dot is optional: .1.3.6 and 1.3.6 give the same arcs.
    if (*p == '.') {
        ++p;
    }
    while (*p != 0) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        // The 64-bit sum is checked after each digit, so it cannot wrap: 4294967295 is accepted
        // and 4294967296 is refused.
        std::uint64_t arc = 0;
        while (*p >= '0' && *p <= '9') {
            arc = arc * 10 + static_cast<unsigned>(*p++ - '0');
            if (arc > 0xFFFFFFFFu) {
                return false;
            }
        }
        arcs.push_back(static_cast<DWORD>(arc));
        if (*p == '.') {
            ++p;
            // A trailing dot is refused here. A doubled dot, as in 1..3, fails at the digit test
            // on the next round.
            if (*p == 0) {
                return false;
            }
        } else if (*p != 0) {
            return false;
        }
    }
    // Empty text and a lone dot reach this point without an arc and are not identifiers.
    return !arcs.empty();
}

// The answer still belongs to the item when its OID is the base OID or lies below it, whole
// arcs compared (1.3.6.1.21 is not below 1.3.6.1.2).
bool belongsTo(const char* oid, const char* base) {
    std::vector<DWORD> answer;
    std::vector<DWORD> root;
    if (!parseArcs(oid, answer) || !parseArcs(base, root)) {
        return false;
    }
    return answer == root ||
           mibwire::oidInSubtree(answer.data(), answer.size(), root.data(), root.size());
}

// True when b comes after a in the agent's order.
bool after(const char* a, const char* b) {
    std::vector<DWORD> x;
    std::vector<DWORD> y;
    if (!parseArcs(a, x) || !parseArcs(b, y)) {
        return false;
    }
    // Vectors compare arc by arc as numbers, so 1.3.10 comes after 1.3.9, which a text comparison
    // would reverse. A prefix such as 1.3 comes before 1.3.0.
    return x < y;
}

// Frees one node without following its link, so the caller has to save next first. Fields never
// filled are null from calloc, which free accepts.
void freeNode(ITEM_VALUE* node) {
    std::free(node->oid);
    std::free(node->value);
    std::free(node);
}

// The decoded answer as item-count nodes; null without memory.
ITEM_VALUE* decode(const SNMP_QUERY& query, const SNMP_SIMPLE_PDU& answer, DWORD used) {
    ITEM_VALUE* head = nullptr;
    ITEM_VALUE** tail = &head;
    // Counts answer variables, not items. With three items of which the second has no OID,
    // variables 0 and 1 belong to nodes 0 and 2.
    DWORD next = 0;
    for (int i = 0; i < query.itemCount; ++i) {
        // Each item gets a node, even without an answer, so that a node's position equals its
        // item's index. Zeroed memory gives it class 0, meaning no value.
        auto* node = static_cast<ITEM_VALUE*>(std::calloc(1, sizeof(ITEM_VALUE)));
        if (node == nullptr) {
            FreeItemValues(head);
            return nullptr;
        }
        *tail = node;
        tail = &node->next;
        if (query.oids[i] == nullptr || next >= used) {
            continue;
        }
        const SNMP_SIMPLE_VAR& var = answer.vars[next++];
        // An error status voids the whole answer: the nodes remain in place but carry neither OID
        // nor value.
        if (answer.errorStatus != 0) {
            continue;
        }
        // The bounded length copes with an OID that fills its field without a terminator.
        std::size_t oidLength = strnlen(var.oid, sizeof var.oid);
        node->oid = static_cast<char*>(std::malloc(oidLength + 1));
        // The extra byte holds a closing zero that valueLength does not count, so octets can also
        // be read as text.
        node->value = static_cast<unsigned char*>(std::malloc(var.valueLength + 1));
        // The node is already linked into the list, so freeing from head releases the half that
        // was allocated as well.
        if (node->oid == nullptr || node->value == nullptr) {
            FreeItemValues(head);
            return nullptr;
        }
        std::memcpy(node->oid, var.oid, oidLength);
        node->oid[oidLength] = 0;
        node->oidLength = static_cast<int>(oidLength);
        std::memcpy(node->value, var.value, var.valueLength);
        node->value[var.valueLength] = 0;
        node->valueLength = static_cast<int>(var.valueLength);
        // A GETNEXT past the end of a column returns an OID from outside the base. The bytes are
        // kept, but class 0 makes the node count as no value.
        node->valueClass = belongsTo(node->oid, query.baseOids[i]) ? ValueClassOf(var.type) : 0;
    }
    return head;
}

// The request PDU for the given OIDs (one per item that has one) in the simple form.
SNMP_PDU* buildRequest(const SNMP_QUERY& query, BYTE type, char* const* oids,
                       const SET_VALUE* values, int n, std::vector<SNMP_SIMPLE_VAR>& vars) {
    // The vector belongs to the caller and request.vars points into it. Its elements start zeroed,
    // which gives the truncating strncpy below its terminator.
    vars.assign(static_cast<std::size_t>(query.foundCount), SNMP_SIMPLE_VAR{});
    std::size_t k = 0;
    for (int i = 0; i < query.itemCount && k < vars.size(); ++i) {
        // query.oids decides which items take part while oids supplies the text, so oids must be
        // non-null wherever query.oids is.
        if (query.oids[i] == nullptr) {
            continue;
        }
        SNMP_SIMPLE_VAR& var = vars[k];
        std::strncpy(var.oid, oids[i], sizeof var.oid - 1);
        // Values pair with the items that have an OID, in order, not with item indexes. If item 0
        // has none, the first value goes to item 1.
        if (values != nullptr && static_cast<int>(k) < n) {
            const SET_VALUE& value = values[k];
            // An oversized or negative length gives up the whole request, which exchange reports
            // as STATAPI_ERR_BUILD.
            if (value.length < 0 || static_cast<std::size_t>(value.length) > sizeof var.value) {
                return nullptr;
            }
            var.type = value.type;
            var.valueLength = static_cast<DWORD>(value.length);
            std::memcpy(var.value, value.bytes, static_cast<std::size_t>(value.length));
        }
        ++k;
    }
    SNMP_SIMPLE_PDU request{};
    request.type = type;
    // Copies the full field, so query.community must be at least as large as the one in the simple
    // PDU.
    std::memcpy(request.community, query.community, sizeof request.community);
    request.count = static_cast<DWORD>(vars.size());
    request.vars = vars.data();
    return snmp_simple2standard(&request);
}

// An answer PDU in the simple form, decoded into nodes.
ITEM_VALUE* decodeAnswer(const SNMP_QUERY& query, SNMP_PDU* reply, int& code) {
    SNMP_SIMPLE_PDU* answer = MIBWIRE_MallocSnmpSimplePdu(1, query.foundCount);
    if (answer == nullptr) {
        code = STATAPI_ERR_MEMORY;
        return nullptr;
    }
    ITEM_VALUE* list = nullptr;
    if (snmp_standard2simple(reply, answer) == 0) {
        // Counts the varbinds that really arrived, up to the slots allocated. A short answer then
        // leaves the last items with empty nodes instead of reading unfilled slots.
        DWORD used = 0;
        for (SNMP_VARBIND* vb = reply->varbinds; vb != nullptr && used < answer->count;
             vb = vb->next) {
            ++used;
        }
        list = decode(query, *answer, used);
        code = list != nullptr ? 0 : STATAPI_ERR_MEMORY;
    } else {
        code = STATAPI_ERR_NOVALUE; // an answer that cannot be read holds no usable value
        SNMP_SIMPLE_PDU empty{};
        // With used at 0 decode never touches the null vars, and the caller still gets one empty
        // node per item.
        list = decode(query, empty, 0);
        if (list == nullptr) {
            code = STATAPI_ERR_MEMORY;
        }
    }
    MIBWIRE_FreeSnmpSimplePdu(1, answer);
    return list;
}

// Builds the request, hands it to send (one peer, or a broadcast) and frees it. What send
// returned, or null with code STATAPI_ERR_BUILD or STATAPI_ERR_NOANSWER.
template <class Send>
auto exchange(SNMP_QUERY& query, BYTE type, char* const* oids, const SET_VALUE* values, int n,
              int& code, Send send) -> decltype(send(nullptr)) {
    code = 0;
    std::vector<SNMP_SIMPLE_VAR> vars;
    SNMP_PDU* pdu = buildRequest(query, type, oids, values, n, vars);
    if (pdu == nullptr) {
        code = STATAPI_ERR_BUILD;
        return nullptr;
    }
    auto answer = send(pdu);
    // The request is released whether or not send got an answer; the answer itself passes to the
    // caller.
    free_snmp_pdu(pdu);
    if (answer == nullptr) {
        code = STATAPI_ERR_NOANSWER;
    }
    return answer;
}

// Common path of get, get-next and set. A list may come back with a non-zero code, for example
// empty nodes with STATAPI_ERR_NOVALUE, so the caller frees it in either case.
ITEM_VALUE* request(SNMP_QUERY& query, BYTE type, char* const* oids, const SET_VALUE* values, int n,
                    int& code) {
    SNMP_PDU* reply = exchange(query, type, oids, values, n, code, [&](SNMP_PDU* pdu) {
        return snmp_request(query.host, query.wait, pdu);
    });
    if (reply == nullptr) {
        return nullptr;
    }
    ITEM_VALUE* list = decodeAnswer(query, reply, code);
    free_snmp_pdu(reply);
    // Catches answers that decoded well but hold nothing usable, such as an error status or OIDs
    // outside their bases.
    if (list != nullptr && code == 0 && !HasAnyValue(list)) {
        code = STATAPI_ERR_NOVALUE;
    }
    return list;
}

} // namespace

// Counter, gauge and timeticks share one class. An unknown tag gives 0, the same mark as a missing
// value.
unsigned char ValueClassOf(unsigned char tag) {
    switch (tag) {
    case SNMP_TYPE_INTEGER:
        return status::kClassInteger;
    case SNMP_TYPE_OCTETS:
        return status::kClassOctets;
    case SNMP_TYPE_OID:
        return status::kClassOid;
    case SNMP_TYPE_IPADDRESS:
        return status::kClassIpAddress;
    case SNMP_TYPE_COUNTER:
    case SNMP_TYPE_GAUGE:
    case SNMP_TYPE_TIMETICKS:
        return status::kClassCounter;
    default:
        return 0;
    }
}

void FormatIPv4(DWORD address, char* buffer, int size) {
    const auto* octets = reinterpret_cast<const unsigned char*>(&address);
    std::snprintf(buffer, static_cast<std::size_t>(size), "%u.%u.%u.%u", octets[0], octets[1],
                  octets[2], octets[3]);
}

// Overwrites the query without freeing what it held, so a query in use has to go through
// ReleaseQuery first. After success the caller owes a ReleaseQuery; a failure leaves nothing to
// release.
int PrepareQuery(SNMP_QUERY& query, DWORD address, const STATUS_ITEM_GROUP& group, int wait,
                 const char* community, const STATAPI_MODULE* module) {
    if (module == nullptr) {
        return STATAPI_ERR_PARAMETER;
    }
    query = SNMP_QUERY{};
    FormatIPv4(address, query.host, sizeof query.host);
    query.oids = status::BuildItemOids(module, group);
    query.baseOids = status::BuildItemBaseOids(module, group);
    query.wait = wait;
    query.itemCount = group.count;
    if (community != nullptr) {
        std::strncpy(query.community, community, sizeof query.community - 1);
    }
    // Items the module has no OID for are left out of the count, which later sizes both the
    // request and the answer. One usable item is enough to go on.
    for (int i = 0; query.oids != nullptr && i < group.count; ++i) {
        query.foundCount += query.oids[i] != nullptr ? 1 : 0;
    }
    if (query.oids == nullptr || query.baseOids == nullptr || query.foundCount == 0) {
        ReleaseQuery(query);
        return STATAPI_ERR_NOITEMS;
    }
    return 0;
}

// Clearing the pointers keeps stale arrays from being reached. The query needs PrepareQuery again
// before another request, while lists already returned stay valid.
void ReleaseQuery(SNMP_QUERY& query) {
    status::FreeTextArray(query.oids, query.itemCount);
    status::FreeTextArray(query.baseOids, query.itemCount);
    query.oids = nullptr;
    query.baseOids = nullptr;
}

ITEM_VALUE* GetItems(SNMP_QUERY& query, int& code) {
    return request(query, SNMP_PDU_GET, query.oids, nullptr, 0, code);
}

ITEM_VALUE* GetNextItems(SNMP_QUERY& query, int& code) {
    return request(query, SNMP_PDU_GETNEXT, query.oids, nullptr, 0, code);
}

// values follows the order of the items that have an OID, and n should cover each of them; a
// variable beyond n goes out without a type or value.
ITEM_VALUE* SetItems(SNMP_QUERY& query, const SET_VALUE* values, int n, int& code) {
    return request(query, SNMP_PDU_SET, query.oids, values, n, code);
}

// Repeats GETNEXT from where each column last stood and collects one row per round. It ends at a
// round without any value or after kMaxWalkRows rows, so null with code 0 means an empty table.
ITEM_ROW* WalkItems(SNMP_QUERY& query, int& code) {
    code = 0;
    // Where each column stands: the last OID asked for it.
    std::vector<std::string> position(static_cast<std::size_t>(query.itemCount));
    std::vector<char*> asked(static_cast<std::size_t>(query.itemCount), nullptr);
    for (int i = 0; i < query.itemCount; ++i) {
        if (query.oids[i] != nullptr) {
            position[static_cast<std::size_t>(i)] = query.oids[i];
        }
    }
    ITEM_ROW* head = nullptr;
    ITEM_ROW** tail = &head;
    for (int rows = 0; rows < kMaxWalkRows; ++rows) {
        // The pointers are taken afresh each round because assigning a new OID to a position
        // string can move its buffer.
        for (int i = 0; i < query.itemCount; ++i) {
            asked[static_cast<std::size_t>(i)] =
                query.oids[i] != nullptr ? position[static_cast<std::size_t>(i)].data() : nullptr;
        }
        int step = 0;
        ITEM_VALUE* list = request(query, SNMP_PDU_GETNEXT, asked.data(), nullptr, 0, step);
        // These three codes drop the rows gathered so far. STATAPI_ERR_NOVALUE is not among them,
        // since it is how a walk normally ends.
        if (step == STATAPI_ERR_MEMORY || step == STATAPI_ERR_BUILD ||
            step == STATAPI_ERR_NOANSWER) {
            FreeItemValues(list);
            FreeItemRows(head);
            code = step;
            return nullptr;
        }
        // A column that does not move forward would ask the same thing for ever: it ends here.
        int item = 0;
        for (ITEM_VALUE* node = list; node != nullptr; node = node->next, ++item) {
            std::string& at = position[static_cast<std::size_t>(item)];
            if (node->oid == nullptr) {
                node->valueClass = 0;
                continue;
            }
            // From a position ending in .9 an answer ending in .10 moves on, while the same .9
            // again, or an earlier OID, loses its class and leaves the position unchanged.
            if (!after(at.c_str(), node->oid)) {
                node->valueClass = 0;
            } else {
                at = node->oid;
            }
        }
        // Tested after the loop above has cleared the columns that stand still. As long as one
        // column has a value the row is kept, with class 0 in the others.
        if (!HasAnyValue(list)) {
            FreeItemValues(list);
            break;
        }
        auto* row = static_cast<ITEM_ROW*>(std::calloc(1, sizeof(ITEM_ROW)));
        if (row == nullptr) {
            FreeItemValues(list);
            FreeItemRows(head);
            code = STATAPI_ERR_MEMORY;
            return nullptr;
        }
        // The row now owns the list, and FreeItemRows releases both.
        row->values = list;
        *tail = row;
        tail = &row->next;
    }
    return head;
}

// Uses query.host as the broadcast address and returns one row per responder with a usable answer.
// If answers came but none was usable, the result is null with code 0.
ITEM_ROW* BroadcastGetNext(SNMP_QUERY& query, int& code) {
    SNMP_PDU_LIST* answers =
        exchange(query, SNMP_PDU_GETNEXT, query.oids, nullptr, 0, code,
                 [&](SNMP_PDU* pdu) { return multi_snmp_request(query.host, query.wait, pdu); });
    if (answers == nullptr) {
        return nullptr;
    }
    ITEM_ROW* head = nullptr;
    ITEM_ROW** tail = &head;
    for (SNMP_PDU_LIST* node = answers; node != nullptr; node = node->next) {
        int step = 0;
        ITEM_VALUE* list = decodeAnswer(query, node->pdu, step);
        // Lack of memory ends the whole collection, unlike an unreadable or empty answer, which
        // costs just that responder its row.
        if (step == STATAPI_ERR_MEMORY) {
            FreeItemRows(head);
            free_snmp_pdu_list(answers);
            code = STATAPI_ERR_MEMORY;
            return nullptr;
        }
        if (step != 0) {
            FreeItemValues(list); // an answer that cannot be decoded is skipped
            continue;
        }
        auto* row = static_cast<ITEM_ROW*>(std::calloc(1, sizeof(ITEM_ROW)));
        if (row == nullptr) {
            FreeItemValues(list);
            FreeItemRows(head);
            free_snmp_pdu_list(answers);
            code = STATAPI_ERR_MEMORY;
            return nullptr;
        }
        row->values = list;
        // Read while the answer list still exists, as it is freed after the loop.
        row->responder = node->pdu->peer;
        *tail = row;
        tail = &row->next;
    }
    free_snmp_pdu_list(answers);
    return head;
}

// Index 0 is the head; an index past the end runs off the list and gives null, as does a negative
// one.
ITEM_VALUE* GetItemValue(ITEM_VALUE* list, int index) {
    if (index < 0) {
        return nullptr;
    }
    for (; list != nullptr && index > 0; --index) {
        list = list->next;
    }
    return list;
}

// With kClassAny a value of some known class is still required, so class 0 fails.
int CheckValueClass(unsigned char valueClass, unsigned char expected) {
    if (expected == status::kClassAny) {
        return valueClass != 0 ? 1 : 0;
    }
    return valueClass == expected ? 1 : 0;
}

int HasAnyValue(const ITEM_VALUE* list) {
    for (; list != nullptr; list = list->next) {
        if (list->valueClass != 0) {
            return 1;
        }
    }
    return 0;
}

// Typically the row index of a table answer: an OID ending in .1.3 gives 3. A missing node or OID
// also gives 0, which cannot be told from a real last arc of 0.
unsigned long LastOidArc(ITEM_VALUE* list, int index) {
    ITEM_VALUE* node = GetItemValue(list, index);
    if (node == nullptr || node->oid == nullptr) {
        return 0;
    }
    const char* dot = std::strrchr(node->oid, '.');
    return std::strtoul(dot != nullptr ? dot + 1 : node->oid, nullptr, 10);
}

void FreeItemValues(ITEM_VALUE* list) {
    while (list != nullptr) {
        ITEM_VALUE* next = list->next;
        freeNode(list);
        list = next;
    }
}

void FreeItemRows(ITEM_ROW* rows) {
    while (rows != nullptr) {
        ITEM_ROW* next = rows->next;
        FreeItemValues(rows->values);
        std::free(rows);
        rows = next;
    }
}

// Any length but 2 gives 0. Bytes 0x01 0x2C give 300.
std::uint32_t ReadU16BE(const unsigned char* bytes, int length) {
    return length == 2 ? static_cast<std::uint32_t>(bytes[0] << 8 | bytes[1]) : 0;
}

// The casts come before the shifts because a first byte of 0x80 or more would otherwise be shifted
// into the sign bit of an int.
std::uint32_t ReadU32BE(const unsigned char* bytes, int length) {
    return length == 4 ? static_cast<std::uint32_t>(bytes[0]) << 24 |
                             static_cast<std::uint32_t>(bytes[1]) << 16 |
                             static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3]
                       : 0;
}

// Lengths other than 2 and 4 end in ReadU32BE and give 0.
std::uint32_t DecodeNumber(const unsigned char* bytes, int length) {
    return length == 2 ? ReadU16BE(bytes, length) : ReadU32BE(bytes, length);
}

// Fills from the top byte down, so 0x12 0x34 becomes 0x12340000 rather than 0x1234. Bytes after
// the fourth are ignored.
std::uint32_t BigEndianToLeft(const unsigned char* bytes, int length) {
    std::uint32_t value = 0;
    for (int i = 0; i < length && i < 4; ++i) {
        value |= static_cast<std::uint32_t>(bytes[i]) << (24 - 8 * i);
    }
    return value;
}

// Unit 3 turns 85000 into 8.5 and unit 11 turns 3600 into 60. An unlisted unit leaves the number
// unscaled.
double ScaleByUnit(double x, int unit) {
    switch (unit) {
    case 3:
        return x * 0.0001;
    case 4:
    case 12:
        return x * 0.001;
    case 11:
        return x / 60;
    case 13:
        return x * 0.1;
    default:
        return x;
    }
}

// The factor for unit 3 is 0.0001 inch at 25.4 mm to the inch. Other units give 0 here, where
// ScaleByUnit would pass the number through.
double ToMillimetres(double x, int unit) {
    switch (unit) {
    case 3:
        return x * 0.00254;
    case 4:
        return x * 0.001;
    default:
        return 0;
    }
}

// Reads the number in machine order, unlike the big-endian readers above. memcpy avoids any
// alignment demand on the buffer, and value is untouched when the result is false.
bool ReadNumber(const ITEM_VALUE* node, std::int32_t& value) {
    if (node == nullptr || node->value == nullptr || node->valueLength < 4) {
        return false;
    }
    std::memcpy(&value, node->value, 4);
    return true;
}

// The group must be the one the query was prepared with, because the item's index doubles as the
// node's position in the list.
const ITEM_VALUE* AcceptedValue(ITEM_VALUE* list, const STATUS_ITEM_GROUP& group,
                                const char* name) {
    int index = status::FindItemIndex(group.items, group.count, name);
    const ITEM_VALUE* node = GetItemValue(list, index);
    // A negative index already yields a null node, so the test order keeps group.items from being
    // read with it.
    if (node == nullptr || node->value == nullptr ||
        !CheckValueClass(node->valueClass, group.items[index].expectedClass)) {
        return nullptr;
    }
    return node;
}

} // namespace orvia::netprobe
