// CPreviewDib: the picture a preview scan leaves for the source dialog, a DIB section and a
// copy of its header and palette. It is built once, at its own size or reduced to the
// dialog's preview size.
#pragma once

#include "platform/gdi/bitmap.h"
#include "platform/gdi/handles.h"

#include <vector>

namespace orvia::scan {

class CPreviewDib {
public:
    CPreviewDib() = default;
    virtual ~CPreviewDib();
    CPreviewDib(const CPreviewDib&) = delete;
    CPreviewDib& operator=(const CPreviewDib&) = delete;

    // FALSE when a picture is held already or the input is missing.
    BOOL Build(const BITMAPINFO* info, const BYTE* bits);
    // Colour and grey reduced to width x height; black and white to an 8-bit picture whose
    // palette entry i is the grey 255 - i; other depths as they are.
    BOOL BuildScaled(const BITMAPINFO* info, const BYTE* bits, LONG width, LONG height);
    HBITMAP GetBitmap() const { return m_bitmap; }
    const BITMAPINFO* GetHeader() const {
        return m_header.empty() ? nullptr : reinterpret_cast<const BITMAPINFO*>(m_header.data());
    }

private:
    BYTE* MakeSection(std::vector<BYTE> header);

    HBITMAP m_bitmap{nullptr};
    std::vector<BYTE> m_header;
};

} // namespace orvia::scan
