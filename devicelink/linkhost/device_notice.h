// Device arrival and removal notices (WM_DEVICECHANGE): the broadcast records as they arrive
// inline with the message, and the decision what the worker is to do.
#pragma once

#include "devicelink/include/device_broadcast.h"
#include "platform/base/types.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace orvia::linkhost {

// The device name of a device-interface record of the still-image class; nothing for any
// other record or one whose size fields do not match the bytes received.
std::optional<std::string> stillImageInterfaceName(std::span<const std::byte> record);

enum class NoticeAction { None, Detect, Release };

// What a notice asks of the worker: detection on the arrival and release on the removal of a
// still-image device that passes the model test.
NoticeAction noticeAction(WPARAM event, std::span<const std::byte> record,
                          const std::string& modelInfoIni);

} // namespace orvia::linkhost
