// Packing and checking the inline area of a request message.
#include "devicelink/table/request_area.h"

#include <cstring>

namespace orvia::devman {

// Lays a request out as its record followed directly by its data bytes, and reads that layout
// back. packRequest() builds the area, parseRequest() gives out a span into it rather than a copy,
// so the area must outlive that span, and unpackData() fills the caller's buffer only if the size
// fits exactly.
std::vector<std::byte> packRequest(const DEVMANREQUEST& request) {
    size_t dataSize = hasDataArea(request) ? request.length : 0;
    std::vector<std::byte> area(sizeof(DEVMANREQUEST) + dataSize);
    std::memcpy(area.data(), &request, sizeof request);
    if (dataSize) {
        std::memcpy(area.data() + sizeof request, request.data, dataSize);
    }
    return area;
}

void unpackData(std::span<const std::byte> area, DEVMANREQUEST* request) {
    if (!hasDataArea(*request) || area.size() != sizeof(DEVMANREQUEST) + request->length) {
        return;
    }
    std::memcpy(request->data, area.data() + sizeof(DEVMANREQUEST), request->length);
}

bool parseRequest(std::span<std::byte> area, DEVMANREQUEST* record, std::span<std::byte>* data) {
    if (area.size() < sizeof(DEVMANREQUEST)) {
        return false;
    }
    std::memcpy(record, area.data(), sizeof *record);
    size_t dataSize = hasDataArea(*record) ? record->length : 0;
    // The size check above keeps this subtraction from wrapping. A record with length 10 needs
    // exactly 10 bytes behind it; 9 or 11 are refused.
    if (area.size() - sizeof(DEVMANREQUEST) != dataSize) {
        return false;
    }
    *data = area.subspan(sizeof(DEVMANREQUEST), dataSize);
    return true;
}

} // namespace orvia::devman
