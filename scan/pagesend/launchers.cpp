/*
 * Carries out the action chosen in a scan's hand-off record. LaunchAction picks the branch, gets
 * the result files from OutputFiles and passes them on by command line, shell, window message or
 * mail. Programs are started through startProgram, whose handles must be closed afterwards. The
 * calls run on the caller's thread, with their waits and pauses, and failures are shown in an
 * error box before 1 is returned.
 */
#include "scan/pagesend/launchers.h"

#include "common/OrvCfgInfo.h"
#include "common/OrvInfo.h"
#include "platform/base/handles.h"
#include "platform/base/module.h"
#include "platform/base/process.h"
#include "platform/mail/mapi.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "scan/pagesend/scan_names.h"
#include "scan/pagesend/texts.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

// A started program that never becomes idle must not hold the notice for ever.
constexpr DWORD kIdleWaitMs = 60 * 1000;
// Pauses between several starts of one program, and between several files opened through the
// shell.
constexpr auto kBetweenStarts = std::chrono::seconds(2);
constexpr auto kBetweenOpens = std::chrono::seconds(1);
// Equals the number of path slots in VIEWER_FILE_LIST, so it must not grow without that structure.
// The mail attachments use the same limit.
constexpr unsigned kMaxHandedFiles = 100;

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Compares the last four characters without regard to case, so "Run.BAT" counts. The length test
// keeps the subtraction from wrapping on shorter names.
bool runsHidden(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return false;
    }
    std::string program = lower(argv[0]);
    return program.size() >= 4 && program.compare(program.size() - 4, 4, ".bat") == 0;
}

// The handles in `pi` are valid only when `ok` is true, and whoever holds the result must then
// call closeHandles.
struct Started {
    PROCESS_INFORMATION pi{};
    bool ok{false};
};

Started startProgram(const std::vector<std::string>& argv, int show) {
    Started s;
    std::string line = orvia::base::joinCommandLine(argv);
    STARTUPINFO si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = WORD(show);
    // CreateProcess takes a writable command line, hence the local string. With no separate
    // application name, the program is found from the first word, which lets a bare name such as
    // "Viewer.exe" be searched for.
    s.ok = CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE,
                         CREATE_NEW_PROCESS_GROUP | 0x20 /* NORMAL_PRIORITY_CLASS */, nullptr,
                         nullptr, &si, &s.pi) != FALSE;
    return s;
}

struct WindowSearch {
    DWORD pid;
    const char* className;
    HWND found;
};

