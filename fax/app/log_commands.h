// The main frame's commands on the rows of the log list, their documents and the log database:
// delete, delete all, select all, invert, resend, change destination, forward, view, OCR, edit
// subjects, manual reception, defragmentation and restoration. The frame's menu handlers call
// these; the dialogs they open come in through LogCommandHooks.
#pragma once

#include "fax/app/send_command.h"

#include <functional>
#include <string>
#include <vector>

namespace orvia::faxapp {

inline constexpr int kReAdd = 7101; // the scope question's second button

struct LogCommandHooks {
    // The scope question (notice dialog 9002): IDOK, IDCANCEL or kReAdd.
    std::function<int(UINT titleId, UINT textId, UINT buttonId, UINT helpId)> askScope;
    // The subject editor: IDOK with the edited text.
    std::function<int(std::string& subject)> editSubject;
    // The device choice for a manual reception: the printer's name, empty for none.
    std::function<std::string()> chooseReceiveDevice;
    // Hands the document to the Viewer (command 1 sent, 2 received), then starts it.
    std::function<void(int command, const std::string& path)> handToViewer;
    // Starts a program ("open") with the file as its one argument (none when empty).
    std::function<void(const std::string& program, const std::string& file)> startProgram;
    // Between two documents handed to the Viewer.
    std::function<void()> pauseBetweenDocuments;
    std::function<void(bool on)> waitCursor;
};

class LogCommands {
public:
    LogCommands(LogRecordActions& actions, SendCommand& send, LogListModel& model,
                LogRowSelection& selection, LogViewConnection& connection, CFaxDevice& device,
                PCFAXSETTINGS& settings, FaxMessages& messages, HWND frame, std::string ocrTempPath,
                LogCommandHooks hooks);

    void Delete();            // 7006
    void DeleteAll();         // 7007
    void SelectAll();         // 7008
    void InvertSelection();   // 7009
    void Resend();            // 7011
    void ChangeDestination(); // 7012
    void Forward();           // 7013
    void Ocr();               // 7014
    void View();              // 7016
    void Defragment();        // 7019
    void Restore();           // 7020
    void EditSubjects();      // 7022
    void ManualReception();   // 7023

    // The OCR program's copy of the page: the fax data folder's "TmpFaxOcr.tif", an old one
    // removed first.
    std::string GetOcrTempPath();

private:
    int selectedCount() const;
    std::string text(UINT id) const;
    void inform(const std::string& text, UINT captionId);
    int question(const std::string& text, UINT captionId);

    LogRecordActions& m_actions;
    SendCommand& m_send;
    LogListModel& m_model;
    LogRowSelection& m_selection;
    LogViewConnection& m_connection;
    CFaxDevice& m_device;
    PCFAXSETTINGS& m_settings;
    FaxMessages& m_messages;
    HWND m_frame;
    std::string m_ocrTempPath;
    LogCommandHooks m_hooks;
};

} // namespace orvia::faxapp
