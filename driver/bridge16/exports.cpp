// The exports of the thunk DLL. Calls that would have crossed to the 16-bit side do nothing
// and answer as the Part of the driver that calls them expects when nothing is shown.
#include "driver/bridge16/bridge.h"

#include "platform/base/export_guard.h"
#include "platform/base/module.h"
#include "platform/base/module_face.h"

#include <cstring>

namespace {

// The image-helper module, loaded beside this one; 0 when it or the ordinal is missing.
template <class... A> int callLegacy(WORD ordinal, A... args) {
    HMODULE legacy = LoadLibrary("legacymod.DLL");
    if (!legacy)
        return 0;
    using Fn = int (*)(A...);
    auto fn = reinterpret_cast<Fn>(
        reinterpret_cast<void*>(GetProcAddress(legacy, MAKEINTRESOURCE(ordinal))));
    int r = fn ? fn(args...) : 0;
    FreeLibrary(legacy);
    return r;
}

constexpr std::size_t kPixelField = 24; // the pixel address in an image descriptor

void setPixels(void* descriptor, void* pixels) {
    if (descriptor)
        std::memcpy(static_cast<BYTE*>(descriptor) + kPixelField, &pixels, sizeof pixels);
}

int bridgeFault(orvia::base::ExportFault) {
    return 0;
}

} // namespace

// The two thunk tables the 16-bit side would connect to; nothing connects here.
extern "C" {
ORVIA_EXPORT BYTE thk_ThunkData32[64] = {};
ORVIA_EXPORT BYTE thk32_ThunkData32[64] = {};
}

extern "C" ORVIA_EXPORT WORD JbigCodec1632(BYTE* block, void* output, const void* input,
                                           DWORD value, const char* dllName) {
    return orvia::base::exportGuard(
        [](orvia::base::ExportFault) { return orvia::bridge16::kCodecMissing; },
        [&] { return orvia::bridge16::JbigCodec(block, output, input, value, dllName); });
}

extern "C" ORVIA_EXPORT int Jbig_Flow(orvia::bridge16::OldCodecBlock*) {
    return 0; // no 16-bit flow routine to hand the output to
}

extern "C" ORVIA_EXPORT int icImageTypeConvertToBWDitherHalftone1632(void* a, void* b, void* c,
                                                                     void* source, void* dest,
                                                                     void* sourcePixels,
                                                                     void* destPixels) {
    return orvia::base::exportGuard(bridgeFault, [&] {
        setPixels(source, sourcePixels);
        setPixels(dest, destPixels);
        return callLegacy(3, a, b, c, source, dest);
    });
}

extern "C" ORVIA_EXPORT int icGammaCorrection1632(DWORD value, void* descriptor, void* pixels) {
    return orvia::base::exportGuard(bridgeFault, [&] {
        setPixels(descriptor, pixels);
        return callLegacy(9, value, descriptor);
    });
}

extern "C" ORVIA_EXPORT int icBrightnessReflectionToGammaCorretionTable1632(void* a, void* b) {
    return orvia::base::exportGuard(bridgeFault, [&] { return callLegacy(21, a, b); });
}

extern "C" ORVIA_EXPORT int icContrastReflectionToGammaCorrectionTable1632(void* a, void* b) {
    return orvia::base::exportGuard(bridgeFault, [&] { return callLegacy(22, a, b); });
}

extern "C" ORVIA_EXPORT void memset1632(void* buffer, int value, DWORD count) {
    if (buffer)
        std::memset(buffer, value, count);
}

extern "C" ORVIA_EXPORT void BitInvert1632(BYTE* buffer, DWORD count) {
    for (DWORD i = 0; buffer && i < count; ++i)
        buffer[i] = BYTE(~buffer[i]);
}

extern "C" ORVIA_EXPORT int ShowVersionDialog1632(WORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) {
    return 1;
}

extern "C" ORVIA_EXPORT int ShowAdvancedDialog1632(WORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                                                   DWORD, DWORD) {
    return 1;
}

extern "C" ORVIA_EXPORT int LEAD_ConvBitmap1632(DWORD, DWORD, DWORD, DWORD, DWORD) {
    return 1;
}

// The thunk's self-test read and filled 14 MB of a buffer whose size it was never told; it
// touches nothing here.
extern "C" ORVIA_EXPORT int Thunk1632(void*) {
    return 1;
}

ORVIA_MODULE(nullptr, {0, "JbigCodec1632", JbigCodec1632}, {0, "Jbig_Flow", Jbig_Flow},
             {0, "icImageTypeConvertToBWDitherHalftone1632",
              icImageTypeConvertToBWDitherHalftone1632},
             {0, "icGammaCorrection1632", icGammaCorrection1632},
             {0, "icBrightnessReflectionToGammaCorretionTable1632",
              icBrightnessReflectionToGammaCorretionTable1632},
             {0, "icContrastReflectionToGammaCorrectionTable1632",
              icContrastReflectionToGammaCorrectionTable1632},
             {0, "memset1632", memset1632}, {0, "BitInvert1632", BitInvert1632},
             {0, "ShowVersionDialog1632", ShowVersionDialog1632},
             {0, "ShowAdvancedDialog1632", ShowAdvancedDialog1632},
             {0, "LEAD_ConvBitmap1632", LEAD_ConvBitmap1632}, {0, "Thunk1632", Thunk1632})
