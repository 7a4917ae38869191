// launcher's run: documents and addresses handed to the desktop's opener, programs started and
// waited for; only a program that cannot be started is reported.
#include "setup/launcher/launcher_run.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/base/profile.h"
#include "platform/kernel/sync_objects.h"
#include "platform/mfc/msgbox.h"
#include "setup/launcher/medium_command.h"

#include <cstdio>
#include <vector>

namespace orvia::medium {

namespace {

// Carries out one request: the command line is parsed, the medium's root is worked out from
// launcher.ini, and the operation letter decides between opening a document, opening an address
// and starting a program. A named mutex spans all of this, the wait for a started program
// included, so a second launcher finds the name taken and returns at once. The result is 0 on
// every path, so a caller can't tell a refused or failed run from a completed one.
constexpr const char* kMutexName = "TvkOrvLauncherMutexName";

std::string iniText(const std::filesystem::path& ini, const char* section, const std::string& key) {
    char value[260] = {};
    GetPrivateProfileString(section, key.c_str(), "", value, sizeof value, ini.c_str());
    return value;
}

void startAndWait(const Start& start, const RunOptions& options) {
    // The program's path goes in as the first argument because CreateProcess gets no application
    // name and takes the program from the command line.
    std::vector<std::string> argv{start.program.string()};
    argv.insert(argv.end(), start.arguments.begin(), start.arguments.end());
    // Each argument quoted where it needs it: a menu item name stays one argument.
    std::string commandLine = base::joinCommandLine(argv);
    STARTUPINFO si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi{};
    if (!CreateProcess(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &si, &pi)) {
        char code[32];
        std::snprintf(code, sizeof code, "error = %d :", int(GetLastError()));
        MessageBox(nullptr, (code + commandLine).c_str(), nullptr, MB_ICONERROR);
        return;
    }
    // The outcome of the wait is not looked at: after a timeout the handles are closed and the
    // program runs on without the launcher.
    WaitForSingleObject(pi.hProcess, DWORD(options.wait.count()));
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
}

} // namespace

int runLauncher(const std::string& commandLine, const std::filesystem::path& ownFolder,
                const RunOptions& options) {
    if (commandLine.empty()) {
        return 0;
    }
    HANDLE mutex = CreateMutex(nullptr, TRUE, kMutexName);
    if (!mutex) {
        return 0;
    }
    // CreateMutex also succeeds when the name exists, and only the last error tells the
    // difference, so no other call may come in between.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return 0;
    }
    const std::filesystem::path ini = ownFolder / "launcher.ini";
    const Request request = parseRequest(commandLine);
    const std::filesystem::path root = mediumRoot(ownFolder, iniText(ini, "Path", "launcher"));
    if (request.operation == 'V') {
        std::string document = iniText(ini, "PDF", request.menuItem);
        // Leading separators are skipped because joining a path that starts with one would discard
        // the root. An entry that is empty or made of separators alone opens nothing.
        std::size_t start = document.find_first_not_of("\\/");
        if (start != std::string::npos) {
            // A path relative to the root, written with either separator.
            for (char& c : document) {
                c = c == '\\' ? '/' : c;
            }
            std::filesystem::path file = root / document.substr(start);
            ShellExecute(nullptr, "open", file.c_str(), nullptr, nullptr, SW_SHOW);
        }
    } else if (request.operation == 'W') {
        // The number completes the key: /O:W3 looks up URL3.
        std::string address = iniText(ini, "URL", "URL" + std::to_string(request.number));
        if (!address.empty()) {
            ShellExecute(nullptr, nullptr, address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        }
    } else if (auto start = startOf(request, root)) {
        startAndWait(*start, options);
    }
    CloseHandle(mutex);
    return 0;
}

} // namespace orvia::medium
