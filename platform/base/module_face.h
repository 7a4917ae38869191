// A module's face: its entry (DllMain) and the table of every function it exports, with the
// ordinal each is bound by. A module declares it once, in its exports file:
//
//     ORVIA_MODULE(DllMain,
//                  {1, "PROFSTORE_IniEnumSections", PROFSTORE_IniEnumSections},
//                  {0, "PROFSTORE_Extra", PROFSTORE_Extra}); // 0: bound by name only
//
// Loading the module calls the entry with DLL_PROCESS_ATTACH and the module's own HINSTANCE;
// FALSE fails the LoadLibrary (ERROR_DLL_INIT_FAILED), or ends a program that was linked with
// the module, as the loader refuses to start it. The last FreeLibrary (or the program's end)
// calls it with DLL_PROCESS_DETACH; lpReserved is NULL for FreeLibrary and not NULL at the end.
// No thread notices are sent. GetProcAddress(module, MAKEINTRESOURCE(n)) finds ordinal n in
// the table.
//
// The entry runs while the module's static objects are being made: it may use its own file's
// objects and function-local statics, not other files' namespace-scope objects.
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <iterator>

inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;
inline constexpr DWORD DLL_THREAD_ATTACH = 2;
inline constexpr DWORD DLL_THREAD_DETACH = 3;

using PDLL_ENTRY = BOOL (*)(HINSTANCE instance, DWORD reason, LPVOID reserved);

namespace orvia::base {

struct ModuleExport {
    template <class R, class... A>
    ModuleExport(WORD ordinal, const char* name, R (*function)(A...))
        : ordinal(ordinal), name(name),
          // Through void (*)(), the generic function type: the caller of GetProcAddress casts
          // the address back to the function's own type.
          address(reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function))) {}

    WORD ordinal; // 0: no ordinal
    const char* name;
    FARPROC address;
};

struct ModuleFace {
    PDLL_ENTRY entry; // null: nothing to do on attach and detach
    const ModuleExport* exports;
    std::size_t count;
};

// Placed in the module by ORVIA_MODULE: attaches the module when it is loaded and detaches it
// when it is unloaded.
class ModuleRegistration {
public:
    explicit ModuleRegistration(const ModuleFace& face) noexcept;
    ~ModuleRegistration();
    ModuleRegistration(const ModuleRegistration&) = delete;
    ModuleRegistration& operator=(const ModuleRegistration&) = delete;

private:
    const ModuleFace& m_face;
    HINSTANCE m_instance{};
};

// The face of a loaded module, or null when it declares none.
const ModuleFace* moduleFace(HMODULE module);

} // namespace orvia::base

#define ORVIA_MODULE(entry, ...)                                                                   \
    namespace {                                                                                    \
    const ::orvia::base::ModuleExport orviaModuleExports[] = {__VA_ARGS__};                        \
    const ::orvia::base::ModuleFace orviaModuleFace{entry, orviaModuleExports,                     \
                                                    std::size(orviaModuleExports)};                \
    const ::orvia::base::ModuleRegistration orviaModuleRegistration{orviaModuleFace};              \
    }
