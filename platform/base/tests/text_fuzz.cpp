// Feeds arbitrary bytes through the code page conversions and character stepping. The first
// byte picks the code page; the rest is the text.
#include "platform/base/text.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const UINT pages[] = {CP_UTF8, 1252, 932, CP_ACP};
    UINT page = pages[data[0] % 4];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    std::vector<char16_t> wide(text.size() + 1);
    int n = text.empty() ? 0
                         : MultiByteToWideChar(page, 0, text.data(), int(text.size()), wide.data(),
                                               int(wide.size()));
    if (n > 0) {
        std::vector<char> back(std::size_t(n) * 4 + 4);
        WideCharToMultiByte(page, 0, wide.data(), n, back.data(), int(back.size()),
                            page == 1252 || page == 932 ? "?" : nullptr, nullptr);
    }
    std::string utf8 = orvia::base::codePageToUtf8(page, text);
    orvia::base::utf8ToCodePage(page, utf8);

    // Step forwards and back over the NUL-terminated text.
    const char* s = text.c_str();
    const char* end = s + std::strlen(s);
    for (const char* p = s; p < end; p = CharNext(p)) {
    }
    for (const char* p = end; p > s; p = CharPrev(s, p)) {
    }
    char field[17];
    orvia::base::copyTruncatedUtf8(field, sizeof field, text);
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back('\0');
    CharUpper(copy.data());
    lstrcmpi(copy.data(), s);
    return 0;
}
