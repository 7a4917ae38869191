// The request handlers. A handler that selects a device releases it at its end, except the
// service session (commands 8 to 9), which keeps the selection and the lock.
#include "devicelink/linkhost/request_handlers.h"

#include "devicelink/linkhost/spool_path.h"
#include "devicelink/packet/mfpp_packet.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/base/system.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace orvia::linkhost {

namespace {

// Carries out one client request at a time: run picks the handler by command, and the handler
// checks its arguments, talks to the device through m_layer and returns a DEVMAN_ERR. Outside a
// service session a handler selects the device and releases it itself; the service handlers and
// getSystemInfo work on the selection that serviceOpen left in place. Some requests build on
// earlier ones: setFaxDest leaves a file for sendPcFax, and a fax taken by recvPcFax waits for its
// answer. A decline that arrives during a session is held back until serviceClose. These members
// are used without a lock here, so calls must not overlap.
constexpr DWORD kMaxDestinations = 100;
constexpr BYTE kItemPresent = 0x66;
constexpr std::size_t kDrainChunk = 4096;

// An empty area becomes a null pointer, which goes along with a length of 0.
BYTE* bytes(std::span<std::byte> data) {
    return data.empty() ? nullptr : reinterpret_cast<BYTE*>(data.data());
}

DWORD size(std::span<std::byte> data) {
    return DWORD(data.size());
}

// The OIDs of the three status values of a LAN device.
const char* statusOid(DWORD kind) {
    switch (kind) {
    case 0:
        return "1.3.6.1.4.1.3471.203.1.7.1.0";
    case 1:
        return "1.3.6.1.4.1.3471.203.1.7.2.0";
    default:
        // Stands for kind 2, as getDeviceStatus lets no higher kind through.
        return "1.3.6.1.4.1.3471.203.1.6.1.0";
    }
}

// Translates the SNMP return codes into DEVMAN_ERR values; a code not listed counts as
// unavailable.
LONG snmpResult(int rc) {
    switch (rc) {
    case 0:
        return DEVMAN_OK;
    case -3:
    case -102:
        return DEVMAN_ERR_INVALIDARG;
    case -101:
        return DEVMAN_ERR_NODEVICE;
    case -2:
        return DEVMAN_ERR_RESOURCE;
    default:
        return DEVMAN_ERR_UNAVAILABLE;
    }
}

// The destination file of one client in the user's temporary folder.
std::optional<std::string> destinationPath(LONG slot, DWORD client) {
    char folder[MAX_PATH];
    DWORD n = GetTempPath(sizeof folder, folder);
    // GetTempPath returns 0 on failure and the size it needs when the buffer is too small, so both
    // cases mean there is no usable folder.
    if (n == 0 || n >= sizeof folder) {
        return std::nullopt;
    }
    // Client and slot are both part of the name, so clients do not overwrite each other's lists:
    // client 4711 on slot 2 gets wqtxdest-4711-2.dat.
    return std::string(folder, n) + "wqtxdest-" + std::to_string(client) + "-" +
           std::to_string(slot) + ".dat";
}

} // namespace

RequestHandlers::RequestHandlers(CommandLayer& layer, SlotName slotName)
    : m_layer(layer), m_slotName(std::move(slotName)) {}

LONG RequestHandlers::run(const DEVMANREQUEST& r, std::span<std::byte> data, DWORD client) {
    // Comes before the dispatch, so a session whose client has ended does not hold the device
    // against this request.
    endSessionOfEndedClient();
    // The record's length is the data area's; linkhost's copy is what a handler may touch.
    data = data.first(std::min<size_t>(data.size(), r.length));
    switch (r.command) {
    case DEVMAN_CMD_READDBITEM:
        return readDbItem(r, data);
    case DEVMAN_CMD_WRITEDEVCONSOLE:
        return writeDevconsole(r, data);
    case DEVMAN_CMD_GETDEVICESTATUS:
        return getDeviceStatus(r, data);
    case DEVMAN_CMD_SETFAXDEST:
        return setFaxDest(r, data, client);
    case DEVMAN_CMD_SENDPCFAX:
        return sendPcFax(r, data, client);
    case DEVMAN_CMD_RECVPCFAX:
        return recvPcFax(r, data);
    case DEVMAN_CMD_MANUALRECVREQUEST:
        return manualRecvRequest(r);
    case DEVMAN_CMD_SERVICEOPEN:
        return serviceOpen(r, client);
    case DEVMAN_CMD_SERVICECLOSE:
        return serviceClose();
    case DEVMAN_CMD_GETSERVICESTATUS:
        return getServiceStatus(data);
    case DEVMAN_CMD_SERVICECOMMAND:
        return serviceCommand(r, data);
    case DEVMAN_CMD_SERVICEDATA:
        return serviceData(r, data);
    case DEVMAN_CMD_GETSYSTEMINFO:
        return getSystemInfo(r, data);
    case DEVMAN_CMD_GETDEVINFO:
        return getDevInfo(r, data);
    default:
        return DEVMAN_ERR_UNAVAILABLE;
    }
}

