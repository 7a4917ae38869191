// Send Mail and Send as PDF: the attachment written into a fresh temporary file, handed to the
// mail system's MAPISendMail with its own dialogs, then deleted.
#include "VIEWER/Viewer/mail_attachment.h"
#include "VIEWER/Viewer/ui/entry_list_view.h"
#include "VIEWER/Viewer/ui/main_frame.h"
#include "VIEWER/Viewer/ui/thumbnail_view.h"
#include "VIEWER/Viewer/ui/viewer_dialogs.h"
#include "VIEWER/Viewer/view_geometry.h"
#include "platform/base/files.h"
#include "platform/base/module.h"
#include "platform/base/system.h"
#include "platform/mail/mapi.h"

#include <filesystem>

using namespace orvia::viewer;

namespace {

// SendMail works on the current entry in a single pass: it looks up the mail call, asks for the
// page scope, lets WriteAttachment fill a temporary file and passes that file on in one blocking
// call. The checks that can end the command early come before the file is created, so those
// returns leave nothing on disk. Once the file exists, control runs on to its removal, whether or
// not writing and sending succeeded.
constexpr UINT kBoxExclamation = 0x30;
constexpr const char* kMailNotLoaded = "The mail system cannot be loaded.";
constexpr const char* kMailInvalid = "The mail system is not valid.";
constexpr const char* kMailFailed = "The message could not be sent.";
constexpr std::uint32_t kMapiLogonFailure = 3;

// Loaded on first use; stays for the rest of the process.
HMODULE MailLibrary() {
    // The static keeps a null result too: after one failed load, later calls get null again
    // without a new attempt.
    static HMODULE module = LoadLibrary("MAPI32.DLL");
    return module;
}

} // namespace

void CMainFrame::SendMail(bool pdf) {
    const int cur = m_doc.m_nCurEntry;
    if (cur < 0 || cur >= m_doc.m_nEntryCount)
        return;
    HMODULE mapi = MailLibrary();
    if (!mapi) {
        ShowMessage(kMailNotLoaded, kBoxExclamation);
        return;
    }
    auto send = orvia::base::procAs<LPMAPISENDMAIL>(mapi, "MAPISendMail");
    if (!send) {
        ShowMessage(kMailInvalid, kBoxExclamation);
        return;
    }
    // Which pages: asked only of an entry of more than one page.
    CMailPageScopeDlg question(this);
    const int scope = ChooseScope(question, 20030, 20031);
    // A negative scope ends the command while there is still no file to remove; 0 takes all pages.
    if (scope < 0)
        return;
    AttachmentPages pages;
    pages.all = scope == 0;
    // Page numbers are gathered only from the thumbnails. In another view the list stays empty
    // while all is false, and WriteAttachment receives just that.
    if (!pages.all && m_doc.m_nViewMode == kModeThumbnails && m_thumbView)
        for (DWORD page : m_thumbView->GetSelectedPages())
            pages.pages.push_back(int(page));

    char folder[MAX_PATH] = {}, attachment[MAX_PATH] = {};
    // With 0 as its number GetTempFileName also creates the empty file, which is why the removal
    // below must run even when nothing was written.
    if (GetTempPath(MAX_PATH, folder) == 0 || GetTempFileName(folder, "afx", 0, attachment) == 0) {
        ReportMessage(4, 1013);
        return;
    }
    const std::string path = attachment;
    std::string format = m_doc.entry(cur).szPath;
    // The last three characters serve as the format: "scan.tif" gives "tif", and a path shorter
    // than three is taken whole.
    format = pdf ? "pdf" : format.substr(format.size() >= 3 ? format.size() - 3 : 0);
    if (WriteAttachment(m_doc, *this, path, format, pages, PdfCreator())) {
        const std::string title =
            m_doc.m_strTitle.empty() ? m_doc.entry(cur).szName : m_doc.m_strTitle;
        std::string name = AttachmentName(title, pdf);
        // The descriptor only points into path and name, so both strings must outlive the send
        // call.
        MapiFileDesc file{0, 0, 0xFFFFFFFFu, const_cast<char*>(path.c_str()), name.data(), nullptr};
        MapiMessage message{};
        message.nFileCount = 1;
        message.lpFiles = &file;
        // The mail program's dialogs are modal to the frame.
        EnableWindow(FALSE);
        const std::uint32_t result = send(0, reinterpret_cast<std::uintptr_t>(m_hWnd), &message,
                                          MAPI_LOGON_UI | MAPI_DIALOG, 0);
        // Enabled before the focus calls, since a disabled window cannot take the keyboard focus.
        EnableWindow(TRUE);
        ::SetForegroundWindow(m_hWnd);
        SetFocus();
        // Cancelling or failing to log on ends silently; other failures are reported.
        if (result != SUCCESS_SUCCESS && result != MAPI_E_USER_ABORT && result != kMapiLogonFailure)
            ShowMessage(kMailFailed, kBoxExclamation);
    }
    std::error_code ec;
    // The error_code form keeps a file that cannot be deleted from raising an exception.
    std::filesystem::remove(path, ec);
}
