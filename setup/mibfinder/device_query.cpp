// The search and the one-object query, on the suite's SNMP library: SNMPv1 with the caller's
// community, GETNEXT so that an object's first instance answers for the object.
#include "setup/mibfinder/mibfinder.h"

#include "status/mibwire/mibwire.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Finds devices by one broadcast and reads single objects from one device. Both ways build their
// request with prepare and use followsInside to tell whether a GETNEXT answer still belongs to the
// object asked for. The search keeps one description for each answering address; the query tries a
// GET first and then walks on with GETNEXT until a value suits the wanted kind. The two exported
// functions at the end wrap them, so that no C++ exception reaches a C caller.
constexpr const char* kDescription = "1.3.6.1.2.1.25.3.2.1.3";
// A walk for the first non-empty value ends after this many steps.
constexpr int kWalkSteps = 64;
// Answers one broadcast collects.
constexpr int kSearchAnswers = 256;

// Limits the caller's wait to 1 to 60 seconds: 0 becomes 1 and 90 becomes 60. The target must not
// be null.
int waitOf(const SNMPTARGET* target) {
    return std::clamp(target->waitSeconds, 1, 60);
}

// Dotted text as numbers; invalid (count -1) for anything but digits joined by single dots.
struct Oid {
    DWORD arcs[128];
    int count = -1;
    // The count is set only when the terminating zero follows a digit, so each early return leaves
    // the object invalid. Empty text, "1..3", "1." and more than 128 arcs all end that way.
    explicit Oid(const char* text) {
        int n = 0;
        std::uint64_t arc = 0;
        bool digit = false;
        for (const char* p = text;; ++p) {
            if (*p >= '0' && *p <= '9') {
                // The sum is kept in 64 bits so that an arc such as 4294967296 is noticed and
                // refused instead of wrapping to 0.
                arc = arc * 10 + std::uint64_t(*p - '0');
                if (arc > 0xFFFFFFFFu) {
                    return;
                }
                digit = true;
            } else if ((*p == '.' || *p == 0) && digit && n < 128) {
                arcs[n++] = DWORD(arc);
                arc = 0;
                digit = false;
                if (*p == 0) {
                    count = n;
                    return;
                }
            } else {
                return;
            }
        }
    }
    bool valid() const { return count > 0; }
};

// The answer's OID lies at or under root (arcs compared whole) and comes after previous.
bool followsInside(const char* answerOid, const Oid& root, const Oid& previous) {
    // Comparing numbers rather than text keeps 1.30 from passing as a child of 1.3. The answer
    // must come strictly after previous, so an agent that repeats itself can't keep a walk going.
    Oid answer(answerOid);
    if (!answer.valid() || answer.count < root.count ||
        !std::equal(root.arcs, root.arcs + root.count, answer.arcs)) {
        return false;
    }
    return std::lexicographical_compare(previous.arcs, previous.arcs + previous.count, answer.arcs,
                                        answer.arcs + answer.count);
}

// The PDU keeps a pointer to var, so var has to live as long as the PDU is used. Both are zeroed
// first, which supplies the terminator that strncpy leaves out when it cuts a long text.
void prepare(SNMP_SIMPLE_PDU& pdu, SNMP_SIMPLE_VAR& var, const SNMPTARGET* target, BYTE type,
             const char* oid) {
    pdu = SNMP_SIMPLE_PDU{};
    var = SNMP_SIMPLE_VAR{};
    pdu.type = type;
    pdu.count = 1;
    pdu.vars = &var;
    std::strncpy(pdu.community, target->community ? target->community : "",
                 sizeof pdu.community - 1);
    std::strncpy(var.oid, oid, sizeof var.oid - 1);
}

// Returns 0 when the request went through, even if no device is listed, and -1 for unusable
// arguments or a failed request. The count is cleared before the arguments are checked, so it is
// valid in those cases too.
int search(const SNMPTARGET* target, DEVICEFOUND* results, int capacity, int* count) {
    if (count) {
        *count = 0;
    }
    if (!target || !target->address || !results || capacity <= 0 || !count) {
        return -1;
    }
    SNMP_SIMPLE_PDU request;
    SNMP_SIMPLE_VAR var;
    prepare(request, var, target, SNMP_PDU_GETNEXT, kDescription);
    // The block belongs to this function, so a return added further down has to free it as well.
    SNMP_SIMPLE_PDU* answers = MIBWIRE_MallocSnmpSimplePdu(kSearchAnswers, 1);
    if (!answers) {
        return -1;
    }
    int received = 0;
    if (multi_snmp_request_simple(target->address, waitOf(target), &request, answers,
                                  kSearchAnswers, &received) != 0) {
        MIBWIRE_FreeSnmpSimplePdu(kSearchAnswers, answers);
        return -1;
    }
    const Oid root(kDescription);
    std::vector<DWORD> seen;
    for (int i = 0; i < std::min(received, kSearchAnswers) && *count < capacity; ++i) {
        // An answer that fails one of these tests does not mark its sender as seen, so a later
        // usable answer from the same address still counts. Passing root as previous demands an
        // instance below the object, not the object itself.
        const SNMP_SIMPLE_PDU& a = answers[i];
        if (a.errorStatus != 0 || a.count < 1 || a.vars[0].type != SNMP_TYPE_OCTETS ||
            !followsInside(a.vars[0].oid, root, root) ||
            std::find(seen.begin(), seen.end(), a.peer) != seen.end()) {
            continue;
        }
        seen.push_back(a.peer);
        DEVICEFOUND& found = results[*count];
        std::memcpy(found.address, &a.peer, 4);
        // One byte is kept back for the terminating zero, so a longer description is cut.
        const std::size_t length =
            std::min<std::size_t>(a.vars[0].valueLength, sizeof found.description - 1);
        std::memcpy(found.description, a.vars[0].value, length);
        found.description[length] = 0;
        ++*count;
    }
    MIBWIRE_FreeSnmpSimplePdu(kSearchAnswers, answers);
    return 0;
}

