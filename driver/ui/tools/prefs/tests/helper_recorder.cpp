// A test module in place of the colour adjustment and support-contacts modules: it keeps the
// request each call got, byte for byte, in "<export>.request" beside itself, and answers what
// "answer" there says (1 when there is none). A confirmed colour adjustment writes known values
// into the request, as the dialog would.
#include "platform/base/module.h"
#include "platform/base/module_face.h"
#include "platform/base/system.h"
#include "platform/driverhelpers/tintlab64/colour_request.h"
#include "platform/driverhelpers/urlhop64/url_jump_request.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace {

std::string ownFolder() {
    char path[4096] = {};
    const DWORD n = GetModuleFileName(
        orvia::base::instanceOf(reinterpret_cast<const void*>(&ownFolder)), path, sizeof path);
    const std::string file(path, n < sizeof path ? n : 0);
    return file.substr(0, file.find_last_of('/') + 1);
}

int record(const char* name, const void* request, std::size_t size, int mode) {
    std::ofstream out(ownFolder() + name + ".request", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&mode), sizeof mode);
    out.write(static_cast<const char*>(request), std::streamsize(size));
    int answer = 1;
    std::ifstream in(ownFolder() + "answer");
    in >> answer;
    return answer;
}

} // namespace

extern "C" ORVIA_EXPORT int caColorAdjust(HWND, COLORADJUSTREQUEST* request, int mode) {
    const int answer = record("caColorAdjust", request, sizeof *request, mode);
    const std::int16_t words[][2] = {{2, 7}, {4, -3}, {38, 5}};
    for (const auto& [at, value] : words) {
        std::memcpy(request->current + at, &value, sizeof value);
    }
    request->icmIntent = 4;
    return answer;
}

extern "C" ORVIA_EXPORT int UrlJumpDialog(HWND, URLJUMPREQUEST* request) {
    return record("UrlJumpDialog", request, sizeof *request, 0);
}

ORVIA_MODULE(nullptr, {0, "caColorAdjust", caColorAdjust}, {0, "UrlJumpDialog", UrlJumpDialog})
