/*
 * Decides from the command line whether a page is opened or the connection error shown. Run sends
 * an -IP address straight to OpenDevicePage, while for -drv CheckDevice compares the MAC stored
 * for the printer's port with the one read from the device now at that address. Either way the
 * address must pass validAddress first, since pageUrl puts it into the URL unchanged. FindBrowser
 * then decides how the page is opened.
 */
#include "launcher/siteopen/siteopen_app.h"

#include "launcher/siteopen/connect_error_dlg.h"

#include "setup/addrcheck/port_record.h"
#include "setup/mibfinder/echo_request.h"
#include "setup/mibfinder/finder_client.h"

#include "common/OsInfo.h"
#include "common/ResIni.h"
#include "devicelink/include/devpicker_records.h"
#include "platform/base/errors.h"
#include "platform/base/file_associations.h"
#include "platform/base/module.h"
#include "platform/base/process.h"
#include "platform/base/system.h"
#include "platform/mfc/msgbox.h"
#include "platform/spool/winspool.h"

#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

namespace orvia::launcher::siteopen {

namespace {

struct PrinterHandle {
    HANDLE h = nullptr;
    ~PrinterHandle() {
        if (h) {
            ClosePrinter(h);
        }
    }
};

std::string portOf(const std::string& device) {
    PrinterHandle printer;
    if (!OpenPrinter(device.c_str(), &printer.h, nullptr)) {
        return {};
    }
    DWORD needed = 0;
    // The first call has no buffer and only reports the size needed; the second fills it.
    GetPrinter(printer.h, 2, nullptr, 0, &needed);
    if (needed == 0) {
        return {};
    }
    std::vector<BYTE> buffer(needed);
    if (!GetPrinter(printer.h, 2, buffer.data(), needed, &needed)) {
        return {};
    }
    const auto* info = reinterpret_cast<const PRINTER_INFO_2*>(buffer.data());
    // The name must match exactly, so a printer opened under another spelling gives no port.
    if (!info->pPrinterName || device != info->pPrinterName || !info->pPortName) {
        return {};
    }
    return info->pPortName;
}

} // namespace

Request ParseCommandLine(const std::vector<std::string>& arguments) {
    Request r;
    // The bound leaves out a last argument, as it has no value after it. A value is taken as it
    // stands: -drv -IP x gives device "-IP", and x is ignored.
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (strcasecmp(arguments[i].c_str(), "-drv") == 0) {
            r.device = arguments[++i];
        } else if (strcasecmp(arguments[i].c_str(), "-IP") == 0) {
            r.address = arguments[++i];
        }
    }
    return r;
}

// On false, address may already be filled, as when only the MAC is missing; use it only after
// true.
bool GetPortAddressAndMac(const std::string& device, std::string& address, std::string& mac) {
    address.clear();
    mac.clear();
    HMODULE picker = LoadLibrary("devpicker.DLL");
    if (!picker) {
        return false;
    }
    auto portInfo =
        base::procAs<int (*)(const char*, devlink::DEVPORTINFO*)>(picker, "GetPortInfo");
    devlink::DEVPORTINFO info{};
    const bool network = portInfo && portInfo(device.c_str(), &info) == 0 && info.kind == 2;
    // info is a local record, so it outlives the library; portInfo must not be called after this.
    FreeLibrary(picker);
    if (!network) {
        return false;
    }
    // strnlen stops at the field's end even when no zero byte closes the text.
    address.assign(reinterpret_cast<const char*>(info.info),
                   strnlen(reinterpret_cast<const char*>(info.info), sizeof info.info));
    const std::string port = portOf(device);
    HKEY key = nullptr;
    if (!port.empty() &&
        setup::addrcheck::OpenPortKey(HKEY_LOCAL_MACHINE, port, &key, false) == ERROR_SUCCESS) {
        mac = setup::addrcheck::ReadPortMac(key);
        RegCloseKey(key);
    }
    return !address.empty() && !mac.empty();
}

int QueryDeviceMac(const std::string& address, std::string& mac) {
    mac.clear();
    if (!COsInfo().IsWin(OSKIND_WINVISTA) && !setup::pingHost(address)) {
        return -1;
    }
    auto finder = setup::MibFinder::load();
    if (!finder) {
        return -1;
    }
    std::string description;
    // The description is read only to see whether the device answers; its text is not used.
    if (finder->text(address, setup::kOidDescription, description) != 0 ||
        !finder->present(address, setup::kOidPrinterMib)) {
        return -2;
    }
    // 0 is returned even when this text is empty, so callers must test mac too.
    mac = finder->mac(address);
    return 0;
}

