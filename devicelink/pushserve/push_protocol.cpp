/*
 * Builds the per-user name suffix from the process's uid and sends command messages to mailslots,
 * opening and closing the slot for each message.
 */
#include "devicelink/pushserve/push_protocol.h"

#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/kernel/mailslot.h"

#include <cstring>
#include <unistd.h>
#include <vector>

namespace orvia::push {

std::string userSidText() {
    return "S-1-22-1-" + std::to_string(::getuid());
}

std::string perUserName(const char* base, const std::string& sid) {
    return sid.empty() ? std::string(base) : std::string(base) + "_" + sid;
}

int sendMailslotMessage(const std::string& path, DWORD command, const void* payload,
                        std::size_t length) {
    // Command and payload share one buffer because each mailslot write is a message of its own; an
    // 8-byte payload makes 12 bytes.
    std::vector<BYTE> message(sizeof command + length);
    std::memcpy(message.data(), &command, sizeof command);
    if (length > 0) {
        std::memcpy(message.data() + sizeof command, payload, length);
    }
    HANDLE slot = kernel::openMailslotClient(path.c_str());
    if (slot == INVALID_HANDLE_VALUE) {
        return -1;
    }
    DWORD written = 0;
    BOOL ok = WriteFile(slot, message.data(), DWORD(message.size()), &written, nullptr);
    CloseHandle(slot);
    // A short write counts as a failure too.
    return ok && written == message.size() ? 0 : -1;
}

} // namespace orvia::push
