// A caller of the library as the installer script is one: it loads the library by its path and
// installs a printer from the INF it is given, then says what the call returned.
//
//     setupkit_headless_caller LIBRARY INF
#include "setup/setupkit/setupkit.h"

#include <cstdio>
#include <dlfcn.h>

using InstallPrinterFromInf = decltype(&Orv_InstallPrinterFromInf);

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: setupkit_headless_caller LIBRARY INF\n", stderr);
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW);
    auto install =
        library
            ? reinterpret_cast<InstallPrinterFromInf>(dlsym(library, "Orv_InstallPrinterFromInf"))
            : nullptr;
    if (!install) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    char printer[260] = "";
    const int result = install(nullptr, 0, nullptr, "Orv MF4250", printer, "USB001", argv[2], "");
    std::printf("result %d\n", result);
    return 0;
}
