// The purchase link without a device: which edits the editor confirms (a table), and the
// window's editor and re-order link against the machine's purchase key: only a change with a
// web address is stored, a refused store is reported and changes nothing, the stored link opens
// through the desktop's opener. The watched address answers nothing, so no agent is needed.
#include "monitor/statwatch/purchase_record.h"
#include "monitor/statwatch/ui/main_frame.h"
#include "monitor/statwatch/ui/templates.h"

#include "platform/base/errors.h"
#include "platform/base/process.h"
#include "platform/base/registry.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/test_support.h"
#include "platform/window/window.h"

#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

using namespace orvia::monitor::statwatch;
namespace fs = std::filesystem;

namespace {

PurchaseRecord record(DWORD enabled, const char* url) {
    PurchaseRecord r;
    r.present = 1;
    r.enabled = enabled;
    std::snprintf(r.url, sizeof r.url, "%s", url);
    return r;
}

constexpr const char* kPurchaseKey =
    "Software\\Arventa\\Device Monitor\\PurchaseInformation\\Orvalis MF4250";

void writePurchaseKey(DWORD enabled, const char* url) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kPurchaseKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, "PurchaseURLLINK", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enabled),
                  sizeof enabled);
    RegSetValueEx(key, "Purchase", 0, REG_SZ, reinterpret_cast<const BYTE*>(url),
                  DWORD(std::strlen(url) + 1));
    RegCloseKey(key);
}

PurchaseRecord readPurchaseKey() {
    PurchaseRecord r;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kPurchaseKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return r;
    }
    r.present = 1;
    DWORD size = sizeof r.enabled, type = 0;
    RegQueryValueEx(key, "PurchaseURLLINK", nullptr, &type, reinterpret_cast<BYTE*>(&r.enabled),
                    &size);
    size = sizeof r.url - 1;
    RegQueryValueEx(key, "Purchase", nullptr, &type, reinterpret_cast<BYTE*>(r.url), &size);
    RegCloseKey(key);
    return r;
}

bool enabled(CWnd& dialog, int id) {
    return dialog.GetDlgItem(id)->IsWindowEnabled();
}

} // namespace

