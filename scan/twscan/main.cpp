// twscan: a small TWAIN application. It lists the installed sources, or opens one, negotiates
// the capabilities its command line names, scans with native or memory transfers and writes
// each page as a TIFF or PNM file. Messages a source shows are printed, not shown.
//
//   twscan --list
//   twscan [--source NAME] [--pixel bw|gray|rgb] [--dpi N] [--xdpi N] [--ydpi N]
//          [--frame L,T,R,B] [--mech native|memory] [--buffer BYTES] [--count N]
//          [--reduction threshold|diffusion] [--abort-after ROWS] [--format tiff|pnm]
//          [--out PREFIX] [--ui [--ui-script FILE]]
//
// With --ui the source shows its dialog (offscreen without a display) and the person scans from
// it; the application's loop hands every message to the source first. A script does the
// person's part, one step a line, in the dialog:
//     preview                  the Preview button
//     drag X0 Y0 X1 Y1         a drag with the left button in the preview area's own pixels
//     mode bw|gray|rgb         the scan mode's button
//     resolution DPI           the resolution list's entry
//     picture FILE             a PNG picture of the dialog
//     scan | close             the Scan or the Close button
// and prints "area L T W H" (the area edits' texts) after each drag.
//
// Without --ui nobody is there to answer a dialog the source shows (a device that does not
// answer): its texts are printed ("dialog: TITLE: TEXT | TEXT ...") and it is cancelled.
//
// Pages go to PREFIX-001.tif (or .pnm), -002 ... Progress lines on standard output:
// "page N WIDTHxHEIGHT BITS", "pending N", "cancelled", "aborted". Exit 0 when the session
// ended normally (and for --help), 1 for an option's wrong value, 2 for an option it does not
// take or when the source manager or source failed.
#include "platform/base/memory.h"
#include "platform/base/module.h"
#include "platform/base/usage.h"
#include "platform/mfc/control.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/offscreen.h"
#include "platform/mfc/wnd.h"
#include "platform/twain/twain.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "scan/twscan/page.h"

#include <QPixmap>
#include <QWidget>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace orvia::twscan;

