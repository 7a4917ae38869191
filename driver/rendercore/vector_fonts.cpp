// Fonts downloaded to the device: a TrueType font as its hinting and metric tables with each
// glyph outline sent on first use (composites with their components), or a bitmap font at the
// device resolution with each glyph image sent on first use. A table of slots (3, or 30 when the
// device holds more) keeps them; the least recently used font leaves the device for a new one.
#include "driver/rendercore/vector_text.h"

#include "platform/ddi/engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace orvia::rendercore {

namespace {

// Must stay below 65,536, because the length of each piece goes out through uint16.
constexpr std::size_t kGtBlock = 32768;

// High byte first, the order of TrueType tables: 0x1234 gives 12 34. Bits above the low sixteen
// are dropped by the casts.
void be16(std::vector<BYTE>& out, unsigned v) {
    out.push_back(BYTE(v >> 8));
    out.push_back(BYTE(v));
}
void be32(std::vector<BYTE>& out, std::uint32_t v) {
    be16(out, v >> 16);
    be16(out, v & 0xFFFF);
}

// The table gets its size on first use, with null entries, and addDownloadFont takes a null entry
// as a free slot.
std::vector<DownloadFont*>& slots(PDEV& p) {
    std::size_t n = (p.flFontCaps & 0x20) ? 30 : 3;
    if (p.fontSlots.size() != n) {
        p.fontSlots.resize(n, nullptr);
    }
    return p.fontSlots;
}

// Goes out in a stream of its own at once. The slot and the record are left alone, so the caller
// must clear or reuse the slot.
void removeFromDevice(PDEV& p, DownloadFont& f) {
    Tokens t;
    fontNameTokens(t, f.name, f.id);
    t.op(0x55).send(p);
    f.onDevice = false;
}

// The hhea and hmtx tables matter only when classOne is false: otherwise trueTypeCharData puts the
// side bearing and advance into each character, and trueTypeSegment leaves both tables out.
bool isRequiredPresent(const TrueTypeFile& ttf, bool classOne) {
    for (const char* t : {"head", "maxp"}) {
        if (ttf.table(t).empty()) {
            return false;
        }
    }
    return classOne || (!ttf.table("hhea").empty() && !ttf.table("hmtx").empty());
}

// Starts the usage counts afresh, then takes the first free slot or else evicts a font. An evicted
// font loses its slot but its record stays in fontRecords, since engine fonts can still point to
// it through pvConsumer.
void addDownloadFont(PDEV& p, DownloadFont* f) {
    f->onDevice = true;
    f->lastPage = p.cPagesStarted;
    f->glyphs = 0;
    f->bytes = 0;
    auto& s = slots(p);
    for (auto& slot : s) {
        if (!slot) {
            slot = f;
            return;
        }
    }
    // No slot is null from here on, so the entries can be dereferenced.
    std::size_t victim = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const DownloadFont& a = *s[i];
        const DownloadFont& b = *s[victim];
        // Oldest page first, then fewest glyphs, then lowest id. Of (page 3, 40 glyphs), (page 2,
        // 90) and (page 2, 10) the last one leaves.
        if (std::tie(a.lastPage, a.glyphs, a.id) < std::tie(b.lastPage, b.glyphs, b.id)) {
            victim = i;
        }
    }
    removeFromDevice(p, *s[victim]);
    s[victim] = f;
}

} // namespace

