// The escapes of the document events reach the rendering driver of a real printer DC.
#include "driver/drventry64/tests/entry_fixture.h"

#include "platform/gdi/gdi.h"

#include <cstring>
#include <string>
#include <vector>

namespace orvia::drventry::test {
namespace {

using PFN_escdrvCount = int (*)();
using PFN_escdrvAt = const BYTE* (*)(int, ULONG*, ULONG*);

class DriverEscapes : public EntryFixture {
protected:
    void SetUp() override {
        EntryFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The recording driver takes the rendering driver's file name, so that name is left out of
        // the placeDriverFiles list below.
        fs::create_symlink(ORVIA_ESCAPE_DRIVER, folder / "librendercore64.so");
        placeDriverFiles({"libdrvres64.so", "libemfplay64.so", "emfplay64", "libportquery.so"});
        // The recorded escapes are read through this handle, so it has to name the same file the
        // DC's driver is loaded from.
        driver = LoadLibrary((folder / "librendercore64.so").c_str());
        ASSERT_NE(driver, nullptr);
        hdc = CreateDC(nullptr, "Office", nullptr, nullptr);
        ASSERT_NE(hdc, nullptr);
    }
    void TearDown() override {
        // An ASSERT in SetUp can leave either handle null. The DC goes before the driver
        // reference, and the base fixture last.
        if (hdc)
            DeleteDC(hdc);
        if (driver)
            FreeLibrary(driver);
        EntryFixture::TearDown();
    }

    struct Seen {
        ULONG code;
        std::vector<BYTE> input;
    };
    std::vector<Seen> escapes() {
        std::vector<Seen> out;
        auto count = orvia::base::procAs<PFN_escdrvCount>(driver, "escdrvCount");
        auto at = orvia::base::procAs<PFN_escdrvAt>(driver, "escdrvAt");
        for (int i = 0; i < count(); ++i) {
            ULONG code = 0, size = 0;
            const BYTE* p = at(i, &code, &size);
            // The bytes are copied out, so the result does not depend on the driver's own storage.
            out.push_back({code, std::vector<BYTE>(p, p + size)});
        }
        return out;
    }
    int event(int code, void* in) {
        return entryPoint<PFN_DrvDocumentEvent>("DrvDocumentEvent")(printer, hdc, code, 0, in, 0,
                                                                    nullptr);
    }

    HMODULE driver = nullptr;
    HDC hdc = nullptr;
};

TEST_F(DriverEscapes, DocumentEventsSendTheirEscapes) {
    DOCINFOW doc{sizeof doc, u"Report", u"C:\\out.prn", nullptr, 0}; // 10 characters
    DOCINFOW noFile{sizeof noFile, u"Report", nullptr, nullptr, 0};
    ASSERT_EQ(event(DOCUMENTEVENT_STARTDOC, &doc), 1);
    ASSERT_EQ(event(DOCUMENTEVENT_STARTDOC, &noFile), 1);
    ASSERT_EQ(event(DOCUMENTEVENT_ABORTDOC, nullptr), 1);
    ASSERT_EQ(event(DOCUMENTEVENT_ENDDOCPOST, nullptr), 1);
    ASSERT_EQ(event(DOCUMENTEVENT_ENDDOC, nullptr), 1);
    // Five events give four escapes: ENDDOC, sent last, adds none.
    const auto seen = escapes();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].code, 0x7FFFu);
    // Ten characters and a terminator in UTF-16 make 11 * 2 = 22 bytes.
    ASSERT_EQ(seen[0].input.size(), 22u);
    const char16_t* text = u"C:\\out.prn";
    EXPECT_EQ(std::memcmp(seen[0].input.data(), text, 22), 0); // the text and its terminator
    EXPECT_EQ(seen[1].code, 0x7FFFu);
    // A document without an output file still sends the escape, but with no input.
    EXPECT_TRUE(seen[1].input.empty());
    EXPECT_EQ(seen[2].code, 32765u);
    EXPECT_TRUE(seen[2].input.empty());
    EXPECT_EQ(seen[3].code, 32766u);
    EXPECT_TRUE(seen[3].input.empty());
    EXPECT_TRUE(boxes.empty());
}

} // namespace
} // namespace orvia::drventry::test
