// The pictures of telesend's English module: the tray icons and the log rows' icons, drawn
// here as 16 x 16 BMP files (magenta is transparent).
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace {

constexpr int kSide = 16;
constexpr std::uint32_t kClear = 0xFF00FF;

void put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = static_cast<unsigned char>(v >> (8 * i));
}

// A picture from a colour per pixel (0xRRGGBB).
std::vector<unsigned char> bmpOf(const std::function<std::uint32_t(int x, int y)>& colour) {
    const int row = kSide * 3; // 48: already a multiple of 4
    std::vector<unsigned char> bmp(54 + std::size_t(row * kSide), 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(bmp, 2, std::uint32_t(bmp.size()));
    put32(bmp, 10, 54);
    put32(bmp, 14, 40);
    put32(bmp, 18, kSide);
    put32(bmp, 22, kSide);
    bmp[26] = 1;
    bmp[28] = 24;
    put32(bmp, 34, std::uint32_t(row * kSide));
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const std::uint32_t c = colour(x, y);
            unsigned char* p = &bmp[54 + std::size_t((kSide - 1 - y) * row + x * 3)];
            p[0] = static_cast<unsigned char>(c);
            p[1] = static_cast<unsigned char>(c >> 8);
            p[2] = static_cast<unsigned char>(c >> 16);
        }
    }
    return bmp;
}

bool inBox(int x, int y, int l, int t, int r, int b) {
    return x >= l && x <= r && y >= t && y <= b;
}

// A sheet of paper with an outline, and a mark in its lower right corner.
std::uint32_t sheet(int x, int y, std::uint32_t paper, std::uint32_t mark) {
    if (mark != kClear && inBox(x, y, 9, 9, 14, 14))
        return (x == 9 || x == 14 || y == 9 || y == 14) ? 0x000000 : mark;
    if (!inBox(x, y, 3, 1, 12, 14))
        return kClear;
    if (x == 3 || x == 12 || y == 1 || y == 14)
        return 0x404040;
    return (y % 3 == 0 && x > 4 && x < 11) ? 0x808080 : paper;
}

// An envelope, closed (flap lines meeting in the middle) or open.
std::uint32_t envelope(int x, int y, std::uint32_t body, bool open) {
    if (!inBox(x, y, 1, 4, 14, 13))
        return open && inBox(x, y, 1, 1, 14, 3) && (x + y >= 8 && x - y <= 7) ? 0xF0F0F0 : kClear;
    if (x == 1 || x == 14 || y == 4 || y == 13)
        return 0x404040;
    if (!open && y <= 9 && (x - 1 == (y - 4) * 6 / 5 || 14 - x == (y - 4) * 6 / 5))
        return 0x404040;
    return body;
}

const std::vector<unsigned char>& picture(int index) {
    static const std::vector<unsigned char> pictures[] = {
        // 0 tray, no new fax; 1 tray, a new fax.
        bmpOf([](int x, int y) { return sheet(x, y, 0xFFFFFF, kClear); }),
        bmpOf([](int x, int y) { return sheet(x, y, 0xFFFFFF, 0xE02020); }),
        // Rows: 2 received, not viewed; 3 received and viewed; 4 sent; 5 outbox; 6 sent with
        // an error; 7 received with an error.
        bmpOf([](int x, int y) { return envelope(x, y, 0xF8E060, false); }),
        bmpOf([](int x, int y) { return envelope(x, y, 0xFFFFFF, true); }),
        bmpOf([](int x, int y) { return sheet(x, y, 0xD8E8FF, 0x2050E0); }),
        bmpOf([](int x, int y) { return sheet(x, y, 0xFFF0D0, 0xF0A000); }),
        bmpOf([](int x, int y) { return sheet(x, y, 0xD8E8FF, 0xE02020); }),
        bmpOf([](int x, int y) { return sheet(x, y, 0xFFFFFF, 0xE02020); }),
    };
    return pictures[index < 0 || index > 7 ? 0 : index];
}

} // namespace

std::span<const unsigned char> TelesendPicture(int index) {
    const auto& bytes = picture(index);
    return {bytes.data(), bytes.size()};
}