// The GT segment: the face's offset table and directory with the tables the device needs.
std::vector<BYTE> trueTypeSegment(const TrueTypeFile& ttf, bool classOne) {
    static const char* const kWith[] = {"gdir", "cvt ", "fpgm", "head", "maxp", "prep"};
    static const char* const kWithout[] = {"gdir", "cvt ", "fpgm", "head",
                                           "hhea", "hmtx", "maxp", "prep"};
    std::vector<std::pair<std::uint32_t, std::span<const std::uint8_t>>> taken;
    // A gdir entry is made even when the face has no such table; the others are taken only when
    // they hold data, so numTables counts exactly the entries written.
    auto take = [&](const char* tag) {
        auto data = ttf.table(tag);
        if (tagOf(tag) == tagOf("gdir") || !data.empty()) {
            taken.push_back({tagOf(tag), data});
        }
    };
    if (classOne) {
        for (const char* t : kWith) {
            take(t);
        }
    } else {
        for (const char* t : kWithout) {
            take(t);
        }
    }
    // A TrueType directory is in ascending tag order. Both loops below walk this one sorted list,
    // which keeps the data in the order of the offsets.
    std::sort(taken.begin(), taken.end(), [](auto& a, auto& b) { return a.first < b.first; });
    const std::uint32_t numTables = std::uint32_t(taken.size());
    std::vector<BYTE> seg;
    be32(seg, ttf.version());
    be16(seg, numTables);
    for (int k = 0; k < 3; ++k) {
        be16(seg, ttf.searchFields()[k]);
    }
    // Table data begins after the 12-byte offset table and the 16-byte entries: with six tables at
    // 12 + 96 = 108.
    std::uint32_t offset = 12 + 16 * numTables;
    for (const auto& [tag, data] : taken) {
        // Tables start on 4-byte boundaries, so a table of 10 bytes takes 12 and moves the next
        // offset by 12.
        std::uint32_t padded = std::uint32_t((data.size() + 3) & ~std::size_t(3));
        be32(seg, tag);
        be32(seg, 0);
        // The gdir entry has offset 0 and does not advance the running offset.
        be32(seg, tag == tagOf("gdir") ? 0 : offset);
        be32(seg, padded);
        if (tag != tagOf("gdir")) {
            offset += padded;
        }
    }
    for (const auto& [tag, data] : taken) {
        seg.insert(seg.end(), data.begin(), data.end());
        // The directory ends on a multiple of 4, so rounding the whole segment pads each table by
        // the same amount that the offsets were computed with.
        seg.resize((seg.size() + 3) & ~std::size_t(3), 0);
    }
    return seg;
}

// Names the font as N, face name, colon and id: "Sans" with id 7 gives "NSans:7". The id tells
// apart two downloads of one face. Header, character and removal commands all use this form, so
// they must pass the same name and id.
void fontNameTokens(Tokens& t, const std::string& name, WORD id) {
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "N%s:%u", name.c_str(), unsigned(id));
    // snprintf returns the length it wanted to write, or a negative value on failure; the clamp
    // keeps the span inside buf.
    n = std::clamp(n, 0, int(sizeof buf) - 1);
    t.tag(0xC8).uint16(unsigned(n));
    t.bytes(std::span<const BYTE>(reinterpret_cast<const BYTE*>(buf), std::size_t(n)));
    t.attr(0xA8);
}

// Looks only at fonts that hold a slot, so an evicted font is not found and gets downloaded again
// under a new id. An outline font matches by file, which lets one download serve every size; a
// bitmap font matches by its first realization.
DownloadFont* findDownloadFont(PDEV& p, const TextContext& tc) {
    for (DownloadFont* f : slots(p)) {
        if (!f || f->outline != (tc.mode == 1)) {
            continue;
        }
        if (tc.mode == 1 ? f->fileIdentity == tc.fileIdentity
                         : !f->realizations.empty() && f->realizations[0] == tc.realization) {
            // A hit counts as use on this page and moves the font back in the eviction order.
            f->lastPage = p.cPagesStarted;
            return f;
        }
    }
    return nullptr;
}

