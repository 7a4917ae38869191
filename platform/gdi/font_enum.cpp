// The installed font faces, as fontconfig lists them, named the way programs enumerate them:
// one call per face and character set, with the face's style flags from its own file.
#include "platform/base/errors.h"
#include "platform/ddi/font_facts.h"
#include "platform/gdi/internal.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>

namespace {

// Lists installed fonts through fontconfig and reports them to a caller's callback in the form
// that GDI programs expect. One step turns fontconfig's matches into a sorted list of plain
// copies. The enumeration then walks that list, reads style facts from each face's file, skips
// faces that yield none, and calls back once per accepted character set. A zero from the callback
// ends the whole walk.
struct ListedFace {
    std::string family;
    std::string style;
    std::string file;
    int index{0};
};

// A null or empty family adds no constraint, so the pattern matches every installed font. The
// strings fontconfig hands out belong to the set, so they are copied into each entry before the
// set is destroyed.
std::vector<ListedFace> listedFaces(const char* family) {
    std::vector<ListedFace> out;
    FcPattern* pattern = FcPatternCreate();
    if (family && *family) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    }
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!set) {
        return out;
    }
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* p = set->fonts[i];
        FcChar8* file = nullptr;
        FcChar8* name = nullptr;
        FcChar8* style = nullptr;
        if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetString(p, FC_FAMILY, 0, &name) != FcResultMatch) {
            continue;
        }
        ListedFace f;
        f.file = reinterpret_cast<const char*>(file);
        // The family asked for when the face has it among its names, else its first name.
        f.family = reinterpret_cast<const char*>(name);
        if (family && *family) {
            f.family = family;
        }
        if (FcPatternGetString(p, FC_STYLE, 0, &style) == FcResultMatch) {
            f.style = reinterpret_cast<const char*>(style);
        }
        // Without an index in the pattern, the field keeps its initial 0.
        FcPatternGetInteger(p, FC_INDEX, 0, &f.index);
        out.push_back(std::move(f));
    }
    FcFontSetDestroy(set);
    // One order whatever the font folders' order: by family, file and face.
    std::sort(out.begin(), out.end(), [](const ListedFace& a, const ListedFace& b) {
        return std::tie(a.family, a.file, a.index) < std::tie(b.family, b.file, b.index);
    });
    return out;
}

// Cuts the name to fit and always terminates it: a 40-byte name in a 32-byte field keeps 31 bytes.
// The size must be at least 1, since size - 1 is unsigned and would wrap.
void copyName(char* out, std::size_t size, const std::string& name) {
    std::size_t n = std::min(size - 1, name.size());
    std::memcpy(out, name.data(), n);
    out[n] = 0;
}

} // namespace

int EnumFontFamiliesEx(HDC hdc, const LOGFONT* logFont, FONTENUMPROC proc, LPARAM param,
                       DWORD /*flags*/) {
    if (!orvia::gdi::dcOf(hdc) || !logFont || !proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The length is bounded because a name may fill the whole array with no terminator.
    const std::string face(logFont->lfFaceName,
                           strnlen(logFont->lfFaceName, sizeof logFont->lfFaceName));
    // Stays 1 when no face or character set leads to a call.
    int answer = 1;
    for (const ListedFace& f : listedFaces(face.c_str())) {
        const auto facts = orvia::ddi::fontFileFacts(f.file, f.index);
        if (!facts) {
            continue;
        }
        std::vector<BYTE> sets = facts->charSets;
        // A face that declares no character set still needs one entry, or the loop below would
        // never report it.
        if (sets.empty()) {
            sets.push_back(ANSI_CHARSET);
        }
        ENUMLOGFONTEX elf{};
        copyName(elf.elfLogFont.lfFaceName, sizeof elf.elfLogFont.lfFaceName, f.family);
        copyName(reinterpret_cast<char*>(elf.elfFullName), sizeof elf.elfFullName,
                 f.family + (f.style.empty() ? "" : " " + f.style));
        copyName(reinterpret_cast<char*>(elf.elfStyle), sizeof elf.elfStyle, f.style);
        elf.elfLogFont.lfWeight = facts->weight;
        elf.elfLogFont.lfItalic = BYTE(facts->fsSelection & 0x1);
        elf.elfLogFont.lfOutPrecision = facts->sfnt ? 3 /* stroke */ : 0;
        NEWTEXTMETRICEX ntm{};
        ntm.ntmTm.tm.tmWeight = facts->weight;
        ntm.ntmTm.tm.tmItalic = elf.elfLogFont.lfItalic;
        ntm.ntmTm.ntmSizeEM = facts->unitsPerEm;
        // The bits combine: an fsSelection of 0x21 gives NTM_ITALIC and NTM_BOLD together.
        ntm.ntmTm.ntmFlags = ((facts->fsSelection & 0x1) ? NTM_ITALIC : 0) |
                             ((facts->fsSelection & 0x20) ? NTM_BOLD : 0) |
                             ((facts->fsSelection & 0x40) ? NTM_REGULAR : 0);
        const DWORD type = facts->sfnt ? TRUETYPE_FONTTYPE : 0;
        // Both structures are filled once per face and reused, with just the character set
        // changing between calls. They are locals, so a callback must copy what it wants to keep.
        for (BYTE set : sets) {
            if (logFont->lfCharSet != DEFAULT_CHARSET && logFont->lfCharSet != set) {
                continue;
            }
            elf.elfLogFont.lfCharSet = set;
            ntm.ntmTm.tm.tmCharSet = set;
            answer = proc(&elf.elfLogFont, &ntm.ntmTm.tm, type, param);
            if (answer == 0) {
                return 0;
            }
        }
    }
    return answer;
}
