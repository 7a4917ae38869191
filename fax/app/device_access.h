// Reading the fax device's information block before its dial entries are offered, and telling
// the user why the device could not be reached: for a network device that does not answer, the
// address notice once per run, else a plain box.
#pragma once

#include "devicelink/include/devpicker_records.h"
#include "fax/app/dial_tables.h"
#include "fax/app/fax_messages.h"

#include <functional>
#include <string>

namespace orvia::faxapp {

// devpicker's GetPortInfo, devpicker loaded by name for the call: -1 without it.
int DevpickerPortInfo(const char* printer, orvia::devlink::DEVPORTINFO* info);

struct DeviceAccessHooks {
    // devpicker's GetPortInfo for the printer (the default loads devpicker by name): 0 and the
    // port's kind, another value when it cannot tell.
    std::function<int(const char* printer, orvia::devlink::DEVPORTINFO* info)> portInfo;
    // Runs the address notice (its button starts the address checker).
    std::function<void()> runAddressNotice;
};

class FaxDeviceAccess {
public:
    FaxDeviceAccess(CFaxDevice& device, orvia::faxengine::FaxDeviceHost& host,
                    FaxDialTables& tables, TextLoader texts, DeviceAccessHooks hooks);

    // 0 when the device's block was read into the host's system record, else the device's
    // result (after telling the user).
    int ReadDeviceDialLists();
    void ShowDeviceAccessError(int result);
    // A box of the text with the program's fax caption; 1 without a box when there is no text.
    int ShowFaxMessage(UINT textId, UINT style);
    bool AddressNoticeShown() const { return m_addressNoticeShown; }

private:
    CFaxDevice& m_device;
    orvia::faxengine::FaxDeviceHost& m_host;
    FaxDialTables& m_tables;
    TextLoader m_texts;
    DeviceAccessHooks m_hooks;
    bool m_addressNoticeShown{false};
};

} // namespace orvia::faxapp
