// The main frame: creation, layout, the notices of linkhost and of a second instance, the
// transfer worker's requests and log changes, the tray icon and the close procedure.
#include "fax/telesend/main_frame.h"

#include "fax/telesend/help_topics.h"

#include "fax/app/log_list_model.h"
#include "fax/app/printer_queue.h"
#include "fax/engine/fax_device.h"
#include "fax/telesend/frame_keys.h"
#include "fax/telesend/log_command_set.h"
#include "fax/telesend/log_tree_view.h"
#include "fax/telesend/telesend_app.h"
#include "fax/telesend/telesend_view.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/mfc/menu.h"
#include "platform/mfc/mouse.h"
#include "platform/mfc/resources.h"
#include "platform/window/message.h"
#include "platform/window/remote_messages.h"

#include <algorithm>
#include <cstring>
#include <span>

using namespace orvia::faxapp;
using namespace orvia::faxengine;

namespace {

// What the worker thread hands the user-interface thread.
constexpr UINT WM_TELESEND_WORKER_MESSAGE = 0x7F00;
// The lParam owns a DatabaseErrorReport on the heap: the handler deletes it, or the sender does
// when the post fails.
constexpr UINT WM_TELESEND_DATABASE_ERROR = 0x7F01;
// The lParam owns a DocumentToShow under the same rule.
constexpr UINT WM_TELESEND_SHOW_DOCUMENT = 0x7F02;
// The worker asks for the settings as they are now (the record comes back in the data area).
constexpr UINT WM_TELESEND_READ_SETTINGS = 0x7F03;

constexpr UINT SC_MINIMIZE_COMMAND = 0xF020;
constexpr UINT SC_CLOSE_COMMAND = 0xF060;
constexpr UINT kStatusTimer = 1;
constexpr UINT kStatusTimerMs = 500;
constexpr UINT kTitleText = 128, kToolBarText = 1550, kCloseCaption = 2403;
constexpr UINT kOutboxQuestion = 16603, kTransferQuestion = 16604;
constexpr UINT kSendingWaitText = 16013, kSendingText = 16400, kReceivingText = 16401;
constexpr UINT kTreeWidthText = 8069, kListFontText = 8600;
constexpr UINT kTrayMenu = 7908;
constexpr int kSettingStartWinType = 21;
constexpr int kSettingLogX = 100, kSettingLogY = 101, kSettingLogW = 102, kSettingLogH = 103;
constexpr LPARAM kTrayDoubleClick = 0x203, kTrayRightDown = 0x204, kTrayRightUp = 0x205;

// Pane 0 takes the prompts, pane 1 the transfer state, pane 2 the row count and pane 3 the count
// from NonZeroRows. UpdateStatusPanes and SetStatusText address them by these positions.
const UINT kIndicators[] = {ID_SEPARATOR, 6637, 6620, 6621};
const UINT kToolbarButtons[] = {kCmdShowSent, kCmdShowReceived, kCmdShowOutbox};
// In the order of kToolbarButtons: the picture at position i belongs to the button at position i.
const UINT kToolbarPictures[] = {3889, 3887, 3890};

struct DatabaseErrorReport {
    int context;
    long number;
    std::string text;
};
struct DocumentToShow {
    std::string viewer, path;
};

// MainFolderOf is applied first, so a result folder that it maps to a log gets that log's menu
// bar. The 8000 root and the result root share menu 130; 0 means that the present bar stays.
int menuOfFolder(int folder) {
    switch (MainFolderOf(folder)) {
    case kFolderSent:
        return 7900;
    case kFolderOutbox:
        return 7902;
    case kFolderReceived:
        return 7903;
    default:
        return folder == 8000 || folder == kFolderFoundRoot ? 130 : 0;
    }
}

} // namespace

// Notices of other processes, requests of the transfer worker and the user's own commands meet in
// this map, and their handlers run on the user-interface thread, which owns the panes and the
// settings record. The first matching entry wins, so the single commands must stand before the
// range 7003 to 7023, which spans some of them.
BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_DESTROY()
ON_WM_CLOSE()
ON_WM_TIMER()
ON_MESSAGE(WM_FAXNOTICE_RECEIVE, OnFaxNoticeReceive)
ON_MESSAGE(WM_FAXNOTICE_SENDRESULT, OnFaxNoticeSendResult)
ON_MESSAGE(WM_PCFAX_CHECK_SENDING, OnCheckSending)
ON_MESSAGE(orvia::telesend::WM_PCFAX_INSTANCE_COMMAND, OnInstanceCommand)
ON_MESSAGE(orvia::telesend::WM_PCFAX_INSTANCE_ACTIVATE, OnInstanceActivate)
ON_MESSAGE(WM_PCFAX_LOG_CHANGED, OnLogChanged)
ON_MESSAGE(WM_PCFAX_TRANSFER_REQUEST, OnTransferRequest)
ON_MESSAGE(WM_PCFAX_TRAYNOTIFY, OnTrayNotify)
ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopup)
ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
ON_MESSAGE(WM_SYSCOMMAND, OnSysCommand)
ON_MESSAGE(WM_TELESEND_WORKER_MESSAGE, OnWorkerMessage)
ON_MESSAGE(WM_TELESEND_DATABASE_ERROR, OnWorkerDatabaseError)
ON_MESSAGE(WM_TELESEND_SHOW_DOCUMENT, OnWorkerShowDocument)
ON_MESSAGE(WM_TELESEND_READ_SETTINGS, OnReadSettings)
ON_COMMAND(kCmdShowSent, OnShowSent)
ON_COMMAND(kCmdShowReceived, OnShowReceived)
ON_COMMAND(kCmdShowOutbox, OnShowOutbox)
ON_COMMAND(kCmdExit, OnExit)
ON_COMMAND(kCmdTrayExit, OnExit)
ON_COMMAND(kCmdTrayShow, OnTrayShow)
ON_COMMAND(kCmdTrayStartAtLogOn, OnTrayStartAtLogOn)
ON_COMMAND(kCmdAbout, OnAbout)
ON_COMMAND_RANGE(7003, 7023, OnLogCommand)
ON_MESSAGE(WM_HELP, OnHelpInfo)
ON_COMMAND(orvia::telesend::kHelpCommand, OnHelp)
ON_COMMAND(orvia::telesend::kHelpFinderCommand, OnHelpFinder)
ON_COMMAND(orvia::telesend::kContextHelpCommand, OnContextHelp)
END_MESSAGE_MAP()