TEST(PurchaseLink, TheEditorConfirmsOnlyAChangeToAWebAddress) {
    const PurchaseRecord current = record(0, "http://shop.example/toner");
    struct Case {
        PurchaseRecord edited;
        bool ok;
        const char* why;
    } cases[] = {
        {current, false, "nothing changed"},
        {record(1, "http://shop.example/toner"), true, "enabled"},
        {record(0, "https://shop.example/ink"), true, "another web address"},
        {record(1, "ftp://shop.example/toner"), false, "the ftp scheme"},
        {record(1, "HTTP://shop.example/toner"), false, "the scheme in capitals"},
        {record(1, "shop.example/toner"), false, "no scheme"},
        {record(0, ""), false, "no address"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(purchaseEditAcceptable(c.edited, current), c.ok) << c.why;
    }
    EXPECT_TRUE(isWebAddress("https://a"));
    EXPECT_FALSE(isWebAddress("file:///etc/passwd"));
}

TEST(PurchaseLink, EditorStoresTheLinkAndTheStatusPageOpensIt) {
    orvia::testing::useFreshSysroot();
    MonitorProfile("Arventa").writeInt("Setting", "SimpleView", 0);
    // Nothing answers at the address: the shortest answer time-out the monitor takes.
    MonitorProfile("Arventa").writeInt("SearchOption", "TimeOutCDM", 1);
    writePurchaseKey(0, "http://old.example/");
    std::vector<std::pair<std::string, std::string>> opened;
    orvia::base::setShellOpener([&](const std::string& target, const std::string& verb) {
        opened.push_back({target, verb});
        return true;
    });
    std::vector<std::string> boxes;
    orvia::mfc::setMessageBoxHook([&](const orvia::mfc::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });

    CDeviceMonitorApp app;
    ASSERT_TRUE(app.start({"-MODELOrvalis MF4250", "-IP127.0.0.1", "-IFSNMP"}));
    CMainFrame* frame = app.frame();
    ASSERT_NE(frame, nullptr);
    MonitorView* full = frame->fullView();
    ASSERT_EQ(frame->shownView(), full);
    EXPECT_TRUE(full->GetDlgItem(kEditUrl)->GetStyle() & WS_VISIBLE); // the key exists
    StatusPage* status = full->statusPage();
    EXPECT_FALSE(status->GetDlgItem(kReorder)->GetStyle() & WS_VISIBLE); // link disabled

    // Edits: each step the user makes and whether OK may be pressed after it.
    struct Step {
        const char* url; // nullptr: leave the address
        int radio;       // 0: leave the choice
        bool ok;
    } steps[] = {
        {nullptr, 0, false},
        {"ftp://shop.example/", 0, false},
        {"HTTPS://shop.example/", 0, false},
        {"https://shop.example/toner", 0, true},
        {"http://old.example/", 0, false}, // typed back as it was
        {nullptr, 1021, true},
        {"https://shop.example/toner", 0, true},
    };
    // Runs in the editor's modal loop, once the editor is up.
    QTimer::singleShot(0, [&] {
        HWND dialog = FindWindow(nullptr, "Edit URL");
        ASSERT_NE(dialog, nullptr);
        CWnd* editor = CWnd::FromHandle(dialog);
        for (const Step& s : steps) {
            if (s.url) {
                editor->SetDlgItemText(1010, s.url);
            }
            if (s.radio) {
                ::SendMessage(editor->GetDlgItem(s.radio)->m_hWnd, BM_CLICK, 0, 0);
            }
            EXPECT_EQ(enabled(*editor, IDOK), s.ok) << (s.url ? s.url : "radio");
        }
        fs::create_directories(ORVIA_PICTURES);
        editor->GetWidget()->grab().save(ORVIA_PICTURES "/statwatch_edit_url.png");
        ::SendMessage(editor->GetDlgItem(IDOK)->m_hWnd, BM_CLICK, 0, 0);
    });
    full->editUrl();
    const PurchaseRecord stored = readPurchaseKey();
    EXPECT_EQ(stored.enabled, 1u);
    EXPECT_STREQ(stored.url, "https://shop.example/toner");
    EXPECT_TRUE(boxes.empty());
    // The re-order label is a live link now: a click opens the stored address.
    ASSERT_TRUE(status->GetDlgItem(kReorder)->GetStyle() & WS_VISIBLE);
    EXPECT_TRUE(status->reorderLink().isLink());
    status->SendMessage(WM_COMMAND, MAKEWPARAM(kReorder, STN_CLICKED),
                        LPARAM(status->GetDlgItem(kReorder)->m_hWnd));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::pair(std::string("https://shop.example/toner"), std::string("open")));

    // The machine's key went away: the store is refused, said so, and nothing changes.
    ASSERT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, kPurchaseKey), ERROR_SUCCESS);
    QTimer::singleShot(0, [&] {
        CWnd* editor = CWnd::FromHandle(FindWindow(nullptr, "Edit URL"));
        ::SendMessage(editor->GetDlgItem(1024)->m_hWnd, BM_CLICK, 0, 0);
        ::SendMessage(editor->GetDlgItem(IDOK)->m_hWnd, BM_CLICK, 0, 0);
    });
    full->editUrl();
    EXPECT_EQ(boxes, std::vector<std::string>{"write failed."});
    EXPECT_EQ(app.purchase().enabled, 1u);
    EXPECT_TRUE(status->GetDlgItem(kReorder)->GetStyle() & WS_VISIBLE);

    orvia::base::setShellOpener({});
    orvia::mfc::setMessageBoxHook({});
    HWND window = frame->m_hWnd;
    frame->SendMessage(WM_CLOSE);
    EXPECT_FALSE(IsWindow(window));
    app.ExitInstance();
}
