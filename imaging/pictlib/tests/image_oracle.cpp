// Helpers shared by the image library's tests.
#include "image_oracle.h"

#include "imaging/pictlib/packed_dib.h"
#include "platform/testing/pnm.h"
#include "platform/testing/run_tool.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace orvia::pictlib::test {

// Turns image files and packed DIBs into one common form, RGB with the top row first, so that
// tests can compare them sample by sample. pictureOf and dibOf are the two directions between a
// DIB and a Picture and have to agree on row order, byte order and bit order. Tool lines are split
// into stages by runLine and carried out by runChain, which links the stages through files. The
// picture generators give the same pixels for the same arguments, so expected results can be
// rebuilt at will.
Picture readPnm(const std::filesystem::path& path) {
    const orvia::testing::PnmImage image = orvia::testing::readPnm(path);
    Picture picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgb.resize(std::size_t(picture.width) * picture.height * 3);
    for (std::size_t i = 0; i < std::size_t(picture.width) * picture.height; ++i)
        for (int c = 0; c < 3; ++c) {
            // One-channel images repeat their single sample in red, green and blue.
            const std::uint8_t v =
                image.samples[i * image.channels + (image.channels == 3 ? c : 0)];
            // A maxval of 1 is taken as a bitmap, where 1 means black, so it is inverted and
            // stretched to 0 and 255. Other samples are copied unscaled, so they match a Picture's
            // range only when maxval is 255.
            picture.rgb[i * 3 + c] = image.maxval == 1 ? (v ? 0 : 255) : v;
        }
    return picture;
}

void writePpm(const std::filesystem::path& path, const Picture& picture) {
    orvia::testing::writePnm(path, {picture.width, picture.height, 3, 255, picture.rgb});
}

Picture pictureOf(const BITMAPINFOHEADER* dib) {
    Picture picture;
    picture.width = dib->biWidth;
    picture.height = dib->biHeight;
    picture.rgb.resize(std::size_t(picture.width) * picture.height * 3);
    const int bits = dib->biBitCount;
    const std::uint64_t stride = DIBRowBytes(dib->biWidth, bits);
    const BYTE* rows = DIBBitsAddress(dib);
    const RGBQUAD* table = DIBColorTable(dib);
    for (int y = 0; y < picture.height; ++y) {
        // DIB rows are stored bottom up: in a picture of 30 rows, row 0 is stored row 29. The
        // height must be positive for this to hold.
        const BYTE* row = rows + stride * (picture.height - 1 - y);
        for (int x = 0; x < picture.width; ++x) {
            std::uint8_t* out = &picture.rgb[(std::size_t(y) * picture.width + x) * 3];
            if (bits == 24) {
                out[0] = row[3 * x + 2], out[1] = row[3 * x + 1], out[2] = row[3 * x];
                continue;
            }
            // The leftmost pixel sits in the high bits. At 4 bits, even x takes the upper half of
            // the byte; at 1 bit, x = 10 reads byte 1 shifted right by 5. Any depth other than 24,
            // 8 or 4 is read as 1 bit.
            int index = bits == 8   ? row[x]
                        : bits == 4 ? ((x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4)
                                    : (row[x / 8] >> (7 - x % 8)) & 1;
            out[0] = table[index].rgbRed, out[1] = table[index].rgbGreen,
            out[2] = table[index].rgbBlue;
        }
    }
    return picture;
}

int run(const std::vector<std::string>& argv, const std::filesystem::path& output) {
    orvia::testing::ToolFiles files;
    files.output = output;
    return orvia::testing::runTool(argv, files);
}

int runChain(const std::vector<std::vector<std::string>>& stages,
             const std::filesystem::path& output) {
    std::filesystem::path input;
    for (std::size_t i = 0; i < stages.size(); ++i) {
        orvia::testing::ToolFiles files;
        files.input = input;
        // Intermediate files take their names from the output: three stages writing s.tif pass
        // through s.tif.stage0 and s.tif.stage1.
        files.output = i + 1 == stages.size()
                           ? output
                           : std::filesystem::path(output.string() + ".stage" + std::to_string(i));
        int code = orvia::testing::runTool(stages[i], files);
        // The stage has finished reading its input, so the file goes now, before the exit code is
        // looked at, and a failing stage removes its input too.
        if (!input.empty())
            std::filesystem::remove(input);
        if (code != 0)
            return code;
        input = files.output;
    }
    return 0;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

int runLine(const std::string& line, const std::filesystem::path& in,
            const std::filesystem::path& out) {
    std::vector<std::vector<std::string>> stages(1);
    std::filesystem::path output;
    bool redirect = false;
    for (std::string word : words(line)) {
        // Replacing after the split keeps a path with blanks as one argument. The search restarts
        // at the front of the word after each replacement, so the paths must not contain the
        // markers themselves.
        for (auto [key, path] : {std::pair{"%IN%", &in}, std::pair{"%OUT%", &out}})
            for (auto at = word.find(key); at != std::string::npos; at = word.find(key))
                word.replace(at, std::string(key).size(), path->string());
        // Tested first, so the word after ">" is taken as the output path whatever it is. "a %IN%
        // | b > %OUT%" gives the stages {a, in} and {b}, with out as output.
        if (redirect) {
            output = word;
            redirect = false;
        } else if (word == ">") {
            redirect = true;
        } else if (word == "|") {
            stages.emplace_back();
        } else {
            stages.back().push_back(word);
        }
    }
    return runChain(stages, output);
}

Picture blockPicture(int width, int height, int colours) {
    Picture picture{width, height, {}};
    picture.rgb.resize(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // At x = 4, y = 3 the sum is 1 + 5 + 5 = 11, which is black with two colours and index
            // 11 with twelve. The number of colours must be above zero.
            int index = ((x / 3) + (y / 2) * 5 + (x * y) % 7) % colours;
            std::uint8_t* p = &picture.rgb[(std::size_t(y) * width + x) * 3];
            if (colours == 2) {
                p[0] = p[1] = p[2] = index ? 0 : 255;
            } else {
                // Multiplying by an odd number modulo 256 gives a different red for every index
                // below 256, so two indexes never share a colour and a palette needs at most
                // `colours` entries.
                p[0] = std::uint8_t(index * 37 % 256);
                p[1] = std::uint8_t(index * 91 % 256);
                p[2] = std::uint8_t(255 - index * 13 % 256);
            }
        }
    return picture;
}

Picture smoothPicture(int width, int height) {
    Picture picture{width, height, {}};
    picture.rgb.resize(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &picture.rgb[(std::size_t(y) * width + x) * 3];
            // Dividing by width - 1 makes the ramp run from 0 to exactly 255; a width of 1 divides
            // by 1 instead of zero.
            p[0] = std::uint8_t(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = std::uint8_t(y * 255 / (height > 1 ? height - 1 : 1));
            // This ramp wraps: at x + y = 128 it starts again from 0, so larger pictures contain
            // sharp edges in blue.
            p[2] = std::uint8_t((x + y) * 2);
        }
    return picture;
}

int maxDifference(const Picture& a, const Picture& b) {
    // A size mismatch returns more than the 255 two samples can differ by, so it exceeds any
    // sensible tolerance.
    if (a.width != b.width || a.height != b.height)
        return 1000;
    int worst = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i)
        worst = std::max(worst, std::abs(int(a.rgb[i]) - int(b.rgb[i])));
    return worst;
}

// Does not compare sizes as maxDifference does: b must hold at least as many samples as a. Empty
// pictures give 0.
double meanDifference(const Picture& a, const Picture& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i)
        sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    return a.rgb.empty() ? 0 : sum / double(a.rgb.size());
}

} // namespace orvia::pictlib::test

