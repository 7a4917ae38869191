// statlist's windows offscreen against fake status calls: the address field typed into as a
// person would ("1 9 2 ." and "300", a paste, the arrow keys, disabling), the search settings'
// Add rules and clamps with what OK and Cancel store, the monitor settings dialog with its
// product list, and the main window: the first search lists the devices, a heading sorts, Open
// asks a network device for its traps and starts the monitor, Refresh, Abort, the toolbar mode
// kept at close, the toolbar dragged to the sides and floating. Pictures of every window are
// written. The program itself hands a second start over and obeys the stop broadcast.
#include "monitor/statlist/tests/dotted_address.h"
#include "monitor/statlist/ui/list_app.h"
#include "monitor/statlist/ui/main_frame.h"
#include "monitor/statlist/ui/resources.h"
#include "monitor/statlist/ui/search_setting_dlg.h"
#include "monitor/statlist/ui/searching_dlg.h"
#include "monitor/statlist/ui/statwatch_setting_dlg.h"

#include "common/HtmlHelpCtrl.h"
#include "platform/base/version_info.h"
#include "platform/mfc/control.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/child_process.h"
#include "platform/testing/modal_answer.h"
#include "platform/testing/recording_window.h"
#include "platform/testing/test_support.h"
#include "platform/window/menu.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

using namespace orvia::monitor::statlist;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

ORVIA_FILE_VERSION(1, 3, 0, 0, VFT_APP);

namespace {

// ---- the fake status service ----

struct ListFake {
    std::mutex mutex;
    std::map<DWORD, LONG> levels; // network devices by address (network order)
    bool usb = true;
    std::atomic<bool> holdSearch{false};
    int deviceTraps = 0, jobTraps = 0;
    int products = 0;
};
ListFake* g_list = nullptr;

using statlisttest::address;

int listInit(STATAPI_DEVICE*) {
    return 0;
}

int listSearch(STATAPI_DEVICE* q, void*, void*, STATAPI_DEVICE* out, int capacity, int* count) {
    while (g_list->holdSearch) {
        std::this_thread::sleep_for(5ms);
    }
    std::lock_guard lock(g_list->mutex);
    *count = 0;
    if (q->ipAddress != 0xFFFFFFFFu) {
        return 0;
    }
    for (const auto& [ip, level] : g_list->levels) {
        STATAPI_DEVICE& r = out[(*count)++];
        r = STATAPI_DEVICE{};
        std::strcpy(r.model, "Orvalis MF4250");
        std::strcpy(r.sysObjectID, "1.3.6.1.4.1.3471.1.4250");
        r.foundBy = r.transport = STATAPI_TRANSPORT_SNMP;
        r.ipAddress = ip;
    }
    if (g_list->usb && *count < capacity) {
        STATAPI_DEVICE& r = out[(*count)++];
        r = STATAPI_DEVICE{};
        std::strcpy(r.model, "Orvalis MF300");
        std::strcpy(r.printerName, "Office MF");
        std::strcpy(r.portName, "USB001");
        r.foundBy = r.transport = STATAPI_TRANSPORT_USB;
    }
    return 0;
}

int listInfo(STATAPI_DEVICE* d, void*, void*, void* out, int, int* count) {
    std::lock_guard lock(g_list->mutex);
    auto* info = static_cast<STATAPI_INFO*>(out);
    if (d->foundBy == STATAPI_TRANSPORT_SNMP) {
        auto it = g_list->levels.find(d->ipAddress);
        if (it == g_list->levels.end() || it->second == 0) {
            return STATAPI_ERR_NOANSWER;
        }
    }
    std::strcpy(info->device, d->foundBy == STATAPI_TRANSPORT_SNMP ? "Lobby" : "Desk");
    *count = 1;
    return 0;
}

int listStatus(STATAPI_DEVICE* d, void*, void*, void* out, int, int* count) {
    std::lock_guard lock(g_list->mutex);
    auto* status = static_cast<STATAPI_STATUS*>(out);
    status[0].status = d->foundBy == STATAPI_TRANSPORT_SNMP ? g_list->levels[d->ipAddress] : 4;
    *count = 1;
    return 0;
}

int listDeviceTrap(STATAPI_DEVICE*, void*, void*, void*, int, int*) {
    std::lock_guard lock(g_list->mutex);
    ++g_list->deviceTraps;
    return 0;
}

int listJobTrap(STATAPI_DEVICE*, void*, void*, void*, int, int*) {
    std::lock_guard lock(g_list->mutex);
    ++g_list->jobTraps;
    return 0;
}

// Products 0 to n-1; product 3 has no version and is not listed.
int listProducts(STATAPI_SUPPORTMODEL* out, int capacity, int* count) {
    *count = g_list->products;
    for (int i = 0; i < std::min(capacity, g_list->products); ++i) {
        out[i] = STATAPI_SUPPORTMODEL{};
        std::snprintf(out[i].displayText, sizeof out[i].displayText, "Orvalis MF%d", 4000 + i);
        if (i != 3) {
            std::strcpy(out[i].version, "1.02");
        }
    }
    return 0;
}

StatusCalls listCalls() {
    return {listInit, listSearch, listInfo, listStatus, listDeviceTrap, listJobTrap, listProducts};
}

// ---- helpers ----

bool writePicture(CWnd& window, const std::string& name) {
    const fs::path folder = ORVIA_PICTURES;
    fs::create_directories(folder);
    QPixmap picture = window.GetWidget()->grab();
    EXPECT_TRUE(picture.save(QString::fromStdString((folder / name).string()))) << name;
    const QImage image = picture.toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != image.pixel(0, 0)) {
                return true;
            }
        }
    }
    return false;
}

