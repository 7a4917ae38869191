// portquery64: asks the device behind a printer port about itself, for the driver's user
// interface: the pre-check before a job (over SNMPv1 for a network device, from the IEEE 1284
// device ID for a USB device) and the options it has for automatic configuration. No state
// survives a call; every call opens and closes its own sockets, keys and device handles.
#pragma once

#include "driver/include/port_query.h"
#include "platform/base/types.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvia::portquery {

// PreCheck's answers.
inline constexpr std::int16_t kDone = 0;
inline constexpr std::int16_t kNoAnswer = -1;
inline constexpr std::int16_t kBadRequest = -2;
inline constexpr std::int16_t kBadStatus = -3;

// The agent a network query asks: the exports ask port 161 with 3 seconds per request.
struct Agent {
    std::string host; // a dotted IPv4 address (resolved before the agent is made)
    std::uint16_t port = 161;
    int timeoutSeconds = 3;
};

// The dotted IPv4 address of a host name or address; nothing when it cannot be resolved.
std::optional<std::string> resolveHost(const std::string& host);
bool isDottedAddress(const std::string& text);

// Port kinds and the port's device.
DWORD portKind(const char* portName);
// The dotted address of a network port's device, from the port monitors' keys.
std::optional<std::string> printerAddress(const std::string& portName);
// The IEEE 1284 device ID of a USB port's printer (at most 300 bytes), nothing when it cannot
// be read.
std::optional<std::vector<BYTE>> usbDeviceId(const std::string& portName);

// The pre-check over the network and from a USB device ID.
std::int16_t PreCheck(const Agent& agent, const PRECHECKREQUEST* request, PRECHECKRESULT* result);
std::int16_t PreCheckFromDeviceId(const std::optional<std::vector<BYTE>>& id,
                                  const PRECHECKREQUEST* request, PRECHECKRESULT* result);
// The tray count a USB device ID tells; 0 when it tells none.
int TraysFromDeviceId(const std::optional<std::vector<BYTE>>& id);
// The description a USB device ID gives: its text before the status block, answered as the
// network description is (the length, and the text when the buffer holds it); 0 without one.
int DeviceIdDescription(const std::optional<std::vector<BYTE>>& id, WORD size, char* buffer,
                        WORD* length);

// Option queries: 0 when unknown.
int GetHddUnit(const Agent& agent);
int GetMaxTray(const Agent& agent);
int GetDupUnit(const Agent& agent);
int GetMemSize(const Agent& agent);
int GetPunchCap(const Agent& agent);
int GetUserInfoUpdate(const Agent& agent);
int GetUserInfoDescrStatus(const Agent& agent);
// The finisher and description texts: 1 when read (copied when the buffer is large enough,
// only the length reported when its size is 0); 0 otherwise.
int GetFinisherUnit(const Agent& agent, WORD size, char* buffer, WORD* length);
int GetSysDescr(const Agent& agent, WORD size, char* buffer, WORD* length);
std::int16_t Deptcode(const Agent& agent, const std::int16_t* mode, std::int16_t* answer);

} // namespace orvia::portquery