// Returns the first top-level window of the process, or null if it has none yet. A null class name
// accepts any window; otherwise the names must match exactly. The callback returns FALSE on a
// match, which stops the enumeration.
HWND topWindowOf(DWORD pid, const char* className) {
    WindowSearch search{pid, className, nullptr};
    EnumWindows(
        [](HWND h, LPARAM data) {
            auto* s = reinterpret_cast<WindowSearch*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(h, &owner);
            if (owner != s->pid) {
                return TRUE;
            }
            if (s->className != nullptr) {
                char name[64] = {};
                GetClassName(h, name, sizeof name);
                if (std::strcmp(name, s->className) != 0) {
                    return TRUE;
                }
            }
            s->found = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Releases only this program's hold on the process; the started program keeps running.
void closeHandles(Started& s) {
    CloseHandle(s.pi.hThread);
    CloseHandle(s.pi.hProcess);
}

bool shellOpen(const std::string& file) {
    // ShellExecute reports success by a value above 32; smaller values are error codes, not
    // handles.
    return reinterpret_cast<std::intptr_t>(
               ShellExecute(nullptr, "open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}

// The program and its files: one start with the one file, or one start per file.
int startWithFiles(const std::string& program, const std::vector<std::string>& files, HWND owner) {
    // No program configured means nothing to do, and is not treated as an error.
    if (program.empty()) {
        return 0;
    }
    int result = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (StartCommand({program, files[i]}) != 0) {
            ShowPagesendError(kErrAppStart, owner);
            result = 1;
            if (files.size() == 1) {
                break;
            }
        }
        // The pause gives each start time before the next. It also follows the last file, so three
        // files hold the caller for six seconds on top of the start waits.
        if (files.size() > 1) {
            std::this_thread::sleep_for(kBetweenStarts);
        }
    }
    return result;
}

// Builds the fixed-size message for the Viewer. A scan of 150 JPEG pages yields a list of the
// first 100 files.
VIEWER_FILE_LIST viewerList(const NOTICE_PARAM& param) {
    VIEWER_FILE_LIST list{};
    std::vector<std::string> files;
    if (param.pages == 1 || param.info.fileType == FILETYPE_TIFF) {
        files.push_back(param.output);
    } else {
        files = OutputFiles(param);
    }
    list.count = std::uint32_t(std::min<std::size_t>(files.size(), kMaxHandedFiles));
    for (std::uint32_t i = 0; i < list.count; ++i) {
        // The list starts zeroed and the last byte of each slot is never written, so every path
        // stays terminated.
        std::strncpy(list.paths[i], files[i].c_str(), sizeof list.paths[i] - 1);
    }
    return list;
}

// The list must be sent, not posted: the receiver may read the data only during the call, and
// WM_COPYDATA carries it across processes for just that time.
void sendList(HWND viewer, HWND from, VIEWER_FILE_LIST& list) {
    COPYDATASTRUCT data{kViewerCopyDataFiles, sizeof list, &list};
    SendMessage(viewer, WM_COPYDATA, WPARAM(from), LPARAM(&data));
}

int launchViewer(const NOTICE_PARAM& param, HWND owner) {
    // The list takes 26004 bytes and is kept on the heap rather than the stack.
    auto list = std::make_unique<VIEWER_FILE_LIST>(viewerList(param));
    HWND viewer = FindWindow(kViewerClass, nullptr);
    // A running Viewer is reused only if the record asks for it; otherwise a new one is started
    // even when a window is already open.
    if (viewer != nullptr && param.info.viewerFlag == 1) {
        sendList(viewer, owner, *list);
        return 0;
    }
    Started s = startProgram({"Viewer.exe"}, SW_SHOWDEFAULT);
    if (!s.ok) {
        ShowPagesendError(kErrViewerStart, owner);
        return 1;
    }
    // The wait comes before the search so that the new process has had time to make its window.
    // The search goes by process id, so an older Viewer window cannot receive the list by mistake.
    WaitForInputIdle(s.pi.hProcess, kIdleWaitMs);
    if (HWND started = topWindowOf(s.pi.dwProcessId, kViewerClass)) {
        SetForegroundWindow(started);
        sendList(started, owner, *list);
    }
    closeHandles(s);
    return 0;
}

int sendScanMail(const NOTICE_PARAM& param, HWND owner) {
    // Loaded on the first mail and kept for the life of the process, so later calls reuse the same
    // module.
    static HMODULE mapi = LoadLibrary("MAPI32.DLL");
    auto send = mapi ? orvia::base::procAs<LPMAPISENDMAIL>(mapi, "MAPISendMail") : nullptr;
    if (send == nullptr) {
        ShowPagesendError(kErrMail, owner);
        return 1;
    }
    std::vector<std::string> files = OutputFiles(param);
    files.resize(std::min<std::size_t>(files.size(), kMaxHandedFiles));
    std::vector<std::string> names;
    for (const auto& f : files) {
        names.push_back(std::filesystem::path(f).filename().string());
    }
    // The descriptors hold pointers into `files` and `names`, so neither vector may change from
    // here until the send call has returned.
    std::vector<MapiFileDesc> attachments(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        // This value tells MAPI that the attachment has no position within the message text.
        attachments[i].nPosition = 0xFFFFFFFFu;
        attachments[i].lpszPathName = files[i].data();
        attachments[i].lpszFileName = names[i].data();
    }
    MapiMessage message{};
    message.nFileCount = std::uint32_t(attachments.size());
    message.lpFiles = attachments.data();
    std::uint32_t rc = send(0, 0, &message, MAPI_LOGON_UI | MAPI_DIALOG, 0);
    // The user closing the mail program's window is no failure.
    if (rc != SUCCESS_SUCCESS && rc != MAPI_E_USER_ABORT) {
        ShowPagesendError(kErrMail, owner);
        return 1;
    }
    return 0;
}

// An empty result means no OCR path could be read; startWithFiles then does nothing and reports 0.
std::string ocrProgram() {
    char path[260] = {};
    DWORD size = sizeof path;
    COrvCfgInfo cfg;
    if (!cfg.GetOcrPath(path, &size)) {
        return {};
    }
    return std::string(path, strnlen(path, sizeof path));
}

} // namespace

// There is no DDE here to feed the pages one by one into a running OCR program: it is
// started once with every page, in page order, so that one reading gets them all.
int LaunchReadirisDde(const std::string& program, const std::vector<std::string>& files,
                      HWND owner) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), files.begin(), files.end());
    if (StartCommand(argv) != 0) {
        ShowPagesendError(kErrAppStart, owner);
        return 1;
    }
    return 0;
}

// Yields the single output name unchanged, or one numbered name per page when the type needs a
// file for each. The length is bounded by the array, so a full field without a terminator is not
// read past its end.
std::vector<std::string> OutputFiles(const NOTICE_PARAM& param) {
    std::string output(param.output, strnlen(param.output, sizeof param.output));
    if (!SeveralOutputFiles(param.pages, param.info.fileType)) {
        return {output};
    }
    std::vector<std::string> files;
    for (DWORD i = 1; i <= param.pages; ++i) {
        files.push_back(NumberedFile(output, i));
    }
    return files;
}

int StartCommand(const std::vector<std::string>& argv) {
    Started s = startProgram(argv, runsHidden(argv) ? SW_HIDE : SW_SHOWDEFAULT);
    if (!s.ok) {
        return 1;
    }
    if (HWND window = topWindowOf(s.pi.dwProcessId, nullptr)) {
        SetForegroundWindow(window);
    }
    // The result of the wait is not used: a program still busy after 60 seconds counts as started.
    WaitForInputIdle(s.pi.hProcess, kIdleWaitMs);
    closeHandles(s);
    return 0;
}

int LaunchAction(const NOTICE_PARAM& param, HWND owner) {
    const std::string output(param.output, strnlen(param.output, sizeof param.output));
    switch (param.info.action) {
    case ACTION_VIEWER: {
        COrvInfo info;
        // With viewer type 1 the configured viewer takes every file type, PDF included, so this
        // test must stay ahead of the PDF branch. TIFF and PDF differ from the other types in the
        // last switch.
        if (info.GetViewerType() == 1) {
            bool whole =
                param.info.fileType == FILETYPE_TIFF || param.info.fileType == FILETYPE_PDF;
            std::string viewer = static_cast<const char*>(info.GetViewerPath());
            if (StartCommand({viewer, "/ow:n", whole ? "/pw:x" : "/pw:n", output}) != 0) {
                ShowPagesendError(kErrAppStart, owner);
                return 1;
            }
            return 0;
        }
        if (param.info.fileType == FILETYPE_PDF) {
            if (!shellOpen(output)) {
                ShowPagesendError(kErrPdfOpen, owner);
                return 1;
            }
            return 0;
        }
        return launchViewer(param, owner);
    }
    case ACTION_OCR: {
        const std::string program = ocrProgram();
        const std::vector<std::string> files = OutputFiles(param);
        // This program gets all pages in one start, but only when there are several; a single file
        // takes the ordinary path. The whole program path is searched, in lower case.
        if (files.size() > 1 && lower(program).find("readiris") != std::string::npos) {
            return LaunchReadirisDde(program, files, owner);
        }
        return startWithFiles(program, files, owner);
    }
    case ACTION_FOLDER:
        // The desktop's file manager shows the folder the results went to (an empty folder in
        // the record stands for the documents folder).
        if (!shellOpen(std::filesystem::path(output).parent_path().string())) {
            ShowPagesendError(kErrExplorer, owner);
            return 1;
        }
        return 0;
    case ACTION_EMAIL:
        return sendScanMail(param, owner);
    case ACTION_DEFAULTAPP: {
        std::vector<std::string> files = OutputFiles(param);
        for (std::size_t i = 0; i < files.size(); ++i) {
            // The pause falls only between files, so three files wait two seconds. Unlike
            // startWithFiles, the first failure ends the series.
            if (i > 0) {
                std::this_thread::sleep_for(kBetweenOpens);
            }
            if (!shellOpen(files[i])) {
                ShowPagesendError(kErrDefaultApp, owner);
                return 1;
            }
        }
        return 0;
    }
    case ACTION_CUSTOM:
        // The stored text is used whole as the program name and is not split into arguments.
        return startWithFiles(
            std::string(param.info.customApp,
                        strnlen(param.info.customApp, sizeof param.info.customApp)),
            OutputFiles(param), owner);
    default:
        return 0;
    }
}