std::string text(CWnd* window) {
    CString t;
    window->GetWindowText(t);
    return std::string(LPCSTR(t));
}

std::string itemText(CWnd* dialog, int id) {
    return text(dialog->GetDlgItem(id));
}

// Types into whichever octet of the field has the focus, one key at a time.
void typeIntoField(CIpAddressEdit& field, const std::string& keys) {
    for (char c : keys) {
        int focused = field.current();
        for (int i = 0; i < 4; ++i) {
            if (field.octet(i)->m_focus) {
                focused = i;
            }
        }
        QTest::keyClick(field.octet(focused)->GetWidget(), c);
        QApplication::processEvents();
    }
}

void key(CIpAddressEdit& field, int i, Qt::Key k) {
    QTest::keyClick(field.octet(i)->GetWidget(), k);
    QApplication::processEvents();
}

std::array<std::string, 4> octets(CIpAddressEdit& field) {
    return {text(field.octet(0)), text(field.octet(1)), text(field.octet(2)), text(field.octet(3))};
}

void clearField(CIpAddressEdit& field) {
    for (int i = 0; i < 4; ++i) {
        field.octet(i)->SetWindowText("");
    }
}

void setField(CIpAddressEdit& field, const std::string& dotted) {
    clearField(field);
    std::size_t start = 0;
    for (int i = 0; i < 4 && start <= dotted.size(); ++i) {
        const std::size_t dot = dotted.find('.', start);
        field.octet(i)->SetWindowText(dotted.substr(start, dot - start).c_str());
        start = dot == std::string::npos ? dotted.size() + 1 : dot + 1;
    }
}

// Runs act once the dialog's window is shown (its modal loop then serves the test).
void whenShown(CDialog& dialog, std::function<void()> act) {
    orvia::testing::answerModalWhenShown(
        [act = std::move(act)](QWidget*) { act(); },
        [&dialog]() -> QWidget* { return dialog.m_hWnd ? dialog.GetWidget() : nullptr; });
}

class StatlistWindow : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::mfc::ensureMfc();
        orvia::testing::useFreshSysroot();
        m_folder = orvia::testing::makeTempDirectory("statlist-ui");
        std::ofstream(m_folder / "Statlist.ini")
            << "[Main]\nLanguage=StatlistEnu.ini\nManufacturer=Orvalis\nCompany=Arventa\n"
               "MutexName=StatlistWindowTest\nBroadCast=1\nRetry=0\n";
        fs::copy_file(orvia::testing::binDirectory() / "StatlistEnu.ini",
                      m_folder / "StatlistEnu.ini");
        m_fake.levels[address("10.0.0.2")] = 2;
        m_fake.levels[address("192.168.0.1")] = 5;
        g_list = &m_fake;
        orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return IDOK;
        });
    }
    void TearDown() override {
        orvia::mfc::setMessageBoxHook(nullptr);
        g_list = nullptr;
    }

    // Starts the program object with the fake service and a recording monitor starter; the
    // profile's search time-out of 1 s keeps the progress ticks short.
    void startApp(CSetupForDeviceMonitorApp& app) {
        StatlistProfile("Arventa").writeInt("SearchOption", "TimeOut", 1);
        app.setStatusCalls(listCalls());
        app.setProgramStarter([this](const fs::path& program, const std::vector<std::string>& a) {
            m_started.push_back({program.filename().string()});
            m_started.back().insert(m_started.back().end(), a.begin(), a.end());
            return true;
        });
        ASSERT_TRUE(app.start({}, m_folder.string()));
    }

    ListFake m_fake;
    fs::path m_folder;
    std::vector<std::string> m_boxes;
    std::vector<std::vector<std::string>> m_started;
};

} // namespace