// An empty result means the device is selected and the caller must release it. A value is the
// error to return, with the release already done. The error is read after release, so release has
// to leave the last result standing.
std::optional<LONG> RequestHandlers::selectSlot(LONG slot) {
    auto name = m_slotName(slot);
    if (!m_layer.select(name ? name->c_str() : "")) {
        m_layer.release();
        return m_layer.lastResult();
    }
    return std::nullopt;
}

// Sends one command whose answer has no data buffer, so apart from the result the answer's code is
// all that can come back. It expects a selected device and does not release it.
LONG RequestHandlers::simpleCommand(BYTE application, BYTE code, const BYTE* parameters,
                                    DWORD length, BYTE* status) {
    DEVCMD_RECORD command{};
    command.application = application;
    command.code = code;
    command.length = length;
    command.data = const_cast<BYTE*>(parameters);
    DEVCMD_RECORD answer{};
    m_layer.command(command, &answer);
    if (status) {
        *status = answer.code;
    }
    return m_layer.lastResult();
}

// Reads in two steps. The query brings an 8-byte answer with a presence mark in byte 0 and the
// data's size in bytes 4 to 7; then the data itself is read. Selecting and releasing are left to
// the caller.
LONG RequestHandlers::readAnnounced(BYTE code, WORD item, std::span<std::byte> data,
                                    bool withQuery) {
    std::array<BYTE, 8> parameter = orvia::mfpp::itemParameter(item);
    DEVCMD_RECORD query{};
    query.application = MFPP_APP_SETTINGS;
    query.code = code;
    query.length = DWORD(parameter.size());
    query.data = parameter.data();
    std::array<BYTE, 8> announced{};
    DEVCMD_RECORD answer{};
    answer.length = DWORD(announced.size());
    answer.data = announced.data();
    if (!m_layer.command(query, &answer)) {
        return m_layer.lastResult();
    }
    const bool lan = m_layer.transport() == Transport::Lan;
    // The presence mark is checked except on a LAN device read with the query; there the announced
    // size alone decides how much is read.
    if (!lan || !withQuery) {
        if (announced[0] != kItemPresent) {
            return DEVMAN_ERR_INVALIDARG;
        }
    }
    DWORD total = 0;
    std::memcpy(&total, announced.data() + 4, 4);
    // Reads no more than the client's area holds. If the device announces less than that, the rest
    // of the area keeps its content.
    DWORD first = std::min(size(data), total);
    m_layer.readData(kItemData, bytes(data), first, withQuery ? &query : nullptr);
    LONG result = m_layer.lastResult();
    if (result == DEVMAN_OK && total > first && !lan) {
        // The device sends all it announced: the surplus is read and dropped, so the next
        // answer on the pipe is the next command's. The length is the device's word, up to
        // 4 GB: the surplus passes through a buffer of fixed size.
        std::array<BYTE, kDrainChunk> scratch;
        // With an area of 100 bytes and 10100 announced, 10000 are left over and go in chunks of
        // 4096, 4096 and 1808. A failed chunk ends the loop and becomes the result, although the
        // client's part was read.
        for (DWORD left = total - first; left > 0 && result == DEVMAN_OK;) {
            DWORD n = std::min<DWORD>(left, DWORD(scratch.size()));
            m_layer.readData(kItemData, scratch.data(), n, nullptr);
            result = m_layer.lastResult();
            left -= n;
        }
    }
    return result;
}

LONG RequestHandlers::readDbItem(const DEVMANREQUEST& r, std::span<std::byte> data) {
    if (!m_slotName(r.slot) || data.empty()) {
        return DEVMAN_ERR_INVALIDARG;
    }
    if (auto failed = selectSlot(r.slot)) {
        return *failed;
    }
    BYTE code =
        m_layer.transport() == Transport::Usb ? MFPP_CMD_ITEM_QUERY_USB : MFPP_CMD_ITEM_QUERY_LAN;
    // The item number is the low 16 bits of the parameter.
    LONG result = readAnnounced(code, WORD(r.param), data, true);
    m_layer.release();
    return result;
}

