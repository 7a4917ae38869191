// devpicker, loaded by name for each call.
#include "remote/devconsole/device_choice.h"

#include "devicelink/include/devpicker_records.h"
#include "platform/base/module.h"

#include <cstring>

namespace orvia::devconsole {
namespace {

// Wraps three exports of this module as plain functions. Each call makes its own Picker, which
// loads the module, looks up one export and frees the module when the function returns. A missing
// module and a missing export both come out of bind() as a null pointer, so callers test only
// that. A bound pointer must not be kept beyond its Picker.
constexpr const char* kPicker = "devpicker.DLL";

using SelectFn = int (*)(HWND, devlink::DEVSELECTINFO*, const char*);
using CountFn = int (*)(DWORD*);
using PortFn = int (*)(const char*, devlink::DEVPORTINFO*);

// The module for one call; freed when the call is done.
class Picker {
public:
    Picker() : m_module(LoadLibrary(kPicker)) {}
    ~Picker() {
        if (m_module)
            FreeLibrary(m_module);
    }
    // A copy would free the same module handle a second time.
    Picker(const Picker&) = delete;
    Picker& operator=(const Picker&) = delete;
    template <class Fn> Fn bind(const char* name) const {
        return m_module ? base::procAs<Fn>(m_module, name) : nullptr;
    }

private:
    HMODULE m_module;
};

} // namespace

int SelectDevice(HWND parent, std::string& name, const std::string& current,
                 const std::function<void()>& apiError) {
    // Cleared first so that every failure leaves it empty; `current` must therefore be a different
    // string, or the preselection is lost.
    name.clear();
    Picker picker;
    auto select = picker.bind<SelectFn>("SelectPrnDevice");
    if (!select) {
        if (apiError)
            apiError();
        return -1;
    }
    devlink::DEVSELECTINFO info{};
    int r = select(parent, &info, current.c_str());
    // The name is taken only on success, and strnlen keeps the copy inside the field even when no
    // zero ends it.
    if (r == 0)
        name.assign(info.printerName, strnlen(info.printerName, sizeof info.printerName));
    return r;
}

int GetInstalledDeviceCount() {
    Picker picker;
    auto count = picker.bind<CountFn>("GetInstallPrinterNumber");
    if (!count)
        return -1;
    DWORD n = 0;
    int r = count(&n);
    if (r == 0)
        return int(n);
    return r == 2 ? 0 : r;
}

bool IsNetworkDevice(const std::string& printerName) {
    Picker picker;
    auto port = picker.bind<PortFn>("GetPortInfo");
    devlink::DEVPORTINFO info{};
    // The order matters: the pointer is tested before the call, and info is read only after result
    // 0. A failure at either step answers false.
    return port && port(printerName.c_str(), &info) == 0 && info.kind == 2;
}

} // namespace orvia::devconsole
