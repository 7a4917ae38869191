#include "driver/ui/panel/core/watermark_store.h"

#include "driver/ui/panel/core/data_file.h"
#include "driver/ui/panel/core/driver_modules.h"

#include <strings.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace orvia::panel {

namespace {

constexpr std::size_t kWatermarkHeader = 24, kNameAt = 4, kNameSize = 64;

std::string watermarkStoreName(const SpecBinding* b) {
    std::vector<std::uint8_t> t;
    if (querySpec(b, 6, 0, 1, t) == 0 && !t.empty()) {
        std::string name(reinterpret_cast<const char*>(t.data()),
                         strnlen(reinterpret_cast<const char*>(t.data()), t.size()));
        // Only a bare file name: the model's text never leaves the folder.
        if (!name.empty() && name != "." && name != ".." &&
            name.find_first_of("/\\:") == std::string::npos)
            return name;
    }
    return "stampstore.PWM";
}

bool sameWatermark(const std::uint8_t* a, const std::uint8_t* b) {
    char na[kNameSize + 1] = {}, nb[kNameSize + 1] = {};
    std::memcpy(na, a + kNameAt, kNameSize);
    std::memcpy(nb, b + kNameAt, kNameSize);
    return strcasecmp(na, nb) == 0 && std::memcmp(a, b, kNameAt) == 0 &&
           std::memcmp(a + kNameAt + kNameSize, b + kNameAt + kNameSize,
                       kWatermarkRecordSize - kNameAt - kNameSize) == 0;
}

// -1 when the file cannot be opened, else whether it holds the record.
int storeHolds(const std::string& path, const std::uint8_t* record) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return -1;
    std::uint8_t head[kWatermarkHeader] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head) || std::memcmp(head, "WKTD", 4) != 0)
        return 0;
    std::uint32_t version = 0, count = 0;
    std::memcpy(&version, head + 8, 4);
    std::memcpy(&count, head + 20, 4);
    if (version != 1)
        return 0;
    // The count is the file's word: records are read only as far as the file has them.
    std::uint8_t stored[kWatermarkRecordSize];
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!in.read(reinterpret_cast<char*>(stored), sizeof stored))
            return 0;
        if (sameWatermark(stored, record))
            return 1;
    }
    return 0;
}

} // namespace

std::string WatermarkStorePath(const SpecBinding* binding) {
    return GetDriverUserFolder(binding) + watermarkStoreName(binding);
}

bool IsStoredWatermark(const SpecBinding* binding, const std::uint8_t* record) {
    if (!record)
        return false;
    int held = storeHolds(WatermarkStorePath(binding), record);
    if (held < 0) {
        std::string folder;
        if (GetOwnModuleDir(binding, folder))
            held = storeHolds(folder + watermarkStoreName(binding), record);
    }
    return held > 0;
}

} // namespace orvia::panel
