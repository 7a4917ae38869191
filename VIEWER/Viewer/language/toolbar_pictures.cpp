// The toolbars' pictures: strips of 28 x 28 pictures on magenta (the transparent colour), each
// a short label in a small pixel font, black for the normal strip and grey for the disabled
// one. Built once, as 24-bit BMP files, when a strip is first asked for.
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 28;

// 5 x 7 glyphs, one row per byte, the high five bits of each row from left to right.
const std::map<char, std::array<std::uint8_t, 7>>& Glyphs() {
    static const std::map<char, std::array<std::uint8_t, 7>> glyphs{
        {'A', {0x70, 0x88, 0x88, 0xF8, 0x88, 0x88, 0x88}},
        {'B', {0xF0, 0x88, 0x88, 0xF0, 0x88, 0x88, 0xF0}},
        {'C', {0x70, 0x88, 0x80, 0x80, 0x80, 0x88, 0x70}},
        {'E', {0xF8, 0x80, 0x80, 0xF0, 0x80, 0x80, 0xF8}},
        {'F', {0xF8, 0x80, 0x80, 0xF0, 0x80, 0x80, 0x80}},
        {'G', {0x70, 0x88, 0x80, 0xB8, 0x88, 0x88, 0x78}},
        {'H', {0x88, 0x88, 0x88, 0xF8, 0x88, 0x88, 0x88}},
        {'L', {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xF8}},
        {'M', {0x88, 0xD8, 0xA8, 0xA8, 0x88, 0x88, 0x88}},
        {'O', {0x70, 0x88, 0x88, 0x88, 0x88, 0x88, 0x70}},
        {'P', {0xF0, 0x88, 0x88, 0xF0, 0x80, 0x80, 0x80}},
        {'R', {0xF0, 0x88, 0x88, 0xF0, 0xA0, 0x90, 0x88}},
        {'S', {0x78, 0x80, 0x80, 0x70, 0x08, 0x08, 0xF0}},
        {'T', {0xF8, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20}},
        {'V', {0x88, 0x88, 0x88, 0x88, 0x88, 0x50, 0x20}},
        {'W', {0x88, 0x88, 0x88, 0xA8, 0xA8, 0xA8, 0x50}},
        {'1', {0x20, 0x60, 0x20, 0x20, 0x20, 0x20, 0x70}},
        {':', {0x00, 0x20, 0x20, 0x00, 0x20, 0x20, 0x00}},
        {'+', {0x00, 0x20, 0x20, 0xF8, 0x20, 0x20, 0x00}},
        {'-', {0x00, 0x00, 0x00, 0xF8, 0x00, 0x00, 0x00}},
        {'?', {0x70, 0x88, 0x08, 0x10, 0x20, 0x00, 0x20}},
        {'<', {0x08, 0x10, 0x20, 0x40, 0x20, 0x10, 0x08}},
        {'>', {0x40, 0x20, 0x10, 0x08, 0x10, 0x20, 0x40}},
        {'|', {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20}},
        {'#', {0x50, 0x50, 0xF8, 0x50, 0xF8, 0x50, 0x50}},
    };
    return glyphs;
}

// The pictures of each strip, in the order of the bar's buttons (placeholders blank).
const std::vector<std::string>& Labels(int strip) {
    static const std::vector<std::string> withOcr{"SC", "OP", "PR", "SV",  "BR", "SE", "OC",
                                                  "FW", "FH", "W",  "1:1", "#",  "",   "",
                                                  "+",  "-",  "<L", "H",   "R>", "?"};
    static const std::vector<std::string> withoutOcr{"SC", "OP", "PR",  "SV", "BR", "SE", "FW",
                                                     "FH", "W",  "1:1", "#",  "",   "",   "+",
                                                     "-",  "<L", "H",   "R>", "?"};
    static const std::vector<std::string> page{"|<", "<", ">", ">|", "M", "A", "G"};
    return strip == 0 ? withOcr : strip == 1 ? withoutOcr : page;
}

void Put32(std::vector<unsigned char>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + std::size_t(i)] = static_cast<unsigned char>(v >> (8 * i));
}

std::vector<unsigned char> Build(int strip, bool disabled) {
    const std::vector<std::string>& labels = Labels(strip);
    const int width = kSize * int(labels.size());
    const std::size_t row = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
    std::vector<unsigned char> bmp(54 + row * kSize, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    Put32(bmp, 2, std::uint32_t(bmp.size()));
    Put32(bmp, 10, 54);
    Put32(bmp, 14, 40);
    Put32(bmp, 18, std::uint32_t(width));
    Put32(bmp, 22, kSize);
    bmp[26] = 1;
    bmp[28] = 24;
    Put32(bmp, 34, std::uint32_t(row * kSize));
    // Rows are stored bottom-up; pixels are blue, green, red.
    auto pixel = [&](int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        unsigned char* p = &bmp[54 + std::size_t(kSize - 1 - y) * row + std::size_t(x) * 3];
        p[0] = b;
        p[1] = g;
        p[2] = r;
    };
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < width; ++x)
            pixel(x, y, 255, 0, 255);
    const std::uint8_t ink = disabled ? 150 : 0;
    for (std::size_t k = 0; k < labels.size(); ++k) {
        const std::string& label = labels[k];
        // Two pixels per font pixel for one or two characters, one for longer labels.
        const int scale = label.size() <= 2 ? 2 : 1;
        const int textWidth = int(label.size()) * 6 * scale - scale;
        const int x0 = int(k) * kSize + (kSize - textWidth) / 2, y0 = (kSize - 7 * scale) / 2;
        for (std::size_t c = 0; c < label.size(); ++c) {
            auto glyph = Glyphs().find(label[c]);
            if (glyph == Glyphs().end())
                continue;
            for (int gy = 0; gy < 7; ++gy)
                for (int gx = 0; gx < 5; ++gx)
                    if (glyph->second[std::size_t(gy)] & (0x80 >> gx))
                        for (int sy = 0; sy < scale; ++sy)
                            for (int sx = 0; sx < scale; ++sx)
                                pixel(x0 + (int(c) * 6 + gx) * scale + sx, y0 + gy * scale + sy,
                                      ink, ink, ink);
        }
    }
    return bmp;
}

} // namespace

// Strip 0: the main toolbar with the OCR button, 1: without it, 2: the page toolbar.
std::span<const unsigned char> ToolbarStrip(int strip, bool disabled) {
    static const std::vector<unsigned char> strips[3][2] = {{Build(0, false), Build(0, true)},
                                                            {Build(1, false), Build(1, true)},
                                                            {Build(2, false), Build(2, true)}};
    const auto& bytes = strips[strip < 0 || strip > 2 ? 0 : strip][disabled ? 1 : 0];
    return {bytes.data(), bytes.size()};
}