#include <map>

namespace orvia::pictlib::test {

BITMAPINFOHEADER* dibOf(const Picture& picture, int bits) {
    BITMAPINFOHEADER* dib = NewPackedDIB(picture.width, picture.height, bits, 0);
    if (dib == nullptr)
        throw std::runtime_error("no memory");
    std::map<std::uint32_t, int> palette;
    RGBQUAD* table = DIBColorTable(dib);
    const std::uint64_t stride = DIBRowBytes(picture.width, bits);
    BYTE* rows = DIBBitsAddress(dib);
    for (int y = 0; y < picture.height; ++y) {
        BYTE* row = rows + stride * (picture.height - 1 - y);
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* p = &picture.rgb[(std::size_t(y) * picture.width + x) * 3];
            if (bits == 24) {
                row[3 * x] = p[2], row[3 * x + 1] = p[1], row[3 * x + 2] = p[0];
                continue;
            }
            std::uint32_t key = p[0] << 16 | p[1] << 8 | p[2];
            // The palette size before the insertion becomes the index, so colours are numbered in
            // the order they appear from the top left. A colour seen before keeps its first index.
            auto [it, added] = palette.emplace(key, int(palette.size()));
            if (added) {
                // At 4 bits the indexes 0 to 15 fit, and the seventeenth colour throws.
                if (it->second >= (1 << bits))
                    throw std::runtime_error("too many colours for the depth");
                table[it->second] = RGBQUAD{p[2], p[1], p[0], 0};
            }
            int index = it->second;
            if (bits == 8)
                row[x] = BYTE(index);
            else if (bits == 4)
                row[x / 2] |= BYTE(index << ((x & 1) ? 0 : 4));
            else if (index)
                row[x / 8] |= BYTE(0x80 >> (x % 8));
        }
    }
    return dib;
}

} // namespace orvia::pictlib::test
