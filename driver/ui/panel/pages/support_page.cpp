// The Support page.
#include "driver/ui/panel/pages/support_page.h"

#include "driver/ui/panel/core/driver_modules.h"
#include "driver/ui/panel/core/feature_tests.h"
#include "driver/ui/panel/core/model_answers.h"
#include "driver/ui/panel/pages/model_item.h"
#include "driver/ui/panel/pages/ui_session.h"

#include "platform/base/process.h"
#include "platform/base/profile.h"
#include "platform/spool/winspool.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace orvia::panel {

namespace {

// Used when the model names no banner bitmap or names id 0, and again by OnDrawItem when the
// model's bitmap could not be loaded.
constexpr UINT kBannerDefault = 2521;
constexpr UINT kHandCursor = 2000;
// kProduct, kPanel and kFiles must stay consecutive and in this order: OnCtlColor subtracts
// kProduct from the control id to index m_colours.
constexpr int kBanner = 911, kProduct = 912, kPanel = 913, kFiles = 914, kStatusButton = 915,
              kDownloadButton = 916, kContactsButton = 917, kStatusText = 918, kDownloadText = 919,
              kContactsText = 920;

std::string resourceString(HINSTANCE resources, UINT id) {
    std::string t;
    CLocalize(resources).LoadString(id, t);
    return t;
}

// A string item of the model (items 10, 11, 15, 16, 17): its NUL-terminated ANSI text.
std::string modelText(const SpecBinding* b, int item) {
    const std::vector<std::uint8_t> v = ModelItem(b, item, 0, 1);
    const char* at = reinterpret_cast<const char*>(v.data());
    // The item may fill its bytes without a terminator, so the search for one stops at the item's
    // size.
    return v.empty() ? std::string() : std::string(at, strnlen(at, v.size()));
}

// A web address of item 18: the entry's text from its third byte.
std::string modelAddress(const SpecBinding* b, int sub) {
    // Sub-item 1 gives the support address and 2 the download address. An entry of two bytes or
    // fewer has no text, and a longer one is cut at 300 characters.
    const std::vector<std::uint8_t> v = ModelItem(b, 18, sub, 1);
    if (v.size() <= 2) {
        return {};
    }
    const char* at = reinterpret_cast<const char*>(v.data() + 2);
    return std::string(at, strnlen(at, std::min<std::size_t>(v.size() - 2, 300)));
}

std::string upper(std::string s) {
    for (char& c : s) {
        // toupper is undefined for negative values, which a plain char above 127 can have, hence
        // the cast to unsigned char.
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

bool endsWithNoCase(const std::string& s, const std::string& tail) {
    // The length test comes first, since the subtraction would wrap around for a string shorter
    // than the tail.
    return s.size() >= tail.size() && upper(s.substr(s.size() - tail.size())) == upper(tail);
}

// Accepts both kinds of slash. A path without one has an empty folder, while nameOf then returns
// the whole path.
std::string folderOf(const std::string& path) {
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string nameOf(const std::string& path) {
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Changes only the vertical position. GetWindowRect gives screen coordinates, but a child window
// is placed in its parent's client coordinates, so the rectangle is converted first. A control
// without a window is left alone.
void moveTop(CWnd& window, CWnd* parent, int top) {
    if (!window.m_hWnd) {
        return;
    }
    RECT r{};
    window.GetWindowRect(&r);
    parent->ScreenToClient(&r);
    window.SetWindowPos(nullptr, r.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// A control without a window gives an all-zero rectangle, so callers need no test of their own.
RECT rectIn(CWnd& window, CWnd* parent) {
    RECT r{};
    if (window.m_hWnd) {
        window.GetWindowRect(&r);
        parent->ScreenToClient(&r);
    }
    return r;
}

} // namespace

// A small printf that checks its arguments: "%s", "%d" with an optional width and leading zero,
// and a doubled percent sign. Each conversion uses the next argument; one that is missing or of
// the wrong type inserts nothing. The width applies to numbers only, so a resource text cannot
// make it read beyond the list.
std::string FormatResourceText(const std::string& format,
                               const std::vector<std::variant<std::string, int>>& args) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            out.push_back(format[i]);
            continue;
        }
        if (format[i + 1] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        int width = 0;
        bool zero = false;
        // A leading 0 is the padding flag and not part of the width: "%02d" means zero padding to
        // width 2, which turns 5 into "05".
        if (format[j] == '0') {
            zero = true;
            ++j;
        }
        // No further digit is read once the width reaches 100, so it can never exceed 999 and a
        // long digit run cannot overflow it.
        while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])) &&
               width < 100) {
            width = width * 10 + (format[j++] - '0');
        }
        if (j == format.size() || (format[j] != 's' && format[j] != 'd')) {
            out.append(format, i, j - i); // not a conversion this formatter knows: as it stands
            // The loop's own increment then continues at j, the first character not yet copied.
            i = j - 1;
            continue;
        }
        const auto* arg = next < args.size() ? &args[next] : nullptr;
        // Advanced even when the argument does not fit, so later conversions keep their places.
        ++next;
        std::string piece;
        if (format[j] == 's' && arg && std::holds_alternative<std::string>(*arg)) {
            piece = std::get<std::string>(*arg);
        } else if (format[j] == 'd' && arg && std::holds_alternative<int>(*arg)) {
            piece = std::to_string(std::get<int>(*arg));
            // The sign is taken off before padding and put back in front, so the zeros land
            // between sign and digits: -5 with "%03d" becomes "-05" and not "0-5".
            const bool negative = piece[0] == '-';
            if (negative) {
                piece.erase(0, 1);
            }
            while (int(piece.size()) + (negative ? 1 : 0) < width) {
                piece.insert(piece.begin(), zero ? '0' : ' ');
            }
            if (negative) {
                piece.insert(piece.begin(), '-');
            }
        }
        out += piece;
        i = j;
    }
    return out;
}

