// The module's one export and its bitmaps; the module's own handle is where they are loaded
// from.
#include "driver/devpicture64/device_picture.h"
#include "driver/devpicture64/pictures.h"

#include "platform/base/export_guard.h"
#include "platform/base/module_face.h"

namespace {

HINSTANCE g_module = nullptr;

BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        g_module = module;
    return TRUE;
}

int pictureFault(orvia::base::ExportFault) {
    return 0;
}

const ResourceBundle kBundle{{}, {}, {}, {}, orvia::devpicture::pictureBitmaps()};

} // namespace

ORVIA_RESOURCE_BUNDLE(kBundle)

// The record comes as an address: the Device page keeps it under a type of its own, and a call
// through a pointer of another function type would be undefined.
extern "C" ORVIA_EXPORT int DrawDeviceImage(HDC hdc, const RECT* area, const void* info) {
    return orvia::base::exportGuard(pictureFault, [&] {
        return orvia::devpicture::DrawDeviceImage(
            g_module, hdc, area, static_cast<const orvia::devpicture::DEVICEPICTUREINFO*>(info));
    });
}

ORVIA_MODULE(DllMain, {0, "DrawDeviceImage", DrawDeviceImage})
