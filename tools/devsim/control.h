// The control commands of the devsim program, one a line (from --script and from stdin):
//
//     item <n> <hex>               database item n (decimal, or 0x...) and its data
//     sysinfo <n> <hex>            system information item n
//     announce <length>            the length the next item and system information answers
//                                  announce over USB, whatever their data (0: the data's own)
//     devinfo <app> <cmd> <hex>    answer payload of a device information command
//     status <hex>                 status code for every further command (80 = done)
//     service-status <hex>         status code of the service status query
//     fax <hex> | fax-file <path>  a received fax waiting in the device
//     corrupt-trailer on|off       damage the checksum of the next fax transfer
//     silent on|off                take commands without answering any
//     event <app> <code> [<hex>]   raise an event on the interrupt pipe (data up to 24 bytes)
//     device-id <text>             the IEEE 1284 device ID of the printer interface
//     device-id-hex <hex>          the same, any bytes
//     paper out|in                 the printer's paper runs out (its device ID says so) or is in
//     quit                         unplug and end
//
// Application, command and status codes are two hex digits, as the "recv" lines print them.
#pragma once

#include "tools/devsim/simulated_usb.h"

#include <string>

namespace orvia::devsim {

struct ControlOutcome {
    bool ok{true};
    bool quit{false};
    std::string message; // what went wrong
};

ControlOutcome runControl(const std::string& line, DeviceModel& model, SimulatedUsb& usb);

// "recv app=34 code=30 params=07000000..." for a received command.
std::string describeCommand(const ReceivedCommand& command);

} // namespace orvia::devsim
