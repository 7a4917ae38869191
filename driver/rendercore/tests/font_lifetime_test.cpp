// The engine destroying its fonts: a downloaded font's record serves every engine font of its
// file and goes (removed from the device while the job runs) with the last of them.
#include "driver/rendercore/tests/pdev_fixture.h"
#include "driver/rendercore/vector_text.h"

#include <gtest/gtest.h>

#include <memory>

using namespace orvia::rendercore;

namespace {

using Bytes = std::vector<BYTE>;

std::unique_ptr<PDEV> jobPdev(bool docStarted) {
    auto p = rendertest::drawingPdev();
    if (docStarted) {
        p->flState |= STATE_DOC_STARTED;
    }
    return p;
}

DownloadFont* addRecord(PDEV& p, const std::string& name, WORD id, bool outline) {
    auto rec = std::make_unique<DownloadFont>();
    rec->name = name;
    rec->id = id;
    rec->outline = outline;
    rec->onDevice = true;
    DownloadFont* raw = rec.get();
    p.fontRecords.push_back(std::move(rec));
    for (auto& s : p.fontSlots) {
        if (!s) {
            s = raw;
            break;
        }
    }
    return raw;
}

Bytes fontTokens(PDEV& p) {
    return rendertest::takeOutput(p);
}

const Bytes kRemoveArial3 = {0xC8, 0xC1, 8,   0,   'N',  'A',  'r', 'i',
                             'a',  'l',  ':', '3', 0xF8, 0xA8, 0x55};

TEST(FontLifetime, TheRecordGoesWithTheLastEngineFontThatUsesIt) {
    struct Case {
        const char* name;
        bool docStarted;
        Bytes removal; // written when the last font goes
    } cases[] = {{"while the job runs", true, kRemoveArial3}, {"after the job", false, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = jobPdev(c.docStarted);
        DownloadFont* rec = addRecord(*p, "Arial", 3, true);
        FONTOBJ small{}, large{};
        small.iUniq = 11;
        large.iUniq = 12;
        attachFont(*p, &small, *rec);
        attachFont(*p, &large, *rec);
        attachFont(*p, &large, *rec); // once only
        EXPECT_EQ(rec->engineFonts.size(), 2u);
        p->chars.valid |= CHAR_FONT_SELECTED;
        // Another size still uses the record: nothing is written and the record stays.
        vecDestroyFont(&small);
        EXPECT_EQ(small.pvConsumer, nullptr);
        EXPECT_TRUE(fontTokens(*p).empty());
        ASSERT_EQ(p->fontRecords.size(), 1u);
        EXPECT_EQ(p->fontSlots[0], rec);
        EXPECT_TRUE(p->chars.valid & CHAR_FONT_SELECTED);
        // The last one: removed from the device, its slot free, the next text selects again.
        vecDestroyFont(&large);
        EXPECT_EQ(fontTokens(*p), c.removal);
        EXPECT_TRUE(p->fontRecords.empty());
        EXPECT_EQ(p->fontSlots[0], nullptr);
        EXPECT_FALSE(p->chars.valid & CHAR_FONT_SELECTED);
    }
}

TEST(FontLifetime, FontsWithoutARecordOfOursAreLeftAlone) {
    auto p = jobPdev(true);
    DownloadFont* rec = addRecord(*p, "Arial", 3, false);
    FONTOBJ none{};
    vecDestroyFont(&none);
    vecDestroyFont(nullptr);
    // A consumer pointer that is not one of our records.
    char foreign[sizeof(DownloadFont)] = "xxxx";
    FONTOBJ other{};
    other.pvConsumer = foreign;
    vecDestroyFont(&other);
    EXPECT_TRUE(fontTokens(*p).empty());
    EXPECT_EQ(p->fontRecords.size(), 1u);
    // A font taken up by another record lets go of its first one.
    DownloadFont* second = addRecord(*p, "Other", 4, false);
    FONTOBJ moved{};
    moved.iUniq = 20;
    attachFont(*p, &moved, *rec);
    attachFont(*p, &moved, *second);
    EXPECT_EQ(moved.pvConsumer, second);
    ASSERT_EQ(p->fontRecords.size(), 1u);
    EXPECT_EQ(p->fontRecords[0].get(), second);
    EXPECT_EQ(vecGetGlyphMode(nullptr, &moved), FO_GLYPHBITS);
}

} // namespace
