// tintlab64's export: caColorAdjust, the colour adjustment dialog the driver's Quality page
// opens with its Detail button. A request that is not the 528-byte record, a mode other than
// 1 to 3, or file names that are not plain names of this module's folder give 0 without a
// dialog; so does a resource module that cannot be loaded or lacks the mode's template.
#include "platform/base/export_guard.h"
#include "platform/base/module.h"
#include "platform/base/module_face.h"
#include "platform/base/system.h"
#include "platform/driverhelpers/tintlab64/colour_dialog.h"
#include "platform/driverhelpers/tintlab64/resource_ids.h"
#include "platform/mfc/resources.h"

#include <cstring>
#include <string>

namespace {

using namespace orvia::tintlab;

// A file name from a fixed field: NUL-terminated inside it, with no folder in it.
bool plainName(const char* field, std::size_t size, std::string& name) {
    const std::size_t length = strnlen(field, size);
    name.assign(field, length);
    return length > 0 && length < size && name.find_first_of("/\\:") == std::string::npos &&
           name != "." && name != "..";
}

std::string ownFolder() {
    char path[4096] = {};
    const DWORD n =
        GetModuleFileName(orvia::base::instanceOf(reinterpret_cast<const void*>(&ownFolder)), path,
                          DWORD(sizeof path));
    std::string file(path, n < sizeof path ? n : 0);
    const std::size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

int adjust(HWND page, COLORADJUSTREQUEST* request, int mode) {
    if (!request || std::memcmp(request->signature, "MERO", 4) != 0 ||
        request->size != sizeof(COLORADJUSTREQUEST) || mode < kColourAdjustIcm ||
        mode > kColourAdjustDevice) {
        return 0;
    }
    std::string resourceName, pictureName;
    const bool gray = mode == kColourAdjustGray;
    if (!plainName(request->resourceFile, sizeof request->resourceFile, resourceName) ||
        !plainName(gray ? request->grayPicture : request->colourPicture,
                   sizeof request->colourPicture, pictureName)) {
        return 0;
    }
    const std::string folder = ownFolder();
    if (folder.empty()) {
        return 0;
    }
    HMODULE resources = LoadLibrary((folder + resourceName).c_str());
    if (!resources) {
        return 0;
    }
    const UINT id = mode == kColourAdjustIcm ? kIcmDialog
                    : gray                   ? kGrayDialog
                                             : kDeviceColourDialog;
    int result = 0;
    if (const DialogTemplate* dialog = orvia::mfc::findDialog(resources, id)) {
        // The dialog works on a copy: the caller's request changes only when it is confirmed.
        COLORADJUSTREQUEST edited = *request;
        CColourAdjustDlg box(dialog, CWnd::FromHandle(page), resources, edited, mode,
                             readSamplePicture(folder + pictureName));
        if (box.DoModal() == IDOK) {
            std::memcpy(request->current, edited.current, sizeof request->current);
            if (mode == kColourAdjustIcm) {
                request->icmMethod = edited.icmMethod;
                request->icmIntent = edited.icmIntent;
            }
            result = 1;
        }
    }
    FreeLibrary(resources);
    return result;
}

} // namespace

extern "C" ORVIA_EXPORT int caColorAdjust(HWND page, COLORADJUSTREQUEST* request, int mode) {
    return orvia::base::exportGuard([](orvia::base::ExportFault) { return 0; },
                                    [&] { return adjust(page, request, mode); });
}

ORVIA_MODULE(nullptr, {0, "caColorAdjust", caColorAdjust})
