// What a built shared library shows the dynamic linker: the names of the functions and objects
// in its dynamic symbol table, read from the file, so a test can hold them against the export
// table the module declares.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace orvia::testing {

// Every defined, visible function and object the library exports; empty when the file is not
// a 64-bit ELF shared library.
std::set<std::string> dynamicExports(const std::filesystem::path& library);

// The names in the export table of a loaded module (platform/base/module_face.h).
std::set<std::string> faceExports(void* module);

} // namespace orvia::testing