CMainFrame::CMainFrame(CTelesendApp& app) : m_app(app), m_uiThread(GetCurrentThreadId()) {}

// Defaulted here, where the view and tree classes are complete, as unique_ptr needs to delete
// them.
CMainFrame::~CMainFrame() = default;

int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
    // Other processes send these with numbers only: linkhost's notices, a second instance's.
    // They are taken from the moment the frame can be found, which is as soon as its creation
    // ends: linkhost sends a device's notice the moment it finds the frame, and one the frame
    // does not take yet is refused and lost. Taken notices wait in the queue until the frame
    // is made and its transfer runs.
    for (UINT msg :
         {WM_FAXNOTICE_RECEIVE, WM_FAXNOTICE_SENDRESULT, WM_PCFAX_CHECK_SENDING,
          orvia::telesend::WM_PCFAX_INSTANCE_COMMAND, orvia::telesend::WM_PCFAX_INSTANCE_ACTIVATE})
        orvia::window::acceptRemoteMessage(m_hWnd, msg);
    return CFrameWnd::OnCreate(cs);
}

BOOL CMainFrame::CreateFrame() {
    // The frame class under the name linkhost and a second instance look for.
    WNDCLASS wc{};
    // The framework's own frame class is copied, so the new class differs from it in the name
    // alone.
    if (!GetClassInfo(nullptr, "AfxFrameOrView", &wc))
        return FALSE;
    wc.lpszClassName = kTelesendFrameClass;
    RegisterClass(&wc);
    PCFAXSETTINGS* settings = m_app.LoadSettings();
    RECT place = rectDefault;
    // A stored width of 0 means that no place was saved. Otherwise the right edge is left plus
    // width, so x 100 and width 600 give 700; OnDestroy stores the same four values.
    if (settings->nLogW != 0)
        place = RECT{settings->nLogX, settings->nLogY, settings->nLogX + settings->nLogW,
                     settings->nLogY + settings->nLogH};
    const std::string title = CTelesendApp::LoadText(kTitleText);
    // The title is the text before the first newline; a text without one is used whole.
    if (!Create(kTelesendFrameClass, title.substr(0, title.find('\n')).c_str(), WS_OVERLAPPEDWINDOW,
                place))
        return FALSE;
    // Shift+F1 (which the keyboard filter lets through, as all F1 keys) starts pointer help.
    const ACCEL keys[] = {{FVIRTKEY | FSHIFT, VK_F1, WORD(orvia::telesend::kContextHelpCommand)}};
    LoadAccelTable(keys, int(std::size(keys)));

    if (!m_toolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP) ||
        !m_toolBar.SetButtons(kToolbarButtons, int(std::size(kToolbarButtons))))
        return FALSE;
    m_toolBar.SetWindowText(CTelesendApp::LoadText(kToolBarText).c_str());
    // The folders' own pictures on their buttons.
    m_toolImages.Create(16, 16, ILC_MASK | ILC_COLOR24, 3, 0);
    // Magenta (255, 0, 255) is the mask colour, so pixels of that colour are not drawn.
    for (UINT picture : kToolbarPictures) {
        CBitmap bitmap;
        if (bitmap.Attach(LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(picture))))
            m_toolImages.Add(&bitmap, RGB(255, 0, 255));
    }
    m_toolBar.SetImageList(&m_toolImages);
    if (!m_statusBar.Create(this) ||
        !m_statusBar.SetIndicators(kIndicators, int(std::size(kIndicators))))
        return FALSE;

    if (!m_splitter.CreateStatic(this, 1, 2))
        return FALSE;
    // The view comes first because the tree keeps a reference to it; SetTree then closes the
    // circle. Both objects must exist before the splitter creates their windows.
    m_view = std::make_unique<CTelesendView>(m_app, *this);
    m_tree = std::make_unique<CFaxLogTreeView>(*this, *m_view);
    m_view->SetTree(m_tree.get());
    // A text that is no number reads as 0, and a width under 40 is raised to 40: "25" gives 40,
    // "180" gives 180.
    const int treeWidth = std::max(40, std::atoi(CTelesendApp::LoadText(kTreeWidthText).c_str()));
    if (!m_splitter.CreateView(0, 0, m_tree.get(), SIZE{treeWidth, 100}) ||
        !m_splitter.CreateView(0, 1, m_view.get(), SIZE{300, 300}))
        return FALSE;
    // Possible only now, since it reads the resolution from the view's window and sets the font on
    // both panes.
    SetListFont();
    ShowFolderMenus();
    RecalcLayout();

    // A transfer that cannot start makes the whole creation fail, before the tree gets its items
    // and reads their counts.
    if (!m_view->StartTransfer())
        return FALSE;
    m_tree->OnInitialUpdate();
    m_view->OnInitialUpdate();
    // The folder shown last, when it was one of the three logs.
    const int last = settings->nTreeSelItem;
    // The root or a result folder selects nothing here. For one of the logs, the selection raises
    // the tree's notice, which fills the list.
    if (last == kFolderSent || last == kFolderReceived || last == kFolderOutbox)
        m_tree->SelectFolder(last);
    SetTimer(kStatusTimer, kStatusTimerMs);
    return TRUE;
}

