// The send command: a document (handed to the program, or the document of the selected log
// row for resend, change of destination and forwarding) checked, its device and its memory
// checked, the send dialog run, and its jobs handed to the outbox. The dialog's state and its
// confirmation live in SendDialogModel, so the window stays thin.
#pragma once

#include "fax/app/dial_choices.h"
#include "fax/app/log_actions.h"
#include "fax/app/send_job.h"
#include "fax/engine/fax_transfer.h"

#include <functional>
#include <string>
#include <vector>

namespace orvia::faxapp {

inline constexpr int kMaxSendPages = 150;
inline constexpr DWORD kAssumedDeviceMemory = 1878016;
inline constexpr std::size_t kMaxNumberText = 32;

// The send dialog without its window: the destination (a typed number or a device entry), the
// send time and the job it confirms.
class SendDialogModel {
public:
    SendDialogModel(PCFAXSETTINGS& settings, FaxSettingsStore& store, FaxDialTables& tables,
                    const BYTE* infoBlock);

    // Set by the caller.
    std::string document;
    std::string subject;
    int pages{0};
    bool preset{false};
    // The destination.
    std::string number;
    std::string name;
    int code{0};
    // The send time (its time of day) and mode: 0 at once, 1 at that time.
    int timeMode{0};
    int hour{0}, minute{0}, second{0};

    bool GroupChosen() const { return code >= 1 && code <= 255; }
    // A chosen entry; false for one without a number.
    bool ChooseDestination(const DESTCHOICE& choice);
    // Typing releases a chosen entry (not a group): false while a group is chosen.
    bool Release();
    // The dial pad: a character at the caret, refused (false) at 32 characters or with a group.
    bool InsertAtCaret(char c, int& caret);
    void Clear();
    bool OkEnabled() const;

    // OnOK: 0 and the job filled, or the refusing text (30000). Group jobs get their
    // destination list file.
    unsigned Confirm(const LOGDATETIME& now);
    const UNSENDLOGRECORD& Job() const { return m_job; }

private:
    PCFAXSETTINGS& m_settings;
    FaxSettingsStore& m_store;
    FaxDialTables& m_tables;
    const BYTE* m_infoBlock;
    UNSENDLOGRECORD m_job{};
};

// What the command needs of the program's windows.
struct SendCommandHooks {
    // The frame shows the Outbox folder (command 7002).
    std::function<void()> showOutbox;
    // Runs the send dialog on the model: IDOK when confirmed.
    std::function<int(SendDialogModel& dialog)> runSendDialog;
    // The tree's Outbox label gets the new count.
    std::function<void(long count)> setOutboxCount;
    // Work folders of the program besides the transfer's send folder: a handed-over document in
    // one of them is the program's own temporary file.
    std::vector<std::string> workFolders;
};

class SendCommand {
public:
    SendCommand(LogRecordActions& actions, LogListModel& model, LogViewConnection& connection,
                CFaxTransfer& transfer, CFaxDevice& device, PCFAXSETTINGS& settings,
                FaxSettingsStore& store, FaxDialTables& tables, const BYTE* infoBlock,
                FaxMessages& messages, HWND view, SendCommandHooks hooks);

    // 1 when the dialog was confirmed and its jobs queued, else 0. With a path the document is
    // that file, deleted when nothing was queued only if it lies in one of the program's work
    // folders (a file the user named is the user's); without one, the selected row's.
    int SendDocument(const char* path);
    BOOL CheckDeviceMemory(long long length);
    int RefreshOutboxCount();
    BOOL IsJobBeingSent(int row);
    static BOOL SameOutboxRecord(const UNSENDLOGRECORD& a, const UNSENDLOGRECORD& b);
    bool Running() const { return m_running; }

private:
    int sendDocument(const char* path, bool& deleteIfNotQueued, std::string& document,
                     SendDialogModel& dialog);
    int box(UINT textId, UINT style, bool counted);
    bool inWorkFolder(const std::string& document) const;

    LogRecordActions& m_actions;
    LogListModel& m_model;
    LogViewConnection& m_connection;
    CFaxTransfer& m_transfer;
    CFaxDevice& m_device;
    PCFAXSETTINGS& m_settings;
    FaxSettingsStore& m_store;
    FaxDialTables& m_tables;
    const BYTE* m_infoBlock;
    FaxMessages& m_messages;
    HWND m_view;
    SendCommandHooks m_hooks;
    bool m_running{false};
};

} // namespace orvia::faxapp
