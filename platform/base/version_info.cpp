/*
 * Finds a version record by walking the section table of a 64-bit ELF file with plain reads, so no
 * code of that file is run. readVersionSection does this work for both the size query and the
 * copy, and each of these calls opens and reads the file again. A caller asks for the size, has
 * the block copied into its own buffer, then passes that buffer to VerQueryValueA, which touches
 * no file and returns a pointer into it.
 */
#include "platform/base/version_info.h"

#include "platform/base/errors.h"
#include "platform/base/paths.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A version block is small; a section claiming more is not one of ours.
constexpr std::size_t kMostBlockBytes = 4096;
constexpr std::size_t kMostSections = 65535;

// Closes the descriptor on every return path; a negative value stands for a failed open and is
// left alone.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Succeeds only when all the bytes were read. pread may deliver fewer than asked, so the loop goes
// on from there; reaching the end of the file early counts as failure.
bool readAt(int fd, std::uint64_t offset, void* into, std::size_t bytes) {
    auto* p = static_cast<char*>(into);
    while (bytes > 0) {
        const ssize_t n = ::pread(fd, p, bytes, off_t(offset));
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return false;
        }
        p += n;
        offset += std::uint64_t(n);
        bytes -= std::size_t(n);
    }
    return true;
}

// The bytes of the file's version section; empty with the last error set when there is none.
std::vector<char> readVersionSection(LPCSTR file) {
    if (file == nullptr || *file == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return {};
    }
    const std::string path = orvia::base::toNativePath(file);
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) {
        SetLastError(orvia::base::errorFromErrno(errno));
        return {};
    }
    Elf64_Ehdr header;
    // The entry size must match because the table is read straight into an array of Elf64_Shdr.
    // The last test makes the name table's index valid for that array.
    if (!readAt(f.fd, 0, &header, sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr) ||
        header.e_shnum == 0 || header.e_shnum > kMostSections ||
        header.e_shstrndx >= header.e_shnum) {
        SetLastError(ERROR_BAD_FORMAT);
        return {};
    }
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!readAt(f.fd, header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) {
        SetLastError(ERROR_BAD_FORMAT);
        return {};
    }
    const Elf64_Shdr& names = sections[header.e_shstrndx];
    // Counts the NUL, 14 bytes in all, so a longer name that merely begins with this one does not
    // match.
    const std::size_t wanted = std::strlen(orvia::base::kFileVersionSection) + 1;
    for (const Elf64_Shdr& s : sections) {
        // The offset is checked before the subtraction, which would otherwise wrap around. With a
        // 100-byte name table and a name at 90, only 10 bytes remain and the section is skipped.
        if (s.sh_type != SHT_PROGBITS || s.sh_name >= names.sh_size ||
            names.sh_size - s.sh_name < wanted) {
            continue;
        }
        char name[32] = {};
        if (!readAt(f.fd, names.sh_offset + s.sh_name, name, wanted) ||
            std::memcmp(name, orvia::base::kFileVersionSection, wanted) != 0) {
            continue;
        }
        // The lower bound also means that a found block is not empty, so callers can take an empty
        // result as failure.
        if (s.sh_size < sizeof(orvia::base::FileVersionBlock) || s.sh_size > kMostBlockBytes) {
            break;
        }
        std::vector<char> bytes(s.sh_size);
        if (!readAt(f.fd, s.sh_offset, bytes.data(), bytes.size())) {
            break;
        }
        return bytes;
    }
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return {};
}

} // namespace

DWORD GetFileVersionInfoSizeA(LPCSTR file, LPDWORD handle) {
    if (handle != nullptr) {
        *handle = 0;
    }
    return DWORD(readVersionSection(file).size());
}

BOOL GetFileVersionInfoA(LPCSTR file, DWORD, DWORD size, LPVOID data) {
    if (data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::vector<char> bytes = readVersionSection(file);
    if (bytes.empty()) {
        return FALSE;
    }
    // A smaller size gets a cut copy and still TRUE, so size should come from
    // GetFileVersionInfoSizeA if the block is to be queried.
    std::memcpy(data, bytes.data(), std::min<std::size_t>(size, bytes.size()));
    return TRUE;
}

// The pointer handed out is valid only as long as the caller's block. On FALSE neither output is
// written and the last error is not set.
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length) {
    if (block == nullptr || subBlock == nullptr || buffer == nullptr || length == nullptr) {
        return FALSE;
    }
    if (std::strcmp(subBlock, "\\") != 0) {
        return FALSE;
    }
    const auto* b = static_cast<const orvia::base::FileVersionBlock*>(block);
    if (b->length < sizeof *b || b->valueLength != sizeof(VS_FIXEDFILEINFO) ||
        b->fixed.dwSignature != VS_FFI_SIGNATURE) {
        return FALSE;
    }
    *buffer = const_cast<VS_FIXEDFILEINFO*>(&b->fixed);
    *length = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
}