void CMainFrame::SetListFont() {
    // "Face\nPoints" at the list pane's resolution.
    const std::string text = CTelesendApp::LoadText(kListFontText);
    // Without a newline the face stays empty and the whole text is read as the point size.
    const std::size_t cut = text.find('\n');
    const std::string face = cut == std::string::npos ? std::string() : text.substr(0, cut);
    const int points = std::atoi(cut == std::string::npos ? text.c_str() : text.c_str() + cut + 1);
    HDC dc = ::GetDC(m_view->m_hWnd);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ::ReleaseDC(m_view->m_hWnd, dc);
    LOGFONT font{};
    // A negative height asks for the height of the characters without internal leading. At 96 dots
    // per inch, 9 points give 96 * 9 / -72 = -12.
    font.lfHeight = dpi * points / -72;
    font.lfWeight = 400;
    font.lfCharSet = 1;
    font.lfOutPrecision = 2;
    font.lfClipPrecision = 1;
    std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", face.c_str());
    // With 0 points the panes keep the font they have. The controls hold only a handle, so the
    // font must be a member that outlives this call.
    if (points > 0 && m_listFont.CreateFontIndirect(&font)) {
        m_view->GetListCtrl().SetFont(&m_listFont);
        m_tree->GetTreeCtrl().SetFont(&m_listFont);
    }
}

// The handle is published whatever show says, so a window that starts hidden is published too.
void CMainFrame::ActivateFrame(int show) {
    m_app.Instance().Publish(m_hWnd);
    ShowWindow(show);
}

void CMainFrame::RecalcLayout() {
    // Size messages come during creation, before the bars and the splitter have windows.
    // CreateFrame calls this again once they exist.
    if (!m_splitter.m_hWnd || !m_statusBar.m_hWnd || !m_toolBar.m_hWnd)
        return;
    RECT client{};
    GetClientRect(&client);
    const int bar = m_statusBar.Height();
    m_statusBar.MoveWindow(0, int(client.bottom) - bar, int(client.right), bar);
    const CSize tools = m_toolBar.CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK);
    m_toolBar.MoveWindow(0, 0, int(client.right), int(tools.cy));
    // The splitter gets what the bars leave: a client height of 600 with 28 for the tools and 20
    // for the status bar gives 552 from y = 28. A window lower than both bars gives 0, not a
    // negative height.
    m_splitter.MoveWindow(0, int(tools.cy), int(client.right),
                          std::max(0, int(client.bottom) - bar - int(tools.cy)));
    m_splitter.RecalcLayout();
}

void CMainFrame::OnSize(UINT, int, int) {
    RecalcLayout();
}

// A help context that is set goes before the folder shown. Folder 0 stands in while there is no
// tree yet.
DWORD CMainFrame::HelpTopic() const {
    if (m_helpContext != 0)
        return orvia::telesend::kHelpTopicBase + DWORD(m_helpContext);
    return orvia::telesend::FolderHelpTopic(m_tree ? m_tree->CurrentFolder() : 0);
}

LRESULT CMainFrame::OnHelpInfo(WPARAM, LPARAM) {
    orvia::telesend::ShowHelpTopic(m_hWnd, HelpTopic());
    return 0;
}

void CMainFrame::OnHelp() {
    orvia::telesend::ShowHelpTopic(m_hWnd, HelpTopic());
}

void CMainFrame::OnHelpFinder() {
    orvia::telesend::ShowHelpTopic(m_hWnd, orvia::telesend::kMainWindowTopic);
}