// Collects the name parts from the model's string items and sets them into resource text 3055.
// Item 16 is the preferred model name, with item 11 as the fallback.
std::string SupportProductText(HINSTANCE resources, const SpecBinding* b,
                               const std::string& version) {
    std::string a = modelText(b, 10);
    std::string model = modelText(b, 16);
    if (model.empty()) {
        model = modelText(b, 11);
    }
    const std::string maker = modelText(b, 15);
    std::string product = modelText(b, 17);
    // The product text can take in item 10 itself. That item is then blanked, so it does not
    // appear a second time as the last argument.
    if (product.find("%s") != std::string::npos) {
        product = FormatResourceText(product, {a});
        a = " ";
    }
    std::string v = version;
    if (v.empty()) {
        // The built-in version: the first four characters of ".016".
        v = FormatResourceText(resourceString(resources, 3056),
                               {5, 1, 5, 1, std::string(".016").substr(0, 4)});
    }
    // Resource 3055 receives these by position, so the empty third argument must stay to keep the
    // later ones in place.
    return FormatResourceText(resourceString(resources, 3055),
                              {maker, model, std::string(), v, product, a});
}

// Gives the name, a tab, and a version or date, all in capitals. When neither can be found, only
// the name is shown.
std::string SupportFileLine(const std::string& folder, const std::string& name,
                            const std::string& dataFileName,
                            const std::vector<std::uint8_t>& dataFile) {
    std::string path = name;
    if (!folder.empty()) {
        path = folder + (folder.back() == '/' || folder.back() == '\\' ? "" : "/") + name;
    }
    const std::string shortName = nameOf(name);
    std::string line = shortName;
    // The model's data file shows its own version; this system's data file is named by the
    // spooler's entry, the older ones end in ".SPC".
    const bool data = endsWithNoCase(shortName, ".SPC") ||
                      (!dataFileName.empty() && upper(shortName) == upper(nameOf(dataFileName)));
    if (data && dataFile.size() >= 20) {
        line = FormatResourceText("%s\t%d.%02d.%03d.%03d",
                                  {shortName, int(dataFile[19]), int(dataFile[18]),
                                   int(dataFile[17]), int(dataFile[16])});
    } else {
        std::error_code ec;
        auto written = std::filesystem::last_write_time(path, ec);
        if (ec && endsWithNoCase(shortName, ".DLL")) {
            // A module keeps this system's library name on disk ("drventry64.DLL" is
            // libdrventry64.so), as the module loader looks for it.
            std::string base = shortName.substr(0, shortName.size() - 4);
            for (char& c : base) {
                c = char(std::tolower(static_cast<unsigned char>(c)));
            }
            const std::string library = folderOf(path) + "/lib" + base + ".so";
            ec.clear();
            written = std::filesystem::last_write_time(library, ec);
        }
        if (!ec) {
            // The file clock may count from another starting point than the system clock, so the
            // file's age is measured on the first and applied to the current time of the second.
            // The moment between the two readings does not matter for a date.
            const auto system = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                written - std::filesystem::file_time_type::clock::now() +
                std::chrono::system_clock::now());
            const std::time_t t = std::chrono::system_clock::to_time_t(system);
            std::tm local{};
            if (localtime_r(&t, &local)) {
                // tm_year counts from 1900 and tm_mon from 0, so 100 and 0 print as 2000.01.
                line = FormatResourceText("%s\t%04d.%02d.%02d", {shortName, local.tm_year + 1900,
                                                                 local.tm_mon + 1, local.tm_mday});
            }
        }
    }
    return upper(line);
}

