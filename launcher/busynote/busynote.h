// busynote: shows the wait note while HKCU "Software\Arventa\Orvia" value "Showbusynote"
// exists, at most 120 ticks of 500 ms. Whoever wants the note creates the value and starts the
// program; deleting the value closes the note at the next tick.
#pragma once

#include "common/ResIni.h"
#include "platform/mfc/dialog.h"

#include <string>

namespace orvia::launcher {

inline constexpr UINT kWaitTimer = 100;
inline constexpr UINT kWaitTimerPeriod = 500;
inline constexpr int kMaxTicks = 120;

bool busynoteValueExists();

class CWaitDlg : public CDialog {
public:
    explicit CWaitDlg(const std::string& iniPath);
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    CResIni m_texts;
    CFont m_font;
};

// The whole program run; `iniPath` is setupkit.ini beside the program. Always 0.
int RunBusynote(const std::string& iniPath);

} // namespace orvia::launcher
