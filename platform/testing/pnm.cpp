// Binary netpbm reading and writing for the tests' image oracle.
#include "platform/testing/pnm.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

namespace orvia::testing {
namespace {

// A header number, past blanks and comments.
int headerNumber(std::istream& in) {
    in >> std::ws;
    // Several comment lines may follow one another, with blanks between, so each pass drops one
    // line and skips to the next visible character before peeking again.
    while (in.peek() == '#') {
        std::string comment;
        std::getline(in, comment);
        in >> std::ws;
    }
    // Text that is no number gives 0, and a stream that had already failed leaves -1; readPnm
    // refuses both because it wants values above zero.
    int value = -1;
    in >> value;
    return value;
}

} // namespace

PnmImage readPnm(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    char p = 0, kind = 0;
    in.get(p).get(kind);
    if (!in || p != 'P' || (kind != '4' && kind != '5' && kind != '6'))
        throw std::runtime_error("not a binary netpbm file: " + path.string());
    PnmImage image;
    image.width = headerNumber(in);
    image.height = headerNumber(in);
    // A P4 header has no maxval; asking for one would eat into the packed pixels.
    image.maxval = kind == '4' ? 1 : headerNumber(in);
    image.channels = kind == '6' ? 3 : 1;
    // Exactly one byte is taken here, since the samples are binary and the first may itself have
    // the value of a blank.
    in.get(); // the one blank after the header
    // A failed read stays set on the stream, so this one check covers the whole header. Up to
    // 65535 a sample fits in two bytes.
    if (!in || image.width <= 0 || image.height <= 0 || image.maxval <= 0 || image.maxval > 65535)
        throw std::runtime_error("bad netpbm header: " + path.string());
    const std::size_t perRow = std::size_t(image.width) * image.channels;
    image.samples.resize(perRow * image.height);
    const int bytesPerSample = image.maxval > 255 ? 2 : 1;
    // The row as the file stores it: P4 packs eight pixels a byte and pads the last, so width 9
    // takes 2 bytes, while an RGB row of 3 pixels at maxval 255 takes 9.
    std::vector<char> row(kind == '4' ? (image.width + 7) / 8 : perRow * bytesPerSample);
    for (int y = 0; y < image.height; ++y) {
        if (!in.read(row.data(), std::streamsize(row.size())))
            throw std::runtime_error("netpbm file cut short: " + path.string());
        std::uint8_t* out = image.samples.data() + perRow * y;
        if (kind == '4') {
            for (std::size_t x = 0; x < perRow; x += 8) {
                const unsigned bits = std::uint8_t(row[x / 8]);
                // The last byte of a row may be partly padding: with width 9, the pass at x = 8
                // gives n = 1 and takes only the top bit.
                const std::size_t n = std::min<std::size_t>(8, perRow - x);
                for (std::size_t k = 0; k < n; ++k)
                    out[x + k] = (bits >> (7 - k)) & 1;
            }
        } else if (bytesPerSample == 1) {
            std::memcpy(out, row.data(), perRow);
        } else {
            for (std::size_t i = 0; i < perRow; ++i)
                out[i] = std::uint8_t(row[i * 2]); // the high byte of each sample
        }
    }
    return image;
}

void writePnm(const std::filesystem::path& path, const PnmImage& image) {
    std::ofstream out(path, std::ios::binary);
    // An RGB image with maxval 1 is still written as P6, with its maxval in the header.
    const bool bilevel = image.maxval == 1 && image.channels == 1;
    out << 'P'
        << (bilevel               ? '4'
            : image.channels == 3 ? '6'
                                  : '5')
        << '\n'
        << image.width << ' ' << image.height << '\n';
    if (!bilevel)
        out << image.maxval << '\n';
    const std::size_t perRow = std::size_t(image.width) * image.channels;
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* in = image.samples.data() + perRow * y;
        if (!bilevel) {
            out.write(reinterpret_cast<const char*>(in), std::streamsize(perRow));
            continue;
        }
        // Starts at zero for every row, so padding bits stay 0. The leftmost pixel takes the top
        // bit: pixel 8 sets 0x80 in row[1].
        std::vector<char> row((image.width + 7) / 8, 0);
        for (int x = 0; x < image.width; ++x)
            if (in[x])
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        out.write(row.data(), std::streamsize(row.size()));
    }
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace orvia::testing
