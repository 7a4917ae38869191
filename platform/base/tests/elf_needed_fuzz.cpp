// The needed-library reader on arbitrary bytes: a module file in a folder other programs can
// write to (a driver folder, the TWAIN folder) is outside input to whatever loads it.
#include "platform/base/elf_needed.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto needed = orvia::base::neededLibraries({data, size});
    if (needed) {
        for (const auto& name : *needed) {
            // Every name lies inside the image.
            if (name.size() >= size) {
                std::abort();
            }
        }
    }
    return 0;
}
