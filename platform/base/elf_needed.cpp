// Reads DT_NEEDED from an ELF file: program headers, the dynamic segment, and the string
// table it points to, mapped from its address to the file through the loadable segments.
// Every offset and count is checked against the image, so a damaged file gives nothing.
#include "platform/base/elf_needed.h"

#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvia::base {
namespace {

template <class T> bool readAt(std::span<const unsigned char> image, std::uint64_t offset, T* out) {
    if (offset > image.size() || image.size() - offset < sizeof(T)) {
        return false;
    }
    std::memcpy(out, image.data() + offset, sizeof(T));
    return true;
}

} // namespace

std::optional<std::vector<std::string>> neededLibraries(std::span<const unsigned char> image) {
    Elf64_Ehdr header;
    if (!readAt(image, 0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_phentsize != sizeof(Elf64_Phdr)) {
        return std::nullopt;
    }
    std::vector<Elf64_Phdr> loads;
    std::optional<Elf64_Phdr> dynamic;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        if (!readAt(image, header.e_phoff + std::uint64_t(i) * sizeof(Elf64_Phdr), &segment)) {
            return std::nullopt;
        }
        if (segment.p_type == PT_LOAD) {
            loads.push_back(segment);
        } else if (segment.p_type == PT_DYNAMIC) {
            dynamic = segment;
        }
    }
    if (!dynamic) {
        return std::vector<std::string>{}; // a static image needs nothing
    }
    // The dynamic entries: the string table's address and the names' offsets into it.
    std::optional<std::uint64_t> strtab;
    std::uint64_t strsz = 0;
    std::vector<std::uint64_t> names;
    const std::uint64_t entries = dynamic->p_filesz / sizeof(Elf64_Dyn);
    for (std::uint64_t i = 0; i < entries; ++i) {
        Elf64_Dyn entry;
        if (!readAt(image, dynamic->p_offset + i * sizeof(Elf64_Dyn), &entry)) {
            return std::nullopt;
        }
        if (entry.d_tag == DT_NULL) {
            break;
        }
        if (entry.d_tag == DT_STRTAB) {
            strtab = entry.d_un.d_ptr;
        } else if (entry.d_tag == DT_STRSZ) {
            strsz = entry.d_un.d_val;
        } else if (entry.d_tag == DT_NEEDED) {
            names.push_back(entry.d_un.d_val);
        }
    }
    if (names.empty()) {
        return std::vector<std::string>{};
    }
    if (!strtab) {
        return std::nullopt;
    }
    std::optional<std::uint64_t> tableOffset;
    for (const Elf64_Phdr& load : loads) {
        if (*strtab >= load.p_vaddr && *strtab - load.p_vaddr < load.p_filesz) {
            tableOffset = load.p_offset + (*strtab - load.p_vaddr);
            break;
        }
    }
    if (!tableOffset || *tableOffset > image.size()) {
        return std::nullopt;
    }
    // The table's claimed size is held to the file before it is added: a size near 2^64
    // would wrap the end to before the start.
    const std::uint64_t tableEnd =
        *tableOffset + std::min<std::uint64_t>(strsz, image.size() - *tableOffset);
    std::vector<std::string> needed;
    for (std::uint64_t offset : names) {
        if (offset >= tableEnd - *tableOffset) {
            return std::nullopt;
        }
        const char* begin = reinterpret_cast<const char*>(image.data() + *tableOffset + offset);
        const void* end = std::memchr(begin, 0, tableEnd - *tableOffset - offset);
        if (end == nullptr) {
            return std::nullopt;
        }
        needed.emplace_back(begin, static_cast<const char*>(end));
    }
    return needed;
}

std::optional<std::vector<std::string>> neededLibrariesOf(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
        ::close(fd);
        return std::nullopt;
    }
    void* map = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) {
        return std::nullopt;
    }
    auto needed = neededLibraries({static_cast<const unsigned char*>(map), size_t(st.st_size)});
    ::munmap(map, size_t(st.st_size));
    return needed;
}

} // namespace orvia::base
