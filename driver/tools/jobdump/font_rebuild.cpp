// Font downloads read back: headers with their segments, characters by font name and code,
// and TrueType fonts put together again as sfnt files.
#include "driver/tools/jobdump/font_rebuild.h"

#include <algorithm>
#include <deque>

namespace orvia::jobdump {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads a big-endian value and gives 0 when it would run past the end, so callers can read first
// and check sizes afterwards.
unsigned be16(const Bytes& d, std::size_t at) {
    return at + 2 <= d.size() ? unsigned(d[at] << 8 | d[at + 1]) : 0;
}
std::uint32_t be32(const Bytes& d, std::size_t at) {
    return at + 4 <= d.size() ? std::uint32_t(be16(d, at)) << 16 | be16(d, at + 2) : 0;
}
void put16(Bytes& d, unsigned v) {
    d.push_back(std::uint8_t(v >> 8));
    d.push_back(std::uint8_t(v));
}
void put32(Bytes& d, std::uint32_t v) {
    put16(d, v >> 16);
    put16(d, v & 0xFFFF);
}
// Overwrites two bytes in place, unlike put16, which appends. A position beyond the end is ignored
// and the data does not grow.
void set16(Bytes& d, std::size_t at, unsigned v) {
    if (at + 2 <= d.size()) {
        d[at] = std::uint8_t(v >> 8);
        d[at + 1] = std::uint8_t(v);
    }
}

// The name is carried in attribute 0xA8 as an array of characters. An operator without it gives an
// empty name, which is then looked up like any other.
std::string nameOf(const TokenOp& op) {
    const TokenValue* v = op.attr(0xA8);
    std::string s;
    if (v) {
        for (auto c : v->array) {
            s.push_back(char(c));
        }
    }
    return s;
}

// Packs four characters in file order, first one highest: "head" becomes 0x68656164. Comparing
// such numbers therefore sorts tags as their bytes would.
std::uint32_t tag(const char* t) {
    return std::uint32_t(std::uint8_t(t[0])) << 24 | std::uint32_t(std::uint8_t(t[1])) << 16 |
           std::uint32_t(std::uint8_t(t[2])) << 8 | std::uint8_t(t[3]);
}

// The sfnt of an outline download: the GT tables, hhea and hmtx made from class-1 character
// metrics when the header had none, glyf and loca from the characters.
bool rebuild(DownloadedFont& f, const Bytes& gt, std::string& error) {
    // 12 bytes are the sfnt header that opens the segment. The table count stands at offset 4 and
    // the 16-byte table records follow.
    if (gt.size() < 12) {
        error = f.name + ": no GT segment";
        return false;
    }
    unsigned n = be16(gt, 4);
    std::map<std::uint32_t, Bytes> tables;
    for (unsigned i = 0; i < n; ++i) {
        std::size_t rec = 12 + std::size_t(i) * 16;
        std::uint32_t t = be32(gt, rec), off = be32(gt, rec + 8), len = be32(gt, rec + 12);
        // The record was read before this check, which is harmless because be32 gives 0 beyond the
        // end. Offsets count from the start of the segment, and both the record and its table must
        // lie inside it before anything is copied.
        if (rec + 16 > gt.size() || std::size_t(off) + len > gt.size()) {
            error = f.name + ": table beyond its segment";
            return false;
        }
        // Not carried into the rebuilt file; the glyph data comes from the downloaded characters.
        if (t == tag("gdir")) {
            continue;
        }
        tables[t].assign(gt.begin() + off, gt.begin() + off + len);
    }
    // Indexing the map creates an empty table when the tag is missing, so absent and too short
    // tables fail the same test. Both references stay valid while more tables are added, since a
    // std::map does not move its elements.
    Bytes& head = tables[tag("head")];
    Bytes& maxp = tables[tag("maxp")];
    if (head.size() < 54 || maxp.size() < 6) {
        error = f.name + ": no head or maxp";
        return false;
    }
    unsigned glyphs = be16(maxp, 4);
    // Indexed by glyph id, not by character code. A glyph that was never downloaded keeps an empty
    // outline and zero metrics.
    std::vector<Bytes> outlines(glyphs);
    std::vector<std::pair<int, unsigned>> metrics(glyphs, {0, 0});
    for (const auto& [code, data] : f.characters) {
        if (data.size() < 6 || data[0] != 1) {
            error = f.name + ": character " + std::to_string(code) + " is not TrueType";
            return false;
        }
        // A class 1 record has the left bearing at 4, the advance at 6, the glyph id at 8 and the
        // outline from 10. Other classes have the glyph id at 4 and the outline from 6.
        const bool classOne = data[1] == 1;
        std::size_t start = classOne ? 10 : 6;
        unsigned id = be16(data, start - 2);
        // The size test catches class 1 records of 6 to 9 bytes, for which the outline would start
        // beyond the data.
        if (id >= glyphs || data.size() < start) {
            error = f.name + ": glyph id beyond the font";
            return false;
        }
        outlines[id].assign(data.begin() + std::ptrdiff_t(start), data.end());
        if (classOne) {
            // The cast brings back the sign of the bearing: 0xFFFB is -5.
            metrics[id] = {std::int16_t(be16(data, 4)), be16(data, 6)};
        }
    }
    // Metrics sent in the header take precedence. Otherwise each glyph gets an advance and a
    // bearing, and the field at offset 34 of hhea states that there is such a pair for every
    // glyph. The rest of hhea stays 0.
    if (!tables.count(tag("hmtx"))) {
        Bytes hmtx, hhea(36, 0);
        for (auto [lsb, adv] : metrics) {
            put16(hmtx, adv);
            put16(hmtx, unsigned(lsb) & 0xFFFF);
        }
        set16(hhea, 0, 1);
        set16(hhea, 34, glyphs);
        tables[tag("hmtx")] = hmtx;
        tables[tag("hhea")] = hhea;
    }
    Bytes glyf, loca;
    for (const Bytes& o : outlines) {
        // Each location is the glyph's start in glyf. Outlines are padded to 4 bytes, so one of 13
        // bytes moves the next start by 16, while an empty one leaves it unchanged, which marks a
        // glyph without outline.
        put32(loca, std::uint32_t(glyf.size()));
        glyf.insert(glyf.end(), o.begin(), o.end());
        glyf.resize((glyf.size() + 3) & ~std::size_t(3), 0);
    }
    // One entry more than there are glyphs, because a glyph's length is the difference between its
    // location and the next.
    put32(loca, std::uint32_t(glyf.size()));
    set16(head, 50, 1); // long glyph locations
    tables[tag("glyf")] = glyf;
    tables[tag("loca")] = loca;

    Bytes& out = f.sfnt;
    out.clear();
    // Counted only now that glyf and loca are in the map. The loop finds the largest power of two
    // not above the count: for 10 tables power is 8 and log 3, so the header fields become 128, 3
    // and 32.
    unsigned count = unsigned(tables.size()), power = 1, log = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    put32(out, 0x00010000);
    put16(out, count);
    put16(out, power * 16);
    put16(out, log);
    put16(out, count * 16 - power * 16);
    // The data begins behind the directory, at 172 for 10 tables. The recorded length is the real
    // one while the offset advances by the padded one, so the padding here and in the loop below
    // must agree. The map's order gives the directory sorted by tag.
    std::uint32_t offset = 12 + 16 * count;
    for (const auto& [t, data] : tables) {
        put32(out, t);
        put32(out, 0);
        put32(out, offset);
        put32(out, std::uint32_t(data.size()));
        offset += std::uint32_t((data.size() + 3) & ~std::size_t(3));
    }
    for (const auto& [t, data] : tables) {
        out.insert(out.end(), data.begin(), data.end());
        out.resize((out.size() + 3) & ~std::size_t(3), 0);
    }
    return true;
}

} // namespace

