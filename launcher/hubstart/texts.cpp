/*
 * Holds the launcher's built-in texts and chooses between them and the language INI's. The one
 * table serves both sides: bindLauncherTexts gives its ids and keys to the INI reader, and
 * defaultLauncherText searches the same rows for the built-in wording. launcherText joins the two,
 * asking the INI first and falling back to the table. The table is constant, so nothing here
 * changes between calls except the CResIni that the caller passes in.
 */
#include "launcher/hubstart/texts.h"

#include <iterator>
#include <vector>

namespace orvia::launcher {
namespace {

// Lookup stops at the first row with a matching id, so a second row with the same id would never
// be read. Adding or removing a row also means changing the count asserted below.
constexpr LauncherText kTexts[] = {
    {120, "IDR_MAINFRAME", "Orvalis"},
    {2002, "IDS_HELP", "Help"},
    {2003, "IDS_ABOUTBOX", "About Dialog"},
    {2004, "IDS_TITLE", "Orvalis"},
    {2101, "IDS_OCRAPP", "Readiris(OCR)"},
    {2102, "IDS_PCFAXAPP", "PC FAX"},
    {2103, "IDS_REMOTEAPP", "Remote Control"},
    {2104, "IDS_SCANFROMUNIT", "Push Scan"},
    {2105, "IDS_SCANFROMPC", "Pull Scan"},
    {2106, "IDS_UTILITIES", "Utilities"},
    {2107, "IDS_SETUPAPP", "Settings"},
    {2108, "IDS_HELPCONVUSE", "Usage Tips"},
    {2109, "IDS_SUB_SCANFROMUNIT", "Open Folder"},
    {2110, "IDS_SUB_SCANFROMPC", "Open Folder"},
    {2111, "IDS_SUB_UTILITIES", "Go to Next page"},
    {2112, "IDS_VIEWERAPP", "Viewer"},
    {2113, "IDS_STATWATCHAPP", "Device Monitor"},
    {2114, "IDS_DEVLISTAPP", "Device List"},
    {2115, "IDS_EMBEDDEDWEBAPP", "siteopen"},
    {2116, "IDS_DIRECTPRNSYSAPP", "Direct Printing System"},
    {2117, "IDS_SELECTDEV", "Device Select"},
    {2118, "IDS_BACKTOMAIN", "Back to Main page"},
    {2500, "IDS_SYSMOVE", "&Move"},
    {2501, "IDS_SYSSWITCH", "&Switch Skin"},
    {2502, "IDS_SYSCLOSE", "&Close"},
    {2503, "IDS_SYSMINIMIZE", "Mi&nimize"},
    {2504, "IDS_SYSABOUT", "&About..."},
    {2505, "IDS_SYSRESTORE", "&Restore"},
    {2506, "IDS_SYSTASKTRAY", "&Minimize in Task Tray"},
    {2507, "IDS_OPERATE_HELP", "View Operating Instruction"},
    {2508, "IDS_DEVICE_HELP", "View Device Instruction"},
    {5001, "IDS_ERR_OCR", "OCR software has not been installed."},
    {5002, "IDS_ERR_CRT", "The specified file is not found."},
    {6000, "IDS_BUTTONOK", "OK"},
    {6001, "IDS_BUTTONCANCEL", "Cancel"},
    {6002, "IDS_BUTTONHELP", "&Help"},
    {6100, "IDS_VERSION", "Orvalis    Version:"},
    {8000, "IDS_ACCEL_MOVE", "m"},
    {8001, "IDS_ACCEL_SWITCH", "s"},
    {8002, "IDS_ACCEL_MINIMIZE", "n"},
    {8003, "IDS_ACCEL_ABOUT", "a"},
    {8004, "IDS_ACCEL_CLOSE", "c"},
};
// Every text the launcher shows; the language INI may replace each.
static_assert(std::size(kTexts) == 42);

} // namespace

// The rows are static, so the pointer stays valid for the whole run and the caller frees nothing.
// The count pointer must not be null.
const LauncherText* launcherTexts(int* count) {
    *count = int(std::size(kTexts));
    return kTexts;
}

// The result is a literal and never null, so callers can build a std::string from it without a
// check.
const char* defaultLauncherText(UINT id) {
    for (const LauncherText& t : kTexts) {
        if (t.id == id) {
            return t.text;
        }
    }
    return "";
}

void bindLauncherTexts(CResIni& ini) {
    std::vector<_res_def> defs;
    for (const LauncherText& t : kTexts) {
        // Only the id and key are bound; the built-in text stays out, which leaves the fallback to
        // launcherText.
        defs.push_back({t.id, "Message", t.key});
    }
    ini.InitStringTable(defs.data(), int(defs.size()), nullptr);
}

std::string launcherText(CResIni* ini, UINT id) {
    if (ini != nullptr) {
        CString text = ini->LoadStringEX(id, nullptr);
        // An empty text counts as missing, so an INI can reword a label but not blank it: an empty
        // result for 2107 still shows "Settings".
        if (!text.IsEmpty()) {
            return std::string(static_cast<const char*>(text));
        }
    }
    return defaultLauncherText(id);
}

} // namespace orvia::launcher
