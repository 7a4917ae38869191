// Font enumeration against fontconfig's own list of the installed faces: one call per face and
// character set, the sets and style flags read from each face's file.
#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Seen {
    std::string face;
    std::string full;
    BYTE charSet;
    DWORD flags;
    DWORD type;
};

int keep(const LOGFONT* lf, const TEXTMETRIC* tm, DWORD type, LPARAM param) {
    const auto* elf = reinterpret_cast<const ENUMLOGFONTEX*>(lf);
    const auto* ntm = reinterpret_cast<const NEWTEXTMETRICEX*>(tm);
    auto* out = reinterpret_cast<std::vector<Seen>*>(param);
    out->push_back({lf->lfFaceName, reinterpret_cast<const char*>(elf->elfFullName), lf->lfCharSet,
                    ntm->ntmTm.ntmFlags, type});
    return 1;
}

int stopAtOnce(const LOGFONT*, const TEXTMETRIC*, DWORD, LPARAM param) {
    ++*reinterpret_cast<int*>(param);
    return 0;
}

std::vector<Seen> enumerate(const char* face, BYTE charSet) {
    LOGFONT lf{};
    lf.lfCharSet = charSet;
    std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
    std::vector<Seen> seen;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesEx(screen, &lf, keep, reinterpret_cast<LPARAM>(&seen), 0);
    ReleaseDC(nullptr, screen);
    return seen;
}

// fc-list's count of the family's faces.
int facesListedByFontconfig(const std::string& family) {
    std::string command = "fc-list ':family=" + family + "' file index | sort -u | wc -l";
    FILE* p = popen(command.c_str(), "r");
    int n = -1;
    if (p) {
        if (std::fscanf(p, "%d", &n) != 1) {
            n = -1;
        }
        pclose(p);
    }
    return n;
}

TEST(FontEnumeration, EveryFaceOfTheFamilyInEachOfItsCharacterSets) {
    const int faces = facesListedByFontconfig("DejaVu Sans");
    if (faces <= 0) {
        GTEST_SKIP() << "DejaVu Sans is not installed";
    }
    const std::vector<Seen> all = enumerate("DejaVu Sans", DEFAULT_CHARSET);
    std::set<std::string> names;
    std::set<BYTE> sets;
    bool bold = false, italic = false, regular = false;
    for (const Seen& s : all) {
        EXPECT_EQ(s.face, "DejaVu Sans");
        EXPECT_EQ(s.type, TRUETYPE_FONTTYPE) << s.full;
        names.insert(s.full);
        sets.insert(s.charSet);
        bold = bold || (s.flags & NTM_BOLD);
        italic = italic || (s.flags & NTM_ITALIC);
        regular = regular || (s.flags & NTM_REGULAR);
    }
    EXPECT_EQ(int(names.size()), faces);
    EXPECT_TRUE(bold && italic && regular);
    // Latin, Cyrillic and Greek are among the face's code pages.
    for (BYTE set : {BYTE(0), BYTE(204), BYTE(161)}) {
        EXPECT_TRUE(sets.count(set)) << int(set);
    }

    // One character set: only its calls, at most one per face.
    const std::vector<Seen> greek = enumerate("DejaVu Sans", 161);
    EXPECT_GT(greek.size(), 0u);
    EXPECT_LE(int(greek.size()), faces);
    for (const Seen& s : greek) {
        EXPECT_EQ(s.charSet, 161);
    }
    EXPECT_TRUE(enumerate("No Such Family 9", DEFAULT_CHARSET).empty());

    // A zero answer stops the enumeration and is returned.
    LOGFONT lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(lf.lfFaceName, "DejaVu Sans");
    int calls = 0;
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(EnumFontFamiliesEx(screen, &lf, stopAtOnce, reinterpret_cast<LPARAM>(&calls), 0), 0);
    EXPECT_EQ(EnumFontFamiliesEx(nullptr, &lf, stopAtOnce, reinterpret_cast<LPARAM>(&calls), 0), 0);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(calls, 1);
}

} // namespace
