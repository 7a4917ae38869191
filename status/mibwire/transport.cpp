// SNMP over UDP: one request to one device, and the device search that sends a request once
// per directed broadcast address of the PC and collects every answer.
#include "status/mibwire/transport.h"

#include "status/mibwire/broadcast_list.h"
#include "status/mibwire/exchange.h"
#include "status/mibwire/export_faults.h"
#include "status/mibwire/udp_socket.h"

#include <chrono>
#include <cstdlib>
#include <new>

namespace orvia::mibwire {

namespace {

using Clock = UdpSocket::Clock;

// Encodes a request, sends it and collects the decoded replies until a deadline. The simple-form
// functions convert the request to a standard record, call requestOne or requestBroadcast and
// convert the replies back, and the exported functions call these inside guarded with the fixed
// port. A search encodes its request once and sends the same bytes in each pass, so one request id
// matches all its replies. Until they are linked into the returned list, the collected records are
// plain pointers that must be freed on every way out.
Clock::time_point deadlineAfter(int timeoutSeconds) {
    // A negative time-out counts as zero, so the deadline is the present moment and not one in the
    // past.
    return Clock::now() + std::chrono::seconds(timeoutSeconds > 0 ? timeoutSeconds : 0);
}

// length goes in as the capacity and comes back as the encoded size. Taking the array by reference
// ties the buffer to kDatagramSize at compile time.
bool buildRequest(SNMP_PDU* request, std::uint8_t (&buffer)[kDatagramSize], int& length) {
    length = static_cast<int>(kDatagramSize);
    return snmp_build(request, buffer, &length) == 0;
}

// One pass of the search: send to target, then collect answers until a wait passes without
// one. Returns false when the socket could not be made; sets answeredByTarget when the
// target address itself answered.
bool broadcastPass(DWORD target, std::uint16_t port, int timeoutSeconds,
                   const std::uint8_t* message, int length, LONG requestId,
                   std::vector<SNMP_PDU*>& answers, bool& answeredByTarget) {
    UdpSocket socket;
    if (!socket.open(true)) {
        return false;
    }
    socket.sendTo(target, port, message, static_cast<std::size_t>(length));
    auto deadline = deadlineAfter(timeoutSeconds);
    std::uint8_t datagram[kDatagramSize];
    while (socket.waitReadable(deadline) == UdpSocket::Wait::Readable) {
        DWORD sender = 0;
        long size = socket.receive(datagram, sizeof datagram, sender);
        // A receive error ends this pass but not the search: the answers so far stay and the
        // function still returns true.
        if (size < 0) {
            break;
        }
        SNMP_PDU* pdu = decodeAnswer(datagram, size, sender, requestId);
        if (pdu == nullptr) {
            continue; // not an answer to this request: it does not extend the wait
        }
        try {
            answers.push_back(pdu);
        } catch (const std::bad_alloc&) {
            // The vector did not take the record, so nothing else would free it.
            free_snmp_pdu(pdu);
            break;
        }
        // A reply from the very address asked means that it belongs to a single device, so there
        // is no reason to wait for others.
        if (sender == target) {
            answeredByTarget = true;
            break;
        }
        // Each accepted answer starts the full wait again. With a time-out of 1 s and answers
        // after 0.8 s and 1.5 s, the pass ends at about 2.5 s.
        deadline = deadlineAfter(timeoutSeconds);
    }
    return true;
}

} // namespace

// Returns the first matching answer, which the caller must free, or null when the request cannot
// be encoded, the host cannot be reached or the time runs out.
SNMP_PDU* requestOne(const char* host, std::uint16_t port, int timeoutSeconds, SNMP_PDU* request) {
    std::uint8_t message[kDatagramSize];
    int length = 0;
    if (request == nullptr || !buildRequest(request, message, length)) {
        return nullptr;
    }
    DWORD target = 0;
    UdpSocket socket;
    // The order matters: resolveHost fills target, which connectTo then uses, and each step runs
    // only if the one before it succeeded.
    if (!socket.open(false) || !resolveHost(host, target) || !socket.connectTo(target, port)) {
        return nullptr;
    }
    socket.sendTo(target, port, message, static_cast<std::size_t>(length));
    // Set once and not moved, unlike in the search, so strays and receive errors cannot prolong
    // the wait.
    const auto deadline = deadlineAfter(timeoutSeconds);
    std::uint8_t datagram[kDatagramSize];
    while (socket.waitReadable(deadline) == UdpSocket::Wait::Readable) {
        DWORD sender = 0;
        long size = socket.receive(datagram, sizeof datagram, sender);
        if (size < 0) {
            continue; // e.g. a port-unreachable report: keep waiting for the time-out
        }
        if (SNMP_PDU* answer = decodeAnswer(datagram, size, sender, request->requestId)) {
            return answer;
        }
    }
    return nullptr;
}

// Returns -1 when the request does not convert or no answer comes, and leaves answer untouched
// then. Otherwise the result is that of the conversion back.
int requestOneSimple(const char* host, std::uint16_t port, int timeoutSeconds,
                     SNMP_SIMPLE_PDU* request, SNMP_SIMPLE_PDU* answer) {
    SNMP_PDU* standard = snmp_simple2standard(request);
    if (standard == nullptr) {
        return -1;
    }
    SNMP_PDU* reply = requestOne(host, port, timeoutSeconds, standard);
    // No longer needed once the exchange is over, and freed before the reply is tested so that
    // both outcomes release it.
    free_snmp_pdu(standard);
    if (reply == nullptr) {
        return -1;
    }
    int result = snmp_standard2simple(reply, answer);
    free_snmp_pdu(reply);
    return result;
}

// Returns the answers in order of arrival as a list the caller frees, or null when there are none.
SNMP_PDU_LIST* requestBroadcast(const char* host, std::uint16_t port, int timeoutSeconds,
                                SNMP_PDU* request, const std::vector<DWORD>& broadcastList) {
    std::uint8_t message[kDatagramSize];
    int length = 0;
    if (request == nullptr || !buildRequest(request, message, length)) {
        return nullptr;
    }
    DWORD address = 0;
    const bool numeric = parseDottedAddress(host, address);
    std::vector<SNMP_PDU*> answers;
    auto discard = [&answers] {
        for (SNMP_PDU* pdu : answers) {
            free_snmp_pdu(pdu);
        }
        answers.clear();
    };
    try {
        // An empty list still gives one pass.
        const std::size_t passes = broadcastList.empty() ? 1 : broadcastList.size();
        for (std::size_t pass = 0; pass < passes; ++pass) {
            // A numeric host is the target of every pass, and the list then only sets how often it
            // is asked. Without one, each pass takes its own list entry, or the all-ones address
            // if the list is empty.
            DWORD target = numeric                 ? address
                           : broadcastList.empty() ? 0xFFFFFFFFu
                                                   : broadcastList[pass];
            bool answeredByTarget = false;
            if (!broadcastPass(target, port, timeoutSeconds, message, length, request->requestId,
                               answers, answeredByTarget)) {
                // A socket that cannot be opened fails the whole search, so answers from earlier
                // passes are dropped too.
                discard();
                return nullptr;
            }
            if (answeredByTarget) {
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        // keep what was collected
    }
    SNMP_PDU_LIST* head = nullptr;
    // Points at the link to fill next, first head and then the last node's next, so that appending
    // keeps the order without a special case for the first node.
    SNMP_PDU_LIST** tail = &head;
    std::size_t used = 0;
    for (; used < answers.size(); ++used) {
        // calloc leaves next null, so the list is properly ended after every step.
        auto* node = static_cast<SNMP_PDU_LIST*>(std::calloc(1, sizeof(SNMP_PDU_LIST)));
        if (node == nullptr) {
            break;
        }
        node->pdu = answers[used];
        *tail = node;
        tail = &node->next;
    }
    // used still marks the first record without a node. If an allocation failed, that record and
    // those after it are freed here, while the nodes already linked are returned.
    for (; used < answers.size(); ++used) {
        free_snmp_pdu(answers[used]);
    }
    return head;
}

// Returns 0 once any answer has arrived, even if none could be converted. On -1 count keeps its
// old value.
int requestBroadcastSimple(const char* host, std::uint16_t port, int timeoutSeconds,
                           SNMP_SIMPLE_PDU* request, SNMP_SIMPLE_PDU* answers, int capacity,
                           int* count, const std::vector<DWORD>& broadcastList) {
    SNMP_PDU* standard = snmp_simple2standard(request);
    if (standard == nullptr) {
        return -1;
    }
    SNMP_PDU_LIST* list = requestBroadcast(host, port, timeoutSeconds, standard, broadcastList);
    free_snmp_pdu(standard);
    if (list == nullptr) {
        return -1;
    }
    int converted = 0;
    int beyond = 0;
    for (SNMP_PDU_LIST* node = list; node != nullptr; node = node->next) {
        if (converted < capacity && answers != nullptr) {
            // A reply that does not convert is left out of the count, and the next one reuses its
            // place: with room for four and three replies, one of them unusable, the count is 2.
            if (snmp_standard2simple(node->pdu, &answers[converted]) == 0) {
                ++converted;
            }
        } else {
            // Replies that find no room are only counted, without a test of whether they would
            // convert.
            ++beyond;
        }
    }
    free_snmp_pdu_list(list);
    if (count != nullptr) {
        *count = converted + beyond;
    }
    return 0;
}

} // namespace orvia::mibwire

extern "C" SNMP_PDU* snmp_request(const char* host, int timeout, SNMP_PDU* request) {
    return orvia::mibwire::guarded([&] {
        return orvia::mibwire::requestOne(host, orvia::mibwire::kSnmpPort, timeout, request);
    });
}

extern "C" int snmp_request_simple(const char* host, int timeout, SNMP_SIMPLE_PDU* request,
                                   SNMP_SIMPLE_PDU* answer) {
    return orvia::mibwire::guarded([&] {
        return orvia::mibwire::requestOneSimple(host, orvia::mibwire::kSnmpPort, timeout, request,
                                                answer);
    });
}

// The broadcast addresses are worked out anew for each call, inside guarded, so that a failure
// there is covered as well.
extern "C" SNMP_PDU_LIST* multi_snmp_request(const char* host, int timeout, SNMP_PDU* request) {
    return orvia::mibwire::guarded([&] {
        return orvia::mibwire::requestBroadcast(host, orvia::mibwire::kSnmpPort, timeout, request,
                                                orvia::mibwire::broadcastAddresses());
    });
}

extern "C" int multi_snmp_request_simple(const char* host, int timeout, SNMP_SIMPLE_PDU* request,
                                         SNMP_SIMPLE_PDU* answers, int capacity, int* count) {
    return orvia::mibwire::guarded([&] {
        return orvia::mibwire::requestBroadcastSimple(host, orvia::mibwire::kSnmpPort, timeout,
                                                      request, answers, capacity, count,
                                                      orvia::mibwire::broadcastAddresses());
    });
}
