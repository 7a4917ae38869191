// A module for the LoadLibrary tests. Its entry writes each call to the file named by
// ORVIA_TEST_MODULE_LOG ("attach <instance>", "detach <instance> free|end"), and refuses to
// attach when built with TEST_MODULE_REFUSES.
#include "platform/base/module_face.h"

#include <cstdio>
#include <cstdlib>

namespace {

void logCall(const char* what, HINSTANCE instance, const char* how) {
    const char* path = std::getenv("ORVIA_TEST_MODULE_LOG");
    if (path == nullptr) {
        return;
    }
    if (std::FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s %p%s\n", what, static_cast<void*>(instance), how);
        std::fclose(f);
    }
}

BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        logCall("attach", instance, "");
#ifdef TEST_MODULE_REFUSES
        return FALSE;
#endif
    } else if (reason == DLL_PROCESS_DETACH) {
        logCall("detach", instance, reserved == nullptr ? " free" : " end");
    }
    return TRUE;
}

} // namespace

extern "C" ORVIA_EXPORT int OrviaTestAnswer(int x) {
    return x * 2 + 1;
}

extern "C" ORVIA_EXPORT int OrviaTestSecond(int x) {
    return x - 1;
}

ORVIA_MODULE(DllMain, {7, "OrviaTestAnswer", OrviaTestAnswer},
             {0, "OrviaTestSecond", OrviaTestSecond})
