// dlopen with Windows module naming. The loading module is found from the return address of
// the LoadLibrary call, so a library that loads its plug-ins finds them beside itself.
#include "platform/base/module.h"

#include "platform/base/errors.h"
#include "platform/base/paths.h"
#include "platform/base/sysroot.h"

#include <algorithm>
#include <dlfcn.h>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace orvia::base {
namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// "LanLink.DLL" -> the file names to try: liblanlink.so, libLanLink.so, lanlink.so ...
std::vector<std::string> candidates(const std::string& file) {
    std::string base = file;
    std::string ext;
    if (size_t dot = base.rfind('.'); dot != std::string::npos) {
        ext = lower(base.substr(dot + 1));
        if (ext == "dll" || ext == "drv" || ext == "ds" || ext == "so" || ext == "ocx") {
            base = base.substr(0, dot);
        }
    }
    std::vector<std::string> names;
    for (const std::string& b : {lower(base), base}) {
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

fs::path programFolder() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path();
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
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    return static_cast<HMODULE>(handle);
}

} // namespace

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

} // namespace orvia::base

using namespace orvia::base;

HMODULE LoadLibrary(LPCSTR fileName) {
    return load(fileName, __builtin_return_address(0));
}

HMODULE LoadLibraryEx(LPCSTR fileName, HANDLE, DWORD) {
    return load(fileName, __builtin_return_address(0));
}

BOOL FreeLibrary(HMODULE module) {
    if (module == nullptr || dlclose(module) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    if (module == nullptr || procName == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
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