LONG RequestHandlers::writeDevconsole(const DEVMANREQUEST& r, std::span<std::byte> data) {
    if (!m_slotName(r.slot) || data.empty()) {
        return DEVMAN_ERR_INVALIDARG;
    }
    if (auto failed = selectSlot(r.slot)) {
        return *failed;
    }
    // The job's result is stored in the layer, so that the return below reports it after the
    // release.
    m_layer.setLastResult(
        writeRawJob(m_layer.deviceName(), kJobSettings, bytes(data), size(data), {}));
    m_layer.release();
    return m_layer.lastResult();
}

LONG RequestHandlers::getDeviceStatus(const DEVMANREQUEST& r, std::span<std::byte> data) {
    auto name = m_slotName(r.slot);
    if (!name || data.empty()) {
        return DEVMAN_ERR_INVALIDARG;
    }
    if (auto failed = selectSlot(r.slot)) {
        return *failed;
    }
    // Stays the result when the parameter is above 2; the device is then selected and released
    // without being asked.
    LONG result = DEVMAN_ERR_INVALIDARG;
    if (r.param <= 2) {
        if (m_layer.transport() == Transport::Usb) {
            // A USB slot with an empty name is answered with zeros and success, without a status
            // read.
            if (name->empty()) {
                std::fill(data.begin(), data.end(), std::byte{0});
                result = DEVMAN_OK;
            } else {
                result = readUsbStatus(*name, r.param, bytes(data), size(data));
            }
        } else {
            result = snmpResult(m_layer.snmpGet(statusOid(r.param), bytes(data), size(data)));
        }
    }
    m_layer.setLastResult(result);
    m_layer.release();
    return result;
}

LONG RequestHandlers::setFaxDest(const DEVMANREQUEST& r, std::span<std::byte> data, DWORD client) {
    // The division drops an incomplete last record, and an area smaller than one record gives a
    // file with a count of 0.
    DWORD n = size(data) / sizeof(TELPLACEINFO);
    if (data.empty() || n > kMaxDestinations) {
        return DEVMAN_ERR_INVALIDARG;
    }
    auto path = destinationPath(r.slot, client);
    if (!path) {
        return DEVMAN_ERR_INVALIDARG;
    }
    // OPEN_ALWAYS does not truncate, so without the deletion the tail of a longer earlier list
    // would stay behind the new one.
    DeleteFile(path->c_str());
    HANDLE file = CreateFile(path->c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return DEVMAN_ERR_RESOURCE;
    }
    // The file starts with the record count and the request's parameter, 8 bytes together; the
    // records follow without gaps.
    DWORD head[2] = {n, r.param};
    DWORD written = 0;
    bool ok = WriteFile(file, head, sizeof head, &written, nullptr) && written == sizeof head;
    for (DWORD i = 0; ok && i < n; ++i) {
        ok = WriteFile(file, bytes(data) + i * sizeof(TELPLACEINFO), sizeof(TELPLACEINFO), &written,
                       nullptr) &&
             written == sizeof(TELPLACEINFO);
    }
    CloseHandle(file);
    if (!ok) {
        return DEVMAN_ERR_RESOURCE;
    }
    // Entered once the file is complete, for sendPcFax to find by the same slot and client.
    m_destinations[{r.slot, client}] = *path;
    return DEVMAN_OK;
}

std::string RequestHandlers::destinationFile(LONG slot, DWORD client) const {
    auto it = m_destinations.find({slot, client});
    return it == m_destinations.end() ? std::string() : it->second;
}

LONG RequestHandlers::sendPcFax(const DEVMANREQUEST& r, std::span<std::byte> data, DWORD client) {
    if (!m_slotName(r.slot) || data.empty()) {
        return DEVMAN_ERR_INVALIDARG;
    }
    if (auto failed = selectSlot(r.slot)) {
        return *failed;
    }
    std::string destination = destinationFile(r.slot, client);
    LONG result = writeRawJob(m_layer.deviceName(), kJobFax, bytes(data), size(data), destination);
    // File and entry go after a successful send; after a failure they stay, so the client can send
    // again without setting the destinations anew.
    if (result == DEVMAN_OK) {
        DeleteFile(destination.c_str());
        m_destinations.erase({r.slot, client});
    }
    m_layer.setLastResult(result);
    m_layer.release();
    return result;
}

