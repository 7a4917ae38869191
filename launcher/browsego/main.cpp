// browsego: no window of its own; the texts come from "browsego.INI" beside the program.
#include "launcher/browsego/browsego.h"
#include "platform/base/system.h"

#include <QApplication>
#include <filesystem>

int main(int argc, char** argv) {
    QApplication app(argc, argv); // message boxes need it
    char own[MAX_PATH] = {};
    GetModuleFileName(nullptr, own, sizeof own);
    std::filesystem::path ini = std::filesystem::path(own).parent_path() / "browsego.INI";
    return orvia::launcher::RunBrowsego(ini.string());
}
