// The library-wide values every family of setupkit reads: the module, its folder, the system's
// facts and the spooler environment, set once when first asked; and the model list path the
// script sets. Nothing else is kept between calls.
#pragma once

#include "platform/base/types.h"

#include <filesystem>
#include <string>

namespace orvia::setupkit {

struct LibraryFacts {
    HINSTANCE module{nullptr};
    // The folder of the library's file, without a trailing separator.
    std::filesystem::path folder;
    bool nt{false};
    DWORD majorVersion{0};
    DWORD minorVersion{0};
    DWORD buildNumber{0};
    std::string servicePack;
    // A 32-bit build on a 64-bit system; a native build never is.
    bool wow64{false};
    // The printer driver environment every spooler call of the library names.
    std::string environment;
};

// The facts, made on first use (the library's start).
const LibraryFacts& library();

// The environment of a call: the library's own when `requested` is null or empty.
std::string environmentOr(const char* requested);

// The path of AddDrvInfoI.ini as the script last set it; empty until then.
std::string addDrvInfoIniPath();
void setAddDrvInfoIniPath(const std::string& path);

// The library's folder with a separator, and its two INI files beside it.
std::filesystem::path setupkitIniPath();
std::filesystem::path modelTypeIniPath();
// Tests put the shipped ModelType.ini elsewhere (empty: beside the library again).
void setModelTypeIniPathForTests(const std::filesystem::path& path);

// The diagnostic log every export calls: writes nothing, returns 0.
int SetupLog(int level, const char* text, int length);

} // namespace orvia::setupkit
