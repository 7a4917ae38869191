// Fuzz target for what linkhost reads from other processes: request areas and device
// broadcast records.
#include "devicelink/linkhost/device_notice.h"
#include "devicelink/table/request_area.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::byte> area(reinterpret_cast<const std::byte*>(data),
                                reinterpret_cast<const std::byte*>(data) + size);
    DEVMANREQUEST record{};
    std::span<std::byte> inside;
    if (orvia::devman::parseRequest(area, &record, &inside)) {
        for (std::byte& b : inside) {
            b = ~b;
        }
    }
    orvia::linkhost::stillImageInterfaceName(area);
    orvia::linkhost::noticeAction(DBT_DEVICEARRIVAL, area, "/nonexistent/OrvModelInfo.ini");
    return 0;
}
