// The log window: the edit control (id 100) that shows the log, the menu of resource 4501 with
// its commands, the flush of buffered text, and debug texts that arrive from other processes.
#include "devicelink/linkhost/log_window.h"

#include "devicelink/linkhost/linkhost.h"
#include "platform/base/text.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/control_ids.h"
#include "platform/mfc/file_dialog.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/resources.h"
#include "platform/mfc/wnd.h"
#include "platform/window/menu.h"
#include "platform/window/window.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace orvia::linkhost {

namespace {

// Keeps the log in two places, the edit control and host.logText. While the control exists it
// holds the current text, since the user can edit it, so flushLog and logEditFull first copy it
// back into the model and let the model decide what to drop. Before that, or when the control
// could not be created, flushed text gathers in the model alone. Saving follows the same choice of
// source. Menu commands and the control's notifications share one entry, logCommand, which tells
// them apart by lParam. Received debug texts do not touch the control here but go through
// host.logLine.
constexpr size_t kReceivedTextMax = 255;
constexpr int kDialogBaseUnitHeight = 16; // of the system font
constexpr UINT kWarningBeep = 0x30;       // MB_ICONWARNING
constexpr const char* kSaveFilter = "Text files (*.txt)|*.txt|All files (*.*)|*.*||";

// The extra byte makes room for the terminating NUL that GetWindowText writes; its return value,
// the characters copied without the NUL, then sets the final size.
std::string editText(const Linkhost& host) {
    int length = GetWindowTextLength(host.logEdit);
    std::string text(size_t(std::max(length, 0)) + 1, '\0');
    text.resize(size_t(GetWindowText(host.logEdit, text.data(), length + 1)));
    return text;
}

// Rewrites the whole control from the model and puts an empty selection at the end, so the caret
// stands behind the newest text.
void showWholeLog(Linkhost& host) {
    SetWindowText(host.logEdit, host.logText.text().c_str());
    int end = GetWindowTextLength(host.logEdit);
    SendMessage(host.logEdit, EM_SETSEL, WPARAM(end), LPARAM(end));
}

// Writes what the control shows, the user's edits included, and falls back to the model without a
// control. A failure is reported to the user here, so callers need not do it.
bool saveTo(Linkhost& host, const std::string& path) {
    if (saveLogText(path, host.logEdit ? editText(host) : host.logText.text())) {
        return true;
    }
    char text[MAX_PATH + 64];
    std::snprintf(text, sizeof text, "Unable to save to file %s", path.c_str());
    MessageBox(host.window, text, kLinkhostWindowClass, MB_OK);
    return false;
}

// Path and title are taken over before the write: after a failed write the next Save tries the
// same path without asking. Cancelling changes neither.
bool askAndSave(Linkhost& host) {
    CFileDialog dialog(FALSE, "txt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kSaveFilter,
                       CWnd::FromHandle(host.window));
    if (dialog.DoModal() != IDOK) {
        return false;
    }
    host.logFile = std::string(dialog.GetPathName());
    SetWindowText(host.window, logWindowTitle(host.logFile).c_str());
    return saveTo(host, host.logFile);
}

HMENU createLogMenu() {
    HMENU bar = CreateMenu();
    for (const MenuColumn& column : logWindowMenu()) {
        HMENU popup = CreatePopupMenu();
        for (const MenuItem& item : column.items) {
            AppendMenu(popup, MF_STRING, item.id, item.text);
        }
        // With MF_POPUP the id argument carries the submenu's handle; the submenu then belongs to
        // the bar and is destroyed with it.
        AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), column.title);
    }
    return bar;
}

} // namespace

const std::initializer_list<MenuColumn>& logWindowMenu() {
    static const std::initializer_list<MenuColumn> menu = {
        {"&File",
         {{"&Save", ID_FILE_SAVE}, {"Save &As...", ID_FILE_SAVEAS}, {"E&xit", ID_FILE_EXIT}}},
        {"&Edit",
         {{"&Undo\tCtrl+Z", ID_EDIT_UNDO},
          {"Cu&t\tCtrl+X", ID_EDIT_CUT},
          {"&Copy\tCtrl+C", ID_EDIT_COPY},
          {"&Paste\tCtrl+V", ID_EDIT_PASTE},
          {"De&lete\tDel", ID_EDIT_CLEAR},
          {"&Select All\tCtrl+A", ID_EDIT_SELECTALL}}},
    };
    return menu;
}