// The model's items decide which rows are offered, and the key flags can then only take rows away:
// bit 20 hides download and bit 21 hides status. When the flags cannot be read, the model's choice
// stands.
SUPPORTROWS SupportRowsOf(const SpecBinding* b) {
    SUPPORTROWS rows;
    const std::vector<std::uint8_t> item79 = ModelItem(b, 79, 0, 1);
    rows.status = !item79.empty() && (item79[0] & 0x8);
    rows.download = true;
    rows.contacts = HasSpecModule15(b);
    std::uint32_t flags = 0;
    if (GetSpecKeyFlags(b, &flags)) {
        if (flags & (1u << 20)) {
            rows.download = false;
        }
        if (flags & (1u << 21)) {
            rows.status = false;
        }
    }
    return rows;
}

BEGIN_MESSAGE_MAP(CAboutDlg, CPropPage)
ON_BN_CLICKED(kBanner, OnBanner)
ON_BN_CLICKED(kStatusButton, OnStatusPage)
ON_BN_CLICKED(kDownloadButton, OnDownload)
ON_BN_CLICKED(kContactsButton, OnContacts)
ON_WM_DRAWITEM()
ON_WM_CTLCOLOR()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg(UISESSION* session) : CPropPage(900, session) {}

// Frees the banner bitmap and the brushes made in OnInitDialog. The cursor from LoadCursor is
// shared and must not be destroyed.
CAboutDlg::~CAboutDlg() {
    if (m_bitmap) {
        DeleteObject(m_bitmap);
    }
    for (const PanelColours& c : m_colours) {
        if (c.brush) {
            DeleteObject(c.brush);
        }
    }
}

// The banner is a link to the support address while the contacts row offers one.
BOOL CAboutDlg::OnSetCursor(CWnd* window, UINT hitTest, UINT mouseMessage) {
    if (window && window->m_hWnd == m_banner.m_hWnd && m_rows.contacts && m_hand &&
        !m_support.empty()) {
        ::SetCursor(m_hand);
        // TRUE ends the handling here; the base class would otherwise set its own cursor over the
        // hand.
        return TRUE;
    }
    return CPropPage::OnSetCursor(window, hitTest, mouseMessage);
}

// The brush fills only the control's background, so the text and its cells need the colours set on
// the device context too. The page keeps ownership of the brush, which must exist as long as the
// controls are painted.
HBRUSH CAboutDlg::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
    const int id = control ? control->GetDlgCtrlID() : 0;
    if (dc && id >= kProduct && id <= kFiles) {
        const PanelColours& c = m_colours[id - kProduct];
        if (c.brush) {
            dc->SetTextColor(c.text);
            dc->SetBkColor(c.background);
            return c.brush;
        }
    }
    return CPropPage::OnCtlColor(dc, control, kind);
}

