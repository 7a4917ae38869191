// What the simulated device's printer interface says about itself: the IEEE 1284 device ID of
// a device of the family, whose status block (raw bytes after "VSTATUS:") tells the device's
// state as the family's devices do.
#pragma once

#include <cstddef>
#include <string>

namespace orvia::devsim {

// The states the control pipe can put the printer in ("paper out|in").
enum class PrinterState { Ready, PaperOut };

// The status block's layout: the error code at bytes 21 and 22 (high byte first), the device
// status at byte 165 (2 running, 5 down), the printer status at byte 1 (3 idle).
inline constexpr std::size_t kStatusBlockSize = 166;
inline constexpr unsigned kReadyCode = 63256;
inline constexpr unsigned kPaperOutCode = 12111; // cassette 1 empty

// The device ID text with its status block for that state: the family's maker and model
// code, and `description` (the model text, "Arventa Orvalis MF4250") as its description.
std::string familyDeviceId(PrinterState state, const std::string& description);

} // namespace orvia::devsim
