#include "platform/pdf/image_files.h"

#include "imaging/codecs/fax/fax_decode.h"

#include <fstream>
#include <iterator>
#include <map>

namespace orvia::pdf {
namespace {

// Page files are single scanned pages; anything larger is refused rather than read.
constexpr std::uintmax_t MaxFileBytes = 256u << 20;
constexpr std::uint64_t MaxPixels = 64000ull * 64000ull;

std::optional<std::vector<std::uint8_t>> readWhole(const std::filesystem::path& file) {
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    if (ec || size > MaxFileBytes)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(size);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return std::nullopt;
    return bytes;
}

class TiffBytes {
public:
    TiffBytes(const std::vector<std::uint8_t>& b, bool little) : m_b(b), m_little(little) {}
    bool has(std::uint64_t at, std::uint64_t n) const {
        return at <= m_b.size() && n <= m_b.size() - at;
    }
    std::uint32_t u16(std::uint64_t at) const {
        return m_little ? m_b[at] | m_b[at + 1] << 8 : m_b[at] << 8 | m_b[at + 1];
    }
    std::uint32_t u32(std::uint64_t at) const {
        return m_little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
    }
    const std::vector<std::uint8_t>& bytes() const { return m_b; }

private:
    const std::vector<std::uint8_t>& m_b;
    bool m_little;
};

struct Field {
    std::uint32_t type{0};
    std::uint32_t count{0};
    std::uint64_t valueAt{0}; // where the values lie in the file
};

std::uint32_t typeSize(std::uint32_t type) {
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
        return 1;
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
    case 11:
        return 4;
    case 5:
    case 10:
    case 12:
        return 8;
    default:
        return 0;
    }
}

std::optional<std::uint32_t> element(const TiffBytes& t, const Field& f, std::uint32_t i) {
    if (i >= f.count)
        return std::nullopt;
    if (f.type == 3)
        return t.u16(f.valueAt + 2ull * i);
    if (f.type == 4)
        return t.u32(f.valueAt + 4ull * i);
    if (f.type == 1)
        return t.bytes()[f.valueAt + i];
    return std::nullopt;
}

float rational(const TiffBytes& t, const Field& f) {
    if (f.type != 5 || f.count < 1)
        return 0;
    auto num = t.u32(f.valueAt), den = t.u32(f.valueAt + 4);
    return den == 0 ? 0.0f : static_cast<float>(num) / static_cast<float>(den);
}

} // namespace

