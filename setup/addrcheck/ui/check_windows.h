// The address checker with its windows: the run of AddressCheck with the progress window, the
// messages and the manual change shown, and the window check of "-uicheck".
#pragma once

#include "setup/addrcheck/address_check.h"

#include <memory>

namespace orvia::setup::addrcheck {

class CProgressDlg;

class WindowsUi : public CheckUi {
public:
    WindowsUi();
    ~WindowsUi() override;
    void showProgress() override;
    void closeProgress() override;
    void message(UINT id) override;
    void systemBox(const char* text) override;
    bool askChange() override;
    std::optional<std::size_t> choosePrinter(const std::vector<std::string>& names) override;
    std::optional<AddressChoice> chooseAddress(const CheckedPrinter& printer,
                                               const std::string& current) override;

private:
    std::unique_ptr<CProgressDlg> m_progress;
};

// Every window and message once, writing nothing.
void RunUiCheck();

// The program's run with windows (a Qt application for the dialogs).
int runWithWindows(int argc, char** argv, const Options& options);

} // namespace orvia::setup::addrcheck
