// The file dialogs on QFileDialog (Qt's own, so that it works the same offscreen).
#include "platform/mfc/file_dialog.h"

#include "platform/mfc/control.h"
#include "platform/mfc/wnd.h"

#include <QFileDialog>
#include <filesystem>
#include <mutex>

namespace fs = std::filesystem;

namespace orvia::mfc {
namespace {
// Runs the Open and Save As dialogs and keeps their result in m_ofn, which serves as both input
// and output. The constructor parses the filter and stores the defaults, the caller may then
// adjust m_ofn, and DoModal asks either the installed hook or a QFileDialog. Both answers go
// through the same ending, which adds the default extension and stores the path. The name getters
// only take that stored path apart, so they are meaningful after IDOK. The hook is shared by the
// whole process and guarded by this mutex.
std::mutex g_fileHookLock;
FileDialogHook& fileDialogHook() {
    // Allocated once and not destroyed, so the hook stays usable while other static objects are
    // torn down at exit.
    static auto* h = new FileDialogHook;
    return *h;
}
} // namespace

void setFileDialogHook(FileDialogHook h) {
    std::lock_guard g(g_fileHookLock);
    fileDialogHook() = std::move(h);
}
} // namespace orvia::mfc

// Walks the string pair by pair. In "Text|*.txt|All|*.*||" the first round finds bars at 4 and 10
// and continues at 11; after the second pair, position 19 is itself a bar and ends the list. A
// null filter gives no pairs, and a description without a following bar is dropped.
std::vector<std::pair<std::string, std::string>> CFileDialog::parseFilter(const char* filter) {
    std::vector<std::pair<std::string, std::string>> out;
    std::string text = filter ? filter : "";
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t bar = text.find('|', at);
        if (bar == std::string::npos || bar == at) {
            break; // "||" ends the list
        }
        std::size_t end = text.find('|', bar + 1);
        // The last pattern may lack its closing bar; it then runs to the end of the text.
        if (end == std::string::npos) {
            end = text.size();
        }
        out.emplace_back(text.substr(at, bar - at), text.substr(bar + 1, end - bar - 1));
        at = end + 1;
    }
    return out;
}

CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defaultExt, LPCSTR fileName, DWORD flags,
                         LPCSTR filter, CWnd* parent)
    : m_open(openFileDialog != FALSE), m_filters(parseFilter(filter)), m_parent(parent) {
    m_ofn.Flags = flags;
    m_ofn.lpstrDefExt = defaultExt ? defaultExt : "";
    m_ofn.lpstrFile = fileName ? fileName : "";
}

INT_PTR CFileDialog::DoModal() {
    orvia::mfc::FileDialogHook h;
    {
        // The hook is copied under the lock and called after it is released, so a hook may itself
        // call setFileDialogHook without deadlock.
        std::lock_guard g(orvia::mfc::g_fileHookLock);
        h = orvia::mfc::fileDialogHook();
    }
    std::optional<std::string> chosen;
    if (h) {
        chosen = h({m_open, m_ofn.Flags, m_ofn.lpstrDefExt, m_ofn.lpstrFile, m_filters});
    } else {
        orvia::mfc::ensureMfc();
        QFileDialog dialog(m_parent ? orvia::mfc::hostWidget(m_parent->m_hWnd) : nullptr);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog.setFileMode(m_open && (m_ofn.Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                       : QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !(m_ofn.Flags & OFN_OVERWRITEPROMPT));
        if (!m_ofn.lpstrTitle.empty()) {
            dialog.setWindowTitle(orvia::mfc::qs(m_ofn.lpstrTitle));
        }
        QStringList names;
        for (const auto& [description, patterns] : m_filters) {
            // "Images" with "*.png;*.bmp" becomes "Images (*.png *.bmp)", since Qt separates
            // patterns by spaces. A description already ending in exactly these brackets is kept
            // as it is.
            QString d = orvia::mfc::qs(description), p = orvia::mfc::qs(patterns);
            p.replace(';', ' ');
            // Qt reads the patterns from the last brackets of the name.
            names << (d.endsWith("(" + p + ")") ? d : d + " (" + p + ")");
        }
        if (!names.isEmpty()) {
            dialog.setNameFilters(names);
            // Turns the 1-based index into a list position; 0 or an index past the end selects the
            // first filter.
            int index = int(m_ofn.nFilterIndex) - 1;
            dialog.selectNameFilter(names.value(index < 0 ? 0 : index, names.first()));
        }
        if (!m_ofn.lpstrFile.empty()) {
            dialog.selectFile(orvia::mfc::qs(m_ofn.lpstrFile));
        }
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            chosen = dialog.selectedFiles().first().toStdString();
            // Back to 1-based; a name not found (-1) becomes 0.
            m_ofn.nFilterIndex = DWORD(names.indexOf(dialog.selectedNameFilter()) + 1);
        }
    }
    if (!chosen || chosen->empty()) {
        // On cancel lpstrFile keeps the initial name, and the getters go on reporting it.
        return IDCANCEL;
    }
    fs::path path(*chosen);
    // With "txt" as default, "report" becomes "report.txt" but "report.v2" stays. The extension is
    // held without its dot. Answers from the hook are completed the same way.
    if (!m_ofn.lpstrDefExt.empty() && !path.has_extension()) {
        path += "." + m_ofn.lpstrDefExt; // a name typed without extension
    }
    m_ofn.lpstrFile = path.string();
    return IDOK;
}

CString CFileDialog::GetPathName() const {
    return m_ofn.lpstrFile;
}

CString CFileDialog::GetFileName() const {
    return fs::path(m_ofn.lpstrFile).filename().string();
}

CString CFileDialog::GetFileExt() const {
    std::string ext = fs::path(m_ofn.lpstrFile).extension().string();
    // extension() includes the dot, which is cut off; the empty case is handled apart because
    // substr(1) would throw on it.
    return ext.empty() ? std::string() : ext.substr(1);
}

CString CFileDialog::GetFileTitle() const {
    return fs::path(m_ofn.lpstrFile).stem().string();
}
