// Reads a shared library's dynamic symbol table straight from its ELF sections.
#include "platform/testing/module_exports.h"

#include "platform/base/module_face.h"

#include <cstring>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <vector>

namespace orvia::testing {

// Finds the SHT_DYNSYM section, whose sh_link gives the index of the string table that its names
// point into. The library is never loaded, so none of its initialisers run.
std::set<std::string> dynamicExports(const std::filesystem::path& library) {
    std::ifstream in(library, std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    Elf64_Ehdr header{};
    if (file.size() < sizeof header) {
        return names;
    }
    std::memcpy(&header, file.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shoff + std::size_t(header.e_shnum) * sizeof(Elf64_Shdr) > file.size()) {
        return names;
    }
    // Copied out rather than cast, because an offset in the byte buffer need not be aligned for
    // the struct.
    auto section = [&](std::size_t i) {
        Elf64_Shdr s{};
        std::memcpy(&s, file.data() + header.e_shoff + i * sizeof s, sizeof s);
        return s;
    };
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM || symbols.sh_link >= header.e_shnum) {
            continue;
        }
        Elf64_Shdr strings = section(symbols.sh_link);
        if (symbols.sh_offset + symbols.sh_size > file.size() ||
            strings.sh_offset + strings.sh_size > file.size()) {
            return names;
        }
        // A partial entry at the end is left out: with 24-byte symbols, a size of 50 yields two.
        for (std::size_t at = 0; at + sizeof(Elf64_Sym) <= symbols.sh_size;
             at += sizeof(Elf64_Sym)) {
            Elf64_Sym sym{};
            std::memcpy(&sym, file.data() + symbols.sh_offset + at, sizeof sym);
            int type = ELF64_ST_TYPE(sym.st_info);
            int binding = ELF64_ST_BIND(sym.st_info);
            // Undefined symbols are imports. Weak definitions pass, while protected ones are
            // dropped along with hidden ones, since only default visibility is accepted.
            if (sym.st_shndx == SHN_UNDEF || sym.st_name >= strings.sh_size ||
                (type != STT_FUNC && type != STT_OBJECT) || binding == STB_LOCAL ||
                ELF64_ST_VISIBILITY(sym.st_other) != STV_DEFAULT) {
                continue;
            }
            std::string name(file.data() + strings.sh_offset + sym.st_name);
            if (name != "_init" && name != "_fini") { // the loader's own hooks
                // The set folds several versions of one symbol into a single name.
                names.insert(name);
            }
        }
    }
    return names;
}

// A module without a face gives an empty set. Both functions return ordered sets, so they compare
// directly whatever the table order.
std::set<std::string> faceExports(void* module) {
    std::set<std::string> names;
    if (const auto* face = orvia::base::moduleFace(static_cast<HMODULE>(module))) {
        for (std::size_t i = 0; i < face->count; ++i) {
            names.insert(face->exports[i].name);
        }
    }
    return names;
}

} // namespace orvia::testing