// Finds or downloads the font for tc and leaves it in tc.record, which downloadGlyphs needs. The
// new record is registered only after its header has been sent, so a failed send leaves no slot or
// record behind.
bool downloadFontHeader(PDEV& p, TextContext& tc, unsigned batch) {
    if (DownloadFont* f = findDownloadFont(p, tc)) {
        // Such a bitmap font was declared with 1024 characters (headerCount below), so it is
        // started afresh when the batch would pass that: 1000 glyphs and 24 more still fit, 1000
        // and 25 do not.
        const bool refresh =
            (p.flFontCaps & 0x20) && tc.mode == 2 && !f->outline && f->glyphs + batch > 1024;
        if (!refresh) {
            tc.record = f;
            return true;
        }
        removeFromDevice(p, *f);
        // Frees the slot so that the replacement takes it instead of evicting another font. The
        // old record stays, as engine fonts can still refer to it.
        for (auto& s : slots(p)) {
            if (s == f) {
                s = nullptr;
            }
        }
    }
    const bool outline = tc.mode == 1;
    unsigned n = tc.glyphCount;
    if (outline) {
        if (unsigned symbol = tc.ttf.symbolCmapGlyphCount()) {
            n = symbol;
        }
    }
    // The header's count is 16 bits: a font of 65,536 glyphs or more cannot be described.
    if (n == 0 || n > 65535) {
        return false;
    }
    const bool classOne = (p.flFontCaps & 0x40) != 0;
    if (outline && !isRequiredPresent(tc.ttf, classOne)) {
        return false;
    }
    auto rec = std::make_unique<DownloadFont>();
    rec->fileIdentity = tc.fileIdentity;
    rec->realizations.push_back(tc.realization);
    rec->id = p.wNextFontId++;
    // With 31 characters, the prefix, the colon and five digits of id, the full name stays well
    // inside the 64-byte buffer of fontNameTokens.
    rec->name = tc.faceName.substr(0, 31);
    rec->outline = outline;
    const unsigned headerCount = ((p.flFontCaps & 0x20) && !outline) ? 1024 : n;
    rec->characterCount = WORD(std::min(n, 65535u));
    // One bit per character code, set once the glyph has been put out: 100 glyphs take 13 bytes.
    // The extra byte covers a count that is not a multiple of 8.
    rec->glyphMap.assign(n / 8 + 1, 0);

    Tokens t;
    fontNameTokens(t, rec->name, rec->id);
    t.ubyte(0).attr(0xA9).op(0x4F);
    // Six fixed bytes and the 16-bit count make 8, the length the large-font branch announces for
    // the header.
    std::vector<BYTE> header{0, 0, 0, 0, BYTE(outline ? 1 : 0xFE), 0};
    be16(header, std::min(headerCount, 65535u));
    std::vector<BYTE> segment;
    if (outline) {
        std::vector<BYTE> gt = trueTypeSegment(tc.ttf, classOne);
        segment = {'G', 'T'};
        // Two letters and a 4-byte size come before the font data, so byte 6 of segment is the
        // first byte of the offset table.
        be32(segment, std::uint32_t(gt.size()));
        segment.insert(segment.end(), gt.begin(), gt.end());
    } else if (tc.trueType || tc.raster) {
        segment = {'B', 'R'};
        be32(segment, 4);
        // Windows uses negative print qualities for named quality levels rather than dots per
        // inch; those go out as 0.
        unsigned dpi = unsigned(std::max<SHORT>(p.devmode.pub.dmPrintQuality, 0));
        be16(segment, dpi);
        be16(segment, dpi);
    } else {
        segment.assign(6, 0);
    }
    const std::vector<BYTE> nullSegment{0xFF, 0xFF, 0, 0, 0, 0};
    std::size_t length = header.size() + segment.size() + (outline ? 0 : nullSegment.size());
    // The header and its segment fit one 16-bit length. A bitmap font carries the closing segment
    // in the same piece, while an outline font sends it as a piece of its own.
    if (length <= 65535) {
        std::vector<BYTE> all = header;
        all.insert(all.end(), segment.begin(), segment.end());
        if (!outline) {
            all.insert(all.end(), nullSegment.begin(), nullSegment.end());
        }
        t.uint16(unsigned(length)).attr(0xA7).op(0x50).embedded(all);
        if (outline) {
            if (classOne) {
                // Two letters, a 4-byte size of 6 and six bytes of data: the 12 announced in the
                // next line.
                const std::vector<BYTE> gc{'G', 'C', 0, 0, 0, 6, 0, 0, 0xFF, 0xFF, 0, 0};
                t.uint16(12).attr(0xA7).op(0x50).byte(0xFB).byte(12).bytes(gc);
            }
            t.uint16(6).attr(0xA7).op(0x50).byte(0xFB).byte(6).bytes(nullSegment);
        }
    } else {
        // A large outline font: the header, then the segment in blocks of 16-bit lengths.
        t.uint16(8).attr(0xA7).op(0x50).embedded(header);
        // Bytes 10 and 11 of segment are the table count: 6 bytes of prefix, 4 of version, then
        // the count. Eight tables give a directory of 128 bytes, starting at byte 18.
        const std::size_t dirBytes =
            segment.size() >= 18 ? 16 * std::size_t(segment[10] << 8 | segment[11]) : 0;
        t.uint16(18).attr(0xA7).op(0x50).embedded(std::span<const BYTE>(segment).first(18));
        t.uint16(unsigned(dirBytes)).attr(0xA7).op(0x50);
        // The short form has a one-byte length and holds at most 255 bytes.
        if (dirBytes < 256) {
            t.byte(0xFB).byte(unsigned(dirBytes));
            t.bytes(std::span<const BYTE>(segment).subspan(18, dirBytes));
        } else {
            t.embedded(std::span<const BYTE>(segment).subspan(18, dirBytes));
        }
        // The rest after the directory goes out in order: 70,000 bytes become pieces of 32,768,
        // 32,768 and 4,464.
        for (std::size_t at = 18 + dirBytes; at < segment.size(); at += kGtBlock) {
            std::size_t n2 = std::min(kGtBlock, segment.size() - at);
            t.uint16(unsigned(n2)).attr(0xA7).op(0x50);
            t.embedded(std::span<const BYTE>(segment).subspan(at, n2));
        }
        t.uint16(6).attr(0xA7).op(0x50).embedded(nullSegment);
    }
    t.op(0x51);
    if (!t.send(p)) {
        return false;
    }
    DownloadFont* f = rec.get();
    // The record moves into fontRecords, which owns it from here; the slot, tc and engine fonts
    // hold plain pointers to it.
    p.fontRecords.push_back(std::move(rec));
    addDownloadFont(p, f);
    tc.record = f;
    return true;
}

