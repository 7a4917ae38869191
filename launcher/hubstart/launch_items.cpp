// Programs are started by ShellExecute on a checked absolute path: the layer splits the
// parameters into an argument vector and never runs a shell, so a printer name cannot add
// commands. A path from the registry that is not absolute or names no program gives the
// "file not found" message rather than a search elsewhere.
#include "launcher/hubstart/launch_items.h"

#include "launcher/hubstart/device_choice.h"
#include "launcher/hubstart/texts.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/mfc/msgbox.h"

#include <algorithm>
#include <filesystem>

namespace orvia::launcher {
namespace {

// The children carry the item number of their parent (0 and 6), so LaunchItem tells them apart by
// its `alternate` argument.
constexpr LAUNCH_ITEM kScanChild{0, 2110, 514, 541, 165, 313, 0, 0, nullptr};
constexpr LAUNCH_ITEM kMonitorChild{6, 2114, 516, 547, 0, 0, 0, 0, nullptr};

// The order is fixed: BuildItemTables pairs row i with showMain[i], and the item number equals the
// index.
constexpr LAUNCH_ITEM kMain[kMainItemCount] = {
    {0, 2105, 506, 541, 151, 303, 295, 1, &kScanChild},
    {1, 2102, 502, 544, 153, 306, 294, 0, nullptr},
    {2, 2103, 503, 545, 152, 309, 293, 0, nullptr},
    {3, 2106, 507, 549, 154, 305, 298, 0, nullptr},
    {4, 2107, 508, 548, 156, 304, 292, 0, nullptr},
};

// Row i holds item i + 5, and showUtility in BuildItemTables follows the same order.
constexpr LAUNCH_ITEM kUtilities[kUtilityItemCount] = {
    {5, 2112, 509, 550, 0, 0, 0, 0, nullptr}, {6, 2113, 510, 547, 0, 0, 0, 1, &kMonitorChild},
    {7, 2101, 501, 543, 0, 0, 0, 0, nullptr}, {8, 2115, 511, 551, 0, 0, 0, 0, nullptr},
    {9, 2116, 512, 552, 0, 0, 0, 0, nullptr},
};

// An installed program: an absolute path to an executable file (".exe" names find the file
// without it). Anything else is empty.
std::string existingProgram(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    std::string native = base::toNativePath(path);
    // Checked before findProgram, so a bare name such as "sh" is refused here and never looked up.
    if (native.empty() || native[0] != '/') {
        return {};
    }
    return base::findProgram(native);
}

} // namespace

const LAUNCH_ITEM* mainItemTable() {
    return kMain;
}
const LAUNCH_ITEM* utilityItemTable() {
    return kUtilities;
}

DeviceFeatures queryDeviceFeatures(const std::string& device) {
    COrvInfo info;
    DeviceFeatures f;
    f.fax = info.GetDevFaxInfo(device.c_str()) != 0;
    f.network = info.GetDevNetworkInfo(device.c_str()) != 0;
    f.remote = info.GetDevDevconsoleInfo(device.c_str()) != 0;
    f.scan = info.GetDevScanInfo(device.c_str()) != 0;
    // This query loads devpicker, so building the tables for a device can show the load error
    // message.
    f.lanPort = IsLanDevice(device.c_str());
    return f;
}

// Item 0 takes the name joined to its switch, the others as a separate argument. The quotes keep
// blanks together: "Office MF 1" arrives as the one argument "-DOffice MF 1", or as "-drv"
// followed by "Office MF 1". Items not listed start without parameters.
std::string launchParameters(int item, const std::string& device) {
    switch (item) {
    case 0:
        return " -D\"" + device + "\"";
    case 2:
    case 4:
    case 6:
    case 8:
        return " -drv \"" + device + "\"";
    default:
        return {};
    }
}

CItemLauncher::CItemLauncher(std::string installFolder, CResIni* texts)
    : m_installFolder(std::move(installFolder)), m_texts(texts) {}

void CItemLauncher::BuildItemTables(const std::string& device) {
    if (device.empty()) {
        // Without a device there is nothing to query; the default features are not looked at,
        // because an empty name shows every item.
        BuildItemTables(device, DeviceFeatures{});
        return;
    }
    BuildItemTables(device, queryDeviceFeatures(device));
}

// Settings and item 3 are shown for any device, the other main items by feature. Utilities need an
// installed program, and item 8 also a network device on a LAN port. For a device with just scan
// and network set, the main page gets items 0, 3 and 4.
void CItemLauncher::BuildItemTables(const std::string& device, const DeviceFeatures& f) {
    const bool all = device.empty();
    bool showMain[kMainItemCount] = {all || f.scan, all || f.fax, all || f.remote, true, true};
    bool showUtility[kUtilityItemCount] = {
        all || !GetItemPath(5).empty(), all || !GetItemPath(10).empty(),
        all || !GetItemPath(7).empty(), all || (f.network && f.lanPort && !GetItemPath(8).empty()),
        all || !GetItemPath(9).empty(),
    };
    m_mainCount = int(std::count(std::begin(showMain), std::end(showMain), true));
    m_utilityCount = int(std::count(std::begin(showUtility), std::end(showUtility), true));
    m_main.clear();
    m_utilities.clear();
    for (int i = 0; i < kMainItemCount; ++i) {
        if (showMain[i]) {
            m_main.push_back(kMain[i]);
        }
    }
    for (int i = 0; i < kUtilityItemCount; ++i) {
        if (showUtility[i]) {
            m_utilities.push_back(kUtilities[i]);
        }
    }
}

// Builds the candidate path and lets existingProgram decide, so an unknown item, an unset registry
// path and a missing file all give an empty string. The install folder is joined without a
// separator and must bring its own.
std::string CItemLauncher::GetItemPath(int item) {
    std::string path;
    switch (item) {
    case 0:
        path = m_installFolder + "capturer.exe";
        break;
    case 1:
        path = std::string(m_info.GetPcfaxPath());
        break;
    case 2:
        path = m_installFolder + "devconsole.exe";
        break;
    case 4:
        path = m_installFolder + "prefsapp.exe";
        break;
    case 5:
        path = std::string(m_info.GetViewerPath());
        break;
    case 6:
        path = m_installFolder + "watchpick.exe";
        break;
    case 7: {
        char buffer[260] = {};
        DWORD size = sizeof buffer;
        if (m_cfg.GetOcrPath(buffer, &size)) {
            buffer[sizeof buffer - 1] = 0;
            path = buffer;
        }
        break;
    }
    case 8:
        path = m_installFolder + "siteopen.exe";
        break;
    // Number 10 is in neither table; it stands for the program of item 6's child. The cut keeps
    // the separator: "C:\Mon\statwatch.exe" gives "C:\Mon\statlist.exe". A path without a
    // separator stays empty.
    case 10: {
        std::string monitor(m_info.GetStatwatchPath());
        size_t cut = monitor.find_last_of("\\/");
        if (cut != std::string::npos) {
            path = monitor.substr(0, cut + 1) + "statlist.exe";
        }
        break;
    }
    default:
        break;
    }
    return existingProgram(path);
}

bool CItemLauncher::shellOpen(const std::string& path, const std::string& parameters) {
    // GetItemPath gives an empty path when no program exists, and ShellExecute must not be asked
    // to open that.
    if (path.empty()) {
        return false;
    }
    HINSTANCE result =
        ShellExecute(nullptr, "open", path.c_str(),
                     parameters.empty() ? nullptr : parameters.c_str(), nullptr, SW_SHOW);
    // ShellExecute returns a value above 32 on success and an error code up to 32 otherwise.
    return reinterpret_cast<std::intptr_t>(result) > 32;
}

// Each branch just sets `started`, so a missing program, an unknown item, a child without an
// action and a failed start all end in the one message below.
bool CItemLauncher::LaunchItem(HWND owner, int item, int alternate, const std::string& device) {
    bool started = false;
    if (alternate == 1) {
        if (item == 0) {
            char folder[MAX_PATH] = {};
            DWORD size = sizeof folder;
            // Without a stored save folder nothing is opened and the message appears.
            if (m_cfg.GetSaveFolder(SHEET_SCANPC, folder, &size)) {
                folder[sizeof folder - 1] = 0;
                started = OpenFolder(folder);
            }
        } else if (item == 6) {
            started = shellOpen(GetItemPath(10), {});
        }
    } else {
        switch (item) {
        case 0:
        case 2:
        case 4:
        case 6:
        case 8:
        case 1:
        case 5:
        case 7:
        case 9:
            started = shellOpen(GetItemPath(item), launchParameters(item, device));
            break;
        default:
            break;
        }
    }
    if (!started) {
        ReportLaunchError(owner, item);
    }
    return started;
}

void CItemLauncher::ReportLaunchError(HWND owner, int item) {
    // Item 7 has its own text about the missing OCR software; every other item shares the "file
    // not found" text.
    std::string text = launcherText(m_texts, item == 7 ? 5001 : 5002);
    std::string caption = launcherText(m_texts, 2004);
    MessageBox(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
}

bool CItemLauncher::OpenFolder(const std::string& folder) {
    // The desktop's file manager shows the folder; the layer hands it to the shell opener.
    std::string native = base::toNativePath(folder);
    std::error_code ec;
    // The error code overload makes a missing or unreadable folder give false instead of throwing.
    if (native.empty() || native[0] != '/' || !std::filesystem::is_directory(native, ec)) {
        return false;
    }
    HINSTANCE result = ShellExecute(nullptr, "open", native.c_str(), nullptr, nullptr, SW_SHOW);
    return reinterpret_cast<std::intptr_t>(result) > 32;
}

} // namespace orvia::launcher
