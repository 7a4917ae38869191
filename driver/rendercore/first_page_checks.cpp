/*
 * Puts questions about a job to the loaded user interface module and keeps the outcome in the
 * PDEV. noteDiskFileOutput has to run before checkPriorPrint, which lets a job bound for a disk
 * file print without asking. A colour mode changed during that check is saved, and
 * applyColorModeChange can write it into the devmode again. For a quiet cancel, preCheckCancelJob
 * stores a context that postCheckCancelJob hands back once.
 */
#include "driver/rendercore/first_page_checks.h"

#include "platform/base/module.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"
#include "platform/ddi/engine.h"
#include "platform/spool/winspool.h"

#include <filesystem>
#include <string>

namespace orvia::rendercore {

namespace {

using PFN_uiCheckPriorPrint = int (*)(HANDLE, void*, const char16_t*, DEVMODEW*, DRVPRIVATE*,
                                      const void*, DWORD);
using PFN_uiPreCheckCancelJob = BOOL (*)(const void*, void**, DWORD);
using PFN_uiPostCheckCancelJob = BOOL (*)(const void*, void**, DWORD);
using PFN_uiGetDeptCode = BOOL (*)(const void* modules, DEVMODEW*);

// The port the device sits behind, as the check asks it: server, a backslash and the port, or
// the port alone for a local printer.
std::u16string portOf(HANDLE printer) {
    // Stays empty when the printer information cannot be had.
    std::u16string port;
    if (auto* info = static_cast<PRINTER_INFO_2A*>(EngGetPrinter(printer, 2))) {
        std::string text;
        if (info->pServerName && *info->pServerName)
            text = std::string(info->pServerName) + "\\";
        if (info->pPortName)
            text += info->pPortName;
        port = base::utf8ToUtf16(text);
        EngFreeMem(info);
    }
    return port;
}

} // namespace

void noteDiskFileOutput(PDEV& p) {
    if (!p.hasOutputFile || p.outputFile.empty())
        return;
    const std::string name = base::utf16ToUtf8(p.outputFile);
    // Only names that look like full paths go on to the file test: a double backslash, a drive's
    // colon and backslash, or a leading slash. A bare port name such as "LPT1:" stops here.
    if (name.find("\\\\") == std::string::npos && name.find(":\\") == std::string::npos &&
        name.front() != '/')
        return;
    std::error_code ec;
    const std::filesystem::path path(base::toNativePath(name));
    const auto status = std::filesystem::status(path, ec);
    // The target must already exist as a regular file or a pipe; otherwise the flag keeps its
    // value.
    if (!ec && (std::filesystem::is_regular_file(status) || std::filesystem::is_fifo(status)))
        p.bOutputToDiskFile = 1;
}

bool checkPriorPrint(PDEV& p) {
    if (p.bOutputToDiskFile == 1 || ((p.flJob & 1) && !(p.flJob & 4)))
        return true;
    if (!p.hUiModule || p.dataFile.empty())
        return true;
    // Runs before the check because it gets the same devmode, which the check then reads.
    if (auto dept = base::procAs<PFN_uiGetDeptCode>(p.hUiModule, "uiGetDeptCode")) {
        const HelperModules modules = helperModules(p);
        dept(&modules, &p.devmode.pub);
    }
    auto check = base::procAs<PFN_uiCheckPriorPrint>(p.hUiModule, "uiCheckPriorPrint");
    if (!check)
        return true;
    const std::u16string port = portOf(p.hPrinter);
    // The check gets writable devmode pointers, so the mode is kept for comparison afterwards.
    const WORD colorMode = p.devmode.p().wColorMode;
    const bool print = check(p.hPrinter, nullptr, port.c_str(), &p.devmode.pub, &p.devmode.p(),
                             p.dataFile.data(), 1) != 0;
    // The user may have chosen grayscale (no colour toner left); a reset keeps that choice.
    if (p.devmode.p().wColorMode != colorMode) {
        p.bColorModeChanged = 1;
        p.dwChangedIcmMethod = p.devmode.pub.dmICMMethod;
        p.wChangedColorMode = p.devmode.p().wColorMode;
        p.wChangedColorField = p.devmode.p().wColor302;
    }
    return print;
}

bool preCheckCancelJob(PDEV& p) {
    auto cancel = p.hUiModule
                      ? base::procAs<PFN_uiPreCheckCancelJob>(p.hUiModule, "uiPreCheckCancelJob")
                      : nullptr;
    void* context = nullptr;
    // The context is stored only when the module agrees, so a refusal leaves p.pCancelContext
    // alone.
    if (!cancel || !cancel(p.dataFile.data(), &context, 0))
        return false;
    p.pCancelContext = context;
    return true;
}

BOOL postCheckCancelJob(PDEV& p) {
    auto post = p.hUiModule
                    ? base::procAs<PFN_uiPostCheckCancelJob>(p.hUiModule, "uiPostCheckCancelJob")
                    : nullptr;
    void* context = p.pCancelContext;
    // Cleared before the call, so the same context is not handed over twice.
    p.pCancelContext = nullptr;
    return post ? post(p.dataFile.data(), &context, 1) : TRUE;
}

void applyColorModeChange(PDEV& p) {
    if (!p.bColorModeChanged)
        return;
    p.devmode.pub.dmICMMethod = p.dwChangedIcmMethod;
    p.devmode.p().wColorMode = p.wChangedColorMode;
    p.devmode.p().wColor302 = p.wChangedColorField;
}

} // namespace orvia::rendercore
