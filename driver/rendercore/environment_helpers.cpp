// The rest of the driver environment: a paper source's record and the papers it takes, the
// user's application-data folders, and the text cuts and bounded copies of job texts.
#include "driver/rendercore/pdev.h"

#include "platform/base/sysroot.h"
#include "platform/base/text.h"

#include <algorithm>
#include <cstring>

namespace orvia::rendercore {

namespace {

// u16 ids from `from`, `count` of them as far as the record holds them.
std::vector<WORD> idsAt(const std::vector<BYTE>& r, std::size_t countAt, std::size_t from) {
    std::vector<WORD> ids;
    const std::size_t n = u16At(r, countAt);
    // A count larger than the record can hold yields just the ids that lie wholly inside it.
    for (std::size_t i = 0; i < n && from + 2 * i + 2 <= r.size(); ++i) {
        ids.push_back(u16At(r, from + 2 * i));
    }
    return ids;
}

// The UTF-8 text as code points, and back.
std::u32string codePoints(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the length. A byte that cannot lead a sequence is taken as
        // a character of its own, so the loop moves on whatever the input.
        const std::size_t len = c < 0x80         ? 1
                                : (c >> 5) == 6  ? 2
                                : (c >> 4) == 14 ? 3
                                : (c >> 3) == 30 ? 4
                                                 : 1;
        // The shift leaves the lead byte's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. C3
        // A9 thus gives 3, then 3 * 64 + 0x29 = 0xE9.
        char32_t cp = len == 1 ? c : c & (0x7F >> len);
        // A sequence broken off by the end of the text uses the bytes that are there.
        for (std::size_t k = 1; k < len && i + k < s.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

// Uses the shortest form for each code point, with limits at 0x80, 0x800 and 0x10000.
std::string utf8Of(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Whole characters come off one end, about half the excess a round, until the text fits.
std::string cutText(const std::string& src, std::size_t n, bool keepHead) {
    if (src.size() <= n) {
        return src;
    }
    std::u32string chars = codePoints(src);
    std::string out = src;
    while (out.size() > n && !chars.empty()) {
        // At least one character goes each round, so the loop ends. With 20 ASCII bytes and a
        // limit of 10, the length runs 15, 13, 12, 11, 10. Multi-byte characters can take it below
        // the limit.
        const std::size_t k =
            std::min(chars.size(), std::max<std::size_t>((out.size() - n) / 2, 1));
        chars.erase(keepHead ? chars.end() - std::ptrdiff_t(k) : chars.begin(),
                    keepHead ? chars.end() : chars.begin() + std::ptrdiff_t(k));
        out = utf8Of(chars);
    }
    return out;
}

} // namespace

bool sourceRecordFrom(const std::vector<BYTE>& item24, const std::vector<BYTE>& item26,
                      BYTE record[36]) {
    // Item 24's record is preferred and copied as it stands. When neither record is long enough,
    // `record` is left untouched.
    if (item24.size() >= 36) {
        std::memcpy(record, item24.data(), 36);
        return true;
    }
    if (item26.size() >= 40) {
        std::memcpy(record, item26.data(), 4);
        // Item 26 has four more bytes after its first four. Leaving out bytes 4 to 7 gives the
        // 36-byte layout of item 24.
        std::memcpy(record + 4, item26.data() + 8, 32);
        return true;
    }
    return false;
}

bool getSourceRecord(PDEV& p, int source, BYTE record[36]) {
    return sourceRecordFrom(queryInfo(p, 24, source, 4), queryInfo(p, 26, source, 4), record);
}

// Works only on records already fetched, which getSourcePapers collects. The result keeps the
// paper's own order, reduced to ids the source also lists.
std::vector<WORD> sourcePapersFrom(const SourcePaperRecords& r, int paper) {
    std::vector<WORD> ids = idsAt(r.paper, 86, 120);
    // The custom record stands in only for papers above 455 whose own record lists nothing.
    if (paper > 455 && ids.empty()) {
        ids = idsAt(r.custom, 66, 100);
    }
    const std::vector<WORD> ofSource = idsAt(r.source, 38, 168);
    // A paper without a list puts no limit on the source, so all of the source's ids are taken.
    if (ids.empty()) {
        ids = ofSource;
    } else {
        std::erase_if(ids, [&](WORD id) {
            return std::find(ofSource.begin(), ofSource.end(), id) == ofSource.end();
        });
    }
    // Papers of trays beyond the installed ones are not offered.
    if (std::size_t(r.trayCount) + r.reserved < ids.size()) {
        // Tray records are 200 bytes long and begin with a paper id. The first `reserved` trays
        // keep theirs, and a partial record at the end is ignored.
        for (std::size_t i = r.reserved; (i + 1) * 200 <= r.trays.size(); ++i) {
            const WORD gone = u16At(r.trays, i * 200);
            std::erase(ids, gone);
        }
    }
    return ids;
}

std::vector<WORD> getSourcePapers(PDEV& p, int paper, int source) {
    SourcePaperRecords r;
    r.paper = queryInfo(p, 20, paper, 4);
    r.custom = queryInfo(p, 21, 0, 1);
    r.source = queryInfo(p, 22, source, 3);
    DWORD trays = 0;
    std::vector<BYTE> t24 = queryInfo(p, 24, 0, 1, &trays);
    // When item 24 gives no answer, three trays are assumed.
    r.trayCount = t24.empty() ? 3 : trays;
    r.reserved = p.devmode.p().wReserved768;
    r.trays = queryInfo(p, 26, 0, 3);
    return sourcePapersFrom(r, paper);
}

std::string appDataFolder() {
    // The low-integrity application data folder of the user's profile.
    std::string folder = (base::userProfileDirectory() / "AppData" / "LocalLow").string();
    // The closing slash lets callers append a name directly.
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

std::string userAppDataFolder() {
    return appDataFolder();
}

std::string cutTextHead(const std::string& src, std::size_t n) {
    return cutText(src, n, true);
}

std::string cutTextTail(const std::string& src, std::size_t n) {
    return cutText(src, n, false);
}

void copyWideBounded(char16_t* dst, const char16_t* src, std::size_t count) {
    std::size_t i = 0;
    // Writing `i + 1 < count` leaves room for the terminator and cannot wrap when `count` is 0. A
    // count of 4 and "abcdef" give "abc" and a zero.
    for (; src && i + 1 < count && src[i]; ++i) {
        dst[i] = src[i];
    }
    // Fills the rest with zeros, so no old characters stay behind the text; a null source clears
    // the whole buffer.
    for (; i < count; ++i) {
        dst[i] = 0;
    }
}

} // namespace orvia::rendercore
