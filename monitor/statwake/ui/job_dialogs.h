// statwake's windows: the job-end notices (print, print with times, copy, fax) and the job
// error dialogs (cancel; print or cancel), each modeless, laid out and worded by the language
// file; and the texts they take from it.
#pragma once

#include "monitor/statwake/job_notices.h"
#include "monitor/statwatch/result_sets.h"

#include "common/ResIni.h"

#include "platform/mfc/dialog.h"
#include "platform/mfc/font.h"

#include <list>
#include <memory>
#include <string>

namespace orvia::monitor::statwake {

// The language file with the program's own texts behind it.
class WakeTexts {
public:
    bool load(const std::string& languageFile);
    // Texts 128, 129, 600, 601 and 602.
    std::string text(int id) const;
    CResIni& ini() { return m_ini; }

private:
    mutable CResIni m_ini;
};

const DialogTemplate& jobDialogTemplate(int kind);

// Control ids of the dialogs that are not notice fields.
enum JobDialogControl : int {
    kLineGroup = 1000,
    kDeviceLabel = 1006,
    kDeviceText = 1007,
    kPrintButton = 1018,
    kCancelButton = 1019,
    kMessageText = 1020,
    kIgnoreButton = 1021,
};

class JobDialog : public CDialog {
public:
    // A notice of a log entry.
    JobDialog(WakeTexts& texts, int kind, const STATAPI_DEVICE& device,
              const STATAPI_LOGINFO& record);
    // A job error dialog; the status calls answer its buttons.
    JobDialog(WakeTexts& texts, int kind, const STATAPI_DEVICE& device,
              const STATAPI_CURRENTJOB& job, const statwatch::StatusApi& api);

    // Creates the dialog, shows it and brings it to the front.
    bool open();
    int kind() const { return m_kind; }
    const STATAPI_DEVICE& device() const { return m_device; }

    BOOL OnInitDialog() override;
    void OnCancel() override { EndDialog(IDCANCEL); }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void layout();
    std::string jobMessage();
    void command(const char* call);

    WakeTexts& m_texts;
    int m_kind;
    STATAPI_DEVICE m_device;
    STATAPI_LOGINFO m_record{};
    STATAPI_CURRENTJOB m_job{};
    const statwatch::StatusApi* m_api = nullptr;
    CFont m_dialogFont;
};

// The open dialogs of the window thread.
class OpenDialogs {
public:
    // No second visible error dialog of a kind for a device at the same address.
    bool hasVisible(int kind, DWORD ipAddress) const;
    void add(std::unique_ptr<JobDialog> dialog);
    // Destroys the dialogs the user closed (hidden ones).
    void removeClosed();
    void destroyAll();
    const std::list<std::unique_ptr<JobDialog>>& all() const { return m_dialogs; }

private:
    std::list<std::unique_ptr<JobDialog>> m_dialogs;
};

} // namespace orvia::monitor::statwake
