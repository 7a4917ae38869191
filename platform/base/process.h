// Processes: CreateProcess from a Windows command line (split into an argument vector, never
// run through a shell), ShellExecute, process handles to wait on, and finding the running
// programs of this user by module name.
#pragma once

#include "platform/base/types.h"

#include <functional>
#include <string>
#include <vector>

struct STARTUPINFO {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput, hStdOutput, hStdError;
};

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};

inline constexpr DWORD STILL_ACTIVE = 259;
inline constexpr DWORD PROCESS_TERMINATE = 0x0001;
inline constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
inline constexpr DWORD SYNCHRONIZE = 0x00100000;
inline constexpr DWORD PROCESS_ALL_ACCESS = 0x001FFFFF;
inline constexpr DWORD CREATE_NO_WINDOW = 0x08000000;
inline constexpr DWORD DETACHED_PROCESS = 0x00000008;
// A new process group: the starter's terminal interrupt does not reach the program.
inline constexpr DWORD CREATE_NEW_PROCESS_GROUP = 0x00000200;
inline constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;

// ShowWindow codes, also the last argument of ShellExecute.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// ShellExecute results at or below 32 are errors.
inline constexpr int SE_ERR_FNF = 2;
inline constexpr int SE_ERR_PNF = 3;
inline constexpr int SE_ERR_ACCESSDENIED = 5;
inline constexpr int SE_ERR_NOASSOC = 31;

BOOL CreateProcess(LPCSTR applicationName, LPSTR commandLine, SECURITY_ATTRIBUTES* processAttrs,
                   SECURITY_ATTRIBUTES* threadAttrs, BOOL inheritHandles, DWORD creationFlags,
                   LPVOID environment, LPCSTR currentDirectory, STARTUPINFO* startupInfo,
                   PROCESS_INFORMATION* processInformation);
HANDLE OpenProcess(DWORD access, BOOL inheritHandle, DWORD processId);
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
BOOL TerminateProcess(HANDLE process, UINT exitCode);
DWORD GetProcessId(HANDLE process);
HANDLE GetCurrentProcess();
DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();
[[noreturn]] void ExitProcess(UINT exitCode);
LPSTR GetCommandLine();
HINSTANCE ShellExecute(void* hwnd, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                       LPCSTR directory, INT showCommand);

namespace orvia::base {

// Splits a command line by the Windows rules (quotes, and backslashes before quotes).
std::vector<std::string> splitCommandLine(const std::string& commandLine);
// Joins arguments into a command line that splitCommandLine gives back unchanged.
std::string joinCommandLine(const std::vector<std::string>& args);

// The file of a program named as on Windows ("linkhost.exe", "linkhost", a path with
// backslashes): a name without a folder is looked for in the program's own folder, then the
// sysroot's program and system folders, then PATH. Empty when none is found.
std::string findProgram(const std::string& name);

// Process ids of this user's running programs whose module is named so ("linkhost.exe" and
// "linkhost" both match, ignoring case).
std::vector<DWORD> findProcessesByModuleName(const std::string& moduleName);

// True while process `pid` runs: it exists and is not a zombie waiting for its parent to reap
// it (a started program that already ended must not count as running).
bool processRunning(int pid);

// What ShellExecute does with a document or URL: the desktop's opener (xdg-open) unless a
// test puts its own in place. Returns false when it could not be started.
using ShellOpener = std::function<bool(const std::string& target, const std::string& verb)>;
void setShellOpener(ShellOpener opener);

} // namespace orvia::base
