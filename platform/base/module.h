// Modules: LoadLibrary and GetProcAddress on dlopen. A Windows module name ("lanlink.dll",
// "LanLink", "C:\\...\\lanlink.dll") maps to our shared library liblanlink.so. A name without
// a folder is looked for only in the loading module's folder and the program folder (then the
// sysroot's program folder), never in the current folder or the library path.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <string>

// An ordinal or a resource number in place of a name: a value below 0x10000 in the pointer.
inline LPCSTR MAKEINTRESOURCE(WORD id) {
    return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(id));
}
inline bool IS_INTRESOURCE(LPCSTR name) {
    return reinterpret_cast<std::uintptr_t>(name) >> 16 == 0;
}

// A module's entry and ordinals come from the face it declares (platform/base/module_face.h).
HMODULE LoadLibrary(LPCSTR fileName);
HMODULE LoadLibraryEx(LPCSTR fileName, HANDLE reserved, DWORD flags);
BOOL FreeLibrary(HMODULE module);
// procName is a name, or MAKEINTRESOURCE(ordinal) from the module's face.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// NULL gives the program itself; a name gives a module that is loaded already, or NULL.
HMODULE GetModuleHandle(LPCSTR moduleName);

namespace orvia::base {

// The file a module name leads to, searched as LoadLibrary does from the given folder of the
// loading module; empty when there is none.
std::string findModule(const std::string& name, const std::string& loaderFolder);

// The module (program or shared library) that holds the address.
HINSTANCE instanceOf(const void* address);

// Calls an exported function through its address with the right type.
template <class Fn> Fn procAs(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

} // namespace orvia::base
