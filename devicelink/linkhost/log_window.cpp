// The log window's behaviour on the window layer. The edit control is a plain child window
// whose text the log keeps; showing it and the file dialog belong to the control layer.
#include "devicelink/linkhost/log_window.h"

#include "devicelink/linkhost/linkhost.h"
#include "platform/base/text.h"
#include "platform/window/window.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace orvia::linkhost {

namespace {

constexpr const char* kLogEditClass = "OrvLinkhostLogEdit";
constexpr size_t kReceivedTextMax = 255;
constexpr int kDialogBaseUnitHeight = 16;
constexpr UINT kWarningBeep = 0x30; // MB_ICONWARNING

LRESULT CALLBACK logEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool saveTo(Linkhost& host, const std::string& path) {
    if (!saveLogText(path, host.logText.text())) {
        char text[MAX_PATH + 64];
        std::snprintf(text, sizeof text, "Unable to save to file %s", path.c_str());
        if (logWindowUi().showMessage) {
            logWindowUi().showMessage(kLinkhostWindowClass, text);
        }
        return false;
    }
    return true;
}

bool askAndSave(Linkhost& host) {
    std::optional<std::string> path;
    if (logWindowUi().askSaveFile) {
        path = logWindowUi().askSaveFile();
    }
    if (!path) {
        return false;
    }
    host.logFile = *path;
    SetWindowText(host.window, logWindowTitle(*path).c_str());
    return saveTo(host, *path);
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

LogWindowUi& logWindowUi() {
    static LogWindowUi ui{nullptr, [](const std::string& caption, const std::string& text) {
                              std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
                          }};
    return ui;
}

void createLogEdit(Linkhost& host) {
    WNDCLASS wc{};
    wc.lpfnWndProc = logEditProc;
    wc.lpszClassName = kLogEditClass;
    RegisterClass(&wc);
    host.logEdit = CreateWindow(
        kLogEditClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL, 0, 0, 0, 0,
        host.window, reinterpret_cast<HMENU>(kLogEditId), nullptr, nullptr);
}

void flushLog(Linkhost& host) {
    host.logText.appendAtEnd(host.log.take());
}

void layoutLog(Linkhost& host) {
    RECT client{};
    if (host.logEdit && GetClientRect(host.window, &client)) {
        int height =
            std::max(0, static_cast<int>(client.bottom - client.top) - kDialogBaseUnitHeight - 4);
        MoveWindow(host.logEdit, 0, 0, client.right - client.left, height, TRUE);
    }
}

LRESULT logCommand(Linkhost& host, WORD id) {
    switch (id) {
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
        PostMessage(host.window, WM_CLOSE, 0, 0);
        return 0;
    case ID_EDIT_CLEAR:
    case ID_EDIT_SELECTALL:
    case ID_EDIT_UNDO:
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
    case ID_EDIT_PASTE:
        // Selection and the clipboard live in the edit control of the control layer.
        return 0;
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
        size_t length = strnlen(chars, std::min(data.size(), kReceivedTextMax));
        text.assign(chars, orvia::base::truncatedUtf8Length({chars, length}, kReceivedTextMax));
    } else {
        text = "DEVMAN: OpenProcess failed (5)\n";
        MessageBeep(kWarningBeep);
    }
    host.logLine(text);
    return 0;
}

} // namespace orvia::linkhost
