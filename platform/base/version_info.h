// File version records. A program or module of the suite carries one in a section of its own
// file (ORVIA_FILE_VERSION below); GetFileVersionInfo reads it from the file without loading it,
// so the version of any of the suite's files can be shown. The block has the layout of a
// version resource's root: a small header with the key "VS_VERSION_INFO", then the fixed
// record. Only the root block ("\") is carried: string tables and translations are not.
#pragma once

#include "platform/base/types.h"

#include <cstddef>

inline constexpr LONG ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;

inline constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;
inline constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000;
inline constexpr DWORD VOS__WINDOWS32 = 0x00000004;
inline constexpr DWORD VFT_APP = 0x00000001;
inline constexpr DWORD VFT_DLL = 0x00000002;

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

namespace orvia::base {

// The whole block as a file carries it.
struct FileVersionBlock {
    WORD length;      // of the whole block
    WORD valueLength; // of the fixed record
    WORD type;        // 0: binary
    char16_t key[16]; // u"VS_VERSION_INFO"
    WORD padding;     // the fixed record starts on a 32-bit boundary
    VS_FIXEDFILEINFO fixed;
};
static_assert(sizeof(FileVersionBlock) == 92);
static_assert(offsetof(FileVersionBlock, fixed) == 40);

constexpr FileVersionBlock makeFileVersionBlock(WORD major, WORD minor, WORD build, WORD revision,
                                                DWORD fileType) {
    return {sizeof(FileVersionBlock),
            sizeof(VS_FIXEDFILEINFO),
            0,
            u"VS_VERSION_INFO",
            0,
            {VS_FFI_SIGNATURE, VS_FFI_STRUCVERSION, DWORD(major) << 16 | minor,
             DWORD(build) << 16 | revision, DWORD(major) << 16 | minor,
             DWORD(build) << 16 | revision, 0x3F, 0, VOS__WINDOWS32, fileType, 0, 0, 0}};
}

// The name of the file section that holds the block.
inline constexpr const char* kFileVersionSection = "orvia_version";

} // namespace orvia::base

// Puts the version record into the file being linked; once per program or module.
#define ORVIA_FILE_VERSION(major, minor, build, revision, fileType)                                \
    [[gnu::used,                                                                                   \
      gnu::section(                                                                                \
          "orvia_version")]] static const orvia::base::FileVersionBlock orvia_file_version_block = \
        orvia::base::makeFileVersionBlock(major, minor, build, revision, fileType)

// The size of the file's version block, or 0 (last error: the file's error, ERROR_BAD_FORMAT for
// a file that is not a program or module, ERROR_RESOURCE_TYPE_NOT_FOUND for one without a
// record). *handle is set to 0.
DWORD GetFileVersionInfoSizeA(LPCSTR file, LPDWORD handle);
// Copies up to size bytes of the block into data.
BOOL GetFileVersionInfoA(LPCSTR file, DWORD handle, DWORD size, LPVOID data);
// "\" gives the fixed record (its signature checked); any other sub-block FALSE.
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length);

inline DWORD GetFileVersionInfoSize(LPCSTR file, LPDWORD handle) {
    return GetFileVersionInfoSizeA(file, handle);
}
inline BOOL GetFileVersionInfo(LPCSTR file, DWORD handle, DWORD size, LPVOID data) {
    return GetFileVersionInfoA(file, handle, size, data);
}
inline BOOL VerQueryValue(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length) {
    return VerQueryValueA(block, subBlock, buffer, length);
}
