// Feeds arbitrary bytes to the language INI engine as a file: loads it, enumerates its
// sections and reads every key of every section as a text, a layout, a column, a font and an
// accelerator value.
#include "common/ResIni.h"
#include "platform/testing/fuzz_input.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class Probe : public CResIni {
public:
    using CResIni::GetFontInfo;
    using CResIni::GetWndInfo;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = orvia::testing::writeFuzzInput(data, size, "lang.ini");
    const char* path = file.c_str();

    Probe ini;
    if (ini.InitIniFile(path) == 0) {
        std::vector<char> sections(ini.IniEnumSections(nullptr, 0) + 2, '\0');
        ini.IniEnumSections(sections.data(), DWORD(sections.size()));
        std::vector<std::string> keys;
        for (size_t i = 0; i + 1 < sections.size() && sections[i] != 0;
             i += std::strlen(&sections[i]) + 1) {
            std::string section = &sections[i];
            // Every key-looking line of the input is tried as a key of every section.
            std::string text(reinterpret_cast<const char*>(data), size);
            for (size_t start = 0; start < text.size() && keys.size() < 64;) {
                size_t end = text.find('\n', start);
                std::string line = text.substr(start, end == std::string::npos ? end : end - start);
                keys.push_back(line.substr(0, line.find('=')));
                start = end == std::string::npos ? text.size() : end + 1;
            }
            for (const auto& key : keys) {
                char value[518];
                ini.IniReadString(section.c_str(), key.c_str(), "", value, sizeof value);
                ini.IniReadInt(section.c_str(), key.c_str(), 0);
                _wnd_info wnd{};
                ini.GetWndInfo(value, &wnd);
                LOGFONT font{};
                ini.GetFontInfo(value, &font);
                _column_info column{};
                ini.SetListColumn({1, section.c_str(), key.c_str()}, &column);
                char small[7];
                ini.GetIniString(section.c_str(), key.c_str(), "", small, sizeof small);
                _res_def def{0x8001, section.c_str(), key.c_str()};
                delete[] ini.InitAcceleratorTable(&def, 1);
            }
            keys.clear();
        }
    }
    return 0;
}
