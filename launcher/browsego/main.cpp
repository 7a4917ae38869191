// browsego: no window of its own; the texts come from "browsego.INI" beside the program.
#include "launcher/browsego/browsego.h"
#include "platform/base/system.h"

#include "platform/base/usage.h"
#include <QApplication>
#include <filesystem>

namespace {
constexpr const char* kUsage =
    "usage: browsego\n"
    "Opens the suite's web page (its address from browsego.INI beside the program) in the web\n"
    "browser.\n";
} // namespace

int main(int argc, char** argv) {
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    QApplication app(argc, argv); // message boxes need it
    char own[MAX_PATH] = {};
    GetModuleFileName(nullptr, own, sizeof own);
    std::filesystem::path ini = std::filesystem::path(own).parent_path() / "browsego.INI";
    return orvia::launcher::RunBrowsego(ini.string());
}