// The device forgets a fax once it is told it was received, so a fax read well is answered
// only when the client says it stored it (DEVMAN_RECVFAX_STORED); until then the device keeps
// it and gives it again. A failed read is answered at once.
LONG RequestHandlers::recvPcFax(const DEVMANREQUEST& r, std::span<std::byte> data) {
    // Done for a take and for an answer alike, before the parameter is looked at.
    if (auto name = m_slotName(r.slot); name && !name->empty()) {
        m_layer.storePrinterDevice(name->c_str());
    }
    if (r.param != DEVMAN_RECVFAX_TAKE) {
        return answerPcFax(r);
    }
    if (data.empty() || data.size() < kFaxBufferMinimum) {
        return DEVMAN_ERR_INVALIDARG;
    }
    if (!m_layer.select("")) {
        m_layer.release();
        return m_layer.lastResult();
    }
    std::array<BYTE, 8> sizeAnswer{};
    DEVCMD_RECORD query{};
    query.application = MFPP_APP_FAX_RECEIVE;
    query.code = MFPP_CMD_FAX_DATA_QUERY;
    DEVCMD_RECORD answer{};
    answer.length = DWORD(sizeAnswer.size());
    answer.data = sizeAnswer.data();
    if (!m_layer.command(query, &answer)) {
        m_layer.release();
        return DEVMAN_ERR_INVALIDARG;
    }
    DWORD announced = 0;
    std::memcpy(&announced, sizeAnswer.data() + 4, 4);
    LONG result = DEVMAN_ERR_INVALIDARG;
    bool good = false;
    // The announced size counts 8 bytes more than the fax data. Checking for at least 8 first
    // keeps the unsigned subtraction from wrapping: 5 - 8 would become about 4 billion. For an
    // area of 1000 bytes, 1008 fits and 1009 is refused.
    if (announced >= 8 && announced - 8 <= size(data)) {
        good = m_layer.readData(kFaxData, bytes(data), announced - 8, nullptr);
        result = m_layer.lastResult();
    }
    if (good) {
        m_faxAwaitingAnswer = true;
    } else {
        // Also reached when the fax does not fit the area, so the device learns that it was not
        // taken.
        simpleCommand(MFPP_APP_FAX_RECEIVE, MFPP_CMD_FAX_RECEIVE_FAILED, nullptr, 0);
    }
    // The failure command above has replaced the layer's last result; this puts back the result of
    // the read.
    m_layer.setLastResult(result);
    m_layer.release();
    return result;
}

LONG RequestHandlers::answerPcFax(const DEVMANREQUEST& r) {
    if (r.param != DEVMAN_RECVFAX_STORED && r.param != DEVMAN_RECVFAX_NOT_STORED) {
        return DEVMAN_ERR_INVALIDARG;
    }
    if (!m_faxAwaitingAnswer) {
        return DEVMAN_ERR_INVALIDARG; // nothing taken: the device keeps what it has
    }
    // If the selection fails, the fax still awaits its answer and the client can answer again.
    if (!m_layer.select("")) {
        m_layer.release();
        return m_layer.lastResult();
    }
    const bool stored = r.param == DEVMAN_RECVFAX_STORED;
    LONG result =
        simpleCommand(MFPP_APP_FAX_RECEIVE,
                      stored ? MFPP_CMD_FAX_RECEIVED_OK : MFPP_CMD_FAX_RECEIVE_FAILED, nullptr, 0);
    // Once told, or once the device could not be told, the answer is no longer due: a fax the
    // device did not hear about stays there and comes again.
    m_faxAwaitingAnswer = false;
    m_layer.release();
    return result;
}

LONG RequestHandlers::manualRecvRequest(const DEVMANREQUEST& r) {
    auto name = m_slotName(r.slot);
    // Unlike most handlers that check the slot, this one also refuses an empty name.
    if (!name || name->empty()) {
        return DEVMAN_ERR_INVALIDARG;
    }
    if (auto failed = selectSlot(r.slot)) {
        return *failed;
    }
    LONG result = simpleCommand(MFPP_APP_FAX_RECEIVE, MFPP_CMD_MANUAL_RECEIVE, nullptr, 0);
    m_layer.release();
    return result;
}

LONG RequestHandlers::serviceOpen(const DEVMANREQUEST& r, DWORD client) {
    if (!m_slotName(r.slot)) {
        return DEVMAN_ERR_INVALIDARG;
    }
    if (auto failed = selectSlot(r.slot)) {
        return *failed; // no session: the client closes its handle without a close request
    }
    m_sessionOpen = true;
    // Opening again replaces the watched client, so the earlier handle is closed first.
    if (m_sessionClient) {
        CloseHandle(m_sessionClient);
    }
    // Watched so that a client that dies inside its session does not keep it open for good.
    m_sessionClient = OpenProcess(SYNCHRONIZE, FALSE, client);
    return DEVMAN_OK;
}