TEST_F(StatlistWindow, AddressFieldTypingArrowsAndDisabling) {
    CSetupForDeviceMonitorApp app;
    startApp(app);
    ASSERT_TRUE(orvia::testing::pumpUntil([&] { return app.results().count() == 3; }, 60s));
    CSearchSettingDlg dialog(app, app.frame());
    bool checked = false;
    whenShown(dialog, [&] {
        CIpAddressEdit& f = dialog.m_rangeStart;
        // The fields are grey until the address list is searched.
        EXPECT_FALSE(f.octet(0)->IsWindowEnabled());
        dialog.CheckDlgButton(IDC_CHECK_IPRANGE, BST_CHECKED);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CHECK_IPRANGE, BN_CLICKED),
                           LPARAM(dialog.GetDlgItem(IDC_CHECK_IPRANGE)->m_hWnd));
        f.octet(0)->SetFocus();
        // "1 9 2 ." : the third digit moves on, the dot then finds an empty octet and is dropped.
        typeIntoField(f, "192.");
        EXPECT_EQ(octets(f), (std::array<std::string, 4>{"192", "", "", ""}));
        EXPECT_TRUE(f.octet(1)->m_focus);
        // A dot after a typed octet moves on.
        typeIntoField(f, "16.");
        EXPECT_TRUE(f.octet(2)->m_focus);
        // 300 shows 255 and stays in the octet.
        typeIntoField(f, "300");
        EXPECT_EQ(text(f.octet(2)), "255");
        EXPECT_TRUE(f.octet(2)->m_focus);
        // Left at the start of octet 2 moves to octet 1; Right at the end of octet 3 stays.
        f.octet(2)->SetSel(0, 0);
        key(f, 2, Qt::Key_Left);
        EXPECT_TRUE(f.octet(1)->m_focus);
        key(f, 1, Qt::Key_End);
        EXPECT_TRUE(f.octet(3)->m_focus);
        key(f, 3, Qt::Key_Right);
        EXPECT_TRUE(f.octet(3)->m_focus);
        key(f, 3, Qt::Key_Home);
        EXPECT_TRUE(f.octet(0)->m_focus);
        // Letters are dropped; a pasted "1.2" leaves 12.
        dialog.m_rangeEnd.octet(0)->SetFocus();
        typeIntoField(dialog.m_rangeEnd, "a");
        EXPECT_EQ(text(dialog.m_rangeEnd.octet(0)), "");
        dialog.m_rangeEnd.octet(3)->SetFocus();
        QApplication::clipboard()->setText("1.2");
        QTest::keyClick(dialog.m_rangeEnd.octet(3)->GetWidget(), Qt::Key_V, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(text(dialog.m_rangeEnd.octet(3)), "12");
        // The query with only the first octet typed.
        clearField(dialog.m_rangeEnd);
        dialog.m_rangeEnd.octet(0)->SetWindowText("10");
        std::array<BYTE, 4> o{9, 9, 9, 9};
        EXPECT_EQ(dialog.m_rangeEnd.GetOctets(o), 1);
        EXPECT_EQ(o, (std::array<BYTE, 4>{10, 0, 0, 0}));

        // The search-list switch on: range fields live, the single field grey; off: all grey.
        EXPECT_TRUE(f.octet(0)->IsWindowEnabled());
        EXPECT_FALSE(dialog.m_direct.octet(0)->IsWindowEnabled());
        EXPECT_TRUE(writePicture(dialog, "statlist_search_settings.png"));
        // Between two octets the field shows its dot: a pixel of the text's colour in the
        // separator's cell.
        {
            const QImage image = dialog.GetWidget()->grab().toImage();
            RECT left, right;
            f.octet(0)->GetWindowRect(&left);
            f.octet(1)->GetWindowRect(&right);
            dialog.ScreenToClient(&left);
            dialog.ScreenToClient(&right);
            int darkest = 255;
            for (int y = left.top; y < left.bottom; ++y) {
                for (int x = left.right; x < right.left; ++x) {
                    darkest = std::min(darkest, qGray(image.pixel(x, y)));
                }
            }
            EXPECT_LT(darkest, 128) << "the dot between the first two octets";
        }
        dialog.CheckDlgButton(IDC_CHECK_IPRANGE, BST_UNCHECKED);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CHECK_IPRANGE, BN_CLICKED),
                           LPARAM(dialog.GetDlgItem(IDC_CHECK_IPRANGE)->m_hWnd));
        for (int i = 0; i < 4; ++i) {
            EXPECT_FALSE(f.octet(i)->IsWindowEnabled()) << i;
            EXPECT_FALSE(f.octet(i)->GetWidget()->isEnabled()) << i;
        }
        EXPECT_FALSE(dialog.GetDlgItem(IDC_BUTTN_IPADD)->IsWindowEnabled());
        checked = true;
        dialog.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(checked);
    app.frame()->SendMessage(WM_CLOSE);
    app.ExitInstance();
}