// Returns 0 on success, -1 when the very first request gets no reply, and -2 for bad arguments, a
// later failure or no suitable value. For kMibBytes, out needs room for kMibBufferSize bytes.
int query(const SNMPTARGET* target, const char* oid, int kind, void* out) {
    if (!target || !target->address || !oid || std::strlen(oid) >= sizeof(SNMP_SIMPLE_VAR::oid)) {
        return -2;
    }
    if ((kind == kMibBytes || kind == kMibInteger) && !out) {
        return -2;
    }
    const Oid root(oid);
    if (!root.valid()) {
        return -2;
    }
    // A named instance answers for itself; the walk starts just before it.
    SNMP_SIMPLE_PDU request;
    SNMP_SIMPLE_VAR var;
    SNMP_SIMPLE_PDU answer;
    SNMP_SIMPLE_VAR answerVar;
    prepare(request, var, target, SNMP_PDU_GET, oid);
    prepare(answer, answerVar, target, 0, "");
    bool answered = false;
    // Dropping the last arc puts previous ahead of the object, so the first instance inside it
    // counts as following: for 1.3.6 the walk starts from 1.3.
    Oid previous(oid);
    previous.count = std::max(previous.count - 1, 0);
    // Decides whether a value suits the wanted kind and, if so, writes it to out; on refusal out
    // stays untouched and the walk goes on.
    auto accept = [&](const SNMP_SIMPLE_VAR& v) {
        if (kind == kMibPresence) {
            return true;
        }
        if (kind == kMibInteger) {
            if (v.type != SNMP_TYPE_INTEGER || v.valueLength < 1) {
                return false;
            }
            // Starts at zero because a value shorter than four bytes overwrites only part of it.
            LONG value = 0;
            std::memcpy(&value, v.value, std::min<std::size_t>(v.valueLength, 4));
            std::memcpy(out, &value, sizeof value);
            return true;
        }
        if (v.valueLength == 0 || v.type == SNMP_TYPE_NULL) {
            return false; // an empty value (a loopback interface's address): look further
        }
        const std::size_t length = std::min<std::size_t>(v.valueLength, kMibBufferSize - 1);
        std::memcpy(out, v.value, length);
        static_cast<BYTE*>(out)[length] = 0;
        return true;
    };
    // Step 0 is the GET, so at most 64 GETNEXT requests follow it.
    for (int step = 0; step <= kWalkSteps; ++step) {
        answer.count = 1;
        if (snmp_request_simple(target->address, waitOf(target), &request, &answer) != 0) {
            return answered ? -2 : -1;
        }
        answered = true;
        // Noted before request.type changes below, as the rest of the step depends on which
        // request this answer belongs to.
        const bool exact = request.type == SNMP_PDU_GET;
        if (answer.errorStatus == 0 && answer.count >= 1 &&
            (exact ? std::strcmp(answerVar.oid, oid) == 0
                   : followsInside(answerVar.oid, root, previous))) {
            // These three types are refused here because accept would take any type when only
            // presence is asked for.
            if (answerVar.type != 0x80 && answerVar.type != 0x81 && answerVar.type != 0x82 &&
                accept(answerVar)) {
                return 0;
            }
            if (!exact) {
                previous = Oid(answerVar.oid);
            }
        } else if (!exact) {
            return -2; // left the object, or the agent has nothing after it
        }
        request.type = SNMP_PDU_GETNEXT;
        // After the GET the walk starts at the object itself, later at the last answer. If a GET
        // for 1.3.6.1.2.1.1.5 brings nothing, GETNEXT may return 1.3.6.1.2.1.1.5.0, which is
        // inside; 1.3.6.1.2.1.1.6.0 would end the walk.
        std::strcpy(var.oid, exact ? oid : answerVar.oid);
    }
    return -2;
}

} // namespace

extern "C" int PRECHECK_SearchDevice(const SNMPTARGET* target, DEVICEFOUND* results, int capacity,
                                     int* count) {
    try {
        return search(target, results, capacity, count);
    } catch (...) {
        return -1;
    }
}

// An exception gives -2, since -1 is kept for a device that did not reply.
extern "C" int PRECHECK_GetMibData(const SNMPTARGET* target, const char* oid, int kind, void* out) {
    try {
        return query(target, oid, kind, out);
    } catch (...) {
        return -2;
    }
}
