// Feeds arbitrary bytes to the metafile reader and plays what it accepts onto a small memory
// DC, both at once and record by record through an enumeration.
#include "platform/emf/emf.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {
int playEach(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, int objects, LPARAM) {
    PlayEnhMetaFileRecord(hdc, table, record, UINT(objects));
    return 1;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static HDC dc = [] {
        HDC screen = GetDC(nullptr);
        HDC m = CreateCompatibleDC(screen);
        SelectObject(m, CreateCompatibleBitmap(screen, 64, 48));
        ReleaseDC(nullptr, screen);
        return m;
    }();
    HENHMETAFILE emf = SetEnhMetaFileBits(UINT(size), data);
    if (!emf) {
        return 0;
    }
    ENHMETAHEADER h;
    GetEnhMetaFileHeader(emf, sizeof h, &h);
    std::vector<WCHAR> description(GetEnhMetaFileDescriptionW(emf, 0, nullptr) + 1);
    GetEnhMetaFileDescriptionW(emf, UINT(description.size()), description.data());
    RECT r{0, 0, 64, 48};
    PlayEnhMetaFile(dc, emf, &r);
    EnumEnhMetaFile(dc, emf, playEach, nullptr, &r);
    DeleteEnhMetaFile(emf);
    return 0;
}