TEST_F(StatlistWindow, SearchSettingsAddRulesClampsOkAndCancel) {
    CSetupForDeviceMonitorApp app;
    startApp(app);
    ASSERT_TRUE(orvia::testing::pumpUntil([&] { return app.results().count() == 3; }, 60s));
    StatlistProfile profile("Arventa");

    // Each row adds a range or an address (or, without a start, deletes the first row) and
    // names the message it must give, or none.
    struct Add {
        const char* name;
        bool range;
        const char* start;
        const char* end;
        const char* box;
        std::size_t rows;
    };
    const Add adds[] = {
        {"255 addresses", true, "192.168.0.1", "192.168.0.255", nullptr, 1},
        {"256 addresses", true, "192.168.0.0", "192.168.0.255", "range is over 255", 1},
        {"end below start", true, "10.0.0.9", "10.0.0.1", "range is over 255", 1},
        {"the same range again", true, "192.168.0.1", "192.168.0.255", "already added", 1},
        {"one more than 255 in all", false, "10.0.0.5", "", "Address is over 255", 1},
        {"delete the selected row", true, nullptr, nullptr, nullptr, 0},
        {"an empty last octet is 0", true, "10.0.0", "10.0.0.3", nullptr, 1},
        {"250 in all", true, "10.0.1.1", "10.0.1.246", nullptr, 2},
        {"six more", true, "10.0.2.1", "10.0.2.6", "Address is over 255", 2},
        {"five more", true, "10.0.2.1", "10.0.2.5", nullptr, 3},
        {"a single address already in a range", false, "10.0.0.2", "", "Address is over 255", 3},
    };
    CSearchSettingDlg dialog(app, app.frame());
    whenShown(dialog, [&] {
        auto click = [&](int id) {
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                               LPARAM(dialog.GetDlgItem(id)->m_hWnd));
            QApplication::processEvents();
        };
        dialog.CheckDlgButton(IDC_CHECK_IPRANGE, BST_CHECKED);
        click(IDC_CHECK_IPRANGE);
        auto* list = static_cast<CListCtrl*>(dialog.GetDlgItem(IDC_LISTB_SEARCHIP));
        for (const Add& a : adds) {
            SCOPED_TRACE(a.name);
            m_boxes.clear();
            if (!a.start) {
                click(IDC_BUTTN_IPDEL); // nothing selected: nothing deleted
                EXPECT_EQ(dialog.rows().size(), 1u);
                list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
                click(IDC_BUTTN_IPDEL);
                EXPECT_EQ(dialog.rows().size(), a.rows);
                continue;
            }
            const std::size_t before = dialog.rows().size();
            dialog.CheckDlgButton(IDC_RADIO_IPRANGE, a.range ? BST_CHECKED : BST_UNCHECKED);
            dialog.CheckDlgButton(IDC_RADIO_IPDIRECT, a.range ? BST_UNCHECKED : BST_CHECKED);
            click(a.range ? IDC_RADIO_IPRANGE : IDC_RADIO_IPDIRECT);
            setField(a.range ? dialog.m_rangeStart : dialog.m_direct, a.start);
            if (a.range) {
                setField(dialog.m_rangeEnd, a.end);
            }
            click(IDC_BUTTN_IPADD);
            if (a.box) {
                ASSERT_EQ(m_boxes.size(), 1u);
                EXPECT_NE(m_boxes[0].find(a.box), std::string::npos) << m_boxes[0];
                EXPECT_EQ(dialog.rows().size(), before);
            } else {
                EXPECT_TRUE(m_boxes.empty());
                EXPECT_EQ(dialog.rows().size(), a.rows);
            }
            EXPECT_EQ(list->GetItemCount(), int(dialog.rows().size()));
        }
        EXPECT_EQ(std::string(LPCSTR(list->GetItemText(0, 0))), "10.0.0.0");
        EXPECT_EQ(std::string(LPCSTR(list->GetItemText(0, 1))), "-");
        EXPECT_EQ(std::string(LPCSTR(list->GetItemText(0, 2))), "10.0.0.3");
        // The time-out edit: emptied shows 1 at once, 75 shows 60.
        dialog.m_timeOut.SetWindowText("");
        EXPECT_EQ(text(&dialog.m_timeOut), "1");
        dialog.m_timeOut.SetSel(0, -1);
        QTest::keyClicks(dialog.m_timeOut.GetWidget(), "75");
        EXPECT_EQ(text(&dialog.m_timeOut), "60");
        dialog.m_timeOut.SetWindowText("7");
        dialog.CheckDlgButton(IDC_RADIO_NOFILTER, BST_UNCHECKED);
        dialog.CheckDlgButton(IDC_RADIO_FILTER, BST_CHECKED);
        click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(profile.loadIpList(),
              (std::vector<std::string>{"10.0.0.0,10.0.0.3", "10.0.1.1,10.0.1.246",
                                        "10.0.2.1,10.0.2.5"}));
    EXPECT_EQ(profile.readInt("SearchOption", "TimeOut", 0), 7);
    EXPECT_EQ(profile.readInt("SearchOption", "Filter", 0), 1);
    EXPECT_EQ(profile.readInt("SearchOption", "IPSearch", 0), 1);
    EXPECT_EQ(app.GetSearchOptions().timeOut, 7);

    // Cancel after adding a row leaves the stored list as it was.
    CSearchSettingDlg again(app, app.frame());
    whenShown(again, [&] {
        EXPECT_EQ(again.rows().size(), 3u);
        EXPECT_EQ(itemText(&again, IDC_EDITB_TIMEOUT), "7");
        again.CheckDlgButton(IDC_RADIO_IPRANGE, BST_UNCHECKED);
        again.CheckDlgButton(IDC_RADIO_IPDIRECT, BST_CHECKED);
        again.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RADIO_IPDIRECT, BN_CLICKED),
                          LPARAM(again.GetDlgItem(IDC_RADIO_IPDIRECT)->m_hWnd));
        auto* list = static_cast<CListCtrl*>(again.GetDlgItem(IDC_LISTB_SEARCHIP));
        list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        again.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BUTTN_IPDEL, BN_CLICKED),
                          LPARAM(again.GetDlgItem(IDC_BUTTN_IPDEL)->m_hWnd));
        EXPECT_EQ(again.rows().size(), 2u);
        again.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    EXPECT_EQ(profile.loadIpList().size(), 3u);
    app.frame()->SendMessage(WM_CLOSE);
    app.ExitInstance();
}