namespace {

struct Options {
    bool list{false};
    std::string source;
    int pixel{-1};
    float xdpi{0}, ydpi{0};
    bool frame{false};
    float l{0}, t{0}, r{0}, b{0};
    bool memory{false};
    DWORD buffer{0};
    int count{-2};
    int reduction{-1};
    long abortAfter{-1};
    bool pnm{false};
    std::string out{"page"};
    bool ui{false};
    std::string uiScript;
};

DSMENTRYPROC g_dsm = nullptr;
TW_IDENTITY g_app{};
TW_IDENTITY g_src{};

TW_UINT16 dsm(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    return g_dsm(&g_app, nullptr, dg, dat, msg, data);
}
TW_UINT16 ds(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    return g_dsm(&g_app, &g_src, dg, dat, msg, data);
}

TW_UINT16 condition(bool ofSource) {
    TW_STATUS status{};
    if (ofSource) {
        ds(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    } else {
        dsm(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    }
    return status.ConditionCode;
}

TW_UINT16 setOneValue(TW_UINT16 capId, TW_UINT16 itemType, TW_UINT32 item) {
    TW_CAPABILITY cap{capId, TWON_ONEVALUE, GlobalAlloc(GHND, sizeof(TW_ONEVALUE))};
    auto* v = static_cast<TW_ONEVALUE*>(GlobalLock(cap.hContainer));
    v->ItemType = itemType;
    v->Item = item;
    GlobalUnlock(cap.hContainer);
    TW_UINT16 rc = ds(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
    GlobalFree(cap.hContainer);
    return rc;
}

TW_UINT32 fix32(float v) {
    auto whole = TW_INT16(v);
    auto frac = TW_UINT16(std::lround((v - whole) * 65536.0f));
    return TW_UINT32(TW_UINT16(whole)) | (TW_UINT32(frac) << 16);
}

TW_FIX32 toFix(float v) {
    TW_UINT32 w = fix32(v);
    return {TW_INT16(w & 0xFFFF), TW_UINT16(w >> 16)};
}

float fromFix(TW_FIX32 f) {
    return float(f.Whole) + float(f.Frac) / 65536.0f;
}

constexpr const char* kUsage =
    "usage: twscan --list\n"
    "       twscan [--source NAME] [--pixel bw|gray|rgb] [--dpi N] [--xdpi N] [--ydpi N]\n"
    "              [--frame L,T,R,B] [--mech native|memory] [--buffer BYTES] [--count N]\n"
    "              [--reduction threshold|diffusion] [--abort-after ROWS] [--format tiff|pnm]\n"
    "              [--out PREFIX] [--ui [--ui-script FILE]]\n"
    "Lists the installed scanner sources, or scans with one into PREFIX-001.tif (or .pnm) ...\n";

// A value that is no number is a usage error, not an exception that ends the program.
bool parse(int argc, char** argv, Options& o) try {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--list") {
            o.list = true;
        } else if (a == "--source") {
            o.source = value();
        } else if (a == "--pixel") {
            std::string v = value();
            o.pixel = v == "bw" ? TWPT_BW : v == "gray" ? TWPT_GRAY : v == "rgb" ? TWPT_RGB : -3;
            if (o.pixel == -3) {
                return false;
            }
        } else if (a == "--dpi") {
            o.xdpi = o.ydpi = std::stof(value());
        } else if (a == "--xdpi") {
            o.xdpi = std::stof(value());
        } else if (a == "--ydpi") {
            o.ydpi = std::stof(value());
        } else if (a == "--frame") {
            o.frame = std::sscanf(value().c_str(), "%f,%f,%f,%f", &o.l, &o.t, &o.r, &o.b) == 4;
            if (!o.frame) {
                return false;
            }
        } else if (a == "--mech") {
            o.memory = value() == "memory";
        } else if (a == "--buffer") {
            o.buffer = DWORD(std::stoul(value()));
        } else if (a == "--count") {
            o.count = std::stoi(value());
        } else if (a == "--reduction") {
            o.reduction = value() == "diffusion" ? TWBR_DIFFUSION : TWBR_THRESHOLD;
        } else if (a == "--abort-after") {
            o.abortAfter = std::stol(value());
        } else if (a == "--format") {
            o.pnm = value() == "pnm";
        } else if (a == "--out") {
            o.out = value();
        } else if (a == "--ui") {
            o.ui = true;
        } else if (a == "--ui-script") {
            o.uiScript = value();
        } else {
            return false;
        }
    }
    return true;
} catch (const std::exception&) {
    return false;
}

bool savePage(const Options& o, int number, const Page& page) {
    char suffix[16];
    std::snprintf(suffix, sizeof(suffix), "-%03d.%s", number, o.pnm ? "pnm" : "tif");
    std::string path = o.out + suffix;
    bool ok = o.pnm ? writePnm(path, page) : writeTiff(path, page);
    std::printf("page %d %ux%u %u%s\n", number, page.width, page.height, page.bitsPerPixel,
                ok ? "" : " (not written)");
    return ok;
}

// One image by memory transfer; false when it ended early.
TW_UINT16 memoryTransfer(const Options& o, const TW_IMAGEINFO& info, Page& page, bool& aborted) {
    TW_SETUPMEMXFER setup{};
    if (ds(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup) != TWRC_SUCCESS) {
        return TWRC_FAILURE;
    }
    DWORD size = o.buffer ? o.buffer : setup.Preferred;
    std::vector<BYTE> buffer(size);
    page.width = DWORD(info.ImageWidth);
    page.height = DWORD(info.ImageLength);
    page.bitsPerPixel = WORD(info.BitsPerPixel);
    page.xDpi = fromFix(info.XResolution);
    page.yDpi = fromFix(info.YResolution);
    DWORD rowBytes = page.rowBytes();
    page.rows.assign(size_t(rowBytes) * page.height, 0xFF);
    for (;;) {
        TW_IMAGEMEMXFER mx{};
        mx.Memory = {TWMF_APPOWNS | TWMF_POINTER, size, buffer.data()};
        TW_UINT16 rc = ds(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mx);
        if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) {
            return rc;
        }
        for (DWORD r = 0; r < mx.Rows && mx.YOffset + r < page.height; ++r) {
            std::memcpy(page.rows.data() + size_t(mx.YOffset + r) * rowBytes,
                        buffer.data() + size_t(r) * mx.BytesPerRow, rowBytes);
        }
        if (rc == TWRC_XFERDONE) {
            return rc;
        }
        if (o.abortAfter >= 0 && mx.YOffset + mx.Rows >= DWORD(o.abortAfter)) {
            aborted = true;
            return TWRC_SUCCESS;
        }
    }
}

// The source's dialog: a visible window of this process with the preview area and Scan button.
HWND sourceDialog() {
    HWND found = nullptr;
    EnumWindows(
        [](HWND h, LPARAM out) {
            if (IsWindowVisible(h) && GetDlgItem(h, 3012) && GetDlgItem(h, 3022)) {
                *reinterpret_cast<HWND*>(out) = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

void click(HWND dialog, int id) {
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dialog, id)));
}

std::string itemText(HWND dialog, int id) {
    char text[64] = {};
    GetWindowText(GetDlgItem(dialog, id), text, sizeof text);
    return text;
}

// One step of the script; false when the line is no step.
bool runStep(HWND dialog, const std::string& line) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "preview") {
        click(dialog, 3000);
    } else if (verb == "scan") {
        click(dialog, 3022);
    } else if (verb == "close") {
        click(dialog, 3024);
    } else if (verb == "mode") {
        std::string mode;
        in >> mode;
        int id = mode == "bw" ? 3016 : mode == "gray" ? 3018 : 3019;
        for (int radio = 3016; radio <= 3019; ++radio) {
            SendMessage(GetDlgItem(dialog, radio), BM_SETCHECK, radio == id, 0);
        }
        click(dialog, id);
    } else if (verb == "resolution") {
        std::string dpi;
        in >> dpi;
        HWND list = GetDlgItem(dialog, 3005);
        std::string entry = dpi + " dpi";
        LRESULT at = SendMessage(list, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(entry.c_str()));
        SendMessage(list, CB_SETCURSEL, WPARAM(at), 0);
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(3005, CBN_SELCHANGE), LPARAM(list));
    } else if (verb == "size") {
        // The entry of the size list, counted from 0.
        int index = -1;
        if (!(in >> index)) {
            return false;
        }
        HWND list = GetDlgItem(dialog, 3006);
        SendMessage(list, CB_SETCURSEL, WPARAM(index), 0);
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(3006, CBN_SELCHANGE), LPARAM(list));
    } else if (verb == "drag") {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (!(in >> x0 >> y0 >> x1 >> y1)) {
            return false;
        }
        RECT area{};
        GetWindowRect(GetDlgItem(dialog, 3012), &area);
        POINT origin{area.left, area.top};
        ScreenToClient(dialog, &origin);
        auto at = [&](int x, int y) { return MAKELPARAM(origin.x + x, origin.y + y); };
        constexpr WPARAM leftButton = 1;
        SendMessage(dialog, WM_LBUTTONDOWN, leftButton, at(x0, y0));
        SendMessage(dialog, WM_MOUSEMOVE, leftButton, at(x1, y1));
        SendMessage(dialog, WM_LBUTTONUP, 0, at(x1, y1));
        std::printf("area %s %s %s %s\n", itemText(dialog, 3008).c_str(),
                    itemText(dialog, 3007).c_str(), itemText(dialog, 3009).c_str(),
                    itemText(dialog, 3010).c_str());
    } else if (verb == "picture") {
        std::string file;
        in >> file;
        QWidget* widget = CWnd::FromHandle(dialog)->GetWidget();
        if (widget == nullptr || !widget->grab().save(QString::fromStdString(file), "PNG")) {
            std::printf("picture not written: %s\n", file.c_str());
        }
    } else {
        return verb.empty() || verb[0] == '#';
    }
    std::fflush(stdout);
    return true;
}