BOOL CMainFrame::PreTranslateMessage(MSG* msg) {
    // While the pointer asks for help the frame's own mode handles the keys (Escape ends it).
    if (InContextHelpMode())
        return CFrameWnd::PreTranslateMessage(msg);
    // Alt combinations arrive as WM_SYSKEYDOWN, so both messages go through the key filter. This
    // runs before accelerators are translated, and a key swallowed here starts no command either.
    if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) {
        const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
        const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
        if (!orvia::telesend::FrameKeyPasses(msg->message == WM_SYSKEYDOWN, msg->wParam, ctrl, alt))
            return TRUE; // swallowed: the key has no effect
        // Tab moves between the panes; into a list without a selection, row 0 gets the focus.
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && m_view && m_tree) {
            if (CWnd::GetFocus() == &m_view->GetListCtrl()) {
                m_tree->GetTreeCtrl().SetFocus();
            } else {
                CListCtrl& list = m_view->GetListCtrl();
                // Row 0 gets the focus mark but is not selected, so commands that need a selected
                // row stay disabled.
                if (list.GetItemCount() > 0 && list.GetNextItem(-1, LVNI_SELECTED) < 0)
                    list.SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
                list.SetFocus();
            }
            // The Tab is used up here; passed on, it would reach the control as well.
            return TRUE;
        }
    }
    return CFrameWnd::PreTranslateMessage(msg);
}

// ---- Folders, menus and the status bar ----

void CMainFrame::SwitchFolder(int folder) {
    // The tree's selection handler drops the rows, builds the columns and lists the folder.
    m_tree->SetCurrentFolder(m_tree->CurrentFolder());
    m_tree->SelectFolder(folder);
}

void CMainFrame::ExecuteCommand(int command) {
    switch (command) {
    case kCmdShowSent:
    case kCmdShowReceived:
    case kCmdShowOutbox: {
        // The three log folders are numbered in sequence from kFolderSent, so the outbox is
        // kFolderSent + 2.
        const int folder = kFolderSent + (command == kCmdShowSent       ? 0
                                          : command == kCmdShowReceived ? 1
                                                                        : 2);
        // For the folder already shown nothing happens, and the list keeps its rows and selection.
        if (m_tree->CurrentFolder() != folder)
            SwitchFolder(folder);
        break;
    }
    case 7003:
    case 7004:
    case 7005:
    case 7006:
    case 7007:
    case 7011:
    case 7012:
    case 7013:
    case 7014:
    case 7016:
        // The tree's popup menu greys its items by fewer conditions than CommandEnabled, so the
        // full test is made here.
        if (CommandEnabled(command))
            RunLogCommand(command);
        break;
    default:
        break;
    }
}

void CMainFrame::RunLogCommand(int command) {
    if (TelesendCommands* commands = m_view ? m_view->Commands() : nullptr)
        commands->Execute(command);
    // The panes follow the command at once instead of waiting for the next tick, up to 500 ms
    // later.
    UpdateStatusPanes();
}

void CMainFrame::OnLogCommand(UINT id) {
    if (CommandEnabled(int(id)))
        RunLogCommand(int(id));
}

// The one rule for greying menu items and for running commands, so a command sent without its menu
// being opened is held to the same conditions. Nothing is enabled until both panes exist.
bool CMainFrame::CommandEnabled(int command) {
    if (!m_view || !m_tree)
        return false;
    const int folder = m_tree->CurrentFolder();
    // The 8000 root and the result root count as having no records, whatever the model still
    // holds.
    const bool records =
        folder != 8000 && folder != kFolderFoundRoot && m_view->Model().RowCount() > 0;
    CListCtrl& list = m_view->GetListCtrl();
    const int selected = int(list.GetSelectedCount());
    CFaxTransfer* transfer = m_view->Transfer();
    const int state = transfer ? transfer->GetState() : 0;
    switch (command) {
    case 7003:
    case 7004:
    case 7005:
    case 7007:
    case 7008:
    case 7009:
        return records;
    case 7006:
    case 7016:
        return records && selected > 0;
    case 7011:
        // MainFolderOf lets the result folders of this log through, not just the log itself.
        return MainFolderOf(folder) == kFolderSent && records && selected > 0;
    case 7012: {
        if (MainFolderOf(folder) != kFolderOutbox || !records || selected < 1)
            return false;
        TelesendCommands* commands = m_view->Commands();
        // The job looked at is that of the first selected row. Without a commands object no job
        // counts as being sent.
        return !commands || !commands->IsJobBeingSent(list.GetNextItem(-1, LVNI_SELECTED));
    }
    case 7013:
        return MainFolderOf(folder) == kFolderReceived && records && selected > 0;
    // Depends on neither folder nor rows: the path must be set and must exist on disk at this
    // moment.
    case 7014: {
        const char* ocr = m_app.LoadSettings()->szOcrPath;
        return ocr[0] && ::GetFileAttributes(ocr) != INVALID_FILE_ATTRIBUTES;
    }
    case 7019:
        // Needs a transfer state below 1 and no found records under any of the three indexes.
        return state < 1 && m_view->Connection().FoundCount(0) < 1 &&
               m_view->Connection().FoundCount(1) < 1 && m_view->Connection().FoundCount(2) < 1;
    case 7022:
        // Here the folder is compared directly, so result folders are left out, and exactly one
        // row must be selected.
        return (folder == kFolderSent || folder == kFolderReceived) && records && selected == 1;
    case 7023:
        // The state must be exactly 0, whereas 7019 above also accepts a negative one.
        return folder == kFolderReceived && state == 0;
    default:
        return true;
    }
}

