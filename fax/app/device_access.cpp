/*
 * Reads the device's block and dial lists and, when that fails, chooses which message the user
 * sees. ReadDeviceDialLists hands the records to the device before the read and passes a failed
 * result to ShowDeviceAccessError, which asks the portInfo hook about the port before choosing
 * between the address notice and a box.
 */
#include "fax/app/device_access.h"

#include "platform/base/module.h"
#include "platform/mfc/msgbox.h"

namespace orvia::faxapp {
namespace {

constexpr UINT kCodePageNotice = 16001, kBusyOrError = 16002, kNotReached = 16003,
               kFaxCaption = 16010;
constexpr DWORD kNetworkPort = 2;

} // namespace

int DevpickerPortInfo(const char* printer, orvia::devlink::DEVPORTINFO* info) {
    HMODULE module = LoadLibrary("devpicker.DLL");
    using PortInfo = int (*)(const char*, orvia::devlink::DEVPORTINFO*);
    // A missing module and a missing GetPortInfo both end as -1. The module is freed only after
    // the call into it.
    auto call = module ? orvia::base::procAs<PortInfo>(module, "GetPortInfo") : nullptr;
    const int status = call ? call(printer, info) : -1;
    if (module)
        FreeLibrary(module);
    return status;
}

FaxDeviceAccess::FaxDeviceAccess(CFaxDevice& device, orvia::faxengine::FaxDeviceHost& host,
                                 FaxDialTables& tables, TextLoader texts, DeviceAccessHooks hooks)
    : m_device(device), m_host(host), m_tables(tables), m_texts(std::move(texts)),
      m_hooks(std::move(hooks)) {
    // This default lets ShowDeviceAccessError call portInfo unchecked; runAddressNotice has no
    // default and is tested there.
    if (!m_hooks.portInfo)
        m_hooks.portInfo = DevpickerPortInfo;
}

int FaxDeviceAccess::ShowFaxMessage(UINT textId, UINT style) {
    const std::string text = m_texts(textId);
    if (text.empty())
        return 1;
    return ::MessageBox(nullptr, text.c_str(), m_texts(kFaxCaption).c_str(), style);
}

int FaxDeviceAccess::ReadDeviceDialLists() {
    m_device.SetRecords(m_host.systemRecord, m_tables.DialEntries(), m_tables.Directory());
    if (m_device.ReadDeviceSettings(6, m_host.currentDeviceName().c_str())) {
        if (!m_device.IsDeviceCodePageUsable())
            ShowFaxMessage(kCodePageNotice, MB_OK_INFORMATION);
        return 0;
    }
    const int result = int(m_device.GetLastResult());
    ShowDeviceAccessError(result);
    return result;
}

void FaxDeviceAccess::ShowDeviceAccessError(int result) {
    orvia::devlink::DEVPORTINFO info{};
    const int status = m_hooks.portInfo(m_host.currentDeviceName().c_str(), &info);
    // Only result 1 on a network port leads to the notice. Once this object has shown it, or when
    // no hook is set, the same failure gets the kNotReached box.
    if (status == 0 && info.kind == kNetworkPort && result == 1 && !m_addressNoticeShown &&
        m_hooks.runAddressNotice) {
        m_hooks.runAddressNotice();
        m_addressNoticeShown = true;
        return;
    }
    ShowFaxMessage(result == 2 || result == 7 ? kBusyOrError : kNotReached, MB_OK_INFORMATION);
}

} // namespace orvia::faxapp
