/*
 * Decides from three environment variables whether a display exists, and supplies dialog answers
 * for running without one.
 */
#include "platform/mfc/offscreen.h"

#include "platform/mfc/file_dialog.h"
#include "platform/mfc/msgbox.h"

#include <QByteArray>
#include <QtGlobal>
#include <cstdio>

namespace orvia::mfc {

namespace {

bool g_offscreenForWantOfDisplay = false;

bool displayNamed() {
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY") ||
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

} // namespace

bool useOffscreenWithoutDisplay() {
    if (displayNamed()) {
        return false;
    }
    // QApplication reads this variable when it is constructed, so a later call would have no
    // effect.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // From here displayNamed() is true because of the variable just set; this flag keeps
    // withoutDisplay() true.
    g_offscreenForWantOfDisplay = true;
    return true;
}

bool withoutDisplay() {
    return g_offscreenForWantOfDisplay || !displayNamed();
}

void answerDialogsWithoutAPerson() {
    setFileDialogHook([](const FileDialogRequest&) -> std::optional<std::string> { return {}; });
    setMessageBoxHook([](const MessageBoxRequest& box) {
        std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), box.text.c_str());
        return IDOK;
    });
}

} // namespace orvia::mfc
