// File version records: this test program carries one, read back from its file and compared
// with the section objcopy takes out of it; files without one, files that are not programs and
// damaged programs give none and never read past what they hold.
#include "platform/base/errors.h"
#include "platform/base/version_info.h"

#include "platform/testing/child_process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

// The four numbers come back packed in pairs, high word first: 2 and 7 as 0x00020007, 31 and 4 as
// 0x001F0004.
ORVIA_FILE_VERSION(2, 7, 31, 4, VFT_APP);

namespace fs = std::filesystem;

namespace {

std::string selfPath() {
    return fs::read_symlink("/proc/self/exe").string();
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// caller opens it. An existing file is truncated.
void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// The process id keeps simultaneous runs apart, and the destructor removes the folder even when an
// ASSERT leaves the test early.
struct Folder {
    fs::path path = fs::temp_directory_path() / ("version_info_" + std::to_string(getpid()));
    Folder() { fs::create_directories(path); }
    ~Folder() { fs::remove_all(path); }
};

} // namespace

TEST(FileVersion, TheProgramsRecordReadsBackAsObjcopySeesIt) {
    const std::string self = selfPath();
    // Starts nonzero so that the check for 0 below proves the call wrote to it.
    DWORD handle = 7;
    const DWORD size = GetFileVersionInfoSizeA(self.c_str(), &handle);
    ASSERT_EQ(size, sizeof(orvia::base::FileVersionBlock));
    EXPECT_EQ(handle, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(self.c_str(), 0, size, block.data()));

    Folder folder;
    const auto dump =
        orvia::testing::runProgram({"objcopy", "-O", "binary", "--only-section=orvia_version", self,
                                    (folder.path / "section").string()});
    ASSERT_EQ(dump.exitCode, 0) << dump.output;
    EXPECT_EQ(readFile(folder.path / "section"), std::string(block.data(), block.size()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00020007u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x001F0004u);
    EXPECT_EQ(fixed->dwFileType, VFT_APP);
    void* other = nullptr;
    EXPECT_FALSE(
        VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\FileVersion", &other, &length));
    // In the Windows layout three 16-bit fields (6 bytes), the 16 UTF-16 units of the key (32) and
    // 2 bytes of padding put the fixed data, which begins with its signature, at offset 40. One
    // flipped bit must make the root query fail.
    block[40] ^= 1; // the signature
    EXPECT_FALSE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
}

TEST(FileVersion, FilesWithoutARecordOrDamagedOnesGiveNone) {
    Folder folder;
    const std::string self = readFile(selfPath());
    ASSERT_GT(self.size(), sizeof(Elf64_Ehdr));
    Elf64_Ehdr header;
    std::memcpy(&header, self.data(), sizeof header);

    std::string farTable = self;
    Elf64_Ehdr far = header;
    // The offset lies far beyond the end of the file, so a reader that trusts it would leave its
    // data.
    far.e_shoff = 0x7FFFFFFF0000ULL;
    std::memcpy(farTable.data(), &far, sizeof far);

    std::string manySections = self;
    Elf64_Ehdr many = header;
    // 65535 entries of 64 bytes claim 4194240 bytes from e_shoff on. The name table index 1 stays
    // below that count, so the index itself is no reason to refuse the file.
    many.e_shnum = 0xFFFF;
    many.e_shstrndx = 1;
    std::memcpy(manySections.data(), &many, sizeof many);

    // The version section claims a gigabyte.
    std::string hugeSection = self;
    // Finds the section by name: sh_name is an offset into the string table whose own header is
    // entry e_shstrndx. Only the size in the copy changes; the original bytes stay intact for the
    // other cases.
    for (int i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr s;
        const std::size_t at = header.e_shoff + std::size_t(i) * sizeof s;
        std::memcpy(&s, self.data() + at, sizeof s);
        Elf64_Shdr names;
        std::memcpy(&names, self.data() + header.e_shoff + header.e_shstrndx * sizeof names,
                    sizeof names);
        if (std::strcmp(self.data() + names.sh_offset + s.sh_name, "orvia_version") == 0) {
            s.sh_size = 1u << 30;
            std::memcpy(hugeSection.data() + at, &s, sizeof s);
        }
    }
    // Without this check a renamed section would leave the copy undamaged and the last case would
    // test an ordinary program.
    ASSERT_NE(hugeSection, self);

    // The 40-byte cut ends just before e_shoff in the 64-byte ELF header. Halving the file is
    // meant to lose the section table, which linkers usually write at the end, while the header
    // still points to it.
    const struct {
        const char* name;
        std::string bytes;
        LONG error;
    } cases[] = {{"text", "a settings file\n", ERROR_BAD_FORMAT},
                 {"empty", "", ERROR_BAD_FORMAT},
                 {"header cut", self.substr(0, 40), ERROR_BAD_FORMAT},
                 {"section table cut off", self.substr(0, self.size() / 2), ERROR_BAD_FORMAT},
                 {"section table far away", farTable, ERROR_BAD_FORMAT},
                 {"section count past the file", manySections, ERROR_BAD_FORMAT},
                 {"version section too large", hugeSection, ERROR_RESOURCE_TYPE_NOT_FOUND}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder.path / "file";
        writeFile(file, c.bytes);
        // Clears the error so that one left by the previous case cannot satisfy the check.
        SetLastError(0);
        EXPECT_EQ(GetFileVersionInfoSizeA(file.c_str(), nullptr), 0u);
        EXPECT_EQ(GetLastError(), DWORD(c.error));
        char block[128];
        EXPECT_FALSE(GetFileVersionInfoA(file.c_str(), 0, sizeof block, block));
    }
    // A program of the system carries no record of ours; a missing file is missing.
    EXPECT_EQ(GetFileVersionInfoSizeA("/bin/sh", nullptr), 0u);
    // The shell is a well-formed program, so the error names the absent record and not a bad
    // format.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_EQ(GetFileVersionInfoSizeA((folder.path / "none").c_str(), nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}