namespace {

// The flag is set as soon as the tokens are queued, so the glyphs of one batch share a single
// opening. downloadGlyphs closes it and clears the flag.
bool openCharDownload(PDEV& p, const DownloadFont& f, Tokens& t) {
    if (!(p.chars.valid & CHAR_DOWNLOAD_OPEN)) {
        fontNameTokens(t, f.name, f.id);
        t.op(0x52);
        p.chars.valid |= CHAR_DOWNLOAD_OPEN;
    }
    return true;
}

void charData(Tokens& t, unsigned code, const std::vector<BYTE>& data) {
    t.uint16(code).attr(0xA2);
    if (data.size() < 65536) {
        t.uint16(unsigned(data.size())).attr(0xA3);
    } else {
        t.uint32(std::uint32_t(data.size())).attr(0xA3);
    }
    t.op(0x53).embedded(data);
}

// The 16-bit length counts itself and what follows, but not the two leading bytes. A glyph of 100
// bytes gives 108 with metrics (length, bearing, advance, id) and 104 without (length, id).
std::vector<BYTE> trueTypeCharData(const TrueTypeFile& ttf, unsigned id,
                                   std::span<const std::uint8_t> glyph, bool classOne) {
    std::vector<BYTE> d;
    if (classOne) {
        std::int16_t lsb;
        std::uint16_t adv;
        ttf.metrics(id, lsb, adv);
        d = {1, 1};
        be16(d, unsigned(glyph.size() + 8) & 0xFFFF);
        be16(d, std::uint16_t(lsb));
        be16(d, adv);
    } else {
        d = {1, 0};
        be16(d, unsigned(glyph.size() + 4) & 0xFFFF);
    }
    be16(d, id);
    d.insert(d.end(), glyph.begin(), glyph.end());
    return d;
}

// One TrueType glyph and, for a composite, its components (each as a character of its own,
// nested composites to a bounded depth). Returns the bytes sent, 0 when nothing was sent.
std::size_t sendTrueTypeGlyph(PDEV& p, TextContext& tc, Tokens& t, unsigned id, int depth) {
    const bool classOne = (p.flFontCaps & 0x40) != 0;
    auto glyph = tc.ttf.glyph(id);
    // An empty outline, such as a space, is worth sending only in the form that carries its
    // metrics.
    if (!glyph || (glyph->empty() && !classOne)) {
        return 0;
    }
    std::vector<BYTE> data = trueTypeCharData(tc.ttf, id, *glyph, classOne);
    // Only the top glyph opens the download here; each component is opened by the loop below.
    if (depth == 0) {
        openCharDownload(p, *tc.record, t);
    }
    charData(t, id, data);
    std::size_t sent = data.size();
    // The depth limit ends chains of components that lead back to themselves; a direct
    // self-reference is skipped below.
    if (depth < 8) {
        for (unsigned component : TrueTypeFile::components(*glyph)) {
            if (component == id) {
                continue;
            }
            // Ends the current character download and opens the next under the same font name, so
            // on return a download is still open, as the flag says.
            t.op(0x54);
            fontNameTokens(t, tc.record->name, tc.record->id);
            t.op(0x52);
            sent += sendTrueTypeGlyph(p, tc, t, component, depth + 1);
        }
    }
    return sent;
}

// Returns the bytes queued, or 0 when the engine yields no usable image. In that case nothing is
// opened and the caller leaves the glyph unmarked.
std::size_t sendBitmapGlyph(PDEV& p, TextContext& tc, Tokens& t, FONTOBJ* font, HGLYPH hg,
                            unsigned code) {
    void* out = nullptr;
    if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, &out) != 1 || !out) {
        return 0;
    }
    const GLYPHBITS* gb = static_cast<const GLYPHDATA*>(out)->gdf.pgb;
    if (!gb) {
        return 0;
    }
    LONG w = gb->sizlBitmap.cx, h = gb->sizlBitmap.cy;
    if (w < 0 || h < 0 || w > 65535 || h > 65535) {
        return 0;
    }
    std::size_t inRow = std::size_t(w + 7) / 8;
    // A copy, since emboldening replaces the bits and the engine's image must stay as it is.
    std::vector<BYTE> bits(gb->aj, gb->aj + inRow * std::size_t(h));
    if (tc.embolden) {
        // The glyph OR-ed with itself shifted right by 1 to b pixels; a zero resolution takes
        // one pixel per step rather than dividing by it.
        LONG dpiStep = std::max<LONG>(1, LONG(p.devmode.pub.dmPrintQuality) * 42 / 300);
        // An explicit offset wins. Otherwise the boldness follows the height: at 300 dpi the step
        // is 42, so a glyph 100 rows high gets b = 2.
        LONG b = tc.emboldenOffset >= 1 ? tc.emboldenOffset : h / dpiStep;
        b = std::clamp<LONG>(b, 0, 64);
        if (b > 0) {
            // The image grows to the right by b pixels to hold the last shifted copy: 10 pixels
            // with b = 2 become 12.
            LONG nw = w + b;
            std::size_t outRow = std::size_t(nw + 7) / 8;
            std::vector<BYTE> wide(outRow * std::size_t(h), 0);
            for (LONG y = 0; y < h; ++y) {
                for (LONG x = 0; x < w; ++x) {
                    if (!((bits[std::size_t(y) * inRow + std::size_t(x / 8)] >> (7 - x % 8)) & 1)) {
                        continue;
                    }
                    for (LONG s = 0; s <= b; ++s) {
                        LONG nx = x + s;
                        wide[std::size_t(y) * outRow + std::size_t(nx / 8)] |=
                            BYTE(0x80 >> (nx % 8));
                    }
                }
            }
            bits.swap(wide);
            w = nw;
            inRow = outRow;
        }
    }
    std::size_t rowLen = inRow;
    unsigned widthField = unsigned(w);
    // Without this capability rows are padded to 4 bytes and the width covers the padding: 10
    // pixels go out as 4 bytes with a width of 32, instead of 2 bytes with a width of 10.
    if (!(p.flFontCaps & 0x10)) {
        rowLen = (inRow + 3) / 4 * 4;
        widthField = unsigned(rowLen * 8);
    }
    const bool noRows = h == 0 || (h & 0x8000);
    std::vector<BYTE> d{0, 0};
    be16(d, unsigned(std::int16_t(gb->ptlOrigin.x)) & 0xFFFF);
    // The engine's y grows downwards, so the sign is turned: a top 20 rows above the baseline is
    // -20 there and 20 here.
    be16(d, unsigned(std::int16_t(-gb->ptlOrigin.y)) & 0xFFFF);
    be16(d, widthField & 0xFFFF);
    be16(d, unsigned(h));
    if (!noRows) {
        for (LONG y = 0; y < h; ++y) {
            const BYTE* row = bits.data() + std::size_t(y) * inRow;
            d.insert(d.end(), row, row + inRow);
            d.resize(d.size() + (rowLen - inRow), 0);
        }
    }
    openCharDownload(p, *tc.record, t);
    charData(t, code, d);
    return d.size();
}

} // namespace