void CAboutDlg::DoDataExchange(CDataExchange* dx) {
    CPropPage::DoDataExchange(dx);
    DDX_Control(dx, kPanel, m_panel);
    DDX_Control(dx, kProduct, m_product);
    DDX_Control(dx, kFiles, m_files);
    DDX_Control(dx, kBanner, m_banner);
    DDX_Control(dx, kStatusButton, m_statusButton);
    DDX_Control(dx, kStatusText, m_statusText);
    DDX_Control(dx, kDownloadButton, m_downloadButton);
    DDX_Control(dx, kDownloadText, m_downloadText);
    DDX_Control(dx, kContactsButton, m_contactsButton);
    DDX_Control(dx, kContactsText, m_contactsText);
}

// The order matters: the rows are decided first, since showing, addresses and layout depend on
// them, and the version must be read before the product text that contains it. Without a session
// the page stays as the dialog template made it.
BOOL CAboutDlg::OnInitDialog() {
    CPropPage::OnInitDialog();
    if (!m_session) {
        return TRUE;
    }
    const SpecBinding* b = &m_session->binding;
    m_rows = SupportRowsOf(b);
    m_product.foreground = 0xFFFFFF;
    m_product.background = 0x808080;
    m_panel.foreground = 0xFFFFFF;
    m_panel.background = 0x808080;
    m_product.Paint();
    m_panel.Paint();
    // The resources' hand (cursor 2000), else the system's.
    m_hand = ::LoadCursor(m_session->resources, MAKEINTRESOURCE(kHandCursor));
    if (!m_hand) {
        m_hand = ::LoadCursor(nullptr, IDC_HAND);
    }
    // White on grey behind the texts, white on dark grey in the file list.
    const COLORREF backgrounds[3] = {0x808080, 0x808080, 0x404040};
    for (int i = 0; i < 3; ++i) {
        m_colours[i] = {0xFFFFFF, backgrounds[i], CreateSolidBrush(backgrounds[i])};
    }
    m_statusButton.ShowWindow(m_rows.status ? SW_SHOW : SW_HIDE);
    m_statusText.ShowWindow(m_rows.status ? SW_SHOW : SW_HIDE);
    m_downloadButton.ShowWindow(m_rows.download ? SW_SHOW : SW_HIDE);
    m_downloadText.ShowWindow(m_rows.download ? SW_SHOW : SW_HIDE);
    m_contactsButton.ShowWindow(m_rows.contacts ? SW_SHOW : SW_HIDE);
    m_contactsText.ShowWindow(m_rows.contacts ? SW_SHOW : SW_HIDE);
    // Addresses are read only for the rows shown. An empty one makes its click do nothing, because
    // OpenWebAddress accepts only web addresses.
    if (m_rows.contacts) {
        m_support = modelAddress(b, 1);
    }
    if (m_rows.download) {
        m_download = modelAddress(b, 2);
    }
    layout();
    const int fileTab = 80; // dialog units
    m_files.SendMessage(EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&fileTab));

    // The driver's version from the file the model names (module 7), in the driver's folder.
    std::string version;
    DWORD needed = 0;
    std::vector<BYTE> info;
    // The first call has no buffer and serves only to learn the size; the second fills the buffer.
    // If that fails, the buffer is emptied, so driver below becomes null.
    GetPrinterDriver(m_session->printer, nullptr, 3, nullptr, 0, &needed);
    if (needed >= sizeof(DRIVER_INFO_3A)) {
        info.resize(needed);
        if (!GetPrinterDriver(m_session->printer, nullptr, 3, info.data(), needed, &needed)) {
            info.clear();
        }
    }
    // The strings this structure points to lie in the same buffer, so info must stay alive and
    // unchanged while driver is used.
    const auto* driver =
        info.empty() ? nullptr : reinterpret_cast<const DRIVER_INFO_3A*>(info.data());
    const std::string versionFile = GetSpecModuleName(b, 7);
    if (driver && driver->pDriverPath && !versionFile.empty()) {
        char buffer[257] = {};
        const std::string path = folderOf(driver->pDriverPath) + "/" + versionFile;
        // The empty default covers a missing file, section or key: version then stays empty and
        // SupportProductText shows the built-in one.
        GetPrivateProfileString("Version", "DriverVersion", "", buffer, 256, path.c_str());
        version = buffer;
    }
    m_product.text.clear();
    m_product.SetWindowText(SupportProductText(m_session->resources, b, version).c_str());
    m_product.Invalidate(FALSE);
    fillFileList();
    if (m_rows.contacts) {
        m_toolTip.AddTool(&m_banner, m_support.c_str());
        m_banner.SetWindowText(m_support.c_str());
    }
    return TRUE;
}

