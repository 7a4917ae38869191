/*
 * Copies or shrinks a device-independent bitmap into a DIB section and keeps its header and
 * palette beside it. Build copies the pixels at their own size; BuildScaled prepares a header of
 * the target size and has a Reduce function fill the section, or falls back to Build for other
 * depths. Both go through MakeSection, which sets the bitmap and the header together, so an object
 * holds both or neither and takes one picture in its life.
 */
#include "scan/scansource/preview_dib.h"

#include "platform/gdi/gdi.h"
#include "scan/scansource/line_procs.h"

#include <cstring>

namespace orvia::scan {
namespace {

DWORD colours(const BITMAPINFOHEADER& h) {
    if (h.biClrUsed != 0) {
        return h.biClrUsed;
    }
    return h.biBitCount <= 8 ? (1u << h.biBitCount) : 0;
}

std::vector<BYTE> copyHeader(const BITMAPINFO* info) {
    // The palette must follow the 40-byte header directly: 8 bits with biClrUsed 0 gives 40 + 4 *
    // 256 = 1064 bytes, 24 bits with biClrUsed 0 just 40.
    size_t size = 40 + 4 * size_t(colours(info->bmiHeader));
    const auto* p = reinterpret_cast<const BYTE*>(info);
    return std::vector<BYTE>(p, p + size);
}

} // namespace

CPreviewDib::~CPreviewDib() {
    if (m_bitmap != nullptr) {
        DeleteObject(m_bitmap);
    }
}

BYTE* CPreviewDib::MakeSection(std::vector<BYTE> header) {
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(header.data()),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) {
        if (bitmap != nullptr) {
            DeleteObject(bitmap);
        }
        return nullptr;
    }
    // The members are set only once the section exists, so a failed call leaves the object empty
    // and ready for another try.
    m_bitmap = bitmap;
    m_header = std::move(header);
    return static_cast<BYTE*>(bits);
}

BOOL CPreviewDib::Build(const BITMAPINFO* info, const BYTE* bits) {
    if (m_bitmap != nullptr || !m_header.empty() || info == nullptr || bits == nullptr) {
        return FALSE;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    BYTE* section = MakeSection(copyHeader(info));
    if (section == nullptr) {
        return FALSE;
    }
    DWORD size = h.biSizeImage ? h.biSizeImage
                               : DibRowBytes(DWORD(h.biWidth), h.biBitCount) * DWORD(h.biHeight);
    std::memcpy(section, bits, size);
    return TRUE;
}

BOOL CPreviewDib::BuildScaled(const BITMAPINFO* info, const BYTE* bits, LONG width, LONG height) {
    if (m_bitmap != nullptr || !m_header.empty() || info == nullptr || bits == nullptr ||
        width <= 0 || height <= 0) {
        return FALSE;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biBitCount == 24 || h.biBitCount == 8) {
        std::vector<BYTE> header = copyHeader(info);
        auto* copy = reinterpret_cast<BITMAPINFOHEADER*>(header.data());
        copy->biWidth = width;
        copy->biHeight = height;
        copy->biSizeImage = DibRowBytes(DWORD(width), h.biBitCount) * DWORD(height);
        copy->biXPelsPerMeter = copy->biYPelsPerMeter = 0;
        BYTE* section = MakeSection(std::move(header));
        if (section == nullptr) {
            return FALSE;
        }
        // The local header was moved into m_header, so the target's header has to be read from
        // there.
        const auto* dst = reinterpret_cast<const BITMAPINFOHEADER*>(m_header.data());
        return h.biBitCount == 24 ? ReduceColorImage(&h, bits, dst, section)
                                  : ReduceGrayImage(&h, bits, dst, section);
    }
    if (h.biBitCount == 1) {
        // One bit per pixel cannot hold the greys between black and white, so the target gets 8
        // bits and a full palette.
        std::vector<BYTE> header(40 + 4 * 256, 0);
        auto* hdr = reinterpret_cast<BITMAPINFOHEADER*>(header.data());
        BuildDibHeader(hdr, width, height, 8, 0, 0);
        auto* palette = reinterpret_cast<RGBQUAD*>(header.data() + 40);
        for (int i = 0; i < 256; ++i) {
            palette[i] = {BYTE(255 - i), BYTE(255 - i), BYTE(255 - i), 0};
        }
        BYTE* section = MakeSection(std::move(header));
        if (section == nullptr) {
            return FALSE;
        }
        return ReduceMonoImage(&h, bits, reinterpret_cast<const BITMAPINFOHEADER*>(m_header.data()),
                               section);
    }
    // The requested width and height play no part for these depths.
    return Build(info, bits);
}

} // namespace orvia::scan