LRESULT CMainFrame::OnInitMenuPopup(WPARAM wParam, LPARAM) {
    auto popup = reinterpret_cast<HMENU>(wParam);
    const int items = ::GetMenuItemCount(popup);
    for (int i = 0; i < items; ++i) {
        const UINT id = ::GetMenuItemID(popup, i);
        // Separators report id 0 and submenus report -1, which is a huge unsigned number, so both
        // fall outside the range. kCmdExit lies inside it and is left as it is.
        if (id >= 7003 && id <= 7023 && id != kCmdExit)
            ::EnableMenuItem(popup, id,
                             MF_BYCOMMAND | (CommandEnabled(int(id)) ? MF_ENABLED : MF_GRAYED));
    }
    return 0;
}

void CMainFrame::ShowFolderMenus() {
    const int folder = m_tree ? m_tree->CurrentFolder() : 8000;
    // Folder 0, before the first selection, counts as the root.
    const int menu = menuOfFolder(folder == 0 ? 8000 : folder);
    if (menu == 0)
        return;
    if (HMENU bar = LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(menu))) {
        // SetMenu does not free the bar it replaces. The old one is destroyed only after the new
        // one is in place, and a failed load leaves it there.
        HMENU old = ::GetMenu(m_hWnd);
        ::SetMenu(m_hWnd, bar);
        if (old)
            ::DestroyMenu(old);
    }
    // Menu 130 also serves the result root, so 8000 is noted for both.
    m_menuFolder = menu == 130 ? 8000 : MainFolderOf(folder);
}

// The status line's prompt of a menu item or toolbar button: a text, or telesend's own string of
// the command up to its newline, or nothing.
LRESULT CMainFrame::OnSetMessageString(WPARAM id, LPARAM text) {
    // The caller gets the id tracked until now. A prompt given as text has no id, so 0 is tracked
    // for it.
    const UINT before = m_nIDTracking;
    const std::string prompt = text ? std::string(reinterpret_cast<LPCSTR>(text))
                               : id ? CTelesendApp::LoadText(UINT(id))
                                    : std::string();
    SetStatusText(prompt.substr(0, prompt.find('\n')));
    m_nIDTracking = m_nIDLastMessage = text ? 0 : UINT(id);
    return before;
}

void CMainFrame::SetStatusText(const std::string& text) {
    m_statusBar.SetPaneText(0, text.c_str());
}

// Called by the timer and after each log command. A state other than sending or receiving leaves
// pane 1 blank.
void CMainFrame::UpdateStatusPanes() {
    if (!m_view || !m_statusBar.m_hWnd)
        return;
    std::string state;
    if (CFaxTransfer* transfer = m_view->Transfer()) {
        switch (transfer->GetState()) {
        case kStateSending:
            state = CTelesendApp::LoadText(m_sending ? kSendingWaitText : kSendingText);
            break;
        case kStateReceiving:
            state = CTelesendApp::LoadText(kReceivingText);
            break;
        default:
            break;
        }
    }
    char rows[16], nonZero[16];
    // The numbers are padded to four places, so 7 becomes three spaces and a 7; longer ones are
    // not cut.
    std::snprintf(rows, sizeof rows, "%4d", int(m_view->Model().RowCount()));
    std::snprintf(nonZero, sizeof nonZero, "%4d", m_view->Model().NonZeroRows());
    m_statusBar.SetPaneText(1, state.c_str());
    m_statusBar.SetPaneText(2, rows);
    m_statusBar.SetPaneText(3, nonZero);
}

void CMainFrame::OnTimer(UINT_PTR id) {
    if (id == kStatusTimer)
        UpdateStatusPanes();
}

// ---- Messages of other processes ----

LRESULT CMainFrame::OnFaxNoticeReceive(WPARAM, LPARAM) {
    if (CFaxTransfer* transfer = m_view->Transfer())
        transfer->OnFaxNoticeReceive();
    return 0;
}

LRESULT CMainFrame::OnFaxNoticeSendResult(WPARAM, LPARAM) {
    CFaxTransfer* transfer = m_view->Transfer();
    if (!transfer)
        return 0;
    // With a sender waiting, the ready flag is set before the transfer is told. With none, the
    // result is read at once and no receiver is passed.
    if (transfer->IsWaitingForResult()) {
        m_app.SetSendResultReady(1);
        transfer->OnFaxNoticeSendResult();
    } else {
        transfer->ReadSendResult(nullptr);
    }
    return 0;
}

LRESULT CMainFrame::OnCheckSending(WPARAM, LPARAM) {
    if (CFaxTransfer* transfer = m_view->Transfer())
        transfer->OnSendPending();
    return 0;
}

LRESULT CMainFrame::OnInstanceCommand(WPARAM, LPARAM) {
    // The message brings no text; the command line is fetched from Instance(). If nothing is left
    // without the quotes, there is nothing to send.
    std::string path = orvia::telesend::StripQuotes(m_app.Instance().TakeCommand());
    if (path.empty())
        return 0;
    path = m_app.CommandDocumentPath(path);
    if (m_app.IsSendDialogBusy())
        return 0;
    SendDocument(path);
    m_view->RefreshOutboxCount();
    return 0;
}

