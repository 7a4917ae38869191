// Fuzz target of the driver data file reader: every item, info type and a few keys are asked
// (size first, then data), and devmodes of both forms are filled from the model.
#include "driver/devmode/devmode_revise.h"
#include "driver/devmode/query.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvia::devmode;
    // The caller of the query loads the whole file; the header's size may not claim more.
    const std::size_t length = std::max<std::size_t>(size, 24);
    std::vector<std::uint32_t> words((length + 3) / 4, 0);
    auto* bytes = reinterpret_cast<std::uint8_t*>(words.data());
    if (size)
        std::memcpy(bytes, data, size);
    std::uint32_t claimed;
    std::memcpy(&claimed, bytes + 4, 4);
    claimed = std::min<std::uint32_t>(claimed, static_cast<std::uint32_t>(length));
    std::memcpy(bytes + 4, &claimed, 4);

    std::vector<std::uint8_t> buf;
    for (int item = 1; item <= 95; ++item)
        for (int type = 0; type <= 16; ++type)
            for (int key : {0, 1, 2, 9, 0x0101, -1}) {
                DWORD need = 0, count = 0;
                if (getPrinterInfo(bytes, item, key, type, nullptr, &need, &count) != 0 ||
                    need > (1u << 20))
                    continue;
                buf.assign(need, 0);
                getPrinterInfo(bytes, item, key, type, buf.data(), &need, &count);
            }
    DRVDEVMODEA current{};
    current.dm.dmSize = sizeof(DEVMODEA);
    current.dm.dmDriverExtra = DRVPRIVATE_SIZE;
    if (reviseDevmode(bytes, nullptr, &current.dm, 1, Environment{}) == 0) {
        DRVDEVMODEA in = current;
        in.priv.wQuality = 3;
        in.dm.dmPaperSize = DMPAPER_USER;
        in.dm.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
        in.dm.dmPaperWidth = 2000;
        in.dm.dmPaperLength = 3000;
        reviseDevmode(bytes, &in.dm, &current.dm, 2, Environment{true, false});
    }
    DRVDEVMODEA908 old{};
    old.dm.dmSize = sizeof(DEVMODEA);
    old.dm.dmDriverExtra = DRVPRIVATE908_SIZE;
    reviseDevmode(bytes, nullptr, &old.dm, 1, Environment{true, false});
    return 0;
}
