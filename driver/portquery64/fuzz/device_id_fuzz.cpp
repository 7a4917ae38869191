// A USB printer's device ID as the device sends it: the pre-check and the tray count read its
// status block from any bytes without reading past them.
#include "driver/portquery64/portquery.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<std::vector<BYTE>> id = std::vector<BYTE>(data, data + size);
    PRECHECKREQUEST request{2, 0};
    PRECHECKRESULT result{};
    orvia::portquery::PreCheckFromDeviceId(id, &request, &result);
    orvia::portquery::TraysFromDeviceId(id);
    return 0;
}
