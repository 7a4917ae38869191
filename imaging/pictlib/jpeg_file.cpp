// The libjpeg glue. Each call has its own error manager and recovery point, so reads and
// writes on different threads (the fax engine's worker, for one) do not share a jump buffer.
// The functions that set the recovery point keep only trivially destructible locals, since
// libjpeg returns to them by longjmp.
#include "imaging/pictlib/jpeg_file.h"

#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/packed_dib.h"
#include "platform/mfc/file.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

#include <jerror.h>
#include <jpeglib.h>

namespace orvia::pictlib {
namespace {

struct ErrorManager {
    jpeg_error_mgr standard;
    std::jmp_buf recovery;
};

[[noreturn]] void exitToRecovery(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(manager->recovery, 1);
}

// Warnings (a premature end of data, for one) are neither shown nor fatal.
void ignoreMessage(j_common_ptr, int) {}

// libjpeg's failure, by what it means, as the library's error value.
DWORD errorFromJpeg(int code, bool reading) {
    switch (code) {
    case JERR_BAD_ALLOC_CHUNK:
    case JERR_OUT_OF_MEMORY:
    case JERR_NO_BACKING_STORE: // libjpeg's working memory would pass its limit
        return kErrorMemory;
    case JERR_FILE_READ:
    case JERR_TFILE_CREATE:
        return kErrorFileBase + CFileException::genericException;
    case JERR_FILE_WRITE:
    case JERR_TFILE_WRITE:
        return kErrorFileBase + CFileException::diskFull;
    case JERR_TFILE_SEEK:
        return kErrorFileBase + CFileException::badSeek;
    default:
        return reading ? kErrorDamaged : kErrorJpeg;
    }
}

DWORD openError(int err) {
    return kErrorFileBase + CFileException::causeFromErrno(err);
}

void installErrorManager(ErrorManager& manager) {
    jpeg_std_error(&manager.standard);
    manager.standard.error_exit = exitToRecovery;
    manager.standard.emit_message = ignoreMessage;
}

struct ReadState {
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    std::FILE* file;
    BITMAPINFOHEADER* dib;
};

// True once the one scan's data have ended for good: libjpeg has stopped at a marker it will
// not move past (any marker with no restart interval, else any but a restart marker, which it
// resumes at), and decodes every further block as empty, which comes out as samples of 128.
// Arithmetic decoding does not end so: fed nothing, it still decodes values of its own.
bool scanDataEnded(jpeg_decompress_struct& cinfo) {
    const int marker = cinfo.unread_marker;
    if (marker == 0 || cinfo.arith_code || jpeg_has_multiple_scans(&cinfo))
        return false;
    const bool restart = marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7;
    return cinfo.restart_interval == 0 || (marker >= 0xC0 && !restart);
}

// How many more rows can still hold decoded data once the scan's data have ended: the bit
// reader stops at the marker with up to 64 bits not yet decoded (at least two bits a block,
// so 32 blocks at most), the main buffer decodes one row of MCUs ahead and smooth upsampling
// takes one row from each side; a margin of whole MCU rows covers all of it.
JDIMENSION rowsAfterDataEnd(const jpeg_decompress_struct& cinfo) {
    const JDIMENSION mcuRows = 64 / std::max<JDIMENSION>(cinfo.MCUs_per_row, 1) + 1;
    return (mcuRows + 3) * JDIMENSION(cinfo.max_v_samp_factor * cinfo.min_DCT_scaled_size);
}

// Decodes into state.dib; false when the colour space is not gray or RGB.
bool decode(ReadState& state, RESOLUTION& resolution) {
    jpeg_decompress_struct& cinfo = state.cinfo;
    jpeg_stdio_src(&cinfo, state.file);
    jpeg_read_header(&cinfo, TRUE);
    int bits;
    if (cinfo.out_color_space == JCS_GRAYSCALE)
        bits = 8;
    else if (cinfo.out_color_space == JCS_RGB)
        bits = 24;
    else
        return false;
    // The DIB's own sample order, so libjpeg writes the rows as they stand.
    if (bits == 24)
        cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_calc_output_dimensions(&cinfo);
    state.dib = NewPackedDIB(static_cast<WORD>(cinfo.output_width),
                             static_cast<WORD>(cinfo.output_height), bits, 0);
    if (state.dib == nullptr)
        ERREXIT(&cinfo, JERR_OUT_OF_MEMORY);
    // libjpeg keeps the whole picture's coefficients for a progressive or multi-scan file; the
    // picture and that store together stay within the picture limit, so a header's size
    // cannot drive an allocation past it (libjpeg has no store on disk to fall back on, so it
    // refuses). 0 would mean no limit.
    cinfo.mem->max_memory_to_use =
        long(std::max<std::uint64_t>(kMaxDibBytes - DIBBlockSize(state.dib), 1));

    if (cinfo.density_unit == 1) {
        resolution = RESOLUTION{cinfo.X_density, cinfo.Y_density, 2};
    } else if (cinfo.density_unit == 2) {
        resolution =
            RESOLUTION{(cinfo.X_density * 254 + 50) / 100, (cinfo.Y_density * 254 + 50) / 100, 2};
    }

    jpeg_start_decompress(&cinfo);
    BITMAPINFOHEADER* dib = state.dib;
    if (bits == 8) {
        RGBQUAD* table = DIBColorTable(dib);
        for (int i = 0; i < 256; ++i)
            table[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    }
    const std::uint64_t stride = DIBRowBytes(dib->biWidth, bits);
    BYTE* rows = DIBBitsAddress(dib);
    // A file cut short (or ended early by a marker) still loads, its missing part gray; those
    // rows are filled here rather than decoded, so the work follows the file's data, not the
    // picture size its header gives.
    JDIMENSION lastDataRow = cinfo.output_height;
    while (cinfo.output_scanline < std::min(lastDataRow, cinfo.output_height)) {
        JSAMPROW target = rows + stride * (dib->biHeight - 1 - LONG(cinfo.output_scanline));
        if (jpeg_read_scanlines(&cinfo, &target, 1) != 1)
            break;
        if (lastDataRow == cinfo.output_height && scanDataEnded(cinfo))
            lastDataRow = cinfo.output_scanline + rowsAfterDataEnd(cinfo);
    }
    const std::size_t rowSamples = std::size_t(dib->biWidth) * (bits / 8);
    for (JDIMENSION y = cinfo.output_scanline; y < cinfo.output_height; ++y)
        std::memset(rows + stride * (dib->biHeight - 1 - LONG(y)), CENTERJSAMPLE, rowSamples);
    return true;
}

struct WriteState {
    jpeg_compress_struct cinfo;
    ErrorManager errors;
    std::FILE* file;
};

void encode(WriteState& state, const BITMAPINFOHEADER* dib, const RESOLUTION& resolution) {
    jpeg_compress_struct& cinfo = state.cinfo;
    const LONG width = dib->biWidth;
    const LONG height = dib->biHeight;
    cinfo.in_color_space = JCS_RGB;
    cinfo.input_components = 3;
    jpeg_set_defaults(&cinfo);
    cinfo.X_density = static_cast<UINT16>(resolution.x);
    cinfo.Y_density = static_cast<UINT16>(resolution.y);
    cinfo.density_unit = resolution.unit == 2 ? 1 : resolution.unit == 3 ? 2 : 0;
    JSAMPARRAY line = (*cinfo.mem->alloc_sarray)(
        reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, static_cast<JDIMENSION>(3 * width), 1);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.data_precision = 8;
    jpeg_default_colorspace(&cinfo);
    jpeg_stdio_dest(&cinfo, state.file);
    jpeg_start_compress(&cinfo, TRUE);

    const int bits = dib->biBitCount;
    const std::uint64_t stride = DIBRowBytes(width, bits);
    const BYTE* rows = DIBBitsAddress(dib);
    const RGBQUAD* table = DIBColorTable(dib);
    const int colors = DIBColorCount(dib);
    for (LONG y = 0; y < height; ++y) {
        const BYTE* row = rows + stride * (height - 1 - y);
        JSAMPLE* out = line[0];
        for (LONG x = 0; x < width; ++x, out += 3) {
            if (bits == 8) {
                RGBQUAD c = row[x] < colors ? table[row[x]] : RGBQUAD{0, 0, 0, 0};
                out[0] = c.rgbRed, out[1] = c.rgbGreen, out[2] = c.rgbBlue;
            } else {
                out[0] = row[3 * x + 2], out[1] = row[3 * x + 1], out[2] = row[3 * x];
            }
        }
        jpeg_write_scanlines(&cinfo, line, 1);
    }
    jpeg_finish_compress(&cinfo);
}

std::string temporaryNameFor(const std::string& path) {
    return path + ".XXXXXX";
}

} // namespace

BITMAPINFOHEADER* JpegReadFile(LPCSTR path, RESOLUTION& resolution) {
    static_assert(std::is_trivially_destructible_v<ReadState>);
    ReadState state{};
    installErrorManager(state.errors);
    state.cinfo.err = &state.errors.standard;
    jpeg_create_decompress(&state.cinfo);
    state.file = std::fopen(path, "rb");
    if (state.file == nullptr) {
        setLastImageError(openError(errno));
        jpeg_destroy_decompress(&state.cinfo);
        return nullptr;
    }
    RESOLUTION found = resolution;
    if (setjmp(state.errors.recovery) != 0) {
        setLastImageError(errorFromJpeg(state.errors.standard.msg_code, true));
        FreeDIBBlock(state.dib);
        jpeg_destroy_decompress(&state.cinfo);
        std::fclose(state.file);
        return nullptr;
    }
    bool decoded = decode(state, found);
    jpeg_destroy_decompress(&state.cinfo);
    std::fclose(state.file);
    if (!decoded) {
        // CMYK and other colour spaces: refused with a code, so the caller learns why.
        setLastImageError(kErrorFormat);
        return nullptr;
    }
    resolution = found;
    return state.dib;
}

BOOL JpegWriteFile(LPCSTR path, const BITMAPINFOHEADER* dib, const RESOLUTION& resolution) {
    if (dib->biBitCount != 8 && dib->biBitCount != 24) {
        setLastImageError(kErrorJpegDepth);
        return FALSE;
    }
    char temporary[MAX_PATH + 16];
    std::string pattern = temporaryNameFor(path);
    if (pattern.size() >= sizeof(temporary)) {
        setLastImageError(kErrorFileBase + CFileException::badPath);
        return FALSE;
    }
    std::memcpy(temporary, pattern.c_str(), pattern.size() + 1);
    int fd = ::mkstemp(temporary);
    if (fd < 0) {
        setLastImageError(errno == ENOENT ? kErrorFileBase + CFileException::badPath
                                          : openError(errno));
        return FALSE;
    }
    struct stat existing {};
    ::fchmod(fd, ::stat(path, &existing) == 0 ? (existing.st_mode & 07777) : 0644);

    static_assert(std::is_trivially_destructible_v<WriteState>);
    WriteState state{};
    installErrorManager(state.errors);
    state.cinfo.err = &state.errors.standard;
    jpeg_create_compress(&state.cinfo);
    state.file = ::fdopen(fd, "wb");
    if (state.file == nullptr) {
        setLastImageError(openError(errno));
        ::close(fd);
        ::unlink(temporary);
        jpeg_destroy_compress(&state.cinfo);
        return FALSE;
    }
    if (setjmp(state.errors.recovery) != 0) {
        setLastImageError(errorFromJpeg(state.errors.standard.msg_code, false));
        jpeg_destroy_compress(&state.cinfo);
        std::fclose(state.file);
        ::unlink(temporary);
        return FALSE;
    }
    encode(state, dib, resolution);
    jpeg_destroy_compress(&state.cinfo);
    bool flushed = std::fflush(state.file) == 0;
    int flushError = errno;
    bool closed = std::fclose(state.file) == 0;
    if (!flushed || !closed) {
        setLastImageError(kErrorFileBase +
                          CFileException::causeFromErrno(flushed ? errno : flushError));
        ::unlink(temporary);
        return FALSE;
    }
    if (::rename(temporary, path) != 0) {
        setLastImageError(openError(errno));
        ::unlink(temporary);
        return FALSE;
    }
    return TRUE;
}

} // namespace orvia::pictlib
