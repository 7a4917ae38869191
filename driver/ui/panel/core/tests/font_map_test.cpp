// The font substitution file: what is stored (only what differs from the defaults, and the
// substitutions of fonts not installed now while their device font exists), what is read back,
// and damaged or foreign files that must yield the defaults without reading past their end.
#include "driver/ui/panel/core/font_map.h"
#include "driver/ui/panel/core/tests/model_fixture.h"

#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

namespace orvia::panel {
namespace {

namespace fs = std::filesystem;

const std::string kDont = "Don't Substitute";

FontTable deviceFonts() {
    FontTable d;
    for (const char* n : {"Arial", "Courier New", "Times New Roman"}) {
        d.push_back(MakeFontRecord(n, n));
        d.back().position = std::uint32_t(d.size());
    }
    return d;
}

FONTRECORD installed(const std::string& name, const std::string& substitute,
                     bool substitutable = true) {
    FONTRECORD r = MakeFontRecord(name, substitute);
    r.flags = substitutable ? kFontSubstitutable : 0;
    r.weight = 400;
    return r;
}

std::map<std::string, std::string> asMap(const FontTable& t) {
    std::map<std::string, std::string> m;
    for (const FONTRECORD& r : t) {
        m[FontName(r)] = FontSubstitute(r);
    }
    return m;
}

std::vector<char> fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& p, const std::vector<char>& bytes) {
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::vector<char> header(std::uint32_t signature, std::uint32_t version, std::uint32_t count) {
    FONTMAPHEADER h{signature, 20, version, count, 0};
    std::vector<char> b(sizeof h);
    std::memcpy(b.data(), &h, sizeof h);
    return b;
}

void appendRecord(std::vector<char>& b, const FONTRECORD& r) {
    const auto* p = reinterpret_cast<const char*>(&r);
    b.insert(b.end(), p, p + sizeof r);
}

// Which table records are stored, and with what substitute.
TEST(FontMap, OnlyWhatDiffersFromTheDefaultIsStored) {
    struct Case {
        const char* what;
        FONTRECORD record;
        bool stored;
        const char* storedSubstitute;
    } cases[] = {
        {"a device font's namesake keeping it", installed("Arial", "Arial"), false, ""},
        {"a device font's namesake not substituted", installed("Arial", ""), true, ""},
        {"a device font's namesake sent to another", installed("Arial", "Courier New"), true,
         "Courier New"},
        {"another font without substitute", installed("DejaVu Sans", ""), false, ""},
        {"another font substituted", installed("DejaVu Sans", "Times New Roman"), true,
         "Times New Roman"},
        {"the list's no-substitute text is stored as none", installed("DejaVu Serif", kDont), true,
         ""},
        {"a blanked duplicate", installed("", "Arial"), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FontTable out = FontMapRecordsToWrite({c.record}, {}, deviceFonts(), kDont);
        ASSERT_EQ(out.size(), c.stored ? 1u : 0u);
        if (c.stored) {
            EXPECT_EQ(FontName(out[0]), FontName(c.record));
            EXPECT_EQ(FontSubstitute(out[0]), c.storedSubstitute);
            EXPECT_EQ(out[0].weight, 400u) << "the record goes out whole";
        }
    }
}

// Substitutions of fonts that are not installed now survive an OK while their substitute is
// still one of the device fonts.
TEST(FontMap, FontsNotInstalledNowKeepAValidSubstitution) {
    const FontTable table = {installed("DejaVu Sans", "Courier New")};
    const FontTable file = {MakeFontRecord("Gone Sans", "Times New Roman"),
                            MakeFontRecord("Gone Serif", "No Such Device Font"),
                            MakeFontRecord("Gone Mono", ""),
                            MakeFontRecord("DejaVu Sans", "Arial")};
    const auto out = asMap(FontMapRecordsToWrite(table, file, deviceFonts(), kDont));
    EXPECT_EQ(out, (std::map<std::string, std::string>{{"DejaVu Sans", "Courier New"},
                                                       {"Gone Sans", "Times New Roman"}}));
}

// What is written reads back as the same substitutions, laid out as the rendering driver reads
// the file (signature "FM", header 20 bytes, version 1, the count, 192-byte records).
TEST(FontMap, WrittenFileReadsBackAndAppliesToTheTable) {
    const fs::path dir = orvia::testing::makeTempDirectory("fontmap");
    const fs::path path = dir / "fontmap.DAT";
    FontTable table = {installed("Arial", ""), installed("DejaVu Sans", "Courier New"),
                       installed("DejaVu Serif", "")};
    const FontTable written = FontMapRecordsToWrite(table, {}, deviceFonts(), kDont);
    ASSERT_TRUE(WriteFontMapFile(path.string(), written));
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));

    const std::vector<char> bytes = fileBytes(path);
    ASSERT_EQ(bytes.size(), 20u + 2 * 192u);
    EXPECT_EQ(std::string(bytes.data(), 4), std::string("FM\0\0", 4));
    std::uint32_t words[5];
    std::memcpy(words, bytes.data(), sizeof words);
    EXPECT_EQ(words[1], 20u);
    EXPECT_EQ(words[2], 1u);
    EXPECT_EQ(words[3], 2u);
    EXPECT_EQ(std::string(bytes.data() + 20 + 192), "DejaVu Sans");
    EXPECT_EQ(std::string(bytes.data() + 20 + 192 + 64), "Courier New");

    const FontMapFile back = ReadFontMapFile(path.string());
    ASSERT_TRUE(back.applicable);
    // A fresh table with its defaults takes the file's substitutions.
    FontTable fresh = {installed("Arial", ""), installed("DejaVu Sans", ""),
                       installed("DejaVu Serif", "")};
    ApplyDefaultSubstitution(fresh, deviceFonts());
    EXPECT_EQ(FontSubstitute(fresh[0]), "Arial") << "the namesake by default";
    ApplyFontMap(fresh, back.records);
    EXPECT_EQ(asMap(fresh), asMap(table));
}

// Files that are not ours, or damaged, give the defaults; the count never makes the reader go
// past the file or allocate by it.
TEST(FontMap, DamagedOrForeignFilesGiveTheDefaults) {
    const fs::path dir = orvia::testing::makeTempDirectory("fontmap-bad");
    const FONTRECORD record = MakeFontRecord("DejaVu Sans", "Courier New");
    struct Case {
        const char* what;
        std::vector<char> bytes;
        std::size_t records;
        bool applicable;
    } cases[] = {
        {"wrong signature", header(0x4D47, 1, 1), 0, false},
        {"version 2", header(kFontMapSignature, 2, 1), 0, false},
        {"no records", header(kFontMapSignature, 1, 0), 0, false},
        {"a short header", std::vector<char>(12, 'F'), 0, false},
        {"the count past the file's end", header(kFontMapSignature, 1, 3), 1, false},
        {"a count of four thousand million", header(kFontMapSignature, 1, 0xFFFFFFFFu), 1, false},
        {"a sound file", header(kFontMapSignature, 1, 1), 1, true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.records) {
            appendRecord(c.bytes, record);
        }
        const fs::path p = dir / "fontmap.DAT";
        writeBytes(p, c.bytes);
        const FontMapFile f = ReadFontMapFile(p.string());
        EXPECT_EQ(f.records.size(), c.records);
        EXPECT_EQ(f.applicable, c.applicable);
        // The dialog applies the file only when it read whole.
        FontTable table = {installed("DejaVu Sans", "")};
        if (f.applicable) {
            ApplyFontMap(table, f.records);
        }
        EXPECT_EQ(FontSubstitute(table[0]), c.applicable ? "Courier New" : "");
    }
    EXPECT_TRUE(ReadFontMapFile((dir / "missing.DAT").string()).records.empty());
    EXPECT_FALSE(WriteFontMapFile((dir / "no-folder" / "fontmap.DAT").string(), {record}));
}

// Positions, fonts that may not be substituted, and equal names (one of the pair is blanked).
TEST(FontMap, NormalizingBlanksDuplicatesAndNonAnsiSubstitutes) {
    FontTable t = {installed("Alpha", "Arial", false), installed("Alpha", "Arial"),
                   installed("Beta", "Arial"), installed("Beta", "Times New Roman", false),
                   installed("Gamma", "Courier New", false)};
    NormalizeFontTable(t);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"", ""}, {"Alpha", "Arial"}, {"Beta", "Arial"}, {"", ""}, {"Gamma", ""}};
    ASSERT_EQ(t.size(), expected.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t[i].position, i);
        EXPECT_EQ(FontName(t[i]), expected[i].first);
        EXPECT_EQ(FontSubstitute(t[i]), expected[i].second);
    }
}

// The delivered model's device fonts, sorted, and the file's place in the user's driver folder.
TEST(FontMap, TheModelsDeviceFontsAndFilePath) {
    test::BuiltModel model("mf4250");
    ASSERT_TRUE(model.ok());
    const FontTable fonts = ReadDeviceFonts(model.binding());
    std::vector<std::string> names;
    for (const FONTRECORD& f : fonts) {
        names.push_back(FontName(f));
        EXPECT_EQ(FontSubstitute(f), FontName(f));
        EXPECT_EQ(f.position, names.size());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Arial", "Courier New", "Times New Roman"}));
    const std::string path = FontMapPath(model.binding());
    EXPECT_NE(path.find("/Arventa/MF4250/"), std::string::npos) << path;
    EXPECT_EQ(fs::path(path).filename(), "fontmap.DAT");
}

} // namespace
} // namespace orvia::panel