// Queues the glyphs of tc.codes that the device lacks and sends them as one stream. tc.record must
// be set by downloadFontHeader, and for a bitmap font handles must run parallel to tc.codes.
bool downloadGlyphs(PDEV& p, TextContext& tc, FONTOBJ* font, const std::vector<HGLYPH>& handles) {
    DownloadFont* f = tc.record;
    if (!f) {
        return false;
    }
    Tokens t;
    for (std::size_t i = 0; i < tc.codes.size(); ++i) {
        unsigned code = tc.codes[i];
        // Code 19 is bit 3 of byte 2. The range test comes first because the map covers only codes
        // below characterCount; a code beyond it is sent each time.
        if (code < f->characterCount && (f->glyphMap[code / 8] >> (code % 8)) & 1) {
            continue;
        }
        ++f->glyphs;
        std::size_t sent = f->outline ? sendTrueTypeGlyph(p, tc, t, code, 0)
                                      : sendBitmapGlyph(p, tc, t, font, handles[i], code);
        f->bytes += DWORD(sent);
        if (sent && code < f->characterCount) {
            f->glyphMap[code / 8] |= BYTE(1u << (code % 8));
        }
    }
    // The flag is set only if some glyph was queued, so a batch with nothing new closes nothing.
    if (p.chars.valid & CHAR_DOWNLOAD_OPEN) {
        t.op(0x54);
        p.chars.valid &= ~CHAR_DOWNLOAD_OPEN;
    }
    return t.send(p);
}

