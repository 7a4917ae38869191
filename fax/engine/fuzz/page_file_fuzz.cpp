// Fuzz target of the page file readers: page counting, opening the first pages of any format
// the holder knows by its first bytes, appending a page to the file as found, and copying its
// first pages into a new file.
#include "fax/engine/dib_helpers.h"
#include "fax/engine/fax_image.h"
#include "platform/testing/fuzz_input.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = orvia::testing::writeFuzzInput(data, size, "page");
    CFaxImage holder;
    const int pages = holder.GetPageCount(path.c_str());
    for (int page = 1; page <= 3 && page <= std::max(pages, 1); ++page)
        holder.OpenDocument(path.c_str(), page);
    if (holder.GetImage() == nullptr)
        holder.SetImage(orvia::faxengine::CreateDIB(9, 3, 1), 200, 100, 2);
    holder.StorePage(path.c_str());
    holder.LoadPage(path.c_str(), 1);
    const std::string copy = path + "-copy";
    {
        CFaxImage::CFile source, destination;
        if (source.Open(path.c_str(), CFaxImage::CFile::modeRead) &&
            destination.Open(copy.c_str(),
                             CFaxImage::CFile::modeReadWrite | CFaxImage::CFile::modeCreate)) {
            holder.AppendTIFFPage(source, destination, 2);
            holder.AppendTIFFPage(source, destination, 1);
        }
    }
    std::remove(copy.c_str());
    std::remove(path.c_str());
    return 0;
}