std::optional<BilevelPage> readBilevelTiff(const std::filesystem::path& file) {
    auto bytes = readWhole(file);
    if (!bytes || bytes->size() < 8)
        return std::nullopt;
    const auto& b = *bytes;
    bool little = b[0] == 'I' && b[1] == 'I';
    if (!little && !(b[0] == 'M' && b[1] == 'M'))
        return std::nullopt;
    TiffBytes t(b, little);
    if (t.u16(2) != 42)
        return std::nullopt;
    std::uint64_t ifd = t.u32(4);
    if (!t.has(ifd, 2))
        return std::nullopt;
    std::uint32_t entries = t.u16(ifd);
    if (!t.has(ifd + 2, 12ull * entries))
        return std::nullopt;
    std::map<std::uint32_t, Field> fields;
    for (std::uint32_t e = 0; e < entries; ++e) {
        std::uint64_t at = ifd + 2 + 12ull * e;
        Field f{t.u16(at + 2), t.u32(at + 4), at + 8};
        std::uint64_t size = std::uint64_t{typeSize(f.type)} * f.count;
        if (size > 4)
            f.valueAt = t.u32(at + 8);
        if (typeSize(f.type) == 0 || !t.has(f.valueAt, size))
            continue; // an unknown or damaged entry is not ours to use
        fields[t.u16(at)] = f;
    }
    auto one = [&](std::uint32_t tag, std::uint32_t fallback) -> std::uint32_t {
        auto it = fields.find(tag);
        if (it == fields.end())
            return fallback;
        return element(t, it->second, 0).value_or(fallback);
    };
    BilevelPage page;
    page.info.width = one(256, 0);
    page.info.height = one(257, 0);
    std::uint32_t compression = one(259, 1), photometric = one(262, 0), fillOrder = one(266, 1);
    if (page.info.width == 0 || page.info.height == 0 || one(258, 1) != 1 || one(277, 1) != 1 ||
        (compression != 1 && compression != 4) || photometric > 1 ||
        std::uint64_t{page.info.width} * page.info.height > MaxPixels)
        return std::nullopt;
    if (compression == 4 && (one(293, 0) & 2u) != 0)
        return std::nullopt; // T.6 with uncompressed mode
    page.blackIs1 = photometric == 0;
    if (fields.count(282) && fields.count(283)) {
        float x = rational(t, fields[282]), y = rational(t, fields[283]);
        std::uint32_t unit = one(296, 2);
        if (unit == 3) {
            x *= 2.54f;
            y *= 2.54f;
        } else if (unit == 1) {
            x = -x;
            y = -y;
        }
        page.info.resx = x;
        page.info.resy = y;
    }
    auto offsets = fields.find(273), counts = fields.find(279);
    if (offsets == fields.end() || counts == fields.end() ||
        offsets->second.count != counts->second.count)
        return std::nullopt;
    std::uint32_t rowsPerStrip = one(278, page.info.height);
    if (rowsPerStrip == 0)
        return std::nullopt;
    std::size_t stride = (page.info.width + 7) / 8;
    page.rows.assign(stride * page.info.height, 0);
    std::uint32_t row = 0;
    for (std::uint32_t s = 0; s < offsets->second.count && row < page.info.height; ++s) {
        auto at = element(t, offsets->second, s), n = element(t, counts->second, s);
        if (!at || !n || !t.has(*at, *n))
            return std::nullopt;
        std::uint32_t lines = std::min(rowsPerStrip, page.info.height - row);
        std::uint8_t* top = page.rows.data() + stride * row;
        if (compression == 1) {
            if (*n < stride * lines)
                return std::nullopt;
            std::copy_n(b.data() + *at, stride * lines, top);
        } else {
            codecs::MemorySource source(b.data() + *at, *n);
            auto result = codecs::fax::decode(
                source, codecs::fax::Coding::Mmr, fillOrder != 2,
                {top, static_cast<std::ptrdiff_t>(stride), page.info.width, lines});
            if (result.status != codecs::fax::Status::Ok)
                return std::nullopt;
        }
        row += lines;
    }
    if (row < page.info.height)
        return std::nullopt;
    if (compression == 1 && fillOrder == 2)
        for (auto& byte : page.rows) {
            std::uint8_t r = 0;
            for (int i = 0; i < 8; ++i)
                r |= ((byte >> i) & 1) << (7 - i);
            byte = r;
        }
    return page;
}

std::optional<ImageInfo> readJpegInfo(const std::filesystem::path& file) {
    auto bytes = readWhole(file);
    if (!bytes || bytes->size() < 4 || (*bytes)[0] != 0xFF || (*bytes)[1] != 0xD8)
        return std::nullopt;
    const auto& b = *bytes;
    ImageInfo info;
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (b[at] != 0xFF)
            return std::nullopt;
        std::uint8_t marker = b[at + 1];
        if (marker == 0xFF) {
            ++at; // fill byte
            continue;
        }
        std::size_t length = b[at + 2] << 8 | b[at + 3];
        if (length < 2 || at + 2 + length > b.size())
            return std::nullopt;
        const std::uint8_t* seg = b.data() + at + 4;
        if (marker == 0xE0 && length >= 16 && std::equal(seg, seg + 5, "JFIF")) {
            float x = static_cast<float>(seg[8] << 8 | seg[9]);
            float y = static_cast<float>(seg[10] << 8 | seg[11]);
            switch (seg[7]) {
            case 1:
                info.resx = x;
                info.resy = y;
                break;
            case 2:
                info.resx = x * 2.54f;
                info.resy = y * 2.54f;
                break;
            default:
                info.resx = -x;
                info.resy = -y;
                break;
            }
        }
        bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 8)
                return std::nullopt;
            info.height = seg[1] << 8 | seg[2];
            info.width = seg[3] << 8 | seg[4];
            if (info.width == 0 || info.height == 0)
                return std::nullopt;
            return info;
        }
        at += 2 + length;
    }
    return std::nullopt;
}

} // namespace orvia::pdf