namespace {

// The engine font no longer uses its record; the record goes when nothing else does.
void detachFont(FONTOBJ* font) {
    auto* rec = static_cast<DownloadFont*>(font->pvConsumer);
    font->pvConsumer = nullptr;
    // The tag tells a record of this driver from anything else the pointer could hold.
    if (!rec || std::memcmp(rec->tag, "tqmw", 4) != 0) {
        return;
    }
    std::erase(rec->engineFonts, font->iUniq);
    // Several engine fonts can share one record, so it stays until the last has gone. The owner is
    // read before the record is destroyed below.
    PDEV* p = rec->owner;
    if (!rec->engineFonts.empty() || !p) {
        return;
    }
    // The removal command makes sense only inside a running document.
    if (rec->onDevice && (p->flState & STATE_DOC_STARTED) && !(p->flState & STATE_ABORTED)) {
        removeFromDevice(*p, *rec);
    }
    p->chars.valid &= ~CHAR_FONT_SELECTED; // the next text selects its font again
    // The slot must be cleared before the record is erased, or it would point to freed memory.
    for (auto& slot : slots(*p)) {
        if (slot == rec) {
            slot = nullptr;
        }
    }
    std::erase_if(p->fontRecords, [&](const auto& r) { return r.get() == rec; });
}

} // namespace

// Ties an engine font to its record. Moving from another record detaches first, which can destroy
// the old record if this was its last user. The unique id is entered once, however often the font
// is attached, so one detach is enough.
void attachFont(PDEV& p, FONTOBJ* font, DownloadFont& record) {
    if (font->pvConsumer != &record) {
        if (font->pvConsumer) {
            detachFont(font);
        }
        font->pvConsumer = &record;
    }
    record.owner = &p;
    if (std::find(record.engineFonts.begin(), record.engineFonts.end(), font->iUniq) ==
        record.engineFonts.end()) {
        record.engineFonts.push_back(font->iUniq);
    }
}

void vecDestroyFont(FONTOBJ* font) {
    if (font && font->pvConsumer) {
        detachFont(font);
    }
}

// Resets the bookkeeping without sending any command. Records still used by engine fonts survive,
// because pvConsumer points to them; detachFont erases them later.
void forgetDownloadedFonts(PDEV& p) {
    for (auto& slot : p.fontSlots) {
        if (slot) {
            slot->onDevice = false;
            slot = nullptr;
        }
    }
    std::erase_if(p.fontRecords, [](const auto& r) { return r->engineFonts.empty(); });
    p.chars.valid &= ~(CHAR_FONT_SELECTED | CHAR_DOWNLOAD_OPEN);
}

ULONG vecGetGlyphMode(DHPDEV, FONTOBJ*) {
    return FO_GLYPHBITS;
}

} // namespace orvia::rendercore
