// The document's fixed records: one entry of the entry table, the page display record and an
// undo slot. Their layouts are the ones other parts of the Viewer (page drags, clipboard) read.
#pragma once

#include "imaging/pictlib/dib.h"
#include "platform/base/types.h"

#include <cstddef>
#include <cstdint>

namespace orvia::viewer {

inline constexpr int kMaxEntries = 100;
inline constexpr int kMaxPages = 999;

// dwFlags of an entry.
inline constexpr DWORD kEntryOpened = 0x1;
inline constexpr DWORD kEntryClosed = 0x2;
inline constexpr DWORD kEntryRotated = 0x40;
inline constexpr DWORD kEntryMadeByViewer = 0x400;
inline constexpr DWORD kEntryInverted = 0x4000;
inline constexpr DWORD kEntrySaveAsRunning = 0x10000;
inline constexpr DWORD kEntryOwnsAuxFile = 0x20000;
inline constexpr DWORD kEntryAskName = 0x40000;
inline constexpr DWORD kEntryNewFlags = 0x60401;
inline constexpr DWORD kEntryUnsavedMask = 0x4440;

} // namespace orvia::viewer

struct PAGEENTRY {
    int nSerial;
    DWORD dwFlags;
    char szPath[256];
    char szName[136];
    int nFileDay;
    int nPages;
    int nThumbIndex;
    int nFileNo;
    std::uint8_t abRotate[999];
    std::uint8_t abInvert[999];
    char szHomePath[256];
    char szAuxPath[256];
};
static_assert(offsetof(PAGEENTRY, szPath) == 8 && offsetof(PAGEENTRY, szName) == 264 &&
              offsetof(PAGEENTRY, nFileDay) == 400 && offsetof(PAGEENTRY, nFileNo) == 412 &&
              offsetof(PAGEENTRY, abRotate) == 416 && offsetof(PAGEENTRY, abInvert) == 1415 &&
              offsetof(PAGEENTRY, szHomePath) == 2414 && offsetof(PAGEENTRY, szAuxPath) == 2670 &&
              sizeof(PAGEENTRY) == 2928);

struct PAGEINFO {
    RESOLUTION resolution;
    std::int32_t nWidth;
    std::int32_t nHeight;
    std::int32_t nDocLength;
};
static_assert(sizeof(PAGEINFO) == 24 && offsetof(PAGEINFO, nDocLength) == 20);

struct UNDOSLOT {
    int bValid;
    int nFileNo;
    char szPath[256];
    int nPages;
    int nShowPage;
    std::uint8_t abPages[3000];
};
static_assert(offsetof(UNDOSLOT, szPath) == 8 && offsetof(UNDOSLOT, nPages) == 264 &&
              offsetof(UNDOSLOT, abPages) == 272 && sizeof(UNDOSLOT) == 3272);

// A region of a page the user marked: the page resolution when it was stored, its kind (1 the
// name region, 2 the code region) and its rectangle in image pixels.
struct PAGEREGION {
    RESOLUTION resolution;
    int nKind;
    RECT rect;
};
static_assert(sizeof(PAGEREGION) == 32 && offsetof(PAGEREGION, rect) == 16);
