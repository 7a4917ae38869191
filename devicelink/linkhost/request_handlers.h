// The fourteen request handlers the worker runs for the DEVMAN_CMD codes. Each turns a
// client's request into selections, commands and data transfers of the command layer,
// printer-queue jobs or a local file, and returns the request's DEVMAN_ERR.
#pragma once

#include "devicelink/include/devman_records.h"
#include "devicelink/linkhost/command_layer.h"

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace orvia::linkhost {

class RequestHandlers {
public:
    // `slotName` gives the device name of an open client slot, nothing for an invalid one.
    using SlotName = std::function<std::optional<std::string>(LONG slot)>;
    RequestHandlers(CommandLayer& layer, SlotName slotName);

    // Runs one request of the client process `client`; `data` is linkhost's copy of the
    // client's data area.
    LONG run(const DEVMANREQUEST& request, std::span<std::byte> data, DWORD client);

    // Declines a fax that waits in the stored device. Run on the worker: during a service
    // session it waits until the session's close.
    void declineFax();

    // Ends the service session of a client whose process has ended (it never sent the
    // close), running what waited for the close. Run on the worker.
    void endSessionOfEndedClient();

    // The destination file the client's next fax goes to (empty when none).
    std::string destinationFile(LONG slot, DWORD client) const;

private:
    LONG readDbItem(const DEVMANREQUEST& r, std::span<std::byte> data);
    LONG writeDevconsole(const DEVMANREQUEST& r, std::span<std::byte> data);
    LONG getDeviceStatus(const DEVMANREQUEST& r, std::span<std::byte> data);
    LONG setFaxDest(const DEVMANREQUEST& r, std::span<std::byte> data, DWORD client);
    LONG sendPcFax(const DEVMANREQUEST& r, std::span<std::byte> data, DWORD client);
    LONG recvPcFax(const DEVMANREQUEST& r, std::span<std::byte> data);
    LONG answerPcFax(const DEVMANREQUEST& r);
    LONG manualRecvRequest(const DEVMANREQUEST& r);
    LONG serviceOpen(const DEVMANREQUEST& r, DWORD client);
    LONG serviceClose();
    LONG getServiceStatus(std::span<std::byte> data);
    LONG serviceCommand(const DEVMANREQUEST& r, std::span<std::byte> data);
    LONG serviceData(const DEVMANREQUEST& r, std::span<std::byte> data);
    LONG getSystemInfo(const DEVMANREQUEST& r, std::span<std::byte> data);
    LONG getDevInfo(const DEVMANREQUEST& r, std::span<std::byte> data);

    // Selects the device of the request's slot; on failure releases and gives the result.
    std::optional<LONG> selectSlot(LONG slot);
    // Item or system information: query, then the announced bytes, a surplus drained.
    LONG readAnnounced(BYTE code, WORD item, std::span<std::byte> data, bool withQuery);
    LONG simpleCommand(BYTE application, BYTE code, const BYTE* parameters, DWORD length,
                       BYTE* status = nullptr);

    CommandLayer& m_layer;
    SlotName m_slotName;
    bool m_sessionOpen{false};
    HANDLE m_sessionClient{nullptr}; // the process that opened the session, while it is open
    bool m_declinePending{false};
    // A fax was taken and its answer to the device is still due.
    bool m_faxAwaitingAnswer{false};
    // The fax destination file of each client, by slot and process: a client's fax never goes
    // to the numbers another client set.
    std::map<std::pair<LONG, DWORD>, std::string> m_destinations;
};

} // namespace orvia::linkhost
