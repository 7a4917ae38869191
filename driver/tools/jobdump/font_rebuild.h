// The fonts a job downloaded, read back from its tokens: each font's header and characters, and
// for a TrueType download the font rebuilt as an sfnt file (the header's tables with glyf and
// loca made from the characters) that a font library can load.
#pragma once

#include "driver/tools/jobdump/vector_reader.h"

#include <map>

namespace orvia::jobdump {

struct DownloadedFont {
    std::string name;    // as the device knows it
    int page{0};         // where its header went out
    bool outline{false}; // a TrueType font (scaling 1); else a bitmap font
    unsigned characterCount{0};
    unsigned resolution{0};                                   // bitmap fonts
    std::map<unsigned, std::vector<std::uint8_t>> characters; // code -> character data
    int headers{0};                                           // times its header was sent
    int removals{0};                                          // RemoveFont commands for it
    std::vector<std::uint8_t> sfnt;                           // outline fonts: the rebuilt file
};

// Every font of the job in download order; error says what could not be read.
std::vector<DownloadedFont> downloadedFonts(const std::vector<TokenOp>& ops, std::string& error);

} // namespace orvia::jobdump
