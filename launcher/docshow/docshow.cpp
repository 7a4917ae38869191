/*
 * Turns a command-line option into a help file, command and topic, opens that help and stays until
 * its window is gone. ResolveDocShow makes the choice from installation paths and the printer
 * driver folder; RunDocShow shows the result and then pumps messages, looking for the help window
 * among the top-level windows after each one. An EnumState carries the window handle into the
 * enumeration callback and the answer back out.
 */
#include "launcher/docshow/docshow.h"

#include "common/HtmlHelpCtrl.h"
#include "common/OrvInfo.h"
#include "platform/base/paths.h"
#include "platform/spool/winspool.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <filesystem>
#include <strings.h>
#include <system_error>

namespace orvia::launcher {
namespace {

constexpr UINT kHelpContext = 15;

// The folder of a program path up to its last backslash (or slash), plus the file name.
std::string besideProgram(const std::string& program, const char* file) {
    // Accepts both separators: C:\Tools\a.exe with Statwatch.chm gives C:\Tools\Statwatch.chm. A
    // bare a.exe has no folder and gives an empty string, which callers must check for.
    size_t cut = program.find_last_of("\\/");
    if (cut == std::string::npos) {
        return {};
    }
    return program.substr(0, cut) + "\\" + file;
}

// The error_code overload makes a failed lookup count as false instead of throwing.
bool fileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(base::toNativePath(path), ec);
}

bool is(const std::string& option, const char* name) {
    return strcasecmp(option.c_str(), name) == 0;
}

struct EnumState {
    HWND help;
    bool notFound;
};

// Each window visited sets notFound again until the help window turns up, which clears it and
// stops the enumeration. After a full pass without a match it is left true.
BOOL CALLBACK HelpWindowEnumProc(HWND hwnd, LPARAM param) {
    auto* state = reinterpret_cast<EnumState*>(param);
    state->notFound = true;
    if (hwnd == state->help) {
        state->notFound = false;
        return FALSE;
    }
    return TRUE;
}

} // namespace

// Options are compared whole and without regard to case, so -C equals -c. Whatever matches none of
// them, an empty option included, falls through to the OCR help at the end.
std::optional<HelpRequest> ResolveDocShow(const std::string& option) {
    COrvInfo info;
    if (is(option, "-statwatch")) {
        std::string file = besideProgram(std::string(info.GetStatwatchPath()), "Statwatch.chm");
        if (file.empty()) {
            return std::nullopt;
        }
        return HelpRequest{file, 0, 0};
    }
    if (is(option, "-prndrv")) {
        char folder[MAX_PATH] = {};
        DWORD needed = 0;
        // The layer's driver folder is already the version folder ("3").
        if (!GetPrinterDriverDirectory(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder),
                                       sizeof folder, &needed)) {
            return std::nullopt;
        }
        std::string file = std::string(folder) + "\\drvhelpnt.chm";
        // drvhelpnt.chm is preferred; drvhelp.chm is the fallback and is returned without a check
        // that it exists.
        if (!fileExists(file)) {
            file = std::string(folder) + "\\drvhelp.chm";
        }
        return HelpRequest{file, kHelpContext, 1};
    }
    if (is(option, "-c") || is(option, "-mf")) {
        std::string file = std::string(info.GetInstPath()) + "\\Orvia.chm";
        // Both options open the same file and differ only in topic: 10050 for -c, 10012 for -mf.
        return HelpRequest{file, kHelpContext, is(option, "-c") ? 10050u : 10012u};
    }
    if (is(option, "-plorix")) {
        if (info.GetViewerType() != 1) {
            return std::nullopt;
        }
        std::string file = besideProgram(std::string(info.GetViewerPath()), "Plorix.chm");
        if (file.empty()) {
            return std::nullopt;
        }
        return HelpRequest{file, 0, 0};
    }
    std::string ocr(info.GetOcrPath(0));
    // The first OCR path counts only if the program file is there. The second needs just a folder
    // part, and its help is an HLP file rather than a CHM.
    if (fileExists(ocr)) {
        return HelpRequest{besideProgram(ocr, "readiris.chm"), 0, 0};
    }
    std::string registered(info.GetOcrPath(1));
    std::string file = besideProgram(registered, "READIRIS.HLP");
    if (file.empty()) {
        return std::nullopt;
    }
    return HelpRequest{file, 0, 0};
}

int RunDocShow(const std::string& option) {
    std::optional<HelpRequest> request = ResolveDocShow(option);
    if (!request) {
        return 0;
    }
    CHtmlHelpCtrl help;
    help.SetHelpFile(request->file.c_str());
    help.ShowHelpFile(nullptr, request->command, request->topic, nullptr);
    EnumState state{help.GetHelpWindow(), false};
    // Without a window there is nothing to wait for, and the loop below would have no handle to
    // match.
    if (state.help == nullptr) {
        return 0;
    }
    // A timer keeps the check going while no other message arrives.
    UINT_PTR timer = SetTimer(nullptr, 0, 500, nullptr);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        // Reset before each pass, because the callback only writes the flag when it is called for
        // a window.
        state.notFound = false;
        EnumWindows(HelpWindowEnumProc, reinterpret_cast<LPARAM>(&state));
        if (state.notFound) {
            break;
        }
    }
    KillTimer(nullptr, timer);
    return 0;
}

} // namespace orvia::launcher