std::vector<DownloadedFont> downloadedFonts(const std::vector<TokenOp>& ops, std::string& error) {
    std::deque<DownloadedFont> fonts; // stays where it is while more are added
    auto result = [&] { return std::vector<DownloadedFont>(fonts.begin(), fonts.end()); };
    // A second download under the same name takes the name over, and later characters go to the
    // newer font; the older one stays in the result.
    std::map<std::string, std::size_t> current; // name -> the font now on the device
    Bytes header;
    // defining is set from 0x4F until 0x51 has read the header, receiving from 0x52 until 0x54.
    // Null means that no such download is open.
    DownloadedFont* defining = nullptr;
    DownloadedFont* receiving = nullptr;
    for (const TokenOp& op : ops) {
        switch (op.code) {
        case 0x4F: {
            fonts.push_back(DownloadedFont{});
            defining = &fonts.back();
            defining->name = nameOf(op);
            defining->page = op.page;
            defining->headers = 1;
            current[defining->name] = fonts.size() - 1;
            receiving = nullptr;
            header.clear();
            break;
        }
        case 0x50:
            // A header may come in several pieces, so they are only collected here and taken apart
            // at 0x51.
            header.insert(header.end(), op.data.begin(), op.data.end());
            break;
        case 0x51: {
            if (!defining || header.size() < 8) {
                error = "font header without its start or its 8 bytes";
                return result();
            }
            DownloadedFont& f = *defining;
            f.outline = header[4] == 1;
            f.characterCount = be16(header, 6);
            Bytes gt;
            // Behind the 8 fixed bytes, each segment is a 2-byte tag, a 4-byte size and its data:
            // one with 10 bytes of data at 8 puts the next at 24. Tag 0xFFFF ends the list.
            for (std::size_t at = 8; at + 6 <= header.size();) {
                unsigned segTag = be16(header, at);
                std::uint32_t size = be32(header, at + 2);
                if (segTag == 0xFFFF) {
                    break;
                }
                if (at + 6 + size > header.size()) {
                    error = f.name + ": segment beyond its header";
                    return result();
                }
                Bytes data(header.begin() + std::ptrdiff_t(at + 6),
                           header.begin() + std::ptrdiff_t(at + 6 + size));
                if (segTag == ('G' << 8 | 'T')) {
                    gt = data;
                } else if (segTag == ('B' << 8 | 'R')) {
                    f.resolution = be16(data, 0);
                }
                at += 6 + size;
            }
            f.characters.clear();
            // Kept for the rebuild once its characters are in.
            f.sfnt = gt;
            defining = nullptr;
            break;
        }
        case 0x52: {
            auto it = current.find(nameOf(op));
            receiving = it == current.end() ? nullptr : &fonts[it->second];
            if (!receiving) {
                error = "characters for a font never downloaded: " + nameOf(op);
                return result();
            }
            break;
        }
        case 0x53:
            if (!receiving) {
                error = "character outside a character download";
                return result();
            }
            // Stored under its code, so a character sent again replaces the earlier data.
            receiving->characters[unsigned(op.number(0xA2))] = op.data;
            break;
        case 0x54:
            receiving = nullptr;
            break;
        case 0x55: {
            auto it = current.find(nameOf(op));
            // Removal frees the name, and characters for it are an error until it is downloaded
            // again. Removing an unknown name is ignored.
            if (it != current.end()) {
                ++fonts[it->second].removals;
                current.erase(it);
            }
            break;
        }
        default:
            break;
        }
    }
    for (DownloadedFont& f : fonts) {
        // Only now are all characters known, as they may be sent in several runs during the job.
        // The table segment is taken out of sfnt first, so a bitmap font ends with an empty sfnt.
        Bytes gt = std::move(f.sfnt);
        f.sfnt.clear();
        if (f.outline && !rebuild(f, gt, error)) {
            return result();
        }
    }
    return result();
}

} // namespace orvia::jobdump