LRESULT CMainFrame::OnInstanceActivate(WPARAM, LPARAM) {
    // A window hidden in the tray is made visible first, since bringing it to the front does not
    // show it. Clearing the flag greys the tray menu's show command again.
    if (!IsWindowVisible())
        ShowWindow(SW_SHOW);
    SetForegroundWindow(m_hWnd);
    m_hiddenInTray = false;
    return 0;
}

void CMainFrame::SendDocument(const std::string& path) {
    m_lastDocument = path;
    // A handler set here takes the document in place of the dialog, and the busy flag is not
    // touched.
    if (onSendDocument) {
        onSendDocument(path);
        return;
    }
    TelesendCommands* commands = m_view ? m_view->Commands() : nullptr;
    if (!commands)
        return;
    // A second start's document waits while this one's dialog is open.
    m_app.SetSendDialogBusy(1);
    // The dialog's message loop can dispatch OnInstanceCommand, which tests the flag, so it is set
    // before this call and cleared right after.
    commands->SendDocument(path.c_str());
    m_app.SetSendDialogBusy(0);
}

// ---- The transfer worker ----

LRESULT CMainFrame::OnLogChanged(WPARAM wParam, LPARAM mode) {
    // The low 16 bits are the kind and the 32 bits above them the key: 0x50002 is kind 2, key 5.
    // The cast through a signed 32-bit type brings negative keys back, so 0xFFFFFFFF0002 gives key
    // -1.
    const int kind = int(wParam & 0xFFFF);
    const long key = long(std::int32_t(std::uint32_t(wParam >> 16)));
    const int folder = m_tree->CurrentFolder();
    switch (kind) {
    case kLogSent:
    case kLogReceived:
        // A log that is not shown needs no update here, because selecting it later fills the list
        // anew.
        if (folder == (kind == kLogSent ? kFolderSent : kFolderReceived)) {
            m_view->AddRowByKey(key);
            m_view->CountRecords(folder);
        }
        break;
    case kLogOutbox:
        if (folder == kFolderOutbox) {
            if (mode == kOutboxAdded) {
                m_view->AddRowByKey(key);
            } else if (mode == kOutboxReload) {
                // The same order as on a new selection: free the rows, save the widths, build the
                // columns, fill.
                m_view->FreeAllRowItems();
                m_view->SaveColumnWidths(kFolderOutbox);
                m_view->BuildColumns();
                m_view->FillOutbox();
            } else {
                m_view->RefreshOutboxRow(key);
            }
        }
        // The result folder 8020 is listed again for each outbox change, whatever the mode.
        if (folder == 8020) {
            m_view->FreeAllRowItems();
            m_view->SaveColumnWidths(8020);
            m_view->BuildColumns();
            m_view->ShowResult(8020);
        }
        break;
    default:
        break;
    }
    return 0;
}

LRESULT CMainFrame::OnTransferRequest(WPARAM wParam, LPARAM lParam) {
    CFaxTransfer* transfer = m_view->Transfer();
    if (!transfer)
        return 0;
    const int operation = RequestOperation(wParam);
    // The pointer leads into the caller's memory. It stays valid because SendRequest does not
    // return before this handler does.
    const LRESULT result =
        transfer->HandleRequest(operation, RequestKey(wParam), reinterpret_cast<void*>(lParam));
    // The recount must come after the request has been handled, or the label would show the number
    // from before it.
    if (operation == 6 || operation == 8)
        m_view->RefreshOutboxCount();
    return result;
}

// Blocks the worker until the user-interface thread has answered, so the record may live on the
// caller's stack. That thread must keep handling messages meanwhile.
LRESULT CMainFrame::SendRequest(WPARAM wParam, void* record) {
    return ::SendMessage(m_hWnd, WM_PCFAX_TRANSFER_REQUEST, wParam,
                         reinterpret_cast<LPARAM>(record));
}

