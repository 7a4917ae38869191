/*
 * Opens the stored support address in the user's browser and reports in a message box when that
 * fails. RunBrowsego prepares the texts first, then reads the address; an empty one ends the run
 * with its own message. Any other address must pass isWebAddress before it reaches ShellExecute,
 * and a refused address and a failed open end in the same text.
 */
#include "launcher/browsego/browsego.h"

#include "common/OrvInfo.h"
#include "common/ResIni.h"
#include "platform/base/process.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/resources.h"

#include <cstdint>
#include <strings.h>

namespace orvia::launcher {
namespace {

constexpr const char* kCaption = "browsego";
const StringResource kStrings[] = {{1, "You can't open the web site."}};

} // namespace

bool isWebAddress(const std::string& url) {
    const bool http = strncasecmp(url.c_str(), "http://", 7) == 0;
    const bool https = strncasecmp(url.c_str(), "https://", 8) == 0;
    if (!http && !https) {
        return false;
    }
    const size_t hostStart = http ? 7 : 8;
    if (url.size() <= hostStart || url[hostStart] == '/') {
        return false;
    }
    // Unsigned, so bytes above 0x7f pass instead of counting as negative.
    for (unsigned char c : url) {
        if (c <= ' ' || c == 0x7f) {
            return false;
        }
    }
    return true;
}

int RunBrowsego(const std::string& iniPath) {
    AfxRegisterStringTable(kStrings);
    CResIni texts;
    texts.InitIniFile(iniPath.c_str());
    _res_def defs[] = {{1, "Message", "IDS_EXECERR"}};
    texts.InitStringTable(defs, 1, nullptr);

    COrvInfo info;
    std::string url(info.GetSupportUrl());
    const UINT style = MB_SYSTEMMODAL | MB_ICONINFORMATION;
    if (url.empty()) {
        MessageBox(nullptr, "Registry Error", kCaption, style);
        return 0;
    }
    bool opened = false;
    if (isWebAddress(url)) {
        HINSTANCE result =
            ShellExecute(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        // ShellExecute reports success by a value above 32.
        opened = reinterpret_cast<std::intptr_t>(result) > 32;
    }
    if (!opened) {
        CString text = texts.LoadStringEX(1, nullptr);
        MessageBox(nullptr, text, kCaption, style);
    }
    return 0;
}

} // namespace orvia::launcher
