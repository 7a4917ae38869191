// The status API's reading of the model folders, from any bytes: the input is up to three
// support.ini files, separated by a zero byte, in the folders "a", "b" and "c" of a status
// folder of the process's own. The registry is built for every device and for one model, and
// each folder's model is looked up with its module for every transport.
#include "platform/testing/fuzz_input.h"
#include "status/statapi/model_registry.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace sa = orvia::statapi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path status = orvia::testing::useFuzzSysroot() / "status";
    std::error_code ec;
    std::filesystem::remove_all(status, ec);
    std::string_view input(reinterpret_cast<const char*>(data), size);
    for (const char* name : {"a", "b", "c"}) {
        if (input.empty()) {
            break;
        }
        const std::size_t end = std::min(input.find('\0'), input.size());
        std::filesystem::create_directories(status / name);
        std::ofstream(status / name / "support.ini", std::ios::binary)
            .write(input.data(), std::streamsize(end));
        input.remove_prefix(std::min(end + 1, input.size()));
    }
    sa::build(nullptr, status.string());
    STATAPI_DEVICE device{};
    for (const sa::ModelFolder* folder : sa::folders()) {
        if (folder->models != nullptr && folder->models->model != nullptr) {
            std::strncpy(device.model, folder->models->model, sizeof device.model - 1);
        }
    }
    for (DWORD transport = 0; transport < 5; ++transport) {
        device.transport = transport;
        sa::moduleFor(device);
    }
    sa::settingsFolder(&device, true);
    sa::build(&device, status.string());
    for (const sa::ModelFolder* folder : sa::folders()) {
        sa::listMatches(folder->models, device.model);
    }
    sa::release();
    return 0;
}