// Fits the banner to its bitmap, gives the width left over to the texts beside it, and closes the
// gaps of hidden rows. It moves controls relative to where they stand, so it must run once only,
// on the template's positions.
void CAboutDlg::layout() {
    const std::vector<std::uint8_t> item70 = ModelItem(&m_session->binding, 70, 2, 1);
    // Four bytes are needed to hold the second word. An id of 0 is treated like a missing one.
    const UINT id = item70.size() >= 4 ? ItemWord(item70, 1) : kBannerDefault;
    m_bitmap = ::LoadBitmap(m_session->resources, MAKEINTRESOURCE(id ? id : kBannerDefault));
    BITMAP bm{};
    if (m_bitmap && GetObject(m_bitmap, sizeof bm, &bm)) {
        RECT client{};
        m_banner.GetClientRect(&client);
        // Width the bitmap leaves unused in the banner control. With a control of 300 and a bitmap
        // of 260 this is 40, and the left edges below move 40 to the left while the right edges
        // stay, so the texts grow wider.
        const int spare = client.right - int(bm.bmWidth);
        RECT banner = rectIn(m_banner, this);
        const RECT status = rectIn(m_statusButton, this);
        // The banner ends at least 10 pixels above the status button: top 10, height 200 and a
        // button at 180 give a bottom of 170. OnDrawItem then cuts off the rest of the bitmap.
        const int bottom = std::min<int>(banner.top + bm.bmHeight, status.top - 10);
        m_banner.SetWindowPos(nullptr, 0, 0, bm.bmWidth, bottom - banner.top,
                              SWP_NOMOVE | SWP_NOZORDER);
        for (CWnd* w : {static_cast<CWnd*>(&m_panel), static_cast<CWnd*>(&m_product),
                        static_cast<CWnd*>(&m_files)}) {
            RECT r = rectIn(*w, this);
            r.left -= spare;
            // The file list ends level with the banner; the other two keep their height.
            if (w == &m_files) {
                r.bottom = bottom;
            }
            w->SetWindowPos(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                            SWP_NOZORDER);
        }
    }
    // The rows from the bottom up; a hidden row leaves no gap.
    const RECT lowest = rectIn(m_contactsButton, this);
    // The row distance comes from the template and must be measured before a button moves. With
    // contacts at 300 and download at 260 it is 40; if contacts is hidden, download moves to 300
    // and status to 260.
    const int spacing = lowest.top - rectIn(m_downloadButton, this).top;
    int top = lowest.top;
    // The contacts row already stands at the bottom, so it only takes up its space and is not
    // moved.
    if (m_rows.contacts) {
        top -= spacing;
    }
    if (m_rows.download) {
        moveTop(m_downloadButton, this, top);
        moveTop(m_downloadText, this, top + 3);
        top -= spacing;
    }
    if (m_rows.status) {
        moveTop(m_statusButton, this, top);
        moveTop(m_statusText, this, top + 3);
    }
}