TEST_F(StatlistWindow, MonitorSettingsShowClampAndStore) {
    m_fake.products = 25;
    StatlistProfile profile("Arventa");
    profile.writeInt("Setting", "Updatetime", 0);
    profile.writeInt("Setting", "ErrorBeep", 1);
    CSetupForDeviceMonitorApp app;
    startApp(app);
    ASSERT_TRUE(orvia::testing::pumpUntil([&] { return app.results().count() == 3; }, 60s));

    // Cancel after changing the check boxes stores nothing.
    {
        CStatwatchSettingDlg dialog(app, app.frame());
        whenShown(dialog, [&] {
            dialog.CheckDlgButton(IDC_CHBOX_BEEP, BST_UNCHECKED);
            dialog.EndDialog(IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(profile.readInt("Setting", "ErrorBeep", 0), 1);
    }
    CStatwatchSettingDlg dialog(app, app.frame());
    whenShown(dialog, [&] {
        // Updatetime 0 shows 1 at once.
        EXPECT_EQ(itemText(&dialog, IDC_EDITB_UPTIME), "1");
        // The program's icon, large and small, in the title.
        EXPECT_NE(dialog.GetIcon(TRUE), nullptr);
        EXPECT_EQ(dialog.GetIcon(FALSE), dialog.GetIcon(TRUE));
        EXPECT_FALSE(dialog.GetWidget()->windowIcon().isNull());
        EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_CHBOX_BEEP), UINT(BST_CHECKED));
        // 25 products asked twice; the one without a version is not listed.
        auto* list = static_cast<CListCtrl*>(dialog.GetDlgItem(IDC_LISTV_SUPPORT));
        EXPECT_EQ(list->GetItemCount(), 24);
        EXPECT_EQ(std::string(LPCSTR(list->GetItemText(23, 0))), "Orvalis MF4024");
        EXPECT_EQ(std::string(LPCSTR(list->GetItemText(23, 1))), "1.02");
        EXPECT_TRUE(writePicture(dialog, "statlist_monitor_settings.png"));
        // Typed letters are dropped; 99 shows 60.
        dialog.m_interval.SetSel(0, -1);
        QTest::keyClicks(dialog.m_interval.GetWidget(), "x99");
        EXPECT_EQ(itemText(&dialog, IDC_EDITB_UPTIME), "60");
        dialog.m_interval.SetWindowText("15");
        dialog.CheckDlgButton(IDC_CHBOX_POPUP, BST_UNCHECKED);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                           LPARAM(dialog.GetDlgItem(IDOK)->m_hWnd));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(profile.readInt("Setting", "Updatetime", 0), 15);
    EXPECT_EQ(profile.readInt("Setting", "ErrorPopup", 1), 0);
    EXPECT_EQ(profile.readInt("Setting", "ErrorBeep", 0), 1);
    EXPECT_EQ(profile.readInt("Setting", "SimpleView", 0), 1);
    app.frame()->SendMessage(WM_CLOSE);
    app.ExitInstance();
}

TEST_F(StatlistWindow, MainWindowListsSortsOpensRefreshesAndKeepsItsToolbar) {
    CSetupForDeviceMonitorApp app;
    startApp(app);
    CMainFrame* frame = app.frame();
    ASSERT_NE(frame, nullptr);
    CListCtrl& list = frame->view().list();
    ASSERT_TRUE(orvia::testing::pumpUntil([&] { return list.GetItemCount() == 3; }, 60s));
    EXPECT_EQ(frame->statusText(), "3 Devices are found.");
    EXPECT_FALSE(frame->openEnabled()); // nothing selected yet

    // The pointer on a toolbar button: the tooltip table's text on the bar, the command's
    // prompt in the status line; off the buttons the status line is empty.
    CToolBar& bar = frame->toolbar();
    const struct {
        UINT command;
        const char *tip, *prompt;
    } hovered[] = {
        {IDM_OPENAPP, "Open Device Monitor", "Open Device Monitor."},
        {IDM_SEARCHSETTING, "Search Settings", "Sets up for searching condition."},
        {IDM_SEARCH, "Search", "Searches for devices."},
        {IDM_REFRESH, "Refresh", "Refreshes the contents of the current window."},
    };
    for (const auto& h : hovered) {
        SCOPED_TRACE(h.tip);
        const int index = bar.CommandToIndex(h.command);
        ASSERT_GE(index, 0);
        RECT r{};
        bar.GetItemRect(index, &r);
        QTest::mouseMove(bar.GetWidget(), QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        QApplication::processEvents();
        EXPECT_EQ(bar.GetHotButton(), index);
        EXPECT_EQ(bar.GetWidget()->toolTip().toStdString(), h.tip);
        EXPECT_EQ(frame->statusText(), h.prompt);
    }
    bar.SetHotButton(-1);
    EXPECT_EQ(frame->statusText(), "");

    // The pointer on an item of the open "Device" menu: its prompt in the status line; the
    // menu closed: the idle prompt again.
    auto* menuBar = frame->GetWidget()->findChild<QMenuBar*>();
    ASSERT_TRUE(menuBar);
    QMenu* device = menuBar->actions()[0]->menu();
    ASSERT_TRUE(device);
    device->popup(frame->GetWidget()->mapToGlobal(QPoint(0, GetSystemMetrics(SM_CYMENU))));
    QApplication::processEvents();
    ASSERT_EQ(GetMenuItemID(::GetSubMenu(::GetMenu(frame->m_hWnd), 0), 3), UINT(IDM_SEARCH));
    QAction* search = device->actions().value(3);
    ASSERT_TRUE(search);
    QTest::mouseMove(device, device->actionGeometry(search).center());
    QApplication::processEvents();
    EXPECT_EQ(frame->statusText(), "Searches for devices.");
    device->hide();
    ASSERT_TRUE(orvia::testing::pumpUntil([&] { return frame->statusText().empty(); }));
    auto cell = [&](int row, int column) {
        return std::string(LPCSTR(list.GetItemText(row, column)));
    };
    EXPECT_EQ(cell(0, kModel), "Orvalis MF4250");
    EXPECT_EQ(cell(0, kDevice), "Lobby");
    EXPECT_EQ(cell(0, kInterface), "Network");
    EXPECT_EQ(cell(0, kAddress), "192.168.0.1"); // in the order the service found them
    EXPECT_EQ(cell(0, kStatus), "Error");
    EXPECT_EQ(cell(1, kAddress), "10.0.0.2");
    EXPECT_EQ(cell(1, kStatus), "Ready");
    EXPECT_EQ(cell(2, kInterface), "USB001 (Office MF)");
    EXPECT_EQ(cell(2, kAddress), "--");
    EXPECT_EQ(cell(2, kStatus), "Warning");

    // The interface heading sorts by text from high to low: the USB row first; the address
    // heading by number, network rows first; again reverses.
    frame->view().SortBy(kInterface);
    EXPECT_EQ(cell(0, kInterface), "USB001 (Office MF)");
    frame->view().SortBy(kAddress);
    EXPECT_EQ(cell(0, kAddress), "10.0.0.2");
    EXPECT_EQ(cell(1, kAddress), "192.168.0.1");
    frame->view().SortBy(kAddress);
    EXPECT_EQ(cell(0, kAddress), "--");
    EXPECT_EQ(cell(2, kAddress), "10.0.0.2");
    EXPECT_TRUE(writePicture(*frame, "statlist_frame.png"));

    // Open a network row: its traps are asked for, then the monitor starts; a USB row starts
    // its monitor only.
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_TRUE(frame->openEnabled());
    frame->SendMessage(WM_COMMAND, IDM_OPENAPP);
    list.SetItemState(2, 0, LVIS_SELECTED);
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    frame->SendMessage(WM_COMMAND, IDM_OPENAPP);
    EXPECT_EQ(m_fake.deviceTraps, 1);
    EXPECT_EQ(m_fake.jobTraps, 1);
    ASSERT_EQ(m_started.size(), 2u);
    EXPECT_EQ(m_started[0],
              (std::vector<std::string>{"statwatch", "-MODEL\"Orvalis MF4250\"", "-IP10.0.0.2",
                                        "-IFSNMP", "-ID1.3.6.1.4.1.3471.1.4250"}));
    EXPECT_EQ(m_started[1],
              (std::vector<std::string>{"statwatch", "-MODEL\"Orvalis MF300\"", "-IFUSB",
                                        "-DRV\"Office MF\"", "-PORTUSB001"}));

    // Refresh: a device that no longer answers shows "No Response".
    {
        std::lock_guard lock(m_fake.mutex);
        m_fake.levels[address("10.0.0.2")] = 0;
    }
    frame->SendMessage(WM_COMMAND, IDM_REFRESH);
    EXPECT_EQ(cell(2, kStatus), "No Response");
    EXPECT_EQ(cell(2, kModel), "Orvalis MF4250");

    // Abort while the search runs: the window waits for it without blocking, the list stays
    // empty and the status line says so.
    m_fake.holdSearch = true;
    bool aborted = false;
    auto searching = []() -> QWidget* {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->windowTitle() == "Searching Devices") {
                return w;
            }
        }
        return nullptr;
    };
    orvia::testing::answerModalWhenShown(
        [&](QWidget* abort) {
            fs::create_directories(ORVIA_PICTURES);
            EXPECT_TRUE(abort->grab().save(ORVIA_PICTURES "/statlist_searching.png"));
            HWND dialog = orvia::mfc::hwndOfWidget(abort);
            ASSERT_NE(dialog, nullptr);
            ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            QApplication::processEvents();
            CWnd* wnd = CWnd::FromHandle(dialog);
            EXPECT_EQ(itemText(wnd, IDC_LABEL_SEARCHINGMSG), "Canceling search...");
            EXPECT_FALSE(wnd->GetDlgItem(IDCANCEL)->IsWindowEnabled());
            aborted = true;
            m_fake.holdSearch = false;
        },
        searching);
    frame->SendMessage(WM_COMMAND, IDM_SEARCH);
    EXPECT_TRUE(aborted);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(frame->statusText(), "Search canceled.");

    // Small icons; the mode and placement are kept at close.
    frame->SendMessage(WM_COMMAND, IDM_SMALL_ICON);
    EXPECT_TRUE(frame->isChecked(IDM_SMALL_ICON));
    EXPECT_FALSE(frame->isChecked(IDM_BIG_ICON));
    frame->SendMessage(WM_COMMAND, IDM_NO_ICON);
    EXPECT_TRUE(frame->isChecked(IDM_NO_ICON));
    frame->SendMessage(WM_COMMAND, IDM_SMALL_ICON);
    frame->MoveWindow(40, 50, 700, 400);
    frame->SendMessage(WM_CLOSE);
    StatlistProfile profile("Arventa");
    EXPECT_EQ(profile.readInt("MonitorSetting", "ToolBar", 0), 2);
    EXPECT_EQ(profile.readInt("MonitorSetting", "FrameWidth", 0), 700);
    EXPECT_EQ(profile.readInt("MonitorSetting", "FrameHeight", 0), 400);
    EXPECT_GT(profile.readInt("MonitorSetting", "ColumnWidth0", 0), 0);
    app.ExitInstance();
}

// The program itself: "-REGIST" without watched devices shows the list; a second start brings
// the first to the front and ends; the suite's stop broadcast ends it when the low word of
// lParam is 1, and only then.
TEST(StatlistProgram, SecondStartHandsOverAndTheStopBroadcastEndsIt) {
    orvia::mfc::ensureMfc();
    const fs::path sysroot = orvia::testing::useFreshSysroot();
    const fs::path folder = orvia::testing::makeTempDirectory("statlist-program");
    fs::copy_file(orvia::testing::binDirectory() / "statlist", folder / "statlist");
    fs::copy_file(orvia::testing::binDirectory() / "StatlistEnu.ini", folder / "StatlistEnu.ini");
    // No broadcast and no address list: the search asks the printer ports only.
    std::ofstream(folder / "Statlist.ini") << "[Main]\nLanguage=StatlistEnu.ini\nCompany=Arventa\n"
                                              "MutexName=StatlistProgramTest\nBroadCast=0\n";
    orvia::testing::ChildOptions options;
    options.environment = {"ORVIA_SYSROOT=" + sysroot.string(),
                           "LD_LIBRARY_PATH=" + orvia::testing::binDirectory().string()};
    options.outputFile = folder / "first.log";
    // "-REGIST" with an empty watch list starts nothing and shows the list as usual.
    orvia::testing::ChildProcess first((folder / "statlist").string(), {"-REGIST"}, options);
    HWND window = nullptr;
    ASSERT_TRUE(orvia::testing::pumpUntil(
        [&] { return (window = FindWindow("StatlistProgramTest", nullptr)) != nullptr; }, 60s))
        << first.output();

    options.outputFile = folder / "second.log";
    orvia::testing::ChildProcess second((folder / "statlist").string(), {}, options);
    std::optional<int> code;
    EXPECT_TRUE(
        orvia::testing::pumpUntil([&] { return (code = second.waitExit(0ms)).has_value(); }, 60s));
    EXPECT_EQ(code, 0);

    const UINT command = RegisterWindowMessage("Tvk command message");
    for (auto [wParam, lParam] : {std::pair<WPARAM, LPARAM>{1, 0x00010002}, {2, 1}}) {
        PostMessage(window, command, wParam, lParam);
    }
    // A message the window answers after those shows that they were taken and ignored.
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeout(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 30000, &answer));
    EXPECT_FALSE(first.waitExit(0ms).has_value());
    PostMessage(window, command, 1, 0x00020001);
    EXPECT_EQ(first.waitExit(60s), 0) << first.output();
}

