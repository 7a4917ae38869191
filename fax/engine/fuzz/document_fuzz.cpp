// Fuzz target of the readers of documents and device data in the transfer path: a send block
// prepared from any file's bytes, its bit-order rewrite, and a received page written from any
// directory of the same bytes.
#include "fax/engine/fax_device.h"
#include "fax/engine/fax_transfer.h"
#include "platform/testing/fuzz_input.h"

#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = orvia::testing::writeFuzzInput(data, size, "doc");
    CFaxTransfer transfer("", "");
    std::vector<BYTE> block(data, data + size);
    char dial[] = "0-3 456 78p";
    transfer.PrepareSendBlock(block.data(), dial, DWORD(block.size()), FALSE);
    block.assign(data, data + size);
    transfer.MakeFillOrderLsbFirst(block.data(), DWORD(block.size()));

    CFaxDevice device(nullptr, orvia::faxengine::DevmanApi{});
    const DWORD first =
        size >= 8 ? DWORD(data[4] | data[5] << 8 | data[6] << 16 | std::uint32_t(data[7]) << 24)
                  : 0;
    const std::string page = path + "-page";
    for (DWORD directory : {first, DWORD(8)}) {
        FAXPAGERECORD record{data, directory, 1, 1, DWORD(size)};
        device.WriteReceivedPageFile(page.c_str(), &record);
    }
    std::remove(page.c_str());
    std::remove(path.c_str());
    return 0;
}