// Takes one message at most and does not wait for one, so a caller that waits has to call it
// repeatedly. The message is dispatched directly, without the key filter of PreTranslateMessage.
void CMainFrame::PumpMessages() {
    MSG msg{};
    if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

// Posted, so the worker goes on without waiting. Everything must fit in the two numbers, as no
// memory is handed over.
void CMainFrame::PostLogChanged(WPARAM wParam, LPARAM lParam) {
    PostMessage(WM_PCFAX_LOG_CHANGED, wParam, lParam);
}

// The record belongs to the user-interface thread, which changes it (a device chosen in the send
// dialog, a setting saved); the worker gets a copy made there, in the data area of the message,
// so it never reads a half-written name.
TransferSettings CMainFrame::LoadSettings() {
    // Zeroed first, so a request that fails yields empty names and all switches off.
    PCFAXSETTINGS record{};
    if (GetCurrentThreadId() == m_uiThread)
        record = *m_app.LoadSettings();
    else
        SendMessageWithData(m_hWnd, WM_TELESEND_READ_SETTINGS, 0, 0, &record, sizeof record,
                            INFINITE, nullptr);
    TransferSettings out;
    auto text = [](const char* field, std::size_t size) {
        // The length is limited to the field, so a name that fills it without a terminator is not
        // read past its end.
        return std::string(field, strnlen(field, size));
    };
    out.deviceName = text(record.szDeviceName, sizeof record.szDeviceName);
    out.forwardDevice = text(record.szForwardDevice, sizeof record.szForwardDevice);
    out.forwardNumber = text(record.szForwardNum, sizeof record.szForwardNum);
    out.viewerFile = text(record.szViewerPath, sizeof record.szViewerPath);
    // Exactly 1 means on for these three switches; any other value is off.
    out.forward = record.nForward == 1;
    out.deleteAfterSend = record.nDelAfterSend == 1;
    out.displayAfterReceive = record.nDispAfterRecv == 1;
    return out;
}

LRESULT CMainFrame::OnReadSettings(WPARAM, LPARAM) {
    const std::span<std::byte> area = InSendMessageData();
    // Only an area of exactly the record's size is filled; otherwise the sender's data stays as it
    // was.
    if (area.size() == sizeof(PCFAXSETTINGS))
        std::memcpy(area.data(), m_app.LoadSettings(), sizeof(PCFAXSETTINGS));
    return 0;
}

CFaxDevice& CMainFrame::Device() {
    return m_app.Device();
}

// The worker's messages wait in the queue for the user-interface thread.
void CMainFrame::ShowMessage(const std::string& text) {
    // The copy belongs to the message once it is posted, and OnWorkerMessage deletes it. If the
    // post fails nobody else will, so it is deleted here.
    auto* copy = new std::string(text);
    if (!PostMessage(WM_TELESEND_WORKER_MESSAGE, 0, reinterpret_cast<LPARAM>(copy)))
        delete copy;
}

void CMainFrame::ReportDatabaseError(int context, long number, const std::string& text) {
    // On the user-interface thread (the transfer's start) at once: a start that fails closes
    // the window before a posted report could be shown.
    if (GetCurrentThreadId() == m_uiThread) {
        // The report is made from the transfer's database; without one nothing is shown.
        if (CFaxTransfer* transfer = m_view->Transfer(); transfer && transfer->Database())
            m_app.Messages().ReportDatabaseError(m_hWnd, context, *transfer->Database(),
                                                 &m_view->Connection());
        return;
    }
    auto* report = new DatabaseErrorReport{context, number, text};
    if (!PostMessage(WM_TELESEND_DATABASE_ERROR, 0, reinterpret_cast<LPARAM>(report)))
        delete report;
}

void CMainFrame::ShowReceivedDocument(const std::string& viewer, const std::string& path) {
    auto* show = new DocumentToShow{viewer, path};
    if (!PostMessage(WM_TELESEND_SHOW_DOCUMENT, 0, reinterpret_cast<LPARAM>(show)))
        delete show;
}

LRESULT CMainFrame::OnWorkerMessage(WPARAM, LPARAM lParam) {
    // Ownership is taken at once, so the text is freed however the handler ends.
    std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lParam));
    m_app.Messages().MessageBox(*text, MB_OK_INFORMATION);
    return 0;
}

LRESULT CMainFrame::OnWorkerDatabaseError(WPARAM, LPARAM lParam) {
    std::unique_ptr<DatabaseErrorReport> report(reinterpret_cast<DatabaseErrorReport*>(lParam));
    if (CFaxTransfer* transfer = m_view->Transfer(); transfer && transfer->Database())
        m_app.Messages().ReportDatabaseError(m_hWnd, report->context, *transfer->Database(),
                                             &m_view->Connection());
    return 0;
}

LRESULT CMainFrame::OnWorkerShowDocument(WPARAM, LPARAM lParam) {
    std::unique_ptr<DocumentToShow> show(reinterpret_cast<DocumentToShow*>(lParam));
    // Without a viewer set, the document is not shown and nothing is started.
    if (show->viewer.empty())
        return 0;
    // The viewer's command line holds only its own name, so the path is handed over separately,
    // before the process starts and could look for it.
    m_app.HandToViewer(orvia::telesend::kViewReceivedDocument, show->path);
    std::string line = orvia::base::joinCommandLine({show->viewer});
    STARTUPINFO start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    if (CreateProcess(show->viewer.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &start, &process)) {
        // The viewer runs on by itself. Closing the handles only gives up this program's hold on
        // it.
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    return 0;
}

void CMainFrame::ChangeUnreadCount(int delta) {
    // Only the sign of the change is passed on: 3 becomes 1, while 0 and -1 both become 0.
    m_view->OnReceptionNotice(delta > 0 ? 1 : 0);
}

std::optional<bool> CMainFrame::PrinterHasJobs(const std::string& printer) {
    return PrinterQueueHasJobs(printer);
}

void CMainFrame::MarkBackupOnClose() {
    m_view->Connection().MarkBroken();
}

// ---- Tray icon, minimising and closing ----

LRESULT CMainFrame::OnTrayNotify(WPARAM, LPARAM lParam) {
    if (lParam == kTrayDoubleClick) {
        OnTrayShow();
    } else if (lParam == kTrayRightDown || lParam == kTrayRightUp) {
        ShowTrayMenu();
    }
    return 1;
}

void CMainFrame::OnTrayShow() {
    m_hiddenInTray = false;
    ShowWindow(SW_SHOW);
    SetForegroundWindow(m_hWnd);
}

void CMainFrame::OnTrayStartAtLogOn() {
    PCFAXSETTINGS* settings = m_app.LoadSettings();
    // A toggle: 0 becomes 1, and any other value becomes 0.
    m_app.WriteSetting(kPcfaxKey, kSettingStartWinType, settings->nStartWinType ? 0 : 1, nullptr);
}

void CMainFrame::ShowTrayMenu() {
    CMenu menu;
    if (!menu.Attach(LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(kTrayMenu))))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    popup->EnableMenuItem(kCmdTrayShow, MF_BYCOMMAND | (m_hiddenInTray ? MF_ENABLED : MF_GRAYED));
    popup->CheckMenuItem(kCmdTrayStartAtLogOn,
                         MF_BYCOMMAND |
                             (m_app.LoadSettings()->nStartWinType ? MF_CHECKED : MF_UNCHECKED));
    // The program cannot be ended from the tray while a message box is open.
    popup->EnableMenuItem(kCmdTrayExit,
                          MF_BYCOMMAND |
                              (m_app.Messages().GetMessageBoxCount() > 0 ? MF_GRAYED : MF_ENABLED));
    POINT at{};
    GetCursorPos(&at);
    // Windows closes a tray menu on a click elsewhere only if its owner is in the foreground. The
    // empty message posted after the menu is part of the same rule and lets the next menu open
    // properly.
    SetForegroundWindow(m_hWnd);
    popup->TrackPopupMenu(TPM_RIGHTBUTTON, int(at.x), int(at.y), this);
    PostMessage(WM_NULL);
}

