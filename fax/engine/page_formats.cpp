// BMP, PCX and DCX pages: readers for the holder's OpenDocument and the holder's writers.
#include "fax/engine/page_formats.h"

#include "fax/engine/dib_helpers.h"
#include "fax/engine/fax_image.h"
#include "fax/engine/image_error.h"
#include "imaging/pictlib/bmp.h"
#include "imaging/pictlib/pcx.h"

namespace orvia::faxengine {
namespace {

// The PCX readers' allocation failures land in the image cell; they belong to the PCX cell.
void moveImageCodeToPcxCell(DWORD before) {
    if (GetImageError() != kImageErrorNone && PcxGetError() == kImageErrorNone)
        PcxSetError(GetImageError());
    SetImageError(before);
}

} // namespace

BITMAPINFOHEADER* LoadBMPImage(CFile& file, RESOLUTION& resolution) {
    const DWORD before = GetImageError();
    SetImageError(kImageErrorNone);
    BITMAPINFOHEADER* dib = pictlib::LoadBMPImage(file, resolution);
    if (dib != nullptr)
        SetImageError(before);
    else if (GetImageError() == kImageErrorNone)
        SetImageError(kImageErrorFormat);
    return dib;
}

BITMAPINFOHEADER* DcxReadPage(CFile& file, int page, RESOLUTION& resolution) {
    const DWORD before = GetImageError();
    SetImageError(kImageErrorNone);
    BITMAPINFOHEADER* dib = pictlib::DcxReadPage(file, page, resolution);
    moveImageCodeToPcxCell(before);
    return dib;
}

BITMAPINFOHEADER* PcxReadImageAt(CFile& file, std::uint64_t offset, std::uint64_t length,
                                 RESOLUTION& resolution) {
    const DWORD before = GetImageError();
    SetImageError(kImageErrorNone);
    PcxClearError();
    BITMAPINFOHEADER* dib = nullptr;
    try {
        dib = pictlib::PcxReadImage(file, length, offset, resolution);
    } catch (const CFileException& e) {
        PcxSetError(kImageErrorFile + e.m_cause);
    }
    moveImageCodeToPcxCell(before);
    if (dib == nullptr && PcxGetError() == kImageErrorNone)
        PcxSetError(kImageErrorFormat);
    return dib;
}

} // namespace orvia::faxengine

using namespace orvia::faxengine;

namespace {

bool createFile(CFaxImage::CFile& file, LPCSTR path, UINT extraFlags) {
    CFileException error;
    if (file.Open(path, CFaxImage::CFile::modeReadWrite | CFaxImage::CFile::modeCreate | extraFlags,
                  &error))
        return true;
    SetImageError(kImageErrorFile + error.m_cause);
    return false;
}

// The frame of the holder's BMP, PCX and DCX writers: without an image, or when the file
// cannot be made, the image error says why; otherwise write(file) stores the page.
template <class Write>
BOOL storeImage(const BITMAPINFOHEADER* image, LPCSTR path, UINT extraFlags, Write write) {
    if (image == nullptr) {
        SetImageError(kImageErrorNoImage);
        return FALSE;
    }
    CFaxImage::CFile file;
    if (!createFile(file, path, extraFlags))
        return FALSE;
    return write(file) ? TRUE : FALSE;
}

// The PCX and DCX writers answer negative on failure, their cause kept in the PCX cell.
bool pcxStored(int result) {
    if (result < 0) {
        SetImageError(PcxGetError());
        return false;
    }
    return true;
}

} // namespace

BOOL CFaxImage::StoreBMPFile(LPCSTR path) {
    ClearImageError();
    const RESOLUTION resolution{m_nXResolution, m_nYResolution, m_nResolutionUnit};
    const BOOL done = storeImage(m_pImage, path, 0, [&](CFile& file) {
        try {
            orvia::pictlib::WriteBMPFile(file, m_pImage, resolution);
            return true;
        } catch (const CFileException& e) {
            SetImageError(kImageErrorFile + e.m_cause);
            return false;
        }
    });
    NoteLastError();
    return done;
}

BOOL CFaxImage::StorePCXFile(LPCSTR path) {
    ClearImageError();
    const RESOLUTION resolution{m_nXResolution, m_nYResolution, m_nResolutionUnit};
    const BOOL done = storeImage(m_pImage, path, 0, [&](CFile& file) {
        int result = -1;
        try {
            result = orvia::pictlib::PcxStore(file, m_pImage, resolution);
        } catch (const CFileException& e) {
            PcxSetError(kImageErrorFile + e.m_cause);
        }
        return pcxStored(result);
    });
    NoteLastError();
    return done;
}

BOOL CFaxImage::StoreDCXFile(LPCSTR path) {
    ClearImageError();
    const RESOLUTION resolution{m_nXResolution, m_nYResolution, m_nResolutionUnit};
    const BOOL done = storeImage(m_pImage, path, CFile::modeNoTruncate, [&](CFile& file) {
        return pcxStored(orvia::pictlib::DcxAppendPage(file, m_pImage, resolution));
    });
    NoteLastError();
    return done;
}
