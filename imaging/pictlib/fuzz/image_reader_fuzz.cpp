// Feeds one input to CDIB's loading (the first bytes choose the reader: BMP, PCX, DCX, JPEG,
// TIFF; the ".WKT" name the fax document reader), to its page count and, when a page loads,
// to the writer of the same format. TIFF input also goes through the page editors.
#include "imaging/pictlib/dib.h"
#include "platform/testing/fuzz_input.h"

#include <cstdio>

#ifndef FUZZ_EXTENSION
#define FUZZ_EXTENSION ".img"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string in = orvia::testing::writeFuzzInput(data, size, "input" FUZZ_EXTENSION);
    std::string out = in + ".out", second = in + ".second";
    const bool tiff = size >= 2 && (data[0] == 'I' || data[0] == 'M');
    // A JPEG file is one picture whatever page is asked for, so a second load would only
    // repeat the first.
    const int pages = size >= 2 && data[0] == 0xFF ? 1 : 2;
    CDIB image;
    image.GetTotalPage(in.c_str());
    for (int page = 1; page <= pages; ++page) {
        if (!image.LoadDIBObject(in.c_str(), page))
            continue;
        // Writing back is only worth its time for images of ordinary size.
        if (std::int64_t(image.GetDIBSize().cx) * image.GetDIBSize().cy > (1 << 20))
            continue;
        if (size >= 2 && data[0] == 'B')
            image.StoreBMPFile(out.c_str());
        else if (size >= 2 && data[0] == 0xB1)
            image.StoreDCXFile(out.c_str());
        else if (size >= 2 && data[0] == 0x0A)
            image.StorePCXFile(out.c_str());
        else if (size >= 2 && data[0] == 0xFF)
            image.StoreJPEGFile(out.c_str());
        else
            image.StoreDIBObject(out.c_str());
        std::remove(out.c_str());
    }
    if (tiff) {
        const DWORD list[] = {2, 0};
        image.TIFFDeletePage(in.c_str(), list, out.c_str());
        image.TIFFDivideFile(in.c_str(), 2, out.c_str(), second.c_str());
        image.TIFFInsertFile(in.c_str(), 2, in.c_str(), out.c_str());
        std::remove(out.c_str());
        std::remove(second.c_str());
    }
    image.GetErrorInformation();
    std::remove(in.c_str());
    return 0;
}