LRESULT CMainFrame::OnSysCommand(WPARAM wParam, LPARAM lParam) {
    // Windows uses the low four bits of the command itself, so they are masked off: 0xF063 still
    // counts as 0xF060.
    switch (UINT(wParam) & 0xFFF0) {
    case SC_MINIMIZE_COMMAND:
        // Minimising hides the window instead of making it an icon. The flag enables the tray's
        // show command and keeps OnDestroy from storing the place.
        m_hiddenInTray = true;
        ShowWindow(SW_HIDE);
        return 0;
    case SC_CLOSE_COMMAND:
        CloseProcedure();
        return 0;
    default:
        return DefWindowProc(WM_SYSCOMMAND, wParam, lParam);
    }
}

bool CMainFrame::CloseProcedure() {
    // While the question is open or the window is closing, a further close request must not start
    // a second round.
    if (m_closing)
        return false;
    m_closing = 1;
    BYTE status[4] = {};
    // Only a chosen device is asked (asking starts the device manager).
    if (!m_app.DeviceHost().currentDeviceName().empty())
        m_app.Device().GetDeviceStatus(status);
    // Either of the bits 0x80 and 0x02 means busy: 0x80 does, 0x01 does not. If no device was
    // asked, the byte is still 0 and counts as idle.
    const bool busy = (status[0] & 0x82) != 0;
    CFaxTransfer* transfer = m_view ? m_view->Transfer() : nullptr;
    const bool transferring = transfer && transfer->GetState() > 0;
    // Counted again, because the worker may have changed the outbox since the last count.
    if (m_view)
        m_view->CountRecords(kFolderOutbox);
    const bool waiting = m_view && m_view->Connection().OutboxCount() >= 1;
    if (waiting || transferring || busy) {
        // A running transfer or a busy device goes before waiting jobs, so only one question is
        // asked.
        const UINT text = transferring || busy ? kTransferQuestion : kOutboxQuestion;
        m_app.Messages().BeginMessageBox();
        const int answer =
            MessageBox(CTelesendApp::LoadText(text).c_str(),
                       CTelesendApp::LoadText(kCloseCaption).c_str(), MB_YESNO | MB_ICONQUESTION);
        m_app.Messages().EndMessageBox();
        if (answer == IDNO) {
            // The guard must be lifted here, or later close requests would be ignored.
            m_closing = 0;
            return false;
        }
    }
    EnableWindow(FALSE);
    // The guard is still set, so OnClose destroys the window instead of coming back here. Nothing
    // after this call may use the window.
    SendMessage(WM_CLOSE);
    return true;
}

void CMainFrame::OnClose() {
    // A close request from outside (the window's close button, WM_CLOSE) runs the procedure.
    if (!m_closing) {
        CloseProcedure();
        return;
    }
    DestroyWindow();
}

void CMainFrame::OnDestroy() {
    KillTimer(kStatusTimer);
    // The rectangle of an icon is not the window's real place, and a window hidden in the tray
    // keeps the place stored before.
    if (!IsIconic(m_hWnd) && m_hiddenInTray == false) {
        RECT r{};
        GetWindowRect(&r);
        m_app.WriteSetting(kFaxLogKey, kSettingLogX, r.left, nullptr);
        m_app.WriteSetting(kFaxLogKey, kSettingLogY, r.top, nullptr);
        m_app.WriteSetting(kFaxLogKey, kSettingLogW, r.right - r.left, nullptr);
        m_app.WriteSetting(kFaxLogKey, kSettingLogH, r.bottom - r.top, nullptr);
    }
    // The view object still exists here, as the frame holds it until its own destructor.
    if (m_view)
        m_view->Shutdown();
}

void CMainFrame::OnAbout() {
    m_app.OnAppAbout();
}
