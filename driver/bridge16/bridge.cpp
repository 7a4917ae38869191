#include "driver/bridge16/bridge.h"

#include "platform/base/module.h"
#include "platform/base/sysroot.h"

#include <cstring>
#include <mutex>
#include <string>

namespace orvia::bridge16 {

namespace {

// The codec keeps its coding state in these areas, so one image is coded at a time.
std::mutex g_codecLock;
BYTE g_work0[8192], g_work1[8192], g_work2[2048];

int flowNotConnected(OldCodecBlock*) {
    return 0; // there is no 16-bit side to take the output
}

constexpr std::size_t kProducedOffset = 16, kValueOffset = 80;

} // namespace

WORD JbigCodec(BYTE* callerBlock, void* output, const void* input, DWORD value,
               const char* dllName) {
    if (!callerBlock)
        return kCodecMissing;
    std::string name = dllName && *dllName ? dllName : "oldcodec.DLL";
    // Only a file of the system folder: a name with a folder in it would load code from
    // anywhere.
    if (name.find_first_of("/\\:") != std::string::npos || name == "." || name == "..")
        return kCodecMissing;
    const std::string path = (base::systemDirectory() / name).string();
    HMODULE codec = LoadLibrary(path.c_str());
    if (!codec)
        return kCodecMissing;
    auto cmpj = base::procAs<PFN_CMPJDLL>(codec, "CMPJDLL");
    int result = kCodecMissing;
    if (cmpj) {
        std::lock_guard<std::mutex> lock(g_codecLock);
        OldCodecBlock block{};
        std::memcpy(block.head, callerBlock, kCallerBlockHead);
        block.output = output;
        block.input = input;
        block.work[0] = g_work0;
        block.work[1] = g_work1;
        block.work[2] = g_work2;
        block.flow = reinterpret_cast<void*>(&flowNotConnected);
        block.value = value;
        result = cmpj(&block);
        std::memcpy(callerBlock + kProducedOffset, &block.produced, 4);
        std::memcpy(callerBlock + kValueOffset, &block.value, 4);
    }
    FreeLibrary(codec);
    return WORD(result & 0xFFFF);
}

} // namespace orvia::bridge16
