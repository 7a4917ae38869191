// The entry list's print command: the print dialog over the current entry's pages, the file a
// job to a file goes to, then the job with the document's fit setting and a box that can cancel it.
#include "VIEWER/Viewer/page_printing.h"
#include "VIEWER/Viewer/ui/entry_list_view.h"
#include "VIEWER/Viewer/ui/main_frame.h"
#include "VIEWER/Viewer/ui/print_dialog.h"
#include "platform/mfc/file_dialog.h"
#include "platform/window/message.h"
#include "platform/window/message_ids.h"

using namespace orvia::viewer;

void CDIRavovDocView::OnFilePrint() {
    const int cur = m_doc.m_nCurEntry;
    if (cur < 0 || cur >= m_doc.m_nEntryCount || m_doc.entry(cur).nPages < 1)
        return;
    CPrintPagesDlg dialog(&m_frame);
    dialog.m_nMaxPage = m_doc.entry(cur).nPages;
    if (dialog.DoModal() != IDOK)
        return;
    PrintSettings settings = dialog.m_settings;
    if (dialog.m_bToFile) {
        CFileDialog ask(FALSE, "prn", nullptr, OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT,
                        "Printer Files (*.prn)|*.prn|All Files (*.*)|*.*||", &m_frame);
        ask.m_ofn.lpstrTitle = "Print to File";
        if (ask.DoModal() != IDOK)
            return;
        settings.output = std::string(ask.GetPathName());
    }
    // While the job runs the frame takes no input; the box shows the page and can cancel.
    CPrintingDlg box;
    box.Create(&m_frame);
    box.ShowWindow(SW_SHOW);
    m_frame.EnableWindow(FALSE);
    auto progress = [&box](int page, int count) {
        box.ShowPage(page, count);
        MSG msg{};
        while (!box.m_bCancelled && ::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessage(&msg);
        return !box.m_bCancelled;
    };
    PrintCurrentEntry(m_doc, m_frame, settings, m_doc.entry(cur).szName, m_doc.m_nPrintFitSize,
                      progress);
    m_frame.EnableWindow(TRUE);
    box.DestroyWindow();
}
