// urlhop64's export: UrlJumpDialog, the support contacts the driver's Support page (and the
// Device page's Edit Support Contacts) show. The request is read only as far as its size field
// allows: anything but the 280-byte record, a mode other than 1 or 2, or a path that is not a
// terminated absolute path gives 0 without a dialog. A missing, damaged or empty contacts file
// is said in a message box, and gives 0.
#include "platform/base/export_guard.h"
#include "platform/base/module_face.h"
#include "platform/base/paths.h"
#include "platform/driverhelpers/urlhop64/contacts_dialog.h"
#include "platform/driverhelpers/urlhop64/url_jump_request.h"
#include "platform/mfc/msgbox.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace orvia::urlhop;

constexpr const char* kCaption = "Support Contacts";

int showContacts(HWND owner, const URLJUMPREQUEST* request) {
    std::uint32_t size = 0;
    if (!request) {
        return 0;
    }
    std::memcpy(&size, request, sizeof size);
    if (size != sizeof(URLJUMPREQUEST) ||
        (request->mode != kUrlJumpEdit && request->mode != kUrlJumpContacts)) {
        return 0;
    }
    const std::size_t length = strnlen(request->path, sizeof request->path);
    if (length == 0 || length == sizeof request->path) {
        return 0;
    }
    const std::string path = orvia::base::toNativePath(std::string(request->path, length));
    if (path.empty() || path.front() != '/') {
        return 0;
    }
    const ContactsFile file = readContacts(path);
    const char* problem =
        file.state == ContactsState::Missing
            ? "The support contacts file cannot be found:\n%s\n\nInstall the "
              "printer driver again."
        : file.state == ContactsState::Damaged ? "The support contacts file is damaged:\n%s"
        : file.state == ContactsState::Empty   ? "The support contacts file holds no contacts:\n%s"
                                               : nullptr;
    if (problem) {
        char text[1024];
        std::snprintf(text, sizeof text, problem, path.c_str());
        ::MessageBox(owner, text, kCaption, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    CContactsDlg box(CWnd::FromHandle(owner), file.contacts);
    return box.DoModal() == IDOK ? 1 : 0;
}

} // namespace

extern "C" ORVIA_EXPORT int UrlJumpDialog(HWND owner, URLJUMPREQUEST* request) {
    return orvia::base::exportGuard([](orvia::base::ExportFault) { return 0; },
                                    [&] { return showContacts(owner, request); });
}

ORVIA_MODULE(nullptr, {0, "UrlJumpDialog", UrlJumpDialog})