namespace {

std::vector<std::pair<std::string, UINT>> g_helpOpened;

HWND recordHtmlHelp(HWND, const char* file, UINT command, DWORD_PTR) {
    if (file) { // the viewer's own start and end name no file
        g_helpOpened.emplace_back(file, command);
    }
    return nullptr;
}

BOOL recordWinHelp(HWND, const char* file, UINT command, DWORD_PTR) {
    if (file) {
        g_helpOpened.emplace_back(file, command);
    }
    return TRUE;
}

} // namespace

// The toolbar mode a start finds in the profile, help from whichever help file is there (the
// compiled one first), and the about box's version line.
// The toolbar dragged by its gripper as a user drags it: let go near an edge it docks there
// (a column at a side, the list beside it), elsewhere it floats in a window of its own whose
// buttons still reach the frame, and the View commands resize or hide that window.
TEST_F(StatlistWindow, ToolbarDocksAtAnySideAndFloats) {
    CSetupForDeviceMonitorApp app;
    startApp(app);
    CMainFrame* frame = app.frame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(orvia::testing::pumpUntil([&] { return app.results().count() == 3; }, 60s));
    CToolBar& bar = frame->toolbar();
    auto press = [&](QEvent::Type type, POINT at, Qt::MouseButtons held) {
        QWidget* w = bar.GetWidget();
        const QPointF local(at.x, at.y);
        QMouseEvent e(type, local, w->mapToGlobal(local), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        QApplication::processEvents();
    };
    auto dragTo = [&](POINT frameClient) {
        const RECT g = bar.GetGripperRect();
        ASSERT_GT(g.right, g.left);
        press(QEvent::MouseButtonPress, POINT{(g.left + g.right) / 2, (g.top + g.bottom) / 2},
              Qt::LeftButton);
        POINT at = frameClient;
        ::ClientToScreen(frame->m_hWnd, &at);
        ::ScreenToClient(bar.m_hWnd, &at);
        press(QEvent::MouseButtonRelease, at, Qt::NoButton);
    };
    auto listRect = [&] {
        RECT r{};
        ::GetWindowRect(frame->view().list().m_hWnd, &r);
        return r;
    };
    RECT client{};
    ::GetClientRect(frame->m_hWnd, &client);
    EXPECT_EQ(bar.GetDockBarID(), AFX_IDW_DOCKBAR_TOP);
    const RECT before = listRect();
    RECT placed{};

    dragTo(POINT{4, client.bottom / 3});
    EXPECT_EQ(bar.GetDockBarID(), AFX_IDW_DOCKBAR_LEFT);
    bar.GetWindowRect(&placed);
    EXPECT_GT(placed.bottom - placed.top, placed.right - placed.left);
    EXPECT_GE(listRect().left, placed.right);
    EXPECT_LT(listRect().top, before.top); // the list has the top of the window now

    dragTo(POINT{client.right / 2, client.bottom / 2});
    ASSERT_TRUE(bar.IsFloating());
    const HWND floating = ::GetParent(bar.m_hWnd);
    ASSERT_NE(floating, frame->m_hWnd);
    EXPECT_FALSE(GetWindowLongPtr(floating, GWL_STYLE) & WS_CHILD);
    EXPECT_EQ(listRect().left, before.left);
    EXPECT_LT(listRect().top, before.top);
    // Refresh on the floating bar reaches the frame: a device that stopped answering says so.
    {
        std::lock_guard lock(m_fake.mutex);
        m_fake.levels[address("10.0.0.2")] = 0;
    }
    RECT button{};
    bar.GetItemRect(bar.CommandToIndex(IDM_REFRESH), &button);
    const POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    press(QEvent::MouseButtonPress, centre, Qt::LeftButton);
    press(QEvent::MouseButtonRelease, centre, Qt::NoButton);
    CListCtrl& list = frame->view().list();
    std::string answer;
    for (int row = 0; row < list.GetItemCount(); ++row)
        if (std::string(LPCSTR(list.GetItemText(row, kAddress))) == "10.0.0.2")
            answer = LPCSTR(list.GetItemText(row, kStatus));
    EXPECT_EQ(answer, "No Response");
    // Small icons: the floating window shrinks; None hides it, Large shows it again.
    RECT large{};
    ::GetWindowRect(floating, &large);
    frame->SendMessage(WM_COMMAND, IDM_SMALL_ICON);
    RECT small{};
    ::GetWindowRect(floating, &small);
    EXPECT_LT(small.bottom - small.top, large.bottom - large.top);
    EXPECT_EQ(small.left, large.left);
    frame->SendMessage(WM_COMMAND, IDM_NO_ICON);
    EXPECT_FALSE(::IsWindowVisible(floating));
    EXPECT_TRUE(frame->isChecked(IDM_NO_ICON));
    frame->SendMessage(WM_COMMAND, IDM_BIG_ICON);
    EXPECT_TRUE(::IsWindowVisible(floating));
    EXPECT_TRUE(bar.IsFloating());

    // Onto the right edge: docked there in a column, its floating window gone.
    dragTo(POINT{client.right - 4, client.bottom / 3});
    EXPECT_EQ(bar.GetDockBarID(), AFX_IDW_DOCKBAR_RIGHT);
    EXPECT_EQ(::GetParent(bar.m_hWnd), frame->m_hWnd);
    EXPECT_FALSE(::IsWindow(floating));
    bar.GetWindowRect(&placed);
    EXPECT_LE(listRect().right, placed.left);

    // The keyboard in the open "View" menu: Down twice passes the ToolBar submenu and the
    // separator to Refresh, whose prompt the status line shows.
    auto* menuBar = frame->GetWidget()->findChild<QMenuBar*>();
    ASSERT_TRUE(menuBar);
    QMenu* view = menuBar->actions()[1]->menu();
    ASSERT_TRUE(view);
    view->popup(frame->GetWidget()->mapToGlobal(QPoint(0, GetSystemMetrics(SM_CYMENU))));
    QApplication::processEvents();
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(frame->statusText(), "Refreshes the contents of the current window.");
    view->hide();
    ASSERT_TRUE(orvia::testing::pumpUntil([&] { return frame->statusText().empty(); }));
    frame->SendMessage(WM_CLOSE);
    app.ExitInstance();
}

TEST_F(StatlistWindow, ToolbarModeAtStartHelpAndVersion) {
    struct Case {
        int stored;
        int mode;
        UINT checked;
    };
    for (const Case& c :
         {Case{1, CMainFrame::kLarge, IDM_BIG_ICON}, Case{2, CMainFrame::kSmall, IDM_SMALL_ICON},
          Case{0, CMainFrame::kNone, IDM_NO_ICON}}) {
        SCOPED_TRACE(c.stored);
        StatlistProfile("Arventa").writeInt("MonitorSetting", "ToolBar", c.stored);
        CSetupForDeviceMonitorApp app;
        startApp(app);
        CMainFrame* frame = app.frame();
        EXPECT_EQ(frame->toolbarMode(), c.mode);
        EXPECT_TRUE(frame->isChecked(c.checked));
        EXPECT_EQ(frame->toolbarVisible(), c.mode != CMainFrame::kNone);
        ASSERT_TRUE(orvia::testing::pumpUntil([&] { return app.results().count() == 3; }, 60s));
        if (c.stored == 1) {
            // This test program carries version 1.3; the language file says 1.00.
            EXPECT_EQ(app.GetVersionText(), "Version 1.3(1.3.1.00)");
            const orvia::common::HelpSystem recorder{recordHtmlHelp, recordWinHelp};
            orvia::common::SetHelpSystem(&recorder);
            EXPECT_FALSE(frame->helpAvailable());
            std::ofstream(m_folder / "Statlist.hlp") << "help";
            EXPECT_TRUE(frame->helpAvailable());
            frame->SendMessage(WM_COMMAND, IDM_HELP);
            std::ofstream(m_folder / "Statlist.chm") << "help";
            frame->SendMessage(WM_COMMAND, IDM_HELP);
            orvia::common::SetHelpSystem(nullptr);
            ASSERT_EQ(g_helpOpened.size(), 2u);
            EXPECT_EQ(fs::path(g_helpOpened[0].first).filename(), "Statlist.hlp");
            EXPECT_EQ(g_helpOpened[0].second, UINT(HELP_FINDER));
            EXPECT_EQ(fs::path(g_helpOpened[1].first).filename(), "Statlist.chm");
            EXPECT_EQ(g_helpOpened[1].second, UINT(HH_DISPLAY_TOPIC));
        }
        frame->SendMessage(WM_CLOSE);
        app.ExitInstance();
    }
}
