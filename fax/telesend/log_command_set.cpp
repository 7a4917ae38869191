// The log commands bound to the program's windows and dialogs.
#include "fax/telesend/log_command_set.h"

#include "fax/app/log_csv.h"
#include "fax/engine/transfer_host.h"
#include "fax/telesend/address_notice_dialog.h"
#include "fax/telesend/device_select_dialog.h"
#include "fax/telesend/dial_entry_dialog.h"
#include "fax/telesend/fax_dialogs.h"
#include "fax/telesend/instance.h"
#include "fax/telesend/log_find_dialog.h"
#include "fax/telesend/log_tree_view.h"
#include "fax/telesend/main_frame.h"
#include "fax/telesend/printer_choice_dialog.h"
#include "fax/telesend/settings_dialog.h"
#include "fax/telesend/telesend_app.h"
#include "fax/telesend/telesend_view.h"
#include "platform/base/process.h"
#include "platform/base/timing.h"
#include "platform/kernel/file_mapping.h"
#include "platform/mfc/file_dialog.h"
#include "platform/mfc/ole_drag.h"
#include "platform/mfc/wait_cursor.h"

#include <cstring>

using namespace orvia::faxapp;

namespace {

// Binds the log's commands to the program's windows, dialogs, clipboard and Viewer. The
// TelesendCommands constructor builds a chain of command objects that share the view's connection,
// its row model and one selection adapter over its list control, and gives them the dialogs as
// callbacks. Execute then routes a command number either to one of these objects or to the CSV,
// print and find methods at the end. Documents reach the Viewer through a shared block that holds
// one at a time, so a series of them has to wait between hand-overs.
constexpr UINT kCsvCaption = 8033, kCsvSelectedText = 8035, kCsvAllText = 8034,
               kAllDataButton = 8037, kCsvFilter = 6626;
constexpr UINT kPrintCaption = 8039, kPrintSelectedText = 8041;
// Dragged log rows travel under this name; a program taking them registers the same.
constexpr const char* kLogRowsFormat = "Orvia Fax Log Rows";
constexpr UINT kCommandQuestionStyle =
    0x0001 | 0x0020 | 0x0100; // OK/Cancel, question, Cancel default

// A movable block holding the bytes; null when memory runs out.
HGLOBAL dragBlock(const std::vector<BYTE>& data) {
    // A movable block of 0 bytes comes back already discarded and cannot be locked, so empty data
    // would look like a lack of memory; it gets a block of 1 byte instead.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, data.empty() ? 1 : data.size());
    void* p = block ? GlobalLock(block) : nullptr;
    // A block that was allocated but cannot be locked is freed here, because the caller sees only
    // null and could not free it.
    if (!p) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    std::memcpy(p, data.data(), data.size());
    GlobalUnlock(block);
    // The block is returned unlocked and belongs to the caller, which passes it on to a data
    // source.
    return block;
}

// A free function with a plain signature, so that its address can serve as the text loader of the
// device access, the find command, the printer and several dialogs.
std::string commandText(unsigned id) {
    return CTelesendApp::LoadText(id);
}

// The waiting cursor a command asks for, shown until it asks it away.
std::function<void(bool)> waitCursorSwitch() {
    // std::function needs a callable that can be copied, which a captured unique_ptr is not; the
    // shared_ptr around it also makes all copies of one switch act on the same cursor. Switching
    // on twice keeps the first cursor, and switching off without one does nothing.
    auto cursor = std::make_shared<std::unique_ptr<CWaitCursor>>();
    return [cursor](bool on) {
        if (on && !*cursor)
            *cursor = std::make_unique<CWaitCursor>();
        else if (!on)
            cursor->reset();
    };
}

// True when the program was started.
bool startCommandProgram(HWND owner, const std::string& program, const std::string& parameters) {
    const HINSTANCE started =
        ::ShellExecute(owner, "open", program.c_str(),
                       parameters.empty() ? nullptr : parameters.c_str(), nullptr, SW_SHOW);
    // ShellExecute returns no real handle: values up to 32 are error codes, larger ones mean
    // success. INT_PTR keeps the full width of the value for the comparison.
    return reinterpret_cast<INT_PTR>(started) > 32;
}

// The Viewer clears the command of the block when it takes its document.
bool viewerTookItsDocument() {
    HANDLE mapping = OpenFileMapping(FILE_MAP_READ, FALSE, orvia::telesend::kInstanceBlockName);
    // Without a block there is no document that could be written over, so this counts as taken and
    // the caller does not wait. A view that cannot be mapped is treated the same way below.
    if (!mapping)
        return true;
    const auto* block = static_cast<const orvia::telesend::PCFAXINSTANCEINFO*>(
        MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(orvia::telesend::PCFAXINSTANCEINFO)));
    // The command is read before the view is unmapped; the pointer is invalid afterwards.
    const bool taken = !block || block->viewerCommand == 0;
    if (block)
        UnmapViewOfFile(block);
    CloseHandle(mapping);
    return taken;
}