void createLogWindow(Linkhost& host) {
    SetMenu(host.window, createLogMenu());
    // Created with no size, which layoutLog supplies. For a child window the menu argument carries
    // the control id, by which logCommand recognises its notifications.
    host.logEdit = CreateWindow(WC_EDIT, "",
                                WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL |
                                    ES_NOHIDESEL | ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_MULTILINE,
                                0, 0, 0, 0, host.window, reinterpret_cast<HMENU>(kLogEditId),
                                nullptr, nullptr);
    if (!host.logEdit) {
        return;
    }
    // The same limit as the model's, so control and model run full at the same length.
    SendMessage(host.logEdit, EM_LIMITTEXT, LogText::kLimit, 0);
    // A font of its own, a copy of the system font, that lives as long as the process.
    LOGFONT system{};
    GetObject(GetStockObject(SYSTEM_FONT), sizeof system, &system);
    if (HFONT font = CreateFontIndirect(&system)) {
        SendMessage(host.logEdit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
}

void flushLog(Linkhost& host) {
    std::string added = host.log.take();
    if (!host.logEdit) {
        host.logText.appendAtEnd(added);
        return;
    }
    // The control holds what the user left of the log; the model decides what the limit drops.
    std::string now = editText(host);
    host.logText.setText(now);
    host.logText.appendAtEnd(added);
    // Equal sizes mean the model dropped nothing, so appending to the control is enough. With
    // 29000 characters and 500 added, 29500 stays under the limit; with 29800 and 500 the model
    // drops old lines and the control must be rewritten.
    if (host.logText.text().size() == now.size() + added.size()) {
        int end = GetWindowTextLength(host.logEdit);
        // EM_REPLACESEL overwrites the selection, so it is first moved to the end; otherwise new
        // log text would replace what the user has marked. FALSE keeps the insertion out of undo.
        SendMessage(host.logEdit, EM_SETSEL, WPARAM(end), LPARAM(end));
        SendMessage(host.logEdit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(added.c_str()));
    } else {
        showWholeLog(host);
    }
}

// Runs when the control reports that it can take no more text; halving the lines makes room for
// further input.
void logEditFull(Linkhost& host) {
    host.logText.setText(editText(host));
    host.logText.dropFirstHalfOfLines();
    showWholeLog(host);
}

void layoutLog(Linkhost& host) {
    RECT client{};
    if (host.logEdit && GetClientRect(host.window, &client)) {
        // Leaves a strip of 20 pixels below the control: a client height of 400 gives 380, and one
        // of 15 gives 0 instead of -5.
        int height =
            std::max(0, static_cast<int>(client.bottom - client.top) - kDialogBaseUnitHeight - 4);
        MoveWindow(host.logEdit, 0, 0, client.right - client.left, height, TRUE);
    }
}

LRESULT logCommand(Linkhost& host, WPARAM wParam, LPARAM lParam) {
    // A menu command comes with lParam 0, a control's notification with the control's window
    // handle.
    if (lParam != 0) {
        // A notification of the edit control.
        WORD code = HIWORD(DWORD(wParam));
        if (LOWORD(DWORD(wParam)) == kLogEditId && (code == EN_MAXTEXT || code == EN_ERRSPACE)) {
            logEditFull(host);
        }
        return 0;
    }
    switch (LOWORD(DWORD(wParam))) {
    case ID_FILE_SAVE:
        if (host.logFile.empty()) {
            askAndSave(host);
        } else {
            saveTo(host, host.logFile);
        }
        return 0;
    case ID_FILE_SAVEAS:
        askAndSave(host);
        return 0;
    case ID_FILE_EXIT:
        // Posted, so the window closes through its ordinary WM_CLOSE handling after this command
        // has returned.
        PostMessage(host.window, WM_CLOSE, 0, 0);
        return 0;
    }
    // Each Edit command is one message to the edit control.
    struct EditCommand {
        WORD id;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    static constexpr EditCommand kEditCommands[] = {
        {ID_EDIT_UNDO, WM_UNDO, 0, 0},   {ID_EDIT_CUT, WM_CUT, 0, 0},
        {ID_EDIT_COPY, WM_COPY, 0, 0},   {ID_EDIT_PASTE, WM_PASTE, 0, 0},
        {ID_EDIT_CLEAR, WM_CLEAR, 0, 0}, {ID_EDIT_SELECTALL, EM_SETSEL, 0, -1},
    };
    for (const EditCommand& c : kEditCommands) {
        if (c.id == LOWORD(DWORD(wParam))) {
            SendMessage(host.logEdit, c.message, c.wParam, c.lParam);
            break;
        }
    }
    return 0;
}
LRESULT receiveDebugText(Linkhost& host, WPARAM wParam, LPARAM) {
    if (wParam == 0) {
        return 0;
    }
    // A text is taken only from the copy that came with the message, from whichever process,
    // linkhost's own threads included: lParam is never read, since a posted message or one
    // from another process may name any address.
    std::span<std::byte> data = InSendMessageData();
    std::string text;
    if (!data.empty()) {
        const char* chars = reinterpret_cast<const char*>(data.data());
        // The data need not end in a NUL, so the search stops at the end of the data or at 255
        // bytes, whichever comes first.
        size_t length = strnlen(chars, std::min(data.size(), kReceivedTextMax));
        text.assign(chars, orvia::base::truncatedUtf8Length({chars, length}, kReceivedTextMax));
    } else {
        // A fixed line for a message that brought no data; no OpenProcess call is made here.
        text = "DEVMAN: OpenProcess failed (5)\n";
        MessageBeep(kWarningBeep);
    }
    host.logLine(text);
    return 0;
}

} // namespace orvia::linkhost