// Writes a heading with the driver folder, then one line for each file of the spooler's driver
// entry. If the entry cannot be read, the list is left as it is.
void CAboutDlg::fillFileList() {
    DWORD needed = 0;
    GetPrinterDriver(m_session->printer, nullptr, 3, nullptr, 0, &needed);
    if (needed < sizeof(DRIVER_INFO_3A)) {
        return;
    }
    std::vector<BYTE> info(needed);
    if (!GetPrinterDriver(m_session->printer, nullptr, 3, info.data(), needed, &needed)) {
        return;
    }
    const auto* d = reinterpret_cast<const DRIVER_INFO_3A*>(info.data());
    const std::string folder = d->pDriverPath ? folderOf(d->pDriverPath) : std::string();
    const std::string dataFile = d->pDataFile ? d->pDataFile : "";
    std::string text = FormatResourceText(resourceString(m_session->resources, 3053), {folder});
    // Null and empty names are skipped, as an entry need not have every file. Only the bare name
    // is passed on, so each file is looked up in the driver's folder.
    auto add = [&](const char* file) {
        if (file && *file) {
            text += "\r\n" + SupportFileLine(folder, nameOf(file), dataFile, m_session->dataFile);
        }
    };
    for (const char* f : {d->pDriverPath, d->pConfigFile, d->pDataFile, d->pHelpFile}) {
        add(f);
    }
    if (d->pDependentFiles) {
        // The dependent files are names placed one after another, each with its own terminator,
        // and an empty name ends the list. The buffer's end is a second limit on where a name may
        // start.
        const BYTE* end = info.data() + info.size();
        for (const char* f = d->pDependentFiles; reinterpret_cast<const BYTE*>(f) < end && *f;
             f += std::strlen(f) + 1) {
            add(f);
        }
    }
    m_files.SetWindowText(text.c_str());
}

// The status address is rebuilt each time the page is shown, so it follows a printer address that
// was set in the session meanwhile. Without an address the button is disabled and the old link
// cleared.
BOOL CAboutDlg::OnSetActive() {
    if (m_session && m_session->ipAddress[0]) {
        m_status = FormatResourceText(
            "http://%s", {std::string(m_session->ipAddress,
                                      strnlen(m_session->ipAddress, sizeof m_session->ipAddress))});
        m_statusButton.EnableWindow(TRUE);
    } else {
        m_status.clear();
        m_statusButton.EnableWindow(FALSE);
    }
    return CPropPage::OnSetActive();
}

bool OpenWebAddress(const std::string& address) {
    // Only a web address goes to the shell: any other text of the model would be started as a
    // program or opened as a file.
    const std::string head = upper(address.substr(0, 8));
    if (head.rfind("HTTP://", 0) != 0 && head.rfind("HTTPS://", 0) != 0) {
        return false;
    }
    // ShellExecute reports success with a value above 32; smaller values are error codes.
    return reinterpret_cast<std::intptr_t>(
               ShellExecute(nullptr, "open", address.c_str(), nullptr, nullptr, 0)) > 32;
}

// The result is dropped, so an address that is refused or fails to open gives the user no message.
void CAboutDlg::open(const std::string& address) {
    OpenWebAddress(address);
}

void CAboutDlg::OnBanner() {
    open(m_support);
}

void CAboutDlg::OnStatusPage() {
    open(m_status);
}

void CAboutDlg::OnDownload() {
    open(m_download);
}

void CAboutDlg::OnContacts() {
    CallUrlJump(2);
}

// Paints the owner-drawn banner. If layout could not load the model's bitmap, the default one is
// loaded here and kept for later paints; the destructor frees it.
void CAboutDlg::OnDrawItem(int id, LPDRAWITEMSTRUCT item) {
    if (id != kBanner || !item) {
        return;
    }
    if (!m_bitmap) {
        m_bitmap = ::LoadBitmap(m_session->resources, MAKEINTRESOURCE(kBannerDefault));
    }
    BITMAP bm{};
    if (!m_bitmap || !GetObject(m_bitmap, sizeof bm, &bm)) {
        return;
    }
    HDC source = CreateCompatibleDC(item->hDC);
    HGDIOBJ old = SelectObject(source, m_bitmap);
    const RECT& r = item->rcItem;
    // Copies without scaling and takes the smaller of bitmap and control in each direction, so a
    // larger bitmap is cut at the right and bottom.
    BitBlt(item->hDC, r.left, r.top, std::min<int>(bm.bmWidth, r.right - r.left),
           std::min<int>(bm.bmHeight, r.bottom - r.top), source, 0, 0, SRCCOPY);
    // The bitmap must be out of the device context before that is deleted: it is selected again at
    // the next paint, and DeleteObject fails on a bitmap still selected.
    SelectObject(source, old);
    DeleteDC(source);
}

} // namespace orvia::panel
