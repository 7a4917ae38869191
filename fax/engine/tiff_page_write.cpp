// Appending the held page to a TIFF document file and editing multi-page files. The page
// layout (one T.6 strip with FillOrder 2 for two colours, LZW or plain rows otherwise) and the
// page copying are the image library's; the holder supplies its page, description and mode and
// takes the library's code into its own error cell.
#include "fax/engine/fax_image.h"
#include "fax/engine/image_error.h"
#include "imaging/pictlib/tiff_write.h"

using namespace orvia::faxengine;

namespace {

// Runs an image-library operation, which stores its code in this thread's cell (the engine's);
// a code that a step stored on the way to success is dropped.
template <class Operation> BOOL withLibraryError(Operation operation) {
    const DWORD before = GetImageError();
    BOOL done = operation();
    if (done)
        SetImageError(before);
    return done;
}

} // namespace

BOOL CFaxImage::WriteTIFF(CFile& file) {
    ClearImageError();
    if (m_pImage == nullptr) {
        SetImageError(kImageErrorNoImage);
        return FALSE;
    }
    BOOL done = FALSE;
    try {
        const RESOLUTION resolution{m_nXResolution, m_nYResolution, m_nResolutionUnit};
        done = withLibraryError([&] {
            return orvia::pictlib::WriteTIFFPage(file, m_pImage, resolution, m_pDescription,
                                                 DWORD(m_nDescriptionLength), int(m_nCompressMode));
        });
    } catch (const CFileException& e) {
        SetImageError(kImageErrorFile + e.m_cause);
    } catch (const std::bad_alloc&) {
        SetImageError(kImageErrorMemory);
    }
    return done;
}

BOOL CFaxImage::TIFFInsertFile(LPCSTR file, DWORD position, LPCSTR insert, LPCSTR output) {
    ClearImageError();
    CDIB pages;
    BOOL done =
        withLibraryError([&] { return pages.TIFFInsertFile(file, position, insert, output); });
    NoteLastError();
    return done;
}

BOOL CFaxImage::TIFFInsertImage(LPCSTR file, DWORD position, LPCSTR output) {
    ClearImageError();
    if (m_pImage == nullptr) {
        SetImageError(kImageErrorNoImage);
        NoteLastError();
        return FALSE;
    }
    CDIB pages;
    RESOLUTION resolution{m_nXResolution, m_nYResolution, m_nResolutionUnit};
    DWORD length = DWORD(m_nDescriptionLength);
    BOOL done = withLibraryError([&] {
        if (!pages.SetDIBObject(m_pImage, resolution))
            return FALSE;
        if (length != 0 && !pages.SetDocument(m_pDescription, length))
            return FALSE;
        pages.SetDIBCompressMode(int(m_nCompressMode));
        return pages.TIFFInsertDIBObject(file, position, output);
    });
    NoteLastError();
    return done;
}

BOOL CFaxImage::TIFFDivideFile(LPCSTR file, DWORD position, LPCSTR first, LPCSTR second) {
    ClearImageError();
    CDIB pages;
    BOOL done =
        withLibraryError([&] { return pages.TIFFDivideFile(file, position, first, second); });
    NoteLastError();
    return done;
}

BOOL CFaxImage::TIFFDeletePage(LPCSTR file, const DWORD* list, LPCSTR output) {
    ClearImageError();
    CDIB pages;
    BOOL done = withLibraryError([&] { return pages.TIFFDeletePage(file, list, output); });
    NoteLastError();
    return done;
}

BOOL CFaxImage::TIFFEjectPage(LPCSTR file, const DWORD* list, LPCSTR ejected, LPCSTR rest) {
    ClearImageError();
    CDIB pages;
    BOOL done = withLibraryError([&] { return pages.TIFFEjectPage(file, list, ejected, rest); });
    NoteLastError();
    return done;
}

BOOL CFaxImage::TIFFChangePage(LPCSTR file, const DWORD* list, LPCSTR replacements, LPCSTR output) {
    ClearImageError();
    CDIB pages;
    BOOL done =
        withLibraryError([&] { return pages.TIFFChangePage(file, list, replacements, output); });
    NoteLastError();
    return done;
}
