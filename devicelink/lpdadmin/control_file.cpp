/*
 * Walks the bytes once from the front, stepping over command lines and copying fields out of
 * extension records, until the end or the first byte that starts neither. What was gathered before
 * a cut-off or foreign part is still returned, so hasRouting and packetComplete() tell whether the
 * packet fields can be read.
 */
#include "devicelink/lpdadmin/control_file.h"

#include "devicelink/include/push_records.h"

#include <algorithm>
#include <cstring>

namespace orvia::lpdadmin {

namespace {

bool isCommandLetter(BYTE c) {
    static constexpr const char* letters = "1234CHIJLMNPSTUWcdfgklnoprtvz";
    // strchr also finds the terminating zero, so without the first test a zero byte would pass as
    // a command letter.
    return c != 0 && std::strchr(letters, c) != nullptr;
}

} // namespace

ControlFile readControlFile(const BYTE* bytes, std::size_t length) {
    ControlFile file;
    std::size_t i = 0;
    while (i < length) {
        BYTE b = bytes[i];
        if (isCommandLetter(b)) {
            const void* lf = std::memchr(bytes + i, '\n', length - i);
            if (!lf) {
                break;
            }
            i = std::size_t(static_cast<const BYTE*>(lf) - bytes) + 1;
        } else if (b == devlink::LPDEXT_MARK) {
            if (i + 3 > length) {
                break;
            }
            BYTE type = bytes[i + 1];
            std::size_t n = bytes[i + 2];
            if (i + 3 + n > length) {
                break; // a record running past the end ends the reading
            }
            const BYTE* data = bytes + i + 3;
            if (type == devlink::LPDEXT_HARDWARE_ADDRESS) {
                // A shorter record fills only the leading bytes. A later address record overwrites
                // an earlier one, while for routing the first record wins.
                std::memcpy(file.hardwareAddress, data, std::min<std::size_t>(n, 6));
            } else if (type == devlink::LPDEXT_ADDRESS) {
                std::memcpy(file.address, data, std::min<std::size_t>(n, 4));
            } else if (type == devlink::LPDEXT_ROUTING && !file.hasRouting) {
                file.routing.assign(data, data + n);
                file.hasRouting = true;
            }
            i += 3 + n;
        } else {
            break; // a zero byte or any other byte ends the control file
        }
    }
    return file;
}

} // namespace orvia::lpdadmin