// A process handle is signaled once the process has ended, and a timeout of 0 only looks without
// waiting. There is no timer: run and declineFax make this check, so an abandoned session ends
// with the next of them.
void RequestHandlers::endSessionOfEndedClient() {
    if (m_sessionOpen && m_sessionClient &&
        WaitForSingleObject(m_sessionClient, 0) == WAIT_OBJECT_0) {
        serviceClose();
    }
}

// Serves the client's close request and the end of an abandoned session alike.
LONG RequestHandlers::serviceClose() {
    m_layer.release();
    m_sessionOpen = false;
    if (m_sessionClient) {
        CloseHandle(m_sessionClient);
        m_sessionClient = nullptr;
    }
    // The session flag is already cleared here; otherwise declineFax would put the decline off
    // again. Several declines held back during one session are sent as one.
    if (m_declinePending) {
        m_declinePending = false;
        declineFax();
    }
    return DEVMAN_OK;
}

LONG RequestHandlers::getServiceStatus(std::span<std::byte> data) {
    if (data.empty()) {
        return DEVMAN_ERR_INVALIDARG;
    }
    BYTE status = 0;
    LONG result = simpleCommand(MFPP_APP_SETTINGS, MFPP_CMD_SERVICE_STATUS, nullptr, 0, &status);
    // Written even when the command failed, so the client has to go by the result before using the
    // byte.
    data[0] = std::byte{status};
    return result;
}

LONG RequestHandlers::serviceCommand(const DEVMANREQUEST& r, std::span<std::byte> data) {
    // The low byte of the parameter is the command code; an empty area is allowed and sends the
    // command without parameters.
    return simpleCommand(MFPP_APP_SETTINGS, BYTE(r.param), bytes(data), size(data));
}

LONG RequestHandlers::serviceData(const DEVMANREQUEST& r, std::span<std::byte> data) {
    // The parameter indexes the table of three job kinds below, so it must be 0 to 2.
    if (data.empty() || r.param > 2) {
        return DEVMAN_ERR_INVALIDARG;
    }
    static constexpr int kKinds[] = {kJobServicePlain, kJobService1, kJobService2};
    LONG result = writeRawJob(m_layer.deviceName(), kKinds[r.param], bytes(data), size(data), {});
    m_layer.setLastResult(result);
    return result;
}

LONG RequestHandlers::getSystemInfo(const DEVMANREQUEST& r, std::span<std::byte> data) {
    if (data.empty()) {
        return DEVMAN_ERR_INVALIDARG;
    }
    BYTE code =
        m_layer.transport() == Transport::Usb ? MFPP_CMD_SYSINFO_OR_SEND : MFPP_CMD_ITEM_QUERY_LAN;
    // Without the query on the data read, the presence mark is checked on USB and LAN alike.
    // Nothing is released, since the selection belongs to the session.
    return readAnnounced(code, WORD(r.param), data, false);
}

LONG RequestHandlers::getDevInfo(const DEVMANREQUEST& r, std::span<std::byte> data) {
    if (!m_slotName(r.slot) || data.empty()) {
        return DEVMAN_ERR_INVALIDARG;
    }
    if (auto failed = selectSlot(r.slot)) {
        return *failed;
    }
    DEVCMD_RECORD command{};
    // The parameter packs two bytes: 0x1205 gives application 0x05 and code 0x12.
    command.application = BYTE(r.param);
    command.code = BYTE(r.param >> 8);
    DEVCMD_RECORD answer{};
    // The answer goes straight into the client's area, whose size is its limit.
    answer.length = size(data);
    answer.data = bytes(data);
    m_layer.command(command, &answer);
    LONG result = m_layer.lastResult();
    m_layer.release();
    return result;
}

void RequestHandlers::declineFax() {
    // Clears away a session whose client has ended, so the decline is not held back for it.
    endSessionOfEndedClient();
    if (m_sessionOpen) {
        m_declinePending = true;
        return;
    }
    if (m_layer.select("")) {
        simpleCommand(MFPP_APP_FAX_RECEIVE, MFPP_CMD_FAX_DECLINE, nullptr, 0);
    }
    // Needed after a failed selection too, as in the other handlers.
    m_layer.release();
}

} // namespace orvia::linkhost
