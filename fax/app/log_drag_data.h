// The drag data of log rows, as a class-library archive stores it: the marker "FAXLOG" as an
// archive string (a length byte below 255, else 0xFF and a 16-bit length, then the characters),
// then int32 kind (0 a sent-log row, 1 received-log rows, 2 an outbox job), int32 count and the
// count int32 row keys of the main tables, little-endian.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvia::faxapp {

inline constexpr const char* kDragMarker = "FAXLOG";
inline constexpr std::int32_t kDragSent = 0, kDragReceived = 1, kDragOutbox = 2;

struct LogDragRows {
    std::int32_t kind{0};
    std::vector<std::int32_t> keys;
};

// The marker alone (a folder whose rows cannot be dragged).
std::vector<BYTE> DragMarkerBytes();
std::vector<BYTE> DragDataBytes(const LogDragRows& rows);
// What a receiver reads back; nothing for data that is not whole or has another marker.
std::optional<LogDragRows> ReadDragData(const std::vector<BYTE>& data);

} // namespace orvia::faxapp