// The block holds one document: the next waits until the Viewer started for the last one took
// it, so that none is written over (a Viewer that does not come is waited for a while only).
void waitForViewerToTakeDocument() {
    // This allows 20000 / 50 = 400 polls. The block is tested before each sleep, so a document
    // already taken costs no delay at all.
    constexpr int kViewerStartMs = 20000, kStepMs = 50;
    for (int waited = 0; waited < kViewerStartMs && !viewerTookItsDocument(); waited += kStepMs)
        Sleep(kStepMs);
}

} // namespace

bool ListRowSelection::IsSelected(int row) const {
    return (m_list.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
}

// The mask limits the change to the selected bit, so the row's focus and other states stay as they
// are.
void ListRowSelection::SetSelected(int row, bool selected) {
    m_list.SetItemState(row, selected ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

// The control moves the rows below up by one: once row 3 is gone, the former row 4 answers to 3.
// Row numbers kept across this call have to be adjusted.
void ListRowSelection::RowRemoved(int row) {
    m_list.DeleteItem(row);
}

// The members are built in the order the header declares them, and later ones take references to
// earlier ones, so that order must be kept. The hooks capture `this` and partly use members built
// later (a hook of m_actions asks m_send), so such a hook must not be called before those members
// exist. Transfer() and LoadSettings() are dereferenced here and must not be null by now.
TelesendCommands::TelesendCommands(CTelesendApp& app, CMainFrame& frame, CTelesendView& view)
    : m_dragFormat(RegisterClipboardFormat(kLogRowsFormat)), m_app(app), m_frame(frame),
      m_view(view), m_selection(view.GetListCtrl()),
      m_search(view.Connection(), app.Messages(), view.m_hWnd),
      m_actions(
          view.Connection(), view.Model(), m_search, m_selection, app.Messages(), view.m_hWnd,
          LocalePictures{},
          LogActionHooks{[this](const std::string& text) {
                             CQuestionDlg question(&m_view);
                             question.m_text = text;
                             return modal(question);
                         },
                         [this](int row) { return m_send.IsJobBeingSent(row) != FALSE; },
                         [this](int folder) { m_frame.Tree().RemoveFolder(folder); },
                         [this] { m_view.OnReceptionNotice(0); },
                         [this](const std::vector<BYTE>& data) { putDragDataOnClipboard(data); },
                         waitCursorSwitch()}),
      m_access(app.Device(), app.DeviceHost(), m_tables, &commandText,
               DeviceAccessHooks{{},
                                 [this] {
                                     CAddressNoticeDlg notice(&m_frame);
                                     notice.DoModal();
                                 }}),
      m_send(m_actions, view.Model(), view.Connection(), *view.Transfer(), app.Device(),
             *app.LoadSettings(), app.Settings(), m_tables, app.DeviceHost().systemRecord,
             app.Messages(), view.m_hWnd,
             SendCommandHooks{
                 [this] { m_frame.ExecuteCommand(int(kCmdShowOutbox)); },
                 [this](SendDialogModel& model) {
                     CSendDialog dialog(model, *m_app.LoadSettings(), m_app.Settings(),
                                        &commandText, SendServices());
                     const int answer = modal(dialog);
                     // Every choice reads the device's lists anew.
                     m_tables.FreeDialTables();
                     return answer;
                 },
                 [this](long count) { m_frame.Tree().SetItemCount(kFolderOutbox, count); },
                 {app.SendFolder()}}),
      m_commands(m_actions, m_send, view.Model(), m_selection, view.Connection(), app.Device(),
                 *app.LoadSettings(), app.Messages(), frame.m_hWnd,
                 app.DatabaseFolder() + "/TmpFaxOcr.tif",
                 LogCommandHooks{
                     [this](UINT title, UINT text, UINT button, UINT help) {
                         CNoticeDlg notice(&m_frame);
                         notice.m_title = commandText(title);
                         notice.m_message = commandText(text);
                         notice.m_alternative = commandText(button);
                         notice.m_helpNumber = int(help);
                         return modal(notice);
                     },
                     [this](std::string& subject) {
                         // The editor works on a text of its own; the caller's subject changes
                         // only on OK, so a cancelled dialog leaves it as it was.
                         CSubjectDlg editor(&m_frame);
                         editor.m_subject = subject;
                         const int answer = modal(editor);
                         if (answer == IDOK)
                             subject = editor.m_subject;
                         return answer;
                     },
                     [this] {
                         // The dialog reads each candidate's block with a device object of its
                         // own.
                         auto reader = std::make_shared<CFaxDevice>(nullptr, m_app.Devman());
                         CDeviceSelectDlg select(
                             SystemDeviceCandidateSources(
                                 [reader](const std::string& printer, unsigned char block[128]) {
                                     reader->SetRecords(block, nullptr, nullptr);
                                     return reader->ReadDeviceSettings(6, printer.c_str()) != 0;
                                 }),
                             &commandText);
                         // The dialog's answer is not looked at; ChosenPrinter() alone tells the
                         // caller what came of it.
                         modal(select);
                         return select.ChosenPrinter();
                     },
                     [this](int command, const std::string& path) {
                         // The document goes into the block before the Viewer starts, so that it
                         // is there when the Viewer looks for it. Whether the start succeeded is
                         // kept for the waiting hook below.
                         m_app.HandToViewer(command, path);
                         m_viewerStarted = startCommandProgram(
                             m_frame.m_hWnd, m_app.LoadSettings()->szViewerPath, "");
                     },
                     [this](const std::string& program, const std::string& file) {
                         // The file is one argument, also where its path has blanks.
                         startCommandProgram(m_frame.m_hWnd, program,
                                             file.empty() ? std::string()
                                                          : orvia::base::joinCommandLine({file}));
                     },
                     [this] {
                         // If the Viewer did not start, nobody would clear the command in the
                         // block and the wait would run its full 20 seconds for nothing.
                         if (m_viewerStarted)
                             waitForViewerToTakeDocument();
                     },
                     waitCursorSwitch()}),
      m_find(m_search, view.Connection(), &commandText,
             FindCommandHooks{[this](const std::vector<FindColumn>& columns,
                                     const std::vector<FindChoice>& choices,
                                     FindConditionSet& conditions) {
                                  CLogFindDialog dialog(&m_frame, columns, choices, conditions);
                                  const int answer = modal(dialog);
                                  // The dialog edits a copy of the conditions. They are handed
                                  // back only when Find closed it, so a cancelled dialog leaves
                                  // the caller's set unchanged.
                                  if (answer == kFindButton)
                                      conditions = dialog.Conditions();
                                  return answer;
                              },
                              [this](int folder) {
                                  // A result folder is added only when it cannot be selected, so a
                                  // repeated search does not put the same folder into the tree
                                  // twice.
                                  if (!m_frame.Tree().SelectFolder(folder))
                                      m_frame.Tree().AddResultFolder(folder);
                              }}),
      m_printer(&commandText, LocalePictures{}) {
    // The device object shows its dial-list read in the progress window.
    app.DeviceHost().progress = [this](int position, int range) {
        m_progress.ShowProgress(&m_frame, position, range);
    };
}

TelesendCommands::~TelesendCommands() {
    // The device host belongs to the application and can outlive this object, while the callback
    // holds `this`. It is cleared first, so no later dial-list read can reach a destroyed progress
    // window.
    m_app.DeviceHost().progress = nullptr;
    m_progress.ShowProgress(nullptr, 0, 0);
}

// Runs a dialog between BeginMessageBox and EndMessageBox, which have to stay paired. The pairs
// can nest: the send dialog runs through here and opens the send time and destination dialogs
// through here as well.
int TelesendCommands::modal(CDialog& dialog) {
    m_app.Messages().BeginMessageBox();
    const int answer = int(dialog.DoModal());
    m_app.Messages().EndMessageBox();
    return answer;
}

// Offers the selected rows as one block in the program's own clipboard format. The drag is given
// up without a message when the rows cannot be written completely or memory runs out.
void TelesendCommands::BeginDrag() {
    const int shown = m_view.Model().Folder();
    // From the sent and outbox folders, and from search results over them, one row can be dragged
    // at a time; with two or more selected the user hears a beep and no drag starts. Other folders
    // have no such limit.
    const bool oneRowOnly = shown == kFolderSent || shown == kFolderOutbox ||
                            shown == kFolderFoundSent || shown == kFolderFoundOutbox;
    int selected = 0;
    for (int row = 0; row < int(m_view.Model().Rows().size()); ++row)
        selected += m_selection.IsSelected(row) ? 1 : 0;
    if (oneRowOnly && selected > 1) {
        MessageBeep(UINT(-1));
        return;
    }
    std::vector<BYTE> data;
    if (m_actions.WriteDragData(data, true) != DragData::Complete)
        return;
    HGLOBAL block = dragBlock(data);
    if (!block)
        return;
    COleDataSource source;
    // The data source takes over the block here and releases it itself; freeing it in this method
    // as well would free it twice.
    source.CacheGlobalData(m_dragFormat, block);
    // The call returns when the user has dropped or given up. Copy and move leave the rows in this
    // list; only a link out of the outbox, or out of a search result over it, leads to the
    // deletion below.
    const DROPEFFECT effect =
        source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
    // A linked outbox job now lives where it was dropped; its document stays.
    if (effect == DROPEFFECT_LINK && (shown == kFolderOutbox || shown == kFolderFoundOutbox))
        m_actions.DeleteSelected(false, false);
}

void TelesendCommands::putDragDataOnClipboard(const std::vector<BYTE>& data) {
    HGLOBAL block = dragBlock(data);
    if (!block)
        return;
    COleDataSource source;
    source.CacheGlobalData(m_dragFormat, block);
    source.SetClipboard();
    ::SetForegroundWindow(m_frame.m_hWnd);
}

// The callbacks capture `this`, so the result must not be used after this object is gone.
SendDialogServices TelesendCommands::SendServices() {
    SendDialogServices s;
    s.deviceCount = [this] { return m_app.Device().GetInstalledFaxDeviceCount(); };
    s.ensureDevice = [this](HWND owner) { return m_app.Device().EnsureFaxDeviceSelected(owner); };
    s.selectDevice = [this](HWND owner, std::string& chosen, const std::string& current) {
        return m_app.Device().SelectFaxDevice(owner, &chosen, current.c_str());
    };
    s.chooseDestination = [this](CWnd* owner) { return chooseDestination(owner); };
    s.chooseSendTime = [this](CWnd* owner, SendDialogServices::SendTime& time) {
        CSendTimeDlg dialog(owner);
        // The dialog knows the choices 0 and 1 only; any other mode opens it with 0.
        dialog.m_choice = time.mode == 1 ? 1 : 0;
        dialog.m_hour = time.hour;
        dialog.m_minute = time.minute;
        dialog.m_keep = time.keep;
        dialog.m_keepEnabled = time.keepEnabled ? 1 : 0;
        // All fields are written back after OK only, so Cancel leaves the caller's time as it was.
        // keepEnabled goes in but is never changed.
        if (modal(dialog) != IDOK)
            return false;
        time.mode = dialog.m_choice;
        time.hour = dialog.m_hour;
        time.minute = dialog.m_minute;
        time.keep = dialog.m_keep;
        return true;
    };
    s.viewDocument = [this](const std::string& document, HWND owner) {
        m_app.HandToViewer(1, document);
        startCommandProgram(owner, m_app.LoadSettings()->szViewerPath, "");
    };
    s.now = [] { return orvia::faxengine::LocalNow(); };
    return s;
}

// Lets the user pick a number from the device's dial lists. A failed read, missing tables, Cancel
// and an empty number all come back as nullopt, so the caller cannot tell them apart.
std::optional<DESTCHOICE> TelesendCommands::chooseDestination(CWnd* owner) {
    // The old tables are dropped first so that the lists are read anew. The tables are then
    // ensured only after the device read has returned 0, its success value.
    m_tables.FreeDialTables();
    if (m_access.ReadDeviceDialLists() != 0 ||
        !m_tables.EnsureDialTables(m_app.DeviceHost().systemRecord))
        return std::nullopt;
    CFaxDevice& device = m_app.Device();
    CDialEntryDlg chooser(owner, m_tables, &commandText, [this, &device] {
        // The table addresses are fetched at each call of this callback and given to the device
        // before it reads. A failure is shown to the user here, so the dialog only learns true or
        // false.
        device.SetRecords(m_app.DeviceHost().systemRecord, m_tables.DialEntries(),
                          m_tables.Directory());
        if (device.ReadDeviceSettings(8, nullptr))
            return true;
        m_access.ShowDeviceAccessError(int(device.GetLastResult()));
        return false;
    });
    if (modal(chooser) != IDOK || chooser.m_chosen.number.empty())
        return std::nullopt;
    return chooser.m_chosen;
}

// True means that the number was recognised, not that the command succeeded or was confirmed.
// Numbers between 7003 and 7023 without a case, such as 7010 or 7021, give false like any foreign
// command.
bool TelesendCommands::Execute(int command) {
    switch (command) {
    case 7003:
        exportCsv();
        break;
    case 7004:
        printLog();
        break;
    case 7005:
        find();
        break;
    case 7006:
        m_commands.Delete();
        break;
    case 7007:
        m_commands.DeleteAll();
        break;
    case 7008:
        m_commands.SelectAll();
        break;
    case 7009:
        m_commands.InvertSelection();
        break;
    case 7011:
        m_commands.Resend();
        break;
    case 7012:
        m_commands.ChangeDestination();
        break;
    case 7013:
        m_commands.Forward();
        break;
    case 7014:
        m_commands.Ocr();
        break;
    case 7015: {
        CFaxSettingsDlg settings(
            &m_frame, m_app.Settings(), &commandText,
            SettingsDialogServices{
                [this] { return m_app.Device().GetInstalledFaxDeviceCount(); },
                [this](HWND owner, std::string& chosen, const std::string& current) {
                    return m_app.Device().SelectFaxDevice(owner, &chosen, current.c_str());
                }});
        modal(settings);
        break;
    }
    case 7016:
        m_commands.View();
        break;
    case 7019:
        m_commands.Defragment();
        break;
    case 7020:
        m_commands.Restore();
        break;
    case 7022:
        m_commands.EditSubjects();
        break;
    case 7023:
        m_commands.ManualReception();
        break;
    default:
        return false;
    }
    return true;
}

// Asks which rows to export, then for the file, and only then collects the texts, so that a cancel
// at either question costs no work.
void TelesendCommands::exportCsv() {
    const LogListModel& model = m_view.Model();
    bool anySelected = false;
    for (int row = 0; row < int(model.Rows().size()) && !anySelected; ++row)
        anySelected = m_selection.IsSelected(row);
    bool all = false;
    if (anySelected) {
        CNoticeDlg notice(&m_frame);
        notice.m_title = commandText(kCsvCaption);
        notice.m_message = commandText(kCsvSelectedText);
        notice.m_alternative = commandText(kAllDataButton);
        notice.m_helpNumber = 7003;
        const int answer = modal(notice);
        if (answer == IDCANCEL)
            return;
        // Three outcomes are possible: Cancel has already left, the alternative button means all
        // rows, and any other answer means the selected rows only.
        all = answer == int(CNoticeDlg::kAlternative);
    } else {
        // A folder's number is also the id of its name text, so the question starts with the name
        // of the folder shown.
        const std::string text =
            commandText(UINT(model.Folder())) + "\n" + commandText(kCsvAllText);
        // The help number applies to this one box. It is set back to 0 before the answer is
        // tested, so that the early return cannot leave it behind.
        m_frame.SetHelpContext(7003);
        const int answer = m_app.Messages().ShowBox(m_frame.m_hWnd, text, commandText(kCsvCaption),
                                                    kCommandQuestionStyle);
        m_frame.SetHelpContext(0);
        if (answer != IDOK)
            return;
        all = true;
    }
    // OFN_NOCHANGEDIR keeps the program's current directory as it was, wherever the user browses
    // to.
    CFileDialog save(FALSE, "csv", "*.csv",
                     OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR,
                     commandText(kCsvFilter).c_str(), &m_frame);
    m_app.Messages().BeginMessageBox();
    const INT_PTR saved = save.DoModal();
    m_app.Messages().EndMessageBox();
    if (saved != IDOK)
        return;
    LogListTexts list;
    for (const LOGVIEWCOLUMN& column : ColumnsOf(model.Folder()))
        list.titles.push_back(ColumnTitle(commandText(column.header)));
    // cells and selected run in parallel, one entry for each row, and all rows go in whatever the
    // user chose; `all` decides later. With three rows and only row 1 selected, selected is false,
    // true, false.
    for (int row = 0; row < int(model.Rows().size()); ++row) {
        list.cells.push_back(model.Rows()[std::size_t(row)].cells);
        list.selected.push_back(m_selection.IsSelected(row));
    }
    SaveCsv(m_app.Messages(), m_view.m_hWnd, std::string(save.GetPathName()), list, all);
}

void TelesendCommands::printLog() {
    PrintLogHooks hooks;
    hooks.askSelectedOrAll = [this] {
        CNoticeDlg notice(&m_frame);
        notice.m_title = commandText(kPrintCaption);
        notice.m_message = commandText(kPrintSelectedText);
        notice.m_alternative = commandText(kAllDataButton);
        notice.m_helpNumber = 7004;
        return modal(notice);
    };
    hooks.setHelpContext = [this](int command) { m_frame.SetHelpContext(command); };
    // Name and device mode are returned by value because the dialog that holds them ends with this
    // callback. Cancel gives nullopt.
    hooks.choosePrinter = [this]() -> std::optional<std::pair<std::string, DEVMODEA>> {
        CPrinterChoiceDlg choice(&m_frame);
        if (modal(choice) != IDOK)
            return std::nullopt;
        return std::make_pair(choice.Printer(), choice.DevMode());
    };
    RunPrintLogCommand(m_printer, m_view.Model(), m_selection, m_app.Messages(), m_frame.m_hWnd,
                       hooks);
}

void TelesendCommands::find() {
    const int shown = m_frame.Tree().CurrentFolder();
    // Only the answer 1 means that there may be a result to list; after any other the view stays
    // as it is.
    if (m_find.Run(shown) != 1)
        return;
    // The result folder was selected before the search filled it: list it again.
    const int result = m_frame.Tree().CurrentFolder();
    // Run may have moved the tree's selection to a result folder, which is why the folder is asked
    // for again. The old row items are freed first, then the columns are rebuilt, since they
    // depend on the folder, and the rows come last.
    if (IsFoundFolder(result)) {
        m_view.FreeAllRowItems();
        m_view.BuildColumns();
        m_view.ShowResult(result);
    }
}
