// The channels through which a language monitor tells the rest of the suite what it learned
// from a locally attached device: the port status mapping (the device ID and its decoded
// status block, per printer port), statwatch.err (the latest device error) and the device
// error broadcast ("Tvk command message", wParam TVK_COMMAND_DEVICE_ERROR, lParam 1).
#pragma once

#include "platform/base/types.h"

#include <optional>
#include <string>
#include <vector>

namespace orvia::portstatus {

using Bytes = std::vector<BYTE>;

inline constexpr const char* kCommandMessage = "Tvk command message";
inline constexpr WPARAM TVK_COMMAND_DEVICE_ERROR = 0x80000000;
inline constexpr const char* kMonitorKey = "SOFTWARE\\Arventa\\Device Monitor";
inline constexpr const char* kStatusElement = "VSTATUS:";
// The part of a mapping a reader copies.
inline constexpr size_t kReadLimit = 256;

// The mapping's name: the language monitor name of the printer's driver followed by the
// printer's port name; readers on NT 5.0 and later put "Global\" in front.
std::string mappingName(const std::string& monitor, const std::string& port, bool global);

// The content published for a device's answer to the device ID query (a big-endian length
// that counts itself, then the text). With "FL1;" before "VSTATUS:" and a Base64 text after it
// whose length is a multiple of 4, the text up to "VSTATUS:" (its "FL1;" made "FL0;") and the
// decoded block follow the length; otherwise the answer itself. Empty for an answer shorter
// than its length field or without one.
Bytes statusContent(const Bytes& answer);
// The device status code: big-endian bytes 21 and 22 of the status block behind "VSTATUS:";
// nothing when the content is too short.
std::optional<WORD> statusCode(const Bytes& content);
// The value of an element ("MDL:", "MFG:" ...) of the device ID text, up to its ";".
std::optional<std::string> elementValue(const Bytes& content, const std::string& key);
// Standard Base64 with "=" padding; nothing on a character outside the alphabet.
std::optional<Bytes> decodeBase64(const std::string& text);

// The writer's side: the mapping exists while the device answers with a valid status.
class StatusMapping {
public:
    StatusMapping() = default;
    ~StatusMapping() { close(); }
    StatusMapping(const StatusMapping&) = delete;
    StatusMapping& operator=(const StatusMapping&) = delete;

    // Creates the mapping (sized by this first content) when it does not exist, and writes the
    // content. A content longer than the mapping is not published. False when nothing was.
    bool publish(const std::string& name, const Bytes& content);
    void close();
    bool open() const { return m_mapping != nullptr; }

private:
    HANDLE m_mapping{nullptr};
    size_t m_size{0};
};

// The readers' side, for a printer: its mapping's content (at most kReadLimit bytes). When the
// mapping does not exist the printer's language monitor is asked once to read the device and
// the mapping is read again: through "Printer Status" on a handle with full access, or, when
// the printer cannot be opened with full access, through the spool helper's pipe (waiting at
// most `pipeTimeoutMs`). Nothing for a printer that cannot be opened at all. A reader that
// knows a larger status block asks for up to `limit` bytes.
std::optional<Bytes> readPrinterStatus(const std::string& printer, DWORD pipeTimeoutMs = 5000,
                                       size_t limit = kReadLimit);

// statwatch.err in the device monitor's folder, section "DEVICE" (MODELNAME, DRVNAME, PRNNAME,
// PORTNAME), then the broadcast. False (and neither written nor sent) when the folder is not
// in the registry.
bool writeDeviceErrorNotice(const std::string& model, const std::string& driver,
                            const std::string& printer, const std::string& port);
// The broadcast alone: "Tvk command message" to every top-level window.
bool broadcastDeviceError();

} // namespace orvia::portstatus
