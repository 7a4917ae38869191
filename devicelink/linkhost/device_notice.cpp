// Reading device broadcast records, which come from another process and are checked before
// anything in them is used.
#include "devicelink/linkhost/device_notice.h"

#include "devicelink/linkhost/model_test.h"

#include <cstring>

namespace orvia::linkhost {

// Turns a raw device broadcast record into the worker's next step. noticeAction sorts out the
// event first, then has stillImageInterfaceName check the record's sizes, type and class before it
// reads the name, and puts that name to the model test. Nothing is kept between calls.
std::optional<std::string> stillImageInterfaceName(std::span<const std::byte> record) {
    constexpr size_t nameOffset = offsetof(DEV_BROADCAST_DEVICEINTERFACE, dbcc_name);
    if (record.size() < nameOffset) {
        return std::nullopt;
    }
    DEV_BROADCAST_HDR header;
    std::memcpy(&header, record.data(), sizeof header);
    // Both bounds matter: below nameOffset the subtraction for room would wrap around, and above
    // record.size() the name could be read past the received bytes.
    if (header.dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE || header.dbch_size < nameOffset ||
        header.dbch_size > record.size()) {
        return std::nullopt;
    }
    GUID classGuid;
    std::memcpy(&classGuid, record.data() + offsetof(DEV_BROADCAST_DEVICEINTERFACE, dbcc_classguid),
                sizeof classGuid);
    if (!(classGuid == kStillImageClass)) {
        return std::nullopt;
    }
    const char* name = reinterpret_cast<const char*>(record.data() + nameOffset);
    size_t room = header.dbch_size - nameOffset;
    // The name may fill the record without a terminating zero, so room bounds the search.
    return std::string(name, strnlen(name, room));
}

NoticeAction noticeAction(WPARAM event, std::span<const std::byte> record,
                          const std::string& modelInfoIni) {
    if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE) {
        return NoticeAction::None;
    }
    std::optional<std::string> name = stillImageInterfaceName(record);
    if (!name || !passesModelTest(*name, modelInfoIni)) {
        return NoticeAction::None;
    }
    return event == DBT_DEVICEARRIVAL ? NoticeAction::Detect : NoticeAction::Release;
}

} // namespace orvia::linkhost
