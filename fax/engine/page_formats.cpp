// BMP, PCX and DCX pages: readers for the holder's OpenDocument and the holder's writers.
#include "fax/engine/page_formats.h"

#include "fax/engine/dib_helpers.h"
#include "fax/engine/fax_image.h"
#include "fax/engine/image_error.h"
#include "imaging/pictlib/bmp.h"
#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/pcx.h"

namespace orvia::faxengine {

BITMAPINFOHEADER* LoadBMPImage(CFile& file, RESOLUTION& resolution) {
    pictlib::takeLastImageError();
    BITMAPINFOHEADER* dib = pictlib::LoadBMPImage(file, resolution);
    DWORD code = pictlib::takeLastImageError();
    if (dib == nullptr)
        SetImageError(code != 0 ? code : kImageErrorFormat);
    return dib;
}

BITMAPINFOHEADER* DcxReadPage(CFile& file, int page, RESOLUTION& resolution) {
    BITMAPINFOHEADER* dib = pictlib::DcxReadPage(file, page, resolution);
    // Allocation failures of the library land in its image cell; they belong to the PCX cell.
    if (DWORD code = pictlib::takeLastImageError();
        dib == nullptr && code != 0 && PcxGetError() == 0)
        PcxSetError(code);
    return dib;
}

BITMAPINFOHEADER* PcxReadImageAt(CFile& file, std::uint64_t offset, std::uint64_t length,
                                 RESOLUTION& resolution) {
    PcxClearError();
    BITMAPINFOHEADER* dib = nullptr;
    try {
        dib = pictlib::PcxReadImage(file, length, offset, resolution);
    } catch (const CFileException& e) {
        PcxSetError(kImageErrorFile + e.m_cause);
    }
    if (DWORD code = pictlib::takeLastImageError();
        dib == nullptr && code != 0 && PcxGetError() == 0)
        PcxSetError(code);
    if (dib == nullptr && PcxGetError() == 0)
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

} // namespace

BOOL CFaxImage::StoreBMPFile(LPCSTR path) {
    ClearImageError();
    BOOL done = FALSE;
    CFile file;
    if (m_pImage == nullptr) {
        SetImageError(kImageErrorNoImage);
    } else if (createFile(file, path, 0)) {
        try {
            RESOLUTION resolution{m_nXResolution, m_nYResolution, m_nResolutionUnit};
            orvia::pictlib::WriteBMPFile(file, m_pImage, resolution);
            done = TRUE;
        } catch (const CFileException& e) {
            SetImageError(kImageErrorFile + e.m_cause);
        }
    }
    NoteLastError();
    return done;
}

BOOL CFaxImage::StorePCXFile(LPCSTR path) {
    ClearImageError();
    BOOL done = FALSE;
    CFile file;
    if (m_pImage == nullptr) {
        SetImageError(kImageErrorNoImage);
    } else if (createFile(file, path, 0)) {
        RESOLUTION resolution{m_nXResolution, m_nYResolution, m_nResolutionUnit};
        int result = -1;
        try {
            result = orvia::pictlib::PcxStore(file, m_pImage, resolution);
        } catch (const CFileException& e) {
            PcxSetError(kImageErrorFile + e.m_cause);
        }
        if (result < 0)
            SetImageError(PcxGetError());
        else
            done = TRUE;
    }
    NoteLastError();
    return done;
}

BOOL CFaxImage::StoreDCXFile(LPCSTR path) {
    ClearImageError();
    BOOL done = FALSE;
    CFile file;
    if (m_pImage == nullptr) {
        SetImageError(kImageErrorNoImage);
    } else if (createFile(file, path, CFile::modeNoTruncate)) {
        RESOLUTION resolution{m_nXResolution, m_nYResolution, m_nResolutionUnit};
        if (orvia::pictlib::DcxAppendPage(file, m_pImage, resolution) < 0)
            SetImageError(PcxGetError());
        else
            done = TRUE;
    }
    NoteLastError();
    return done;
}