bool CheckDevice(const std::string& device, std::string& address) {
    std::string stored;
    if (!GetPortAddressAndMac(device, address, stored)) {
        return false;
    }
    std::string actual;
    // The result code can be ignored: mac is cleared at the start of the call, so every failure
    // leaves it empty and the test below fails.
    QueryDeviceMac(address, actual);
    return !actual.empty() && actual == stored;
}

bool validAddress(const std::string& address) {
    if (address.empty() || address.size() > 253) {
        return false;
    }
    in_addr parsed{};
    if (inet_pton(AF_INET, address.c_str(), &parsed) == 1) {
        return true;
    }
    // A host name: letters, digits, hyphens and dots only.
    for (char c : address) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!ok) {
            return false;
        }
    }
    return address.front() != '-' && address.front() != '.';
}

std::string pageUrl(const std::string& address) {
    return "http://" + address + "/";
}

std::string FindBrowser() {
    // The association is asked of a document of each type, made for the moment in a private
    // folder of its own (no fixed name in a shared folder).
    char folder[] = "/tmp/siteopen-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        return {};
    }
    std::string browser;
    for (const char* name : {"siteopenDummy.htm", "siteopenDummy.html"}) {
        const std::string file = std::string(folder) + "/" + name;
        const int fd = open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) {
            break;
        }
        close(fd);
        char program[MAX_PATH] = {};
        const bool found =
            reinterpret_cast<INT_PTR>(FindExecutable(file.c_str(), nullptr, program)) > 32 &&
            program[0] != 0;
        // Deleted before found is tested, since rmdir below removes only an empty folder.
        unlink(file.c_str());
        if (found) {
            browser = program;
            break;
        }
    }
    rmdir(folder);
    return browser;
}

void OpenDevicePage(const std::string& address,
                    const std::function<void(const std::string&)>& notice) {
    const std::string url = pageUrl(address);
    const std::string browser = FindBrowser();
    if (!browser.empty()) {
        ShellExecute(nullptr, nullptr, browser.c_str(), url.c_str(), nullptr, SW_SHOWDEFAULT);
        return;
    }
    if (notice) {
        notice(text(IDS_ERR_STRING_BROWSE));
    }
    ShellExecute(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWDEFAULT);
}

std::string text(unsigned id) {
    // Made at the first call and kept until the process ends, so the file is opened once.
    static CResIni* ini = [] {
        auto* made = new CResIni;
        char own[MAX_PATH] = {};
        GetModuleFileName(nullptr, own, sizeof own);
        const std::string path =
            (std::filesystem::path(own).parent_path() / "siteopen.INI").string();
        made->InitIniFile(path.c_str());
        return made;
    }();
    const char* key = id == IDS_ERR_CAPTION ? "IDS_ERR_CAPTION" : "IDS_ERR_STRING_BROWSE";
    const char* builtIn =
        id == IDS_ERR_CAPTION ? "siteopen" : "Failed to find  web browser application. ";
    char value[520] = {};
    ini->GetIniString("Message", key, builtIn, value, sizeof value);
    return value;
}

int Run(const std::vector<std::string>& arguments) {
    const Request request = ParseCommandLine(arguments);
    if (!request.any()) {
        return 0;
    }
    auto notice = [](const std::string& message) {
        MessageBox(nullptr, message.c_str(), text(IDS_ERR_CAPTION).c_str(), MB_ICONINFORMATION);
    };
    // An -IP address wins when both options are given, and the printer is not checked. A refused
    // address ends the run without a message.
    if (!request.address.empty()) {
        if (validAddress(request.address)) {
            OpenDevicePage(request.address, notice);
        }
        return 0;
    }
    std::string address;
    if (CheckDevice(request.device, address) && validAddress(address)) {
        OpenDevicePage(address, notice);
        return 0;
    }
    CConnectErrorDlg dialog;
    // The result is not used: after IP Change the run ends too, without another check of the
    // device.
    dialog.DoModal();
    return 0;
}

} // namespace orvia::launcher::siteopen
