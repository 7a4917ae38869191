// Fill defaults and revise against the built model: the defaults of both private forms, a table
// of merge cases (clamps, paper checks, sources, media, qualities, private settings), the forms
// kept apart, the result codes, and the exports as other modules bind them.
#include "driver/devmode/devmode_revise.h"
#include "driver/devmode/tests/model_fixture.h"

#include "driver/include/drvdata.h"
#include "driver/include/drvdevmode.h"
#include "platform/testing/module_exports.h"

#include <dlfcn.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <tuple>

namespace orvia::devmode::tests {
namespace {

// Checks reviseDevmode in its two modes: 1 fills a record with the model's defaults, 2 merges an
// incoming record into a result and replaces what the model does not allow. The merge tests start
// from filled records, change a few fields, revise and compare, so when the fill tests fail, look
// there first. dmDriverExtra selects one of two private forms, and the country goes in as an
// Environment, which keeps these results apart from the machine's locale. The last three tests
// cover the paper check, the country rules and the exported entries.
const Environment kInch{false, false};
const Environment kMetric{true, false};

// Makes a record that mode 1 accepts. dmDriverExtra must be the size of one of the two private
// forms, since it tells which one the record has, and dmSize tells where the private part begins.
// The private part is still zero and has no signature. The 8 bytes copied are seven characters and
// the terminating zero.
template <class DM> DM blank() {
    DM dm{};
    std::memcpy(dm.dm.dmDeviceName, "MF 4250", 8);
    dm.dm.dmSpecVersion = DM_SPECVERSION;
    dm.dm.dmSize = sizeof(DEVMODEA);
    dm.dm.dmDriverExtra = sizeof(dm.priv);
    return dm;
}

// Returns the built model's defaults for env. IN is null because mode 1 needs no incoming record.
// A failed fill is noted as a test failure but does not stop the caller, which goes on with the
// record as it is.
template <class DM> DM filled(const Environment& env = kInch) {
    DM dm = blank<DM>();
    EXPECT_EQ(reviseDevmode(builtModel().data(), nullptr, &dm.dm, 1, env), 0u);
    return dm;
}

TEST(FillDefaults, CurrentFormFromTheModel) {
    auto dm = filled<DRVDEVMODEA>();
    EXPECT_STREQ(reinterpret_cast<const char*>(dm.dm.dmDeviceName), "MF 4250");
    // Compared as a whole word, so that a flag too many fails as well as one too few. Paper width,
    // paper length, scale and log pixels have values below but no flag here: for a paper of the
    // model the id alone stands for the size.
    EXPECT_EQ(dm.dm.dmFields, DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE |
                                  DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX | DM_TTOPTION |
                                  DM_ICMMETHOD | DM_ICMINTENT | DM_YRESOLUTION | DM_COLLATE |
                                  DM_MEDIATYPE);
    EXPECT_EQ(dm.dm.dmOrientation, 1);
    EXPECT_EQ(dm.dm.dmPaperSize, DMPAPER_LETTER);
    EXPECT_EQ(dm.dm.dmPaperWidth, 2159);
    EXPECT_EQ(dm.dm.dmPaperLength, 2794);
    EXPECT_EQ(dm.dm.dmScale, 100);
    EXPECT_EQ(dm.dm.dmCopies, 1);
    EXPECT_EQ(dm.dm.dmDefaultSource, DMBIN_AUTO);
    EXPECT_EQ(dm.dm.dmPrintQuality, 600);
    EXPECT_EQ(dm.dm.dmYResolution, 600);
    EXPECT_EQ(dm.dm.dmColor, DMCOLOR_COLOR);
    EXPECT_EQ(dm.dm.dmDuplex, 1);
    EXPECT_EQ(dm.dm.dmTTOption, DMTT_DOWNLOAD);
    EXPECT_EQ(dm.dm.dmCollate, 1);
    EXPECT_EQ(dm.dm.dmLogPixels, 600);
    EXPECT_EQ(dm.dm.dmICMMethod, DMICMMETHOD_NONE);
    EXPECT_EQ(dm.dm.dmICMIntent, 2u);
    EXPECT_EQ(dm.dm.dmMediaType, 1u);
    EXPECT_EQ(dm.dm.dmDitherType, DMDITHER_NONE);

    const DRVPRIVATE& p = dm.priv;
    EXPECT_EQ(p.dwSignature, DRVPRIVATE_SIGNATURE);
    EXPECT_EQ(p.dwPrivVersion, DRVPRIVATE_VERSION64);
    // The capability words are put together from what the model offers, so a change to the model
    // description may need new numbers here.
    EXPECT_EQ(p.dwCaps1, 0x3DFFFF3Bu);
    EXPECT_EQ(p.dwCaps2, 0x3FDFDFFFu);
    EXPECT_EQ(p.dwCaps3, 0xFu); // the model offers the check before a job
    EXPECT_EQ(p.dwOptionCaps, 0xFu);
    EXPECT_EQ(p.wFirstPageSource, DMBIN_AUTO);
    EXPECT_EQ(p.dwFirstPageMedia, 1u);
    EXPECT_EQ(p.wUnits, 0);
    EXPECT_EQ(p.wResolution, 600);
    EXPECT_EQ(p.wDuplexType, 0); // automatic duplex
    EXPECT_EQ(p.wAutoDuplex, 1);
    EXPECT_EQ(p.wOption80, 1);
    EXPECT_EQ(p.wSkipBlankPages, 0);
    EXPECT_EQ(p.bDeptFlags, 1);
    EXPECT_EQ(p.wLayoutResolution, 600);
    EXPECT_EQ(p.wNupPages, 2);
    EXPECT_EQ(p.wNupBorder, 1);
    EXPECT_EQ(p.wBookletBinding, 1);
    EXPECT_EQ(p.wBookletMargin, 600 * 50 / 100); // 0.5 in at 600 dpi
    EXPECT_EQ(p.wZoom, 100);
    EXPECT_EQ(p.wZoomAnchor, 4);
    // The same conversion as for the booklet margin gives 600 * 20 / 100 = 120 dots for an overlap
    // of 0.2 in.
    EXPECT_EQ(p.wPosterOverlap, 600 * 20 / 100);
    EXPECT_EQ(p.wNupMode, 0);
    EXPECT_EQ(p.wBookletMode, 1);
    EXPECT_EQ(p.wColorMode, 2);
    EXPECT_EQ(p.wColorMatching, 0);
    EXPECT_EQ(p.wColor302, 1);
    EXPECT_EQ(p.wAdjustModeA, 1);
    EXPECT_EQ(p.wAdjustModeB, 0); // the current form keeps switches there
    EXPECT_EQ(p.wDensity, 3);
    EXPECT_EQ(p.wContrast, 3);
    EXPECT_EQ(p.wQuality, 2);
    EXPECT_EQ(p.wFontMode, 2);
    EXPECT_EQ(p.wReserved364, 0xFFFF);
    EXPECT_EQ(p.wGraphicsMode, 0);
    EXPECT_EQ(p.wHalftone, 1);
    EXPECT_EQ(p.dwOption35, 0u);
    EXPECT_EQ(p.dwMemory, 256u);
    EXPECT_EQ(p.wChangeTray, 1);
    EXPECT_EQ(p.wOption842, 2);
    EXPECT_EQ(p.dwJobInfoFlags, 3u);
}

TEST(FillDefaults, MetricCountriesTakeTheMetricPaperAndUnits) {
    auto dm = filled<DRVDEVMODEA>(kMetric);
    EXPECT_EQ(dm.dm.dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(dm.dm.dmPaperWidth, 2100);
    EXPECT_EQ(dm.dm.dmPaperLength, 2970);
    EXPECT_EQ(dm.priv.wUnits, 3);
    // Tenths of a millimetre become dots with * 567 / 144000, close to a division by 254: the
    // margin of 127 comes to 300.03 and gives 300, the overlap of 50 comes to 118.125 and gives
    // 118. The multiplications stand first because 567 / 144000 alone is 0 in integers.
    EXPECT_EQ(dm.priv.wBookletMargin, 600 * 127 * 567 / 144000);
    EXPECT_EQ(dm.priv.wPosterOverlap, 600 * 50 * 567 / 144000);
}

TEST(FillDefaults, OlderFormKeepsItsLayout) {
    auto dm = filled<DRVDEVMODEA908>();
    const DRVPRIVATE908& p = dm.priv;
    EXPECT_EQ(p.dwSignature, DRVPRIVATE_SIGNATURE);
    // Memory print and confidential print count as mailbox and secure mailbox; bit 1 comes
    // from the paper flags.
    EXPECT_EQ(p.dwCaps1, 0x0FFFFF39u);
    // Bit 1 is clear here but set in the current form, which has 0xF for the same model.
    EXPECT_EQ(p.dwOptionCaps, 0xDu);
    EXPECT_EQ(p.dwMemory, 256u); // at offset 744
    EXPECT_EQ(p.wChangeTray, 1);
    EXPECT_EQ(p.wOption842, 2);
    EXPECT_EQ(p.wAdjustModeB, 1); // adjustment set B from the colour record
    EXPECT_EQ(p.wReserved286, 0);
    // Equal resolutions leave DM_YRESOLUTION clear in this form.
    EXPECT_EQ(dm.dm.dmFields & DM_YRESOLUTION, 0u);
    // Nothing beyond the 908 bytes was written.
    std::uint32_t at744;
    // Read by byte offset and not through the member, so that a change to the structure that moves
    // dwMemory fails here even though test and driver would still agree on the member's name.
    std::memcpy(&at744, reinterpret_cast<const BYTE*>(&dm.priv) + 744, 4);
    EXPECT_EQ(at744, 256u);
}

TEST(FillDefaults, ModelWithoutOptionalItems) {
    // The model has just papers in item 20 and one source in item 24. Whatever other items would
    // supply must come from fallbacks.
    auto model = compileModel(R"(version 0x01300000
        item 20 count 0 9 1 600 list
          element 1 0 0 2159 2794 5100 6600 100 100 0 0 100 100 0 0 0 0 0 0 0 0 0
            [] 0 [] 0 0 "Letter"/32 ""/32 [] [] 0 0 0 end end end
        item 24 count 7 list
          element 7 0 0 0 0 0 0 0 0 [] 0 [] 0 0 "Auto"/32 [] 0 0 0 ""/32 ""/32 end end end)");
    auto dm = blank<DRVDEVMODEA>();
    ASSERT_EQ(reviseDevmode(model.data(), nullptr, &dm.dm, 1, kInch), 0u);
    EXPECT_EQ(dm.priv.dwCaps1, 0xAC00u);
    EXPECT_EQ(dm.priv.dwCaps2, 0x4100800u);
    EXPECT_EQ(dm.priv.dwCaps3, 0x3u);
    EXPECT_EQ(dm.dm.dmPrintQuality, 600);
    // Nothing in this model offers a second resolution, collating or media types, so their flags
    // must stay clear and not announce values that mean nothing.
    EXPECT_EQ(dm.dm.dmFields & (DM_YRESOLUTION | DM_COLLATE | DM_MEDIATYPE), 0u);
    EXPECT_EQ(dm.dm.dmColor, DMCOLOR_MONOCHROME);
    EXPECT_EQ(dm.priv.wQuality, 2);
    EXPECT_EQ(dm.priv.wColorMode, 0);
    EXPECT_EQ(dm.priv.wColor302, 0);
    EXPECT_EQ(dm.priv.wColorMatching, 0);
    EXPECT_EQ(dm.priv.wReserved298, 0);
    // Some fallbacks differ from the built model's values and so show that the fallback was used:
    // font mode 10 instead of 2, duplex type 1 instead of 0, option 842 at 1 instead of 2.
    EXPECT_EQ(dm.priv.wFontMode, 10);
    EXPECT_EQ(dm.priv.wDuplexType, 1);
    EXPECT_EQ(dm.priv.wOption842, 1);

    // Without paper sizes or paper sources the fill stops with the query's error.
    auto noSources = compileModel("version 0x01300000 item 20 count 0 9 1 600 list end end");
    // Made blank again so that nothing from the successful fill above is left in the record.
    dm = blank<DRVDEVMODEA>();
    EXPECT_EQ(reviseDevmode(noSources.data(), nullptr, &dm.dm, 1, kInch),
              DWORD(ERROR_NOT_SUPPORTED));
}

// One row of the merge table. change alters a filled IN and check looks at OUT, which was filled
// for the same environment before the merge. A row that expects a value to be kept must therefore
// use one that differs from the default, or OUT would show it without any merge.
struct MergeCase {
    const char* name;
    std::function<void(DRVDEVMODEA&)> change;      // applied to IN
    std::function<void(const DRVDEVMODEA&)> check; // on OUT
    Environment env{kInch};
};

// Tests selected flags and leaves the rest of dmFields alone. A mask of 0 checks nothing.
void expectFields(const DRVDEVMODEA& dm, DWORD set, DWORD clear) {
    EXPECT_EQ(dm.dm.dmFields & set, set);
    EXPECT_EQ(dm.dm.dmFields & clear, 0u);
}

const MergeCase kMerge[] = {
    {"copies within the maximum", [](auto& d) { d.dm.dmCopies = 5; },
     [](auto& d) { EXPECT_EQ(d.dm.dmCopies, 5); }},
    {"copies above the maximum", [](auto& d) { d.dm.dmCopies = 1000; },
     [](auto& d) { EXPECT_EQ(d.dm.dmCopies, 1); }},
    {"no copies", [](auto& d) { d.dm.dmCopies = 0; }, [](auto& d) { EXPECT_EQ(d.dm.dmCopies, 1); }},
    {"scale kept",
     [](auto& d) {
         // The fill leaves DM_SCALE clear, so the row sets the flag along with the value.
         d.dm.dmScale = 250;
         d.dm.dmFields |= DM_SCALE;
     },
     [](auto& d) {
         EXPECT_EQ(d.dm.dmScale, 250);
         expectFields(d, DM_SCALE, 0);
     }},
    {"scale clamped",
     [](auto& d) {
         // A scale that is too large goes back to 100 and is not cut to the nearest limit. Copies
         // behave alike: 1000 becomes 1, not the maximum.
         d.dm.dmScale = 1001;
         d.dm.dmFields |= DM_SCALE;
     },
     [](auto& d) { EXPECT_EQ(d.dm.dmScale, 100); }},
    {"orientation", [](auto& d) { d.dm.dmOrientation = 3; },
     [](auto& d) { EXPECT_EQ(d.dm.dmOrientation, 1); }},
    {"landscape", [](auto& d) { d.dm.dmOrientation = 2; },
     [](auto& d) { EXPECT_EQ(d.dm.dmOrientation, 2); }},
    {"a paper of the model",
     [](auto& d) {
         // DM_FORMNAME is set to show that the paper id wins: the flag is cleared, and width and
         // length are those of the model's A4.
         d.dm.dmPaperSize = DMPAPER_A4;
         d.dm.dmFields |= DM_FORMNAME;
     },
     [](auto& d) {
         EXPECT_EQ(d.dm.dmPaperSize, DMPAPER_A4);
         EXPECT_EQ(d.dm.dmPaperWidth, 2100);
         EXPECT_EQ(d.dm.dmPaperLength, 2970);
         expectFields(d, DM_PAPERSIZE, DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME);
     }},
    {"a paper the model lacks", [](auto& d) { d.dm.dmPaperSize = 8; },
     [](auto& d) { EXPECT_EQ(d.dm.dmPaperSize, DMPAPER_LETTER); }},
    {"a paper the model lacks, metric", [](auto& d) { d.dm.dmPaperSize = 8; },
     [](auto& d) { EXPECT_EQ(d.dm.dmPaperSize, DMPAPER_A4); }, kMetric},
    {"a custom size within the limits",
     [](auto& d) {
         // For a custom paper the caller's own numbers count, so the flags for length and width
         // stay set, unlike for a paper of the model.
         d.dm.dmPaperSize = DMPAPER_USER;
         d.dm.dmPaperWidth = 2000;
         d.dm.dmPaperLength = 3000;
         d.dm.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
     },
     [](auto& d) {
         EXPECT_EQ(d.dm.dmPaperSize, DMPAPER_USER);
         EXPECT_EQ(d.dm.dmPaperWidth, 2000);
         EXPECT_EQ(d.dm.dmPaperLength, 3000);
         expectFields(d, DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH, DM_FORMNAME);
     }},
    {"a custom size of long paper",
     [](auto& d) {
         d.dm.dmPaperSize = DMPAPER_USER;
         d.dm.dmPaperWidth = 2000;
         d.dm.dmPaperLength = 6000;
         d.dm.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
     },
     [](auto& d) { EXPECT_EQ(d.dm.dmPaperLength, 6000); }},
    {"a custom size outside every limit",
     [](auto& d) {
         // The width is what fails: 2000 by 3000 passes above. The size is dropped as a whole and
         // not cut to fit; Letter takes its place with its own width of 2159, and both size flags
         // are cleared.
         d.dm.dmPaperSize = DMPAPER_USER;
         d.dm.dmPaperWidth = 3000;
         d.dm.dmPaperLength = 3000;
         d.dm.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
     },
     [](auto& d) {
         EXPECT_EQ(d.dm.dmPaperSize, DMPAPER_LETTER);
         EXPECT_EQ(d.dm.dmPaperWidth, 2159);
         expectFields(d, DM_PAPERSIZE, DM_PAPERLENGTH | DM_PAPERWIDTH);
     }},
    {"a source of the model", [](auto& d) { d.dm.dmDefaultSource = DMBIN_MANUAL; },
     [](auto& d) { EXPECT_EQ(d.dm.dmDefaultSource, DMBIN_MANUAL); }},
    {"a source of an option unit", [](auto& d) { d.dm.dmDefaultSource = 3; },
     [](auto& d) { EXPECT_EQ(d.dm.dmDefaultSource, 3); }},
    {"an unknown source", [](auto& d) { d.dm.dmDefaultSource = 15; },
     [](auto& d) { EXPECT_EQ(d.dm.dmDefaultSource, DMBIN_AUTO); }},
    {"a media type of the model", [](auto& d) { d.dm.dmMediaType = 259; },
     [](auto& d) { EXPECT_EQ(d.dm.dmMediaType, 259u); }},
    {"an unknown media type", [](auto& d) { d.dm.dmMediaType = 0x10001; },
     [](auto& d) { EXPECT_EQ(d.dm.dmMediaType, 1u); }},
    {"colour, duplex, collate out of range",
     [](auto& d) {
         // Each value is one past the end of its range, which is 2 for colour, 3 for duplex and 1
         // for collate. All three return to the defaults of the fill.
         d.dm.dmColor = 3;
         d.dm.dmDuplex = 4;
         d.dm.dmCollate = 2;
     },
     [](auto& d) {
         EXPECT_EQ(d.dm.dmColor, DMCOLOR_COLOR);
         EXPECT_EQ(d.dm.dmDuplex, 1);
         EXPECT_EQ(d.dm.dmCollate, 1);
     }},
    {"short-edge duplex", [](auto& d) { d.dm.dmDuplex = 3; },
     [](auto& d) { EXPECT_EQ(d.dm.dmDuplex, 3); }},
    {"ICM intent 4 on later systems", [](auto& d) { d.dm.dmICMIntent = 4; },
     [](auto& d) { EXPECT_EQ(d.dm.dmICMIntent, 4u); }},
    {"ICM intent 4 on the first 9x release", [](auto& d) { d.dm.dmICMIntent = 4; },
     [](auto& d) { EXPECT_EQ(d.dm.dmICMIntent, 2u); }, Environment{false, true}},
    {"ICM fields beyond an old dmSize are not read",
     [](auto& d) {
         // dmSize now ends before the ICM fields, so the 3 lies outside the public part. The
         // private part is looked for at dmSize too, and it has not been moved there, so this row
         // checks the public field alone.
         d.dm.dmSize = offsetof(DEVMODEA, dmICMMethod);
         d.dm.dmICMIntent = 3;
     },
     [](auto& d) { EXPECT_EQ(d.dm.dmICMIntent, 2u); }},
    {"dither types",
     [](auto& d) {
         d.dm.dmDitherType = 300;
         d.dm.dmFields |= DM_DITHERTYPE;
     },
     [](auto& d) { EXPECT_EQ(d.dm.dmDitherType, 300u); }},
    {"a reserved dither type",
     [](auto& d) {
         // 6 is one of the reserved numbers between the predefined types and the user-defined
         // ones, which start at 256. It becomes DMDITHER_NONE, whose value is 1, while the 300 of
         // the row above is user-defined and passes.
         d.dm.dmDitherType = 6;
         d.dm.dmFields |= DM_DITHERTYPE;
     },
     [](auto& d) { EXPECT_EQ(d.dm.dmDitherType, 1u); }},
    {"the fine quality selects its resolution", [](auto& d) { d.priv.wQuality = 3; },
     [](auto& d) {
         // The quality decides the resolution. The model's quality 3 has 1200, which replaces the
         // 600 that IN still carries from the fill.
         EXPECT_EQ(d.priv.wQuality, 3);
         EXPECT_EQ(d.dm.dmPrintQuality, 1200);
         EXPECT_EQ(d.dm.dmYResolution, 1200);
         expectFields(d, DM_PRINTQUALITY | DM_YRESOLUTION, 0);
     }},
    {"an unknown quality falls back",
     [](auto& d) {
         // The model has no quality 7, so 2 is taken. Its 600 also replaces the 300 from IN, which
         // leaves quality and resolution in agreement.
         d.priv.wQuality = 7;
         d.dm.dmPrintQuality = 300;
     },
     [](auto& d) {
         EXPECT_EQ(d.priv.wQuality, 2);
         EXPECT_EQ(d.dm.dmPrintQuality, 600);
     }},
    {"log pixels follow the quality",
     [](auto& d) {
         // IN has 600 in dmLogPixels from the fill. The result is 1200, so the field is derived
         // from the chosen quality and not copied.
         d.priv.wQuality = 3;
         d.dm.dmFields |= DM_LOGPIXELS;
     },
     [](auto& d) { EXPECT_EQ(d.dm.dmLogPixels, 1200); }},
    {"capability words come from the model",
     [](auto& d) {
         // An application cannot switch a feature on or off through its copy of these words:
         // neither the zeros nor the word full of ones reaches OUT.
         d.priv.dwCaps1 = 0;
         d.priv.dwCaps2 = 0xFFFFFFFF;
         d.priv.dwOptionCaps = 0;
     },
     [](auto& d) {
         EXPECT_EQ(d.priv.dwCaps1, 0x3DFFFF3Bu);
         EXPECT_EQ(d.priv.dwCaps2, 0x3FDFDFFFu);
         EXPECT_EQ(d.priv.dwOptionCaps, 0xFu);
     }},
    {"a staple position the model lacks, even with capability words 0",
     [](auto& d) {
         // The staple check must not depend on the capability word that IN brings, which is 0
         // here; position 9 is refused all the same.
         d.priv.dwCaps1 = 0;
         d.priv.wStaple = 9;
     },
     [](auto& d) { EXPECT_EQ(d.priv.wStaple, 0); }},
    {"a layout that does not exist", [](auto& d) { d.priv.wLayout = 3; },
     [](auto& d) { EXPECT_EQ(d.priv.wLayout, 0); }},
    {"zoom out of range, anchor by its low bits",
     [](auto& d) {
         // The anchor is judged by its low four bits but kept whole: 20 is 0x14, its low bits are
         // 4, and the word stays 20. In the next row 9 has 9 in those bits and is replaced by 4.
         d.priv.wZoom = 500;
         d.priv.wZoomAnchor = 20;
     },
     [](auto& d) {
         EXPECT_EQ(d.priv.wZoom, 100);
         EXPECT_EQ(d.priv.wZoomAnchor, 20);
     }},
    {"zoom in range, anchor out of range",
     [](auto& d) {
         // Zoom and anchor are judged separately, so the valid 30 survives next to a refused
         // anchor, the reverse of the row above.
         d.priv.wZoom = 30;
         d.priv.wZoomAnchor = 9;
     },
     [](auto& d) {
         EXPECT_EQ(d.priv.wZoom, 30);
         EXPECT_EQ(d.priv.wZoomAnchor, 4);
     }},
    {"output trays",
     [](auto& d) {
         // Three values that the model does not have, each replaced by 0. The next row uses
         // 0x0302, which does exist and must come through.
         d.priv.wOutputTray = 0x0203;
         d.priv.wPunch = 4;
         d.priv.wSortMethod = 6;
     },
     [](auto& d) {
         EXPECT_EQ(d.priv.wOutputTray, 0);
         EXPECT_EQ(d.priv.wPunch, 0);
         EXPECT_EQ(d.priv.wSortMethod, 0);
     }},
    {"a valid output tray", [](auto& d) { d.priv.wOutputTray = 0x0302; },
     [](auto& d) { EXPECT_EQ(d.priv.wOutputTray, 0x0302); }},
    {"density and contrast within the model's ranges",
     [](auto& d) {
         // 6 is one past the last density, as the next row shows with 5, and 0 lies below the
         // contrasts. Both return to 3, the value of the fill.
         d.priv.wDensity = 6;
         d.priv.wContrast = 0;
     },
     [](auto& d) {
         EXPECT_EQ(d.priv.wDensity, 3);
         EXPECT_EQ(d.priv.wContrast, 3);
     }},
    {"density at the range's end", [](auto& d) { d.priv.wDensity = 5; },
     [](auto& d) { EXPECT_EQ(d.priv.wDensity, 5); }},
    {"options 840 and 842",
     [](auto& d) {
         d.priv.wOption840 = 4;
         d.priv.wOption842 = 0;
     },
     [](auto& d) {
         EXPECT_EQ(d.priv.wOption840, 0);
         EXPECT_EQ(d.priv.wOption842, 2);
     }},
    {"fine patterns are offered", [](auto& d) { d.priv.wFinePatterns = 1; },
     [](auto& d) { EXPECT_EQ(d.priv.wFinePatterns, 1); }},
    {"colour matching other than ICM turns system ICM off",
     [](auto& d) {
         d.priv.wColorMatching = 2;
         d.dm.dmICMMethod = DMICMMETHOD_SYSTEM;
     },
     [](auto& d) {
         EXPECT_EQ(d.priv.wColorMatching, 2);
         EXPECT_EQ(d.dm.dmICMMethod, DMICMMETHOD_NONE);
     }},
    {"colour matching out of range", [](auto& d) { d.priv.wColorMatching = 4; },
     [](auto& d) { EXPECT_EQ(d.priv.wColorMatching, 0); }},
    {"units and resolution",
     [](auto& d) {
         // The unit follows the environment and not IN: 3 is what a metric fill gives, and under
         // inch it turns into 0. A resolution of 0 is replaced in both fields; margins and
         // overlaps are multiplied by it, so 0 would wipe them out.
         d.priv.wUnits = 3;
         d.priv.wResolution = 0;
         d.priv.wLayoutResolution = 0;
     },
     [](auto& d) {
         EXPECT_EQ(d.priv.wUnits, 0);
         EXPECT_EQ(d.priv.wResolution, 600);
         EXPECT_EQ(d.priv.wLayoutResolution, 600);
     }},
    {"output paper of the model",
     [](auto& d) {
         // Bit 0x40 of dwCaps1 tells that the output paper has a custom size, so the merge sets or
         // clears it by the result. Here IN brings the bit along with an ordinary paper and must
         // lose it. Layout 8 is needed because with layout 0 the output paper is replaced, as a
         // later row shows.
         d.priv.wOutputPaper = DMPAPER_A4;
         d.priv.wLayout = 8;
         d.priv.dwCaps1 |= 0x40;
     },
     [](auto& d) {
         EXPECT_EQ(d.priv.wOutputPaper, DMPAPER_A4);
         EXPECT_EQ(d.priv.dwCaps1 & 0x40, 0u);
     }},
    {"custom output paper",
     [](auto& d) {
         d.priv.wOutputPaper = DMPAPER_USER;
         d.priv.wOutputPaperWidth = 1000;
         d.priv.wOutputPaperLength = 1500;
         d.priv.wLayout = 8;
     },
     [](auto& d) {
         EXPECT_EQ(d.priv.wOutputPaper, DMPAPER_USER);
         // The model's word 0x3DFFFF3B does not contain this bit, so the merge itself has added
         // it.
         EXPECT_EQ(d.priv.dwCaps1 & 0x40, 0x40u);
     }},
    {"output paper the model lacks",
     [](auto& d) {
         // A refused id takes the width with it; the 2970 left alone would describe a paper that
         // is no longer selected.
         d.priv.wOutputPaper = 8;
         d.priv.wOutputPaperWidth = 2970;
         d.priv.wLayout = 8;
     },
     [](auto& d) {
         EXPECT_EQ(d.priv.wOutputPaper, 0);
         EXPECT_EQ(d.priv.wOutputPaperWidth, 0);
     }},
    {"output paper without a layout becomes the paper",
     [](auto& d) {
         // Legal and A4 disagree on purpose. With layout 0 the output paper is overwritten with
         // dmPaperSize, so the result is A4.
         d.priv.wOutputPaper = DMPAPER_LEGAL;
         d.priv.wLayout = 0;
         d.dm.dmPaperSize = DMPAPER_A4;
     },
     [](auto& d) {
         EXPECT_EQ(d.priv.wOutputPaper, DMPAPER_A4);
         EXPECT_EQ(d.priv.dwCaps1 & 0x40, 0u);
     }},
    {"job texts travel unchanged",
     [](auto& d) { std::strcpy(d.priv.szJobName, "Quarterly report"); },
     [](auto& d) { EXPECT_STREQ(d.priv.szJobName, "Quarterly report"); }},
};

TEST(Revise, MergeCases) {
    const auto& model = builtModel();
    for (const MergeCase& c : kMerge) {
        SCOPED_TRACE(c.name);
        // IN and OUT are filled anew for each row with the row's own environment, so no change
        // carries over to the next one.
        auto in = filled<DRVDEVMODEA>(c.env);
        c.change(in);
        auto out = filled<DRVDEVMODEA>(c.env);
        ASSERT_EQ(reviseDevmode(model.data(), &in.dm, &out.dm, 2, c.env), 0u);
        c.check(out);
        // Holds for any row: the result must keep the size and the signature of its form, or the
        // next merge would not accept its private part.
        EXPECT_EQ(out.dm.dmDriverExtra, DRVPRIVATE_SIZE);
        EXPECT_EQ(out.priv.dwSignature, DRVPRIVATE_SIGNATURE);
    }
}

TEST(Revise, InPlaceIsTheSameAsIntoAnotherRecord) {
    const auto& model = builtModel();
    auto in = filled<DRVDEVMODEA>();
    in.dm.dmCopies = 7;
    in.priv.wStaple = 2;
    in.priv.wQuality = 3;
    auto out = filled<DRVDEVMODEA>();
    ASSERT_EQ(reviseDevmode(model.data(), &in.dm, &out.dm, 2, kInch), 0u);
    // The order matters. The first call reads IN as it was set up, and this one then overwrites
    // it; the other way round, OUT would be made from a record that had already been revised.
    ASSERT_EQ(reviseDevmode(model.data(), &in.dm, &in.dm, 2, kInch), 0u);
    // The comparison covers the whole records, public and private part, and so catches a field
    // that is written before it has been read.
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
}

TEST(Revise, ForeignPrivatePartLeavesTheResultsPrivatePartAlone) {
    const auto& model = builtModel();
    auto in = filled<DRVDEVMODEA>();
    // With another signature the private part is not taken as this driver's. The public part is
    // still merged, hence the 4 copies.
    in.priv.dwSignature = 0x12345678;
    in.priv.wStaple = 3;
    in.dm.dmCopies = 4;
    auto out = filled<DRVDEVMODEA>();
    // A mark in OUT: it shows afterwards that the private part was kept, while staple 3 from IN
    // must not arrive.
    out.priv.wTonerSave = 1;
    ASSERT_EQ(reviseDevmode(model.data(), &in.dm, &out.dm, 2, kInch), 0u);
    EXPECT_EQ(out.dm.dmCopies, 4);
    EXPECT_EQ(out.priv.wStaple, 0);
    EXPECT_EQ(out.priv.wTonerSave, 1);
}

TEST(Revise, PrivatePartFollowsTheIncomingDmSize) {
    // An older public part of 150 bytes: the private part starts right after it, unaligned.
    const auto& model = builtModel();
    auto source = filled<DRVDEVMODEA>();
    source.dm.dmCopies = 4;
    source.priv.wStaple = 2;
    // A full record is large enough as the buffer, since 150 bytes of public part are fewer than
    // sizeof(DEVMODEA).
    DRVDEVMODEA buffer{};
    auto* bytes = reinterpret_cast<BYTE*>(&buffer);
    std::memcpy(bytes, &source.dm, 150);
    std::memcpy(bytes + 150, &source.priv, sizeof source.priv);
    // Set after the copy, because the copied bytes bring the full dmSize with them. With 150 here
    // the driver looks for the private part at the place where it was copied.
    buffer.dm.dmSize = 150;
    auto out = filled<DRVDEVMODEA>();
    ASSERT_EQ(reviseDevmode(model.data(), &buffer.dm, &out.dm, 2, kInch), 0u);
    EXPECT_EQ(out.dm.dmCopies, 4);
    EXPECT_EQ(out.priv.wStaple, 2);
    // And a result whose public part is that short gets its private part there too.
    DRVDEVMODEA shortOut{};
    // dmSize and dmDriverExtra are all that is set; they are enough for the fill to place the
    // private part.
    shortOut.dm.dmSize = 150;
    shortOut.dm.dmDriverExtra = DRVPRIVATE_SIZE;
    ASSERT_EQ(reviseDevmode(model.data(), nullptr, &shortOut.dm, 1, kInch), 0u);
    DWORD signature;
    // 150 is not a multiple of 4, so the DWORD is copied out and not read through a pointer.
    std::memcpy(&signature, reinterpret_cast<BYTE*>(&shortOut) + 150, 4);
    EXPECT_EQ(signature, DRVPRIVATE_SIGNATURE);
}

TEST(FillDefaults, LargeResolutionsAndMarginsStayInRange) {
    // Items 41, 29 and 67 carry the largest numbers: a resolution of 65535 and margins of 32767
    // for both unit systems.
    auto model = compileModel(R"(version 0x01300000
        item 20 count 0 9 1 600 list
          element 9 0 0 2100 2970 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 [] 0 [] 0 0 "A4"/32 ""/32
            [] [] 0 0 0 end end end
        item 24 count 7 list element 7 0 0 0 0 0 0 0 0 [] 0 [] 0 0 "Auto"/32 [] 0 0 0 ""/32
          ""/32 end end end
        item 41 count 0 1 list element 1 65535 65535 end end end
        item 29 1 0 0 0 0 0 0 32767 0 32767 0 0 0 0 0 end
        item 67 1 32767 0 32767 0 end)");
    for (const Environment& env : {kInch, kMetric}) {
        auto dm = blank<DRVDEVMODEA>();
        ASSERT_EQ(reviseDevmode(model.data(), nullptr, &dm.dm, 1, env), 0u);
        EXPECT_EQ(dm.priv.wLayoutResolution, 65535);
        // 65535 * 32767 is 2,147,385,345, just below the signed 32-bit limit, and times 567 it is
        // far beyond, so the value is worked out in 64 bits. Inch gives 21,473,853, of which the
        // WORD keeps 43,581; metric gives 8,455,329 and keeps 1,185. The field takes the low 16
        // bits and is not limited to 65535.
        std::int64_t booklet = env.metric ? std::int64_t(65535) * 32767 * 567 / 144000
                                          : std::int64_t(65535) * 32767 / 100;
        EXPECT_EQ(dm.priv.wBookletMargin, WORD(booklet));
    }
}

TEST(Revise, OlderFormIsRevisedInItsOwnForm) {
    const auto& model = builtModel();
    auto in = filled<DRVDEVMODEA908>();
    in.priv.dwCaps1 = 0;
    in.priv.dwMemory = 512;
    in.priv.wStaple = 9;
    in.priv.wAdjustModeB = 2;
    in.dm.dmCopies = 3;
    // OUT is blank and not filled, so the values checked below have to come from the merge itself.
    auto out = blank<DRVDEVMODEA908>();
    ASSERT_EQ(reviseDevmode(model.data(), &in.dm, &out.dm, 2, kInch), 0u);
    EXPECT_EQ(out.dm.dmDriverExtra, DRVPRIVATE908_SIZE);
    EXPECT_EQ(out.dm.dmCopies, 3);
    EXPECT_EQ(out.priv.dwCaps1, 0x0FFFFF39u);
    // 512 here and 2 in wAdjustModeB differ from the defaults of 256 and 1, so they can only have
    // been taken over from IN. The 0 in dwCaps1 was replaced, as in the current form.
    EXPECT_EQ(out.priv.dwMemory, 512u);
    EXPECT_EQ(out.priv.wStaple, 0);
    EXPECT_EQ(out.priv.wAdjustModeB, 2);
}

TEST(Revise, ResultCodes) {
    const auto& model = builtModel();
    auto in = filled<DRVDEVMODEA>();
    auto out = filled<DRVDEVMODEA>();
    auto old = filled<DRVDEVMODEA908>();
    // Kept to show that a refused mode leaves OUT unchanged to the last byte.
    auto before = out;
    EXPECT_EQ(reviseDevmode(model.data(), &in.dm, &out.dm, 3, kInch), DWORD(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(reviseDevmode(model.data(), &in.dm, &out.dm, 0, kInch), DWORD(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
    // The two private forms do not mix in either direction: a merge wants IN and OUT in the same
    // form and converts neither.
    EXPECT_EQ(reviseDevmode(model.data(), &in.dm, &old.dm, 2, kInch),
              DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(reviseDevmode(model.data(), &old.dm, &out.dm, 2, kInch),
              DWORD(ERROR_INVALID_PARAMETER));
    // A null IN is an error in mode 2 only; the fills above pass null in mode 1.
    EXPECT_EQ(reviseDevmode(model.data(), nullptr, &out.dm, 2, kInch),
              DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(reviseDevmode(model.data(), &in.dm, nullptr, 2, kInch),
              DWORD(ERROR_INVALID_PARAMETER));
    // A null model gives the same code as a damaged one in both modes, while null records are
    // parameter errors.
    EXPECT_EQ(reviseDevmode(nullptr, nullptr, &out.dm, 1, kInch), DWORD(ERROR_INVALID_DATA));
    EXPECT_EQ(reviseDevmode(nullptr, &in.dm, &out.dm, 2, kInch), DWORD(ERROR_INVALID_DATA));
    EXPECT_EQ(reviseDevmode(model.data(), nullptr, nullptr, 1, kInch),
              DWORD(ERROR_INVALID_PARAMETER));
    auto odd = blank<DRVDEVMODEA>();
    // 1000 is the size of neither private form, so the fill cannot tell which layout to write.
    odd.dm.dmDriverExtra = 1000;
    EXPECT_EQ(reviseDevmode(model.data(), nullptr, &odd.dm, 1, kInch),
              DWORD(ERROR_INVALID_PARAMETER));
    // A public part that claims to be wider than the narrow shape is refused.
    auto wide = blank<DRVDEVMODEA>();
    // 220 is the size of the wide DEVMODEW, 64 bytes more than the narrow one. Taken at its word,
    // it would put the private part 64 bytes too far on.
    wide.dm.dmSize = 220;
    EXPECT_EQ(reviseDevmode(model.data(), nullptr, &wide.dm, 1, kInch),
              DWORD(ERROR_INVALID_PARAMETER));
    // A damaged model is reported, not read past its end.
    auto damaged = model;
    // Clears the first byte of the signature, which is enough for the model to be refused.
    damaged[0] = 0;
    auto dm = blank<DRVDEVMODEA>();
    EXPECT_EQ(reviseDevmode(damaged.data(), nullptr, &dm.dm, 1, kInch), DWORD(ERROR_INVALID_DATA));
}

TEST(PaperCheck, LimitsInBothUnits) {
    // Makes models that differ in one number, the fourth word of item 21, which is a limit in dots
    // at 600 dpi. The 2000 and 4000 before it are width and length in tenths of a millimetre, and
    // 100 is the minimum. zeros 84 fills the 21 words that an element of item 20 has between its
    // id and its first array.
    auto limits = [](int max600) {
        return compileModel("version 0x01300000\n"
                            "item 20 count 0 9 1 600 list element 9 zeros 84 [] 0 [] 0 0 "
                            "\"A4\"/32 \"\"/32 [] [] 0 0 0 end end end\n"
                            "item 21 1 2000 4000 " +
                            std::to_string(max600) +
                            " 0 100 100 600 600 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 [] 0 [] 0 0 \"\"/32 "
                            "\"\"/32 [] 0 0 0 0 end\n");
    };
    auto wide = limits(7092), narrow = limits(7091);
    ModelQuery withWide(wide.data()), withNarrow(narrow.data());
    // The result is 0 for a refused paper, 1 for a paper of the model and 2 for an accepted custom
    // size. 3000 is above the plain width of 2000, so the limit in dots decides, and one dot makes
    // the difference.
    EXPECT_EQ(checkPaper(withWide, DMPAPER_USER, 3000, 2000), 2);   // 7,092 is 3,002
    EXPECT_EQ(checkPaper(withNarrow, DMPAPER_USER, 3000, 2000), 0); // 7,091 is 2,999
    // The limits belong to the range: a length of 4000 passes and 4001 does not, and a width of 99
    // is one below the minimum.
    EXPECT_EQ(checkPaper(withNarrow, DMPAPER_USER, 2000, 4000), 2);
    EXPECT_EQ(checkPaper(withNarrow, DMPAPER_USER, 2000, 4001), 0);
    EXPECT_EQ(checkPaper(withNarrow, DMPAPER_USER, 99, 2000), 0);
    EXPECT_EQ(checkPaper(withNarrow, 500, 2000, 2000), 2); // ids above 455 are custom sizes
    // A paper that the model has is accepted by its id; the sizes passed with it do not count,
    // neither 0 by 0 nor 5000 by 5000.
    EXPECT_EQ(checkPaper(withNarrow, DMPAPER_A4, 0, 0), 1);
    EXPECT_EQ(checkPaper(withNarrow, DMPAPER_A4, 5000, 5000), 1);
    EXPECT_EQ(checkPaper(withNarrow, DMPAPER_USER, 0, 0), 0);
    EXPECT_EQ(checkPaper(withNarrow, 0, 2000, 2000), 0);
}

TEST(Revise, MetricCountries) {
    // The codes stand on both sides of the edges of two inch blocks, 50 to 59 and 500 to 599, with
    // 1 and 2 as single inch codes.
    const std::pair<int, bool> codes[] = {{1, false},   {2, false},  {49, true},  {50, false},
                                          {59, false},  {60, true},  {499, true}, {500, false},
                                          {599, false}, {600, true}, {81, true}};
    for (auto [code, metric] : codes)
        EXPECT_EQ(isMetricCountry(code), metric) << code;
    // With no country known, inch is the answer.
    EXPECT_FALSE(isMetricCountry(std::nullopt));

    // The system locale: LC_ALL before LC_PAPER before LANG; no territory counts as inch.
    const std::tuple<const char*, const char*, const char*, bool> locales[] = {
        {"de_DE.UTF-8", "", "", true},
        {"en_US.UTF-8", "de_DE", "", false},
        {"", "en_CA.UTF-8", "fr_FR", false},
        {"", "", "fr_FR.UTF-8", true},
        {"", "", "es_MX.UTF-8@euro", false},
        {"C", "de_DE", "de_DE", false},
        {"", "", "", false},
        {"", "", "pt_BR", false},
        {"", "", "en_GB.UTF-8", true}};
    for (auto [all, paper, lang, metric] : locales) {
        // All three are set in each round, since a value left from the row before could win over a
        // later variable. An empty string counts as not set, so the third row goes on to en_CA.
        // "C" does count: it ends the search at LC_ALL, and de_DE is not looked at. Character set
        // and modifier after the territory are ignored.
        setenv("LC_ALL", all, 1);
        setenv("LC_PAPER", paper, 1);
        setenv("LANG", lang, 1);
        EXPECT_EQ(currentEnvironment().metric, metric) << all << "/" << paper << "/" << lang;
        EXPECT_FALSE(currentEnvironment().windows95);
    }
}

TEST(Exports, BoundByNameLikeTheOtherModules) {
    // The x64 name and the x86 name that links to it.
    for (const char* name : {"libdevmodefix64.so", "libdevmodefix.so"}) {
        SCOPED_TRACE(name);
        // RTLD_NOW resolves the module's symbols while loading, so a missing function is reported
        // here by dlerror and not in the middle of a later call.
        void* lib = dlopen((orvia::testing::binDirectory() / name).c_str(), RTLD_NOW);
        ASSERT_NE(lib, nullptr) << dlerror();
        auto query = reinterpret_cast<PFN_mdGetMyPrinterInfo>(dlsym(lib, "mdGetMyPrinterInfo"));
        auto revise = reinterpret_cast<PFN_mdReviseDevmode>(dlsym(lib, "mdReviseDevmode"));
        ASSERT_NE(query, nullptr);
        ASSERT_NE(revise, nullptr);
        // Nothing but the two entries of its table leaves the module.
        EXPECT_EQ(dlsym(lib, "_ZN5orvia7devmode14getPrinterInfoEPKviiiPvPjS4_"), nullptr);
        // Whole sets are compared, so an extra export fails just as a missing one does.
        EXPECT_EQ(orvia::testing::dynamicExports(orvia::testing::binDirectory() / name),
                  (std::set<std::string>{"mdGetMyPrinterInfo", "mdReviseDevmode"}));
        EXPECT_EQ(orvia::testing::faceExports(lib),
                  (std::set<std::string>{"mdGetMyPrinterInfo", "mdReviseDevmode"}));
        const auto& model = builtModel();
        DWORD size = 0, count = 0;
        EXPECT_EQ(query(model.data(), 20, 0, 3, nullptr, &size, &count), 0u);
        EXPECT_EQ(size, 12u * 4);
        auto dm = blank<DRVDEVMODEA>();
        // The exported entry takes no Environment, so the checks here keep to values that are the
        // same in every country: the signature and the number of copies.
        EXPECT_EQ(revise(model.data(), nullptr, &dm.dm, 1), 0u);
        EXPECT_EQ(dm.priv.dwSignature, DRVPRIVATE_SIGNATURE);
        auto in = dm;
        in.dm.dmCopies = 2;
        EXPECT_EQ(revise(model.data(), &in.dm, &dm.dm, 2), 0u);
        EXPECT_EQ(dm.dm.dmCopies, 2);
        EXPECT_EQ(revise(model.data(), &in.dm, &dm.dm, 3), DWORD(ERROR_NOT_SUPPORTED));
        // query and revise point into the module, so nothing may call them after this.
        dlclose(lib);
    }
}

} // namespace
} // namespace orvia::devmode::tests
