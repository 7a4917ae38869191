// Feeds one input to CDIB's loading (the first bytes choose the BMP, PCX, DCX or JPEG reader),
// to its page count and, when a page loads, to the writer of the same format.
#include "fuzz_file.h"
#include "imaging/pictlib/dib.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string in = orvia::pictlib::fuzz::writeInput(data, size, ".img");
    std::string out = in + ".out";
    CDIB image;
    image.GetTotalPage(in.c_str());
    for (int page : {1, 2}) {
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
        else
            image.StoreJPEGFile(out.c_str());
        std::remove(out.c_str());
    }
    image.GetErrorInformation();
    std::remove(in.c_str());
    return 0;
}
