// Command handling of the simulated device. It answers the commands the device link sends
// over USB: the PC environment announcement, item and system information queries (8-byte
// answer, then the data on the bulk pipe), the service status, service commands, device
// information, and the fax reception sequence with its checksum trailer. Over the LAN the
// device sends bulk data as push jobs: a data request leaves what to push for the transport.
#include "tools/devsim/device_model.h"

#include "devicelink/packet/mfpp_packet.h"

#include <cctype>
#include <cstring>
#include <utility>

namespace orvia::devsim {
namespace {

// Byte 0 says whether the data exist, bytes 1 to 3 stay zero and the length fills bytes 4 to 7 in
// the host's byte order. On a little-endian host a present item of 300 bytes gives 66 00 00 00 2C
// 01 00 00.
Bytes lengthAnswer(bool present, DWORD length) {
    Bytes a(8, 0);
    a[0] = present ? 0x66 : 0x00;
    std::memcpy(a.data() + 4, &length, 4);
    return a;
}

} // namespace

// The lock is held from the recording to the return, and the mutex is not recursive, so the
// helpers called from here (answer, queueBulk, faxTrailer) must not take it themselves.
std::optional<Bytes> DeviceModel::handlePacket(const Bytes& packet, Transport transport) {
    orvia::mfpp::Answer parsed;
    if (!orvia::mfpp::parseAnswer(packet.data(), packet.size(), orvia::mfpp::ByteOrder::HighFirst,
                                  &parsed)) {
        return std::nullopt;
    }
    // The raw header is kept because answer() echoes it, changing only the code, the payload
    // length and the substitution flag.
    MFPP_HEADER request;
    std::memcpy(&request, packet.data(), sizeof request);
    // Commands and answers share one header layout, so the parser's status field holds the command
    // code here.
    ReceivedCommand cmd{parsed.application, parsed.status,
                        Bytes(parsed.payload, parsed.payload + parsed.payloadLength)};
    if (parsed.substituted) {
        orvia::mfpp::substituteBytes(cmd.parameters.data(), cmd.parameters.size());
    }

    std::lock_guard guard(m_lock);
    // Recorded before the silent check, so a silent device still counts and lists what reached it.
    m_received.push_back(cmd);
    if (m_silent) {
        return std::nullopt;
    }
    // The item number stands low byte first at offsets 6 and 7: 0xE023 arrives as 23 E0. Another
    // size or first byte gives no item.
    auto itemNumber = [&]() -> std::optional<WORD> {
        if (cmd.parameters.size() != 8 || cmd.parameters[0] != 0x64) {
            return std::nullopt;
        }
        return WORD(cmd.parameters[6] | (cmd.parameters[7] << 8));
    };
    const bool lan = transport == Transport::Lan;
    const bool itemData =
        cmd.application == MFPP_APP_SETTINGS && cmd.code == MFPP_CMD_SYSINFO_OR_SEND;
    const bool faxData =
        cmd.application == MFPP_APP_FAX_RECEIVE && cmd.code == MFPP_CMD_FAX_SEND_DATA_LAN;
    // This comes before the general status check because a LAN data request gets no answer packet
    // even when the device is busy; the push carries the status instead.
    if (lan && (itemData || faxData)) {
        // The answer is the push job. An item request without parameters (the system
        // information's) names the item of the last query.
        LanData push{cmd.application, m_status, {request.sequence[0], request.sequence[1]}, {}};
        // A status other than done is pushed as it is, without data. Otherwise the push counts as
        // invalid until an item or a fax is found.
        if (m_status == MFPP_STATUS_DONE) {
            push.status = MFPP_STATUS_INVALID;
            if (itemData) {
                std::optional<WORD> item = cmd.parameters.empty() ? m_lanItem : itemNumber();
                auto it = item ? m_items.find(*item) : m_items.end();
                if (it != m_items.end()) {
                    push.status = MFPP_STATUS_DONE;
                    push.data = it->second;
                }
            } else if (!m_fax.empty()) {
                push.status = MFPP_STATUS_DONE;
                push.data = m_fax;
                Bytes trailer = faxTrailer();
                push.data.insert(push.data.end(), trailer.begin(), trailer.end());
            }
        }
        // There is one slot, so a push not yet taken is replaced. The empty return here does not
        // mean a malformed packet: the caller has to look in takeLanData().
        m_lanData = std::move(push);
        return std::nullopt;
    }
    if (m_status != MFPP_STATUS_DONE) {
        return answer(request, m_status, {});
    }

    if (cmd.application == MFPP_APP_SETTINGS) {
        switch (cmd.code) {
        case MFPP_CMD_PC_ENVIRONMENT:
            m_osCode = cmd.parameters.empty() ? 0xFF : cmd.parameters[0];
            return answer(request, MFPP_STATUS_DONE, {});
        case MFPP_CMD_ITEM_QUERY_USB:
        case MFPP_CMD_SYSINFO_OR_SEND: {
            auto item = itemNumber();
            if (!item) {
                return answer(request, MFPP_STATUS_INVALID, {});
            }
            // Only USB requests reach the system information table, since over the LAN the same
            // code was handled above as a data request.
            auto& table = cmd.code == MFPP_CMD_ITEM_QUERY_USB ? m_items : m_systemInfo;
            auto it = table.find(*item);
            // An unknown item is still a successful query, answered with a zero flag and length;
            // only malformed parameters are invalid.
            if (it == table.end()) {
                return answer(request, MFPP_STATUS_DONE, lengthAnswer(false, 0));
            }
            queueBulk(it->second, true);
            // An announced length changes the answer alone. With 200 announced for a 120-byte
            // item, the pipe still gets 120 bytes.
            DWORD length = m_announced ? DWORD(m_announced) : DWORD(it->second.size());
            return answer(request, MFPP_STATUS_DONE, lengthAnswer(true, length));
        }
        case MFPP_CMD_ITEM_QUERY_LAN: {
            // Over the LAN the length comes back here and the data follow in a job of their
            // own when the PC asks for them.
            auto item = itemNumber();
            if (!item) {
                return answer(request, MFPP_STATUS_INVALID, {});
            }
            // Remembered even when the device lacks the item, so a following request without
            // parameters fails instead of pushing an earlier item.
            m_lanItem = item;
            auto it = m_items.find(*item);
            return answer(request, MFPP_STATUS_DONE,
                          it == m_items.end() ? lengthAnswer(false, 0)
                                              : lengthAnswer(true, DWORD(it->second.size())));
        }
        case MFPP_CMD_SERVICE_STATUS:
            return answer(request, m_serviceStatus, {});
        // Other settings commands go on to the device information table at the end.
        default:
            break;
        }
    }
    if (cmd.application == MFPP_APP_FAX_RECEIVE) {
        switch (cmd.code) {
        case MFPP_CMD_FAX_DATA_QUERY: {
            if (m_fax.empty()) {
                return answer(request, MFPP_STATUS_INVALID, {});
            }
            if (!lan) {
                queueBulk(m_fax, true);
                queueBulk(faxTrailer(), true);
            }
            // The length includes the 8-byte trailer: a fax of 1000 bytes announces 1008.
            return answer(request, MFPP_STATUS_DONE, lengthAnswer(true, DWORD(m_fax.size() + 8)));
        }
        case MFPP_CMD_FAX_RECEIVED_OK:
            m_fax.clear();
            m_bulk.clear();
            return answer(request, MFPP_STATUS_DONE, {});
        // The fax stays for another try. Dropping the unread rest keeps it from preceding the data
        // of the next query.
        case MFPP_CMD_FAX_RECEIVE_FAILED:
            m_bulk.clear();
            return answer(request, MFPP_STATUS_DONE, {});
        default:
            return answer(request, MFPP_STATUS_DONE, {});
        }
    }
    // A query without a stored answer still succeeds, with an empty payload.
    auto info = m_devInfo.find({cmd.application, cmd.code});
    return answer(request, MFPP_STATUS_DONE, info == m_devInfo.end() ? Bytes{} : info->second);
}

// The sum runs over the plain bytes, before any substitution, and wraps at 32 bits. Bytes 01 02 FF
// add up to 0x102.
Bytes DeviceModel::faxTrailer() const {
    DWORD sum = 0;
    for (BYTE b : m_fax) {
        sum += b;
    }
    if (m_corruptTrailer) {
        sum += 1;
    }
    Bytes trailer(8);
    DWORD magic = 0x12345678;
    std::memcpy(trailer.data(), &magic, 4);
    std::memcpy(trailer.data() + 4, &sum, 4);
    return trailer;
}

// Reading and emptying are one step under the lock, so each push is handed out once.
std::optional<DeviceModel::LanData> DeviceModel::takeLanData() {
    std::lock_guard guard(m_lock);
    return std::exchange(m_lanData, std::nullopt);
}

Bytes DeviceModel::answer(const MFPP_HEADER& request, BYTE status, const Bytes& payload) const {
    MFPP_HEADER h = request;
    h.code = status;
    // The header's length field is a single byte, so a longer payload is cut to the limit.
    size_t n =
        payload.size() > orvia::mfpp::kMaxPayload ? orvia::mfpp::kMaxPayload : payload.size();
    h.payloadLength = BYTE(n);
    h.substituted = request.application == MFPP_APP_SETTINGS ? 1 : 0;
    Bytes out(sizeof h + n);
    std::memcpy(out.data(), &h, sizeof h);
    if (n) {
        std::memcpy(out.data() + sizeof h, payload.data(), n);
    }
    // Only the payload is substituted; the header stays readable.
    if (h.substituted) {
        orvia::mfpp::substituteBytes(out.data() + sizeof h, n);
    }
    return out;
}

// Bytes are substituted one by one on entry, so takeBulk() may cut the queue anywhere.
void DeviceModel::queueBulk(const Bytes& data, bool substitute) {
    for (BYTE b : data) {
        m_bulk.push_back(substitute ? orvia::mfpp::substitute(b) : b);
    }
}

Bytes DeviceModel::takeBulk(size_t max) {
    std::lock_guard guard(m_lock);
    // With 100 bytes queued and max 64, successive calls give 64, 36 and then none.
    size_t n = max < m_bulk.size() ? max : m_bulk.size();
    Bytes out(m_bulk.begin(), m_bulk.begin() + long(n));
    m_bulk.erase(m_bulk.begin(), m_bulk.begin() + long(n));
    return out;
}

bool DeviceModel::hasBulk() const {
    std::lock_guard guard(m_lock);
    return !m_bulk.empty();
}

void DeviceModel::setItem(WORD item, Bytes data) {
    std::lock_guard guard(m_lock);
    m_items[item] = std::move(data);
}

void DeviceModel::setSystemInfo(WORD item, Bytes data) {
    std::lock_guard guard(m_lock);
    m_systemInfo[item] = std::move(data);
}

void DeviceModel::setDevInfo(BYTE application, BYTE code, Bytes data) {
    std::lock_guard guard(m_lock);
    m_devInfo[{application, code}] = std::move(data);
}

std::size_t DeviceModel::receivedCount() const {
    std::lock_guard guard(m_lock);
    return m_received.size();
}

std::optional<ReceivedCommand> DeviceModel::lastReceived() const {
    std::lock_guard guard(m_lock);
    if (m_received.empty()) {
        return std::nullopt;
    }
    return m_received.back();
}

std::vector<ReceivedCommand> DeviceModel::received() const {
    std::lock_guard guard(m_lock);
    return m_received;
}

// Blanks are skipped even inside a pair, so "0 a" is the byte 0A. On failure, out keeps the bytes
// parsed so far.
bool parseHex(const std::string& text, Bytes* out) {
    out->clear();
    int high = -1;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
        int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
        // high holds the first digit of a pair, or -1 between pairs: "af" gives 10 * 16 + 15 =
        // 175.
        if (high < 0) {
            high = v;
        } else {
            out->push_back(BYTE(high * 16 + v));
            high = -1;
        }
    }
    // A digit left without its partner fails, while empty text succeeds with no bytes.
    return high < 0;
}

} // namespace orvia::devsim