// Every visible window of the program without --ui is a modal dialog of the source; a thread
// timer finds it within the dialog's own message loop, prints its texts and cancels it.
void answerSourceDialogs(HWND, UINT, UINT_PTR, DWORD) {
    std::vector<HWND> shown;
    EnumWindows(
        [](HWND h, LPARAM out) {
            if (IsWindowVisible(h)) {
                reinterpret_cast<std::vector<HWND>*>(out)->push_back(h);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&shown));
    static HWND printed = nullptr;
    for (HWND dialog : shown) {
        if (dialog != printed) {
            printed = dialog;
            char title[256] = {};
            GetWindowText(dialog, title, sizeof title);
            std::string texts;
            EnumChildWindows(
                dialog,
                [](HWND child, LPARAM out) {
                    char text[1024] = {};
                    if (IsWindowVisible(child) && GetWindowText(child, text, sizeof text) > 0) {
                        auto& all = *reinterpret_cast<std::string*>(out);
                        all += (all.empty() ? "" : " | ") + std::string(text);
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&texts));
            std::printf("dialog: %s: %s\n", title, texts.c_str());
            std::fflush(stdout);
        }
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
}

// The application's loop while the source's dialog is up: every message goes to the source
// first; its notices come back through MSG_PROCESSEVENT.
TW_UINT16 runDialog(const Options& o) {
    // The script goes on where it was after each transfer.
    static std::vector<std::string> steps;
    static size_t next = 0;
    static bool loaded = false;
    if (!loaded && !o.uiScript.empty()) {
        std::ifstream script(o.uiScript);
        for (std::string line; std::getline(script, line);) {
            steps.push_back(line);
        }
    }
    loaded = true;
    for (;;) {
        MSG msg{};
        bool idle = true;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            idle = false;
            TW_EVENT event{&msg, MSG_NULL};
            // A notice may come with one of this program's own messages, which then still goes to
            // its window.
            if (ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) != TWRC_DSEVENT) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            if (event.TWMessage != MSG_NULL) {
                return event.TWMessage;
            }
        }
        TW_EVENT poll{nullptr, MSG_NULL};
        if (ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &poll) == TWRC_DSEVENT &&
            poll.TWMessage != MSG_NULL) {
            return poll.TWMessage;
        }
        if (next < steps.size()) {
            HWND dialog = sourceDialog();
            if (dialog != nullptr && IsWindowEnabled(dialog)) {
                if (!runStep(dialog, steps[next])) {
                    std::printf("not a step: %s\n", steps[next].c_str());
                }
                ++next;
                continue;
            }
        }
        if (idle) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

int scan(const Options& o) {
    if (o.source.empty()) {
        if (dsm(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &g_src) != TWRC_SUCCESS) {
            std::fprintf(stderr, "no source: condition %u\n", condition(false));
            return 2;
        }
    } else {
        std::memset(&g_src, 0, sizeof(g_src));
        std::strncpy(g_src.ProductName, o.source.c_str(), sizeof(g_src.ProductName) - 1);
    }
    if (!o.ui) {
        SetTimer(nullptr, 0, 100, answerSourceDialogs);
    }
    if (dsm(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &g_src) != TWRC_SUCCESS) {
        std::printf("open failed: condition %u\n", condition(false));
        return 2;
    }
    auto fail = [&](const char* what) {
        std::printf("%s failed: condition %u\n", what, condition(true));
        return 2;
    };
    if (o.pixel >= 0 && setOneValue(ICAP_PIXELTYPE, TWTY_UINT16, TW_UINT32(o.pixel)) != 0) {
        return fail("pixel type");
    }
    if (o.reduction >= 0 &&
        setOneValue(ICAP_BITDEPTHREDUCTION, TWTY_UINT16, TW_UINT32(o.reduction)) != 0) {
        return fail("bit depth reduction");
    }
    if (o.xdpi > 0 && setOneValue(ICAP_XRESOLUTION, TWTY_FIX32, fix32(o.xdpi)) != 0) {
        return fail("x resolution");
    }
    if (o.ydpi > 0 && setOneValue(ICAP_YRESOLUTION, TWTY_FIX32, fix32(o.ydpi)) != 0) {
        return fail("y resolution");
    }
    if (setOneValue(ICAP_XFERMECH, TWTY_UINT16, o.memory ? TWSX_MEMORY : TWSX_NATIVE) != 0) {
        return fail("transfer mechanism");
    }
    if (o.count != -2 && setOneValue(CAP_XFERCOUNT, TWTY_INT16, TW_UINT16(o.count)) != 0) {
        return fail("transfer count");
    }
    if (o.frame) {
        TW_IMAGELAYOUT layout{};
        layout.Frame = {toFix(o.l), toFix(o.t), toFix(o.r), toFix(o.b)};
        layout.DocumentNumber = layout.PageNumber = layout.FrameNumber = 1;
        TW_UINT16 rc = ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout);
        if (rc == TWRC_CHECKSTATUS) {
            std::printf("frame adjusted\n");
        } else if (rc != TWRC_SUCCESS) {
            return fail("image layout");
        }
    }
    TW_USERINTERFACE ui{TW_BOOL(o.ui), FALSE, nullptr};
    if (ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui) != TWRC_SUCCESS) {
        return fail("enable");
    }
    // The application's event loop: the source's notices come with MSG_PROCESSEVENT.
    TW_UINT16 notice = o.ui ? runDialog(o) : MSG_NULL;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (notice == MSG_NULL && std::chrono::steady_clock::now() < deadline) {
        TW_EVENT event{nullptr, MSG_NULL};
        if (ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) == TWRC_DSEVENT) {
            notice = event.TWMessage;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    int result = 0;
    for (;;) {
        if (notice == MSG_XFERREADY) {
            for (int number = 1;; ++number) {
                TW_IMAGEINFO info{};
                if (ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS) {
                    result = fail("image information");
                    break;
                }
                Page page;
                bool aborted = false;
                TW_UINT16 rc;
                if (o.memory) {
                    rc = memoryTransfer(o, info, page, aborted);
                } else {
                    TW_HANDLE handle = nullptr;
                    rc = ds(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
                    if (rc == TWRC_XFERDONE) {
                        void* dib = GlobalLock(handle);
                        bool ok = pageFromDib(dib, GlobalSize(handle), page);
                        GlobalUnlock(handle);
                        GlobalFree(handle);
                        if (!ok) {
                            rc = TWRC_FAILURE;
                        }
                    }
                }
                if (rc == TWRC_XFERDONE) {
                    if (!savePage(o, number, page)) {
                        result = 2;
                    }
                } else if (aborted) {
                    std::printf("aborted\n");
                } else if (rc == TWRC_CANCEL) {
                    std::printf("cancelled\n");
                } else {
                    std::printf("transfer failed: condition %u\n", condition(true));
                    result = 2;
                }
                TW_PENDINGXFERS pending{};
                ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
                std::printf("pending %d\n", int(TW_INT16(pending.Count)));
                if (pending.Count == 0) {
                    break;
                }
            }
        } else if (notice == MSG_CLOSEDSREQ) {
            std::printf("close requested\n");
            result = o.ui ? result : 2;
        } else {
            std::printf("no transfer offered\n");
            result = 2;
        }
        // With the dialog the person goes on until the source asks to be closed.
        if (!o.ui || notice != MSG_XFERREADY) {
            break;
        }
        notice = runDialog(o);
    }
    ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    dsm(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &g_src);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (int status =
            orvia::base::answerUsage(argc, argv, kUsage,
                                     {"--list", "--source", "--pixel", "--dpi", "--xdpi", "--ydpi",
                                      "--frame", "--mech", "--buffer", "--count", "--reduction",
                                      "--abort-after", "--format", "--out", "--ui", "--ui-script"});
        status >= 0) {
        return status;
    }
    Options o;
    if (!parse(argc, argv, o)) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    if (!o.list) {
        // The source's dialogs need the toolkit (the not-connected one shows without --ui
        // too); without a display they are drawn offscreen.
        orvia::mfc::useOffscreenWithoutDisplay();
        orvia::mfc::ensureMfc();
    }
    orvia::mfc::setMessageBoxHook([](const orvia::mfc::MessageBoxRequest& box) {
        std::printf("message: %s: %s\n", box.caption.c_str(), box.text.c_str());
        std::fflush(stdout);
        return (box.type & 0xF) == 0 ? 1 : 2; // OK, else Cancel
    });
    HMODULE manager = LoadLibrary("TWAIN_32.DLL");
    g_dsm = manager ? orvia::base::procAs<DSMENTRYPROC>(manager, "DSM_Entry") : nullptr;
    if (g_dsm == nullptr) {
        std::fprintf(stderr, "no source manager\n");
        return 2;
    }
    g_app.Version = {1, 0, TWLG_USA, TWCY_USA, "1.0"};
    g_app.ProtocolMajor = 1;
    g_app.ProtocolMinor = 9;
    g_app.SupportedGroups = DG_CONTROL | DG_IMAGE;
    std::strcpy(g_app.Manufacturer, "Orvia");
    std::strcpy(g_app.ProductFamily, "Orvia tools");
    std::strcpy(g_app.ProductName, "twscan");
    void* parent = nullptr;
    if (dsm(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent) != TWRC_SUCCESS) {
        std::fprintf(stderr, "the source manager did not open\n");
        return 2;
    }
    int result = 0;
    if (o.list) {
        TW_IDENTITY id{};
        int listed = 0;
        for (TW_UINT16 rc = dsm(DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &id); rc == TWRC_SUCCESS;
             rc = dsm(DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &id)) {
            std::printf("%.34s\t%.34s\t%.34s\n", id.ProductName, id.Manufacturer, id.ProductFamily);
            ++listed;
        }
        if (listed == 0) {
            std::fprintf(stderr, "twscan: no scanner source is installed\n");
        }
    } else {
        result = scan(o);
    }
    dsm(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent);
    std::fflush(stdout);
    return result;
}
