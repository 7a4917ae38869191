// The character set of a recorded font whose bold or italic is simulated: the player's system
// must not find a real face of that style for it, or the replayed text would change its look.
#include "driver/rendercore/emf_record.h"

#include "platform/gdi/gdi.h"

#include <algorithm>
#include <cstring>

namespace orvia::rendercore::emf {

namespace {

constexpr BYTE kListEnd = 1;

// The entries of the metrics' list before its end (1), at most 16 entries in all.
std::vector<BYTE> listedCharSets(const IFIMETRICS& ifi) {
    std::vector<BYTE> out;
    for (BYTE set : ifi.charSets) {
        if (set == kListEnd) {
            break;
        }
        out.push_back(set);
    }
    return out;
}

struct Enumerated {
    std::vector<InstalledFace>* faces;
};

int collectFace(const LOGFONT* lf, const TEXTMETRIC* tm, DWORD type, LPARAM param) {
    const auto* ntm = reinterpret_cast<const NEWTEXTMETRICEX*>(tm);
    auto* e = reinterpret_cast<Enumerated*>(param);
    e->faces->push_back({lf->lfCharSet, ntm->ntmTm.ntmFlags, (type & TRUETYPE_FONTTYPE) != 0});
    return 1;
}

} // namespace

bool onlyArabicCharSets(const IFIMETRICS& ifi) {
    const std::vector<BYTE> sets = listedCharSets(ifi);
    return !sets.empty() &&
           std::all_of(sets.begin(), sets.end(), [](BYTE s) { return s == kArabicCharSet; });
}

BYTE chooseFontCharset(const std::vector<BYTE>& listed, bool italic, bool bold,
                       const std::vector<InstalledFace>& installed, BYTE current) {
    std::vector<bool> marked(listed.size(), false);
    bool found = false;
    for (const InstalledFace& f : installed) {
        const bool faceItalic = (f.flags & NTM_ITALIC) != 0;
        const bool faceBold = (f.flags & NTM_BOLD) != 0;
        if (!f.trueType || faceItalic != italic || faceBold != bold) {
            continue;
        }
        for (std::size_t i = 0; i < listed.size(); ++i) {
            if (listed[i] == f.charSet) {
                marked[i] = true;
                found = true;
            }
        }
    }
    if (!found) {
        return current;
    }
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (!marked[i]) {
            return listed[i];
        }
    }
    return current;
}

BYTE pickFontCharset(FONTOBJ* font, const IFIMETRICS& ifi) {
    const BYTE current = ifi.jWinCharSet;
    const bool simBold = (font->flFontType & FO_SIM_BOLD) != 0;
    const bool simItalic = (font->flFontType & FO_SIM_ITALIC) != 0;
    const std::vector<BYTE> listed = listedCharSets(ifi);
    // "More than two" counts the list's end: a choice needs two sets at least.
    if (!(font->flFontType & FO_TYPE_TRUETYPE) || !(simBold || simItalic) ||
        listed.size() + 1 <= 2) {
        return current;
    }
    LOGFONT lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    const std::size_t n = strnlen(ifi.familyName, sizeof ifi.familyName);
    std::memcpy(lf.lfFaceName, ifi.familyName, std::min(n, sizeof lf.lfFaceName - 1));
    std::vector<InstalledFace> installed;
    Enumerated e{&installed};
    HDC screen = GetDC(nullptr);
    if (!screen) {
        return current;
    }
    EnumFontFamiliesEx(screen, &lf, collectFace, reinterpret_cast<LPARAM>(&e), 0);
    ReleaseDC(nullptr, screen);
    const bool italic = simItalic || (ifi.fsSelection & 0x1);
    const bool bold = simBold || (ifi.fsSelection & 0x20);
    return chooseFontCharset(listed, italic, bold, installed, current);
}

} // namespace orvia::rendercore::emf
