// dlopen with Windows module naming. The loading module is found from the return address of
// the LoadLibrary call, so a library that loads its plug-ins finds them beside itself. A module
// that declares a face (module_face.h) is attached by its registration while dlopen runs its
// static objects; the loader's own reference count decides when the last FreeLibrary detaches.
// A module's HINSTANCE is its link map, the same value dlopen answers.
#include "platform/base/module.h"

#include "platform/base/elf_needed.h"
#include "platform/base/errors.h"
#include "platform/base/module_face.h"
#include "platform/base/paths.h"
#include "platform/base/sysroot.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <link.h>
#include <mutex>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace orvia::base {
namespace {

std::string lowerAscii(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// "LanLink.DLL" -> the file names to try: liblanlink.so, libLanLink.so, lanlink.so ...
std::vector<std::string> candidates(const std::string& file) {
    std::string base = file;
    std::string ext;
    if (size_t dot = base.rfind('.'); dot != std::string::npos) {
        ext = lowerAscii(base.substr(dot + 1));
        if (ext == "dll" || ext == "drv" || ext == "ds" || ext == "so" || ext == "ocx") {
            base = base.substr(0, dot);
        }
    }
    std::vector<std::string> names;
    for (const std::string& b : {lowerAscii(base), base}) {
        if (b.rfind("lib", 0) != 0) {
            names.push_back("lib" + b + ".so");
        }
        names.push_back(b + ".so");
    }
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::string folderOf(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    std::error_code ec;
    return fs::canonical(info.dli_fname, ec).parent_path().string();
}

struct Attachment {
    HINSTANCE instance;
    const ModuleFace* face;
    bool attached;
};

// Faces of the loaded modules. Never held while an entry runs or dlopen/dlclose works, since
// those load and unload other modules.
std::mutex& attachmentsLock() {
    static std::mutex lock;
    return lock;
}

std::vector<Attachment>& attachments() {
    static std::vector<Attachment> list;
    return list;
}

// Set on the loading thread: LoadLibrary is inside dlopen, a module's entry refused, or
// FreeLibrary is inside dlclose.
thread_local int t_loading = 0;
thread_local bool t_attachFailed = false;
thread_local bool t_freeing = false;

std::string fileOf(const void* address) {
    Dl_info info{};
    return dladdr(address, &info) != 0 && info.dli_fname != nullptr ? info.dli_fname : "";
}

BOOL callEntry(const ModuleFace& face, HINSTANCE instance, DWORD reason, LPVOID reserved) {
    try {
        return face.entry(instance, reason, reserved);
    } catch (...) {
        return FALSE; // an entry that throws has failed
    }
}

fs::path programFolder() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

// The suite's own libraries are installed in one folder, the one this library was loaded
// from. A module installed elsewhere (the spooler's driver folder, the TWAIN folder) finds its
// neighbours through its own $ORIGIN, but not the suite's libraries: those that no module of
// the process has loaded yet are loaded here from the suite's folder first, so the dynamic
// linker finds them loaded by their names. A library that is neither beside the module nor in
// the suite's folder is the system's, and left to the dynamic linker.
void bringInSuiteLibraries(const fs::path& module, int depth, std::vector<fs::path>& seen) {
    static const fs::path suite = folderOf(reinterpret_cast<const void*>(&bringInSuiteLibraries));
    if (depth > 8 || suite.empty() || module.parent_path() == suite ||
        std::find(seen.begin(), seen.end(), module) != seen.end()) {
        return;
    }
    seen.push_back(module);
    auto needed = neededLibrariesOf(module.string());
    if (!needed) {
        return;
    }
    std::error_code ec;
    for (const std::string& name : *needed) {
        if (name.find('/') != std::string::npos) {
            continue;
        }
        if (void* loaded = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
            dlclose(loaded); // loaded already: the name binds to it
            continue;
        }
        if (fs::is_regular_file(module.parent_path() / name, ec)) {
            bringInSuiteLibraries(module.parent_path() / name, depth + 1, seen);
        } else if (fs::is_regular_file(suite / name, ec)) {
            // Stays loaded for the process, as the suite's libraries do once loaded.
            dlopen((suite / name).c_str(), RTLD_NOW | RTLD_LOCAL);
        }
    }
}

HMODULE load(LPCSTR fileName, const void* caller) {
    if (fileName == nullptr || *fileName == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string path = findModule(fileName, folderOf(caller));
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    {
        std::vector<fs::path> seen;
        bringInSuiteLibraries(path, 0, seen);
    }
    ++t_loading;
    bool outerFailure = std::exchange(t_attachFailed, false);
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    bool refused = std::exchange(t_attachFailed, outerFailure);
    --t_loading;
    if (handle == nullptr) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    if (refused) {
        // The refusing module was detached already; unloading runs no entry again.
        t_freeing = true;
        dlclose(handle);
        t_freeing = false;
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    return static_cast<HMODULE>(handle);
}

FARPROC procByOrdinal(HMODULE module, WORD ordinal) {
    const ModuleFace* face = moduleFace(module);
    if (face != nullptr && ordinal != 0) {
        for (std::size_t i = 0; i < face->count; ++i) {
            if (face->exports[i].ordinal == ordinal) {
                return face->exports[i].address;
            }
        }
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

} // namespace

HINSTANCE instanceOf(const void* address) {
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) {
        return nullptr;
    }
    return reinterpret_cast<HINSTANCE>(map);
}

std::string findModule(const std::string& name, const std::string& loaderFolder) {
    fs::path p(toNativePath(name));
    std::vector<fs::path> folders;
    if (p.has_parent_path()) {
        if (!p.is_absolute()) {
            return {}; // never relative to the current folder
        }
        folders.push_back(p.parent_path());
    } else {
        if (!loaderFolder.empty()) {
            folders.emplace_back(loaderFolder);
        }
        folders.push_back(programFolder());
        folders.push_back(programDirectory());
    }
    std::error_code ec;
    for (const auto& folder : folders) {
        for (const auto& candidate : candidates(p.filename().string())) {
            fs::path file = folder / candidate;
            if (fs::is_regular_file(file, ec)) {
                return file.string();
            }
        }
    }
    return {};
}

ModuleRegistration::ModuleRegistration(const ModuleFace& face) noexcept
    : m_face(face), m_instance(instanceOf(&face)) {
    {
        std::lock_guard lock(attachmentsLock());
        attachments().push_back({m_instance, &face, false});
    }
    if (face.entry == nullptr) {
        return;
    }
    if (callEntry(face, m_instance, DLL_PROCESS_ATTACH, nullptr)) {
        std::lock_guard lock(attachmentsLock());
        for (Attachment& a : attachments()) {
            if (a.face == &face) {
                a.attached = true;
            }
        }
        return;
    }
    callEntry(face, m_instance, DLL_PROCESS_DETACH, nullptr);
    if (t_loading > 0) {
        t_attachFailed = true; // LoadLibrary unloads it and fails
        return;
    }
    // Linked with the program: the program cannot start without it.
    std::fprintf(stderr, "%s: the module's initialisation failed\n", fileOf(&face).c_str());
    std::_Exit(EXIT_FAILURE);
}

ModuleRegistration::~ModuleRegistration() {
    bool attached = false;
    {
        std::lock_guard lock(attachmentsLock());
        auto& list = attachments();
        auto it = std::find_if(list.begin(), list.end(),
                               [&](const Attachment& a) { return a.face == &m_face; });
        if (it != list.end()) {
            attached = it->attached;
            list.erase(it);
        }
    }
    if (attached) {
        callEntry(m_face, m_instance, DLL_PROCESS_DETACH,
                  t_freeing ? nullptr : reinterpret_cast<LPVOID>(1));
    }
}

const ModuleFace* moduleFace(HMODULE module) {
    std::lock_guard lock(attachmentsLock());
    for (const Attachment& a : attachments()) {
        if (a.instance == module) {
            return a.face;
        }
    }
    return nullptr;
}

} // namespace orvia::base

using namespace orvia::base;

HMODULE LoadLibrary(LPCSTR fileName) {
    return load(fileName, __builtin_return_address(0));
}

HMODULE LoadLibraryEx(LPCSTR fileName, HANDLE, DWORD) {
    return load(fileName, __builtin_return_address(0));
}

BOOL FreeLibrary(HMODULE module) {
    if (module == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    t_freeing = true;
    int closed = dlclose(module);
    t_freeing = false;
    if (closed != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    if (module == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (IS_INTRESOURCE(procName)) {
        return procByOrdinal(module, LOWORD(reinterpret_cast<std::uintptr_t>(procName)));
    }
    void* symbol = dlsym(module, procName);
    if (symbol == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

HMODULE GetModuleHandle(LPCSTR moduleName) {
    if (moduleName == nullptr) {
        static void* self = dlopen(nullptr, RTLD_NOW);
        return static_cast<HMODULE>(self);
    }
    std::string path = findModule(moduleName, folderOf(__builtin_return_address(0)));
    void* handle = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    dlclose(handle); // NOLOAD took a reference; the module stays loaded by its owner
    return static_cast<HMODULE>(handle);
}
