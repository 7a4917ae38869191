// The driver devmode: the public DEVMODE followed by the driver's private part. The private
// part is a stored format (registry, spool files, printing profiles), so every field keeps its
// offset. Two forms exist, told apart by dmDriverExtra alone: the current 1,060-byte form and
// the older 908-byte form, whose watermark record is 12 bytes shorter.
#pragma once

#include "platform/base/types.h"
#include "platform/spool/devmode.h"

#include <cstddef>

// Fixes, byte for byte, the two stored layouts of the driver's private settings and joins them to
// the public DEVMODE they travel behind. Code that receives a devmode picks the layout from
// dmDriverExtra: 1060 means DRVPRIVATE, 908 means DRVPRIVATE908. The signature and private version
// sit at the same offsets in both, so they can be read before the form is known, but they do not
// tell the forms apart. Nothing here runs; the compile-time checks below stop the build when an
// edit moves a field. The private part is identical behind narrow and wide devmodes, so only the
// public part changes between those two.
inline constexpr DWORD DRVPRIVATE_SIGNATURE = 0x574B5444; // "WKTD"
// These two values record which build wrote the block, not which layout it has. The private part
// holds no pointers or other types whose size depends on the build, so a block written by a 32-bit
// build has the same offsets in a 64-bit one.
inline constexpr DWORD DRVPRIVATE_VERSION32 = 0x0400;
inline constexpr DWORD DRVPRIVATE_VERSION64 = 0x0500;
// The sizes are WORDs because they are compared with dmDriverExtra, which is a WORD in the public
// DEVMODE. They count only the private part: a whole narrow devmode in the current form is 156 +
// 1060 = 1216 bytes.
inline constexpr WORD DRVPRIVATE_SIZE = 1060;
// The 152 bytes between the two forms are 1060 - 908 = 12 + 140: 12 from the longer watermark
// record and 140 from the fields after szOwnerComputer, which the older form does not have.
inline constexpr WORD DRVPRIVATE908_SIZE = 908;
// Numerically the same as DRVPRIVATE_VERSION64 and, on the next line, DRVPRIVATE_VERSION32, but a
// separate pair of WORD constants. Keep the pairs apart in code, since the value alone does not
// show which one was meant.
inline constexpr WORD DRVDEVMODE_DRIVERVERSION_UI = 0x500;
inline constexpr WORD DRVDEVMODE_DRIVERVERSION_RENDER = 0x400;

// dwJobFlags values.
inline constexpr DWORD DRVJOB_RECORD_EMF = 0x1;
// The value 4 is bit 2, so it does not overlap DRVJOB_RECORD_EMF and both can be set at once,
// giving 5. Test each with a mask; comparing the whole field for equality would miss a combined
// value.
inline constexpr DWORD DRVJOB_EMF_REPLAY = 4;

// The private part, current form.
struct DRVPRIVATE {
    DWORD dwSignature;       // 0: "WKTD" as a big-endian four-character code
    DWORD dwPrivVersion;     // 4: 0x0400 32-bit build, 0x0500 64-bit build
    // The two parts of this word are separated with the masks 0x1 and 0xE. For example, 0x5 has
    // the rebuilt bit set together with bit 2, which belongs to the job state.
    DWORD dwState;           // 8: bit 0 rebuilt devmode; bits 1 to 3 job state of a running job
    DWORD dwCaps1;           // 12
    DWORD dwCaps2;           // 16
    DWORD dwCaps3;           // 20
    DWORD dwReserved24;      // 24
    DWORD dwOptionCaps;      // 28: capabilities that depend on installed options
    DWORD dwSidesPerCopy;    // 32
    DWORD dwBindingFlags;    // 36
    // Compare with the DRVJOB_ constants as bits: 0x1 is bit 0 and 4 is bit 2.
    DWORD dwJobFlags;        // 40: bit 0 record as EMF; 4 the EMF player's replay
    DWORD dwJobIdStamp;      // 44
    WORD wFirstPageOwnPaper; // 48
    WORD wFirstPageSource;   // 50
    // Two WORDs stand before this DWORD, 48 + 2 + 2 = 52, which keeps it on a multiple of four
    // without padding.
    DWORD dwFirstPageMedia;  // 52
    // Zero is free to mean "same as dmPaperSize" because the public DMPAPER_ codes begin at 1.
    // Resolve the zero before looking the paper up, otherwise it reads as an unknown paper.
    WORD wOutputPaper;       // 56: "Output Paper Size"; 0 = same as dmPaperSize
    // The unit is the one used by dmPaperWidth and dmPaperLength, so A4 is 2100 by 2970. Those
    // public fields are signed shorts while these are WORDs, so a value above 32767 would turn
    // negative when copied across.
    WORD wOutputPaperWidth;  // 58: 0.1 mm
    WORD wOutputPaperLength; // 60: 0.1 mm
    WORD wRotate180;         // 62
    // Not a yes/no flag: metric is 3, so test for that value and not for 1.
    WORD wUnits;             // 64: 3 metric, 0 inch
    // Fills the gap from 66 to 72. Reserved bytes hold the later fields in place and cannot be
    // dropped, even where no field name gives them a use.
    BYTE bReserved66[6];     // 66
    WORD wResolution;        // 72
    WORD wOption74;          // 74
    WORD wDuplexType;        // 76: 0 automatic, 1 manual
    WORD wDuplexMargin;      // 78
    WORD wOption80;          // 80
    WORD wReverseOrder;      // 82
    WORD wMirror;            // 84
    // The sense is inverted: 0 means on. A zero-filled private part therefore has metafile
    // spooling enabled, and code that treats this word as a plain boolean gets the opposite
    // result.
    WORD wMetafileSpooling;  // 86: 0 on, 1 off
    // Here the sense is direct, unlike the word before it: a nonzero choice turns skipping on, and
    // zero-filled data prints blank pages.
    WORD wSkipBlankPages;    // 88: 0 blank pages printed, 1 skipped
    WORD wCopyMode;          // 90: 1 copies made by the driver
    WORD wStaple;            // 92
    // Split with a shift and a mask: 0x0203 is group 2, bin 3. On a little-endian machine the bin
    // byte comes first in the stored bytes, so take the word apart by value and not by byte
    // position.
    WORD wOutputTray;        // 94: high byte group, low byte bin
    WORD wPunch;             // 96
    WORD wReserved98;        // 98
    WORD wSortMethod;        // 100
    // The covers are independent bits, so 3 asks for both. The front and back settings that follow
    // are separate fields, and the media for each cover is a DWORD placed after the four WORDs to
    // stay aligned at 112 and 116.
    WORD wCoverFlags;        // 102: bit 0 front cover, bit 1 back cover
    WORD wFrontCoverPrinted; // 104
    WORD wFrontCoverSource;  // 106
    WORD wBackCoverPrinted;  // 108
    WORD wBackCoverSource;   // 110
    DWORD dwFrontCoverMedia; // 112
    DWORD dwBackCoverMedia;  // 116
    WORD wJobType;           // 120
    BYTE bDeptFlags;         // 122
    BYTE bDeptCounter;       // 123
    BYTE bReserved124[4];    // 124
    // These texts are narrow characters even when the private part follows a wide DEVMODEW. Each
    // is a fixed 32-byte field, so a terminated string has room for at most 31 bytes, and fewer
    // characters where the code page uses two bytes for some of them. The four texts fill 128 to
    // 255 exactly, which puts wLayout at 256.
    char szDeptId[32];       // 128
    char szJobId1[32];       // 160
    char szJobId2[32];       // 192
    char szJobId3[32];       // 224
    // The listed layouts are distinct powers of two, with 0 standing apart from them. The groups
    // of fields that follow have fixed places whatever the layout is, so settings of one layout do
    // not overwrite those of another.
    WORD wLayout;            // 256: 0, 1 n-up, 2 booklet, 4 poster, 8 fit to output paper, 16 zoom
    WORD wLayoutResolution;  // 258
    WORD wNupPages;          // 260
    WORD wNupOrder;          // 262
    WORD wNupBorder;         // 264
    WORD wNup266;            // 266
    WORD wBookletBinding;    // 268
    WORD wBookletSheets;     // 270
    WORD wBookletMargin;     // 272
    WORD wZoom;              // 274
    WORD wZoomAnchor;        // 276
    WORD wFitOption;         // 278
    WORD wPosterColumns;     // 280
    WORD wPosterRows;        // 282
    WORD wPosterOverlap;     // 284
    // In the older form these two words, 286 and 288, are reserved. The first 528 bytes have equal
    // offsets in both forms, so a plain copy from an old record brings its reserved bytes into
    // these fields; a conversion has to give them values of its own.
    WORD wNupMode;           // 286: current form only
    WORD wBookletMode;       // 288: current form only
    BYTE bReserved290[6];    // 290
    // Values 1 and 2 agree with the public DMCOLOR_MONOCHROME and DMCOLOR_COLOR, but 3 has no
    // counterpart in dmColor, so photo colour cannot be recovered from the public part alone. Zero
    // is not among the listed values.
    WORD wColorMode;         // 296: 1 grayscale, 2 colour, 3 photo colour
    WORD wReserved298;       // 298
    WORD wColorMatching;     // 300
    WORD wColor302;          // 302
    WORD wAdjustModeA;       // 304
    WORD wAdjustA0;          // 306
    WORD wReserved308;       // 308
    WORD wAdjustA1[4];       // 310
    WORD wAdjustA5[4];       // 318
    WORD wReserved326;       // 326
    // The six switch words do not stop at a field boundary: they are wAdjustModeB, wAdjustB0,
    // wAdjustSwitch332 and the first three elements of wAdjustB1, at 334, 336 and 338. Elements 3
    // to 7, at 340 to 348, lie outside them. Equal offsets in the two forms therefore do not mean
    // equal meaning here.
    WORD wAdjustModeB;       // 328: in the current form the words 328 to 338 are switches
    WORD wAdjustB0;          // 330
    WORD wAdjustSwitch332;   // 332
    WORD wAdjustB1[8];       // 334
    WORD wAdjustB9;          // 350
    WORD wDensity;           // 352
    WORD wTextAsBlack;       // 354
    WORD wContrast;          // 356
    WORD wReserved358;       // 358
    // The index starts at 1, so zero-filled data is out of range. Subtract 1 before using it to
    // index a zero-based table of four entries, and check the range first when the value comes
    // from stored data.
    WORD wQuality;           // 360: print quality index 1 to 4
    WORD wFontMode;          // 362
    WORD wReserved364;       // 364
    WORD wTonerSave;         // 366
    WORD wGray368;           // 368
    WORD wImageReduction;    // 370
    // Only 1 selects raster; zero and unknown values all mean vector. Compare with 1 instead of
    // testing for nonzero.
    WORD wGraphicsMode;      // 372: 1 raster, other vector
    WORD wHalftone;          // 374
    WORD wFinePatterns;      // 376
    BYTE bReserved378[6];    // 378
    DWORD dwOverlayFlags;    // 384
    // Reserved in the older form at the same offset, as is the next word, so these also need
    // values of their own when an old record is converted.
    WORD wOverlay388;        // 388: current form only
    WORD wOverlay390;        // 390: current form only
    // Both overlay texts are narrow and 64 bytes long including any terminator, far shorter than a
    // full Windows path may be. A longer text has to be refused or cut before it is stored, or it
    // runs into the next field.
    char szOverlayFile[64];  // 392
    char szOverlayName[64];  // 456
    DWORD dwWatermarkFlags;  // 520
    DWORD dwReserved524;     // 524
    // Held as raw bytes, so the compiler checks only the length of the record and not what is in
    // it. Offset 528 is a multiple of four, which keeps DWORDs at aligned places inside the record
    // aligned. This is the first field whose size differs between the forms, and every offset
    // after it depends on which form is in use.
    BYTE Watermark[216];     // 528: the selected watermark record
    // From here to the end of szOwnerComputer the two forms hold the same 176 bytes, at 744 here
    // and at 732 in the older form. When a record is converted in place, move this block up first
    // with an overlap-safe move; widening the watermark record first would overwrite its first 12
    // bytes.
    DWORD dwSheetValue;      // 744
    DWORD dwSheetValueCommitted; // 748
    DWORD dwOption35;            // 752
    DWORD dwMemory;              // 756
    WORD wAutoDuplex;            // 760
    // Translate 0 to 99 before using or comparing the unit, so that a stored 0 and a stored 99 are
    // treated as the same unit.
    WORD wFinisherUnit;          // 762: 0 means unit 99
    WORD wReserved764;           // 764
    WORD wReserved766;           // 766
    WORD wReserved768;           // 768
    WORD wChangeTray;            // 770
    BYTE bReserved772[68];       // 772
    WORD wOption840;             // 840
    WORD wOption842;             // 842
    WORD wPriorCheck;            // 844
    WORD wDuplexNotice;          // 846
    WORD wReserved848;           // 848
    BYTE bReserved850[2];        // 850
    WORD wReserved852;           // 852
    WORD wReserved854;           // 854
    char szOwnerUser[32];        // 856
    char szOwnerComputer[32];    // 888
    // First field without a counterpart in the older form. The 140 bytes from here to the end, 16
    // + 4 + 4 + 84 + 32, have no source in an old record and must be filled in by the conversion.
    // SYSTEMTIME is eight WORDs without padding, so two stamps can be compared byte by byte.
    SYSTEMTIME OwnerTime;        // 920: driver installation time of the stamping computer
    BYTE bReserved936[4];        // 936
    DWORD dwJobInfoFlags;        // 940
    // Narrow text in both devmode kinds, with room for 83 bytes and a terminator. The odd-looking
    // length is what brings szUserName to 1028 and the whole part to 1060.
    char szJobName[84];          // 944
    char szUserName[32];         // 1028
};
// The total catches a change to the last field or an addition at the end, which no offset check
// would notice. The number is written out here and again in DRVPRIVATE_SIZE, so the two have to
// agree.
static_assert(sizeof(DRVPRIVATE) == 1060);
// Each check compares a field's start with the stored format, and so also proves the size of the
// field before it: shortening bReserved66 to 4 bytes would put wResolution at 70 and fail its
// check. When one fails, correct the struct and not the number, because existing records already
// use these offsets. A change of type that keeps the size, such as WORD to short, is not caught.
static_assert(offsetof(DRVPRIVATE, dwSignature) == 0);
static_assert(offsetof(DRVPRIVATE, dwPrivVersion) == 4);
static_assert(offsetof(DRVPRIVATE, dwState) == 8);
static_assert(offsetof(DRVPRIVATE, dwCaps1) == 12);
static_assert(offsetof(DRVPRIVATE, dwCaps2) == 16);
static_assert(offsetof(DRVPRIVATE, dwCaps3) == 20);
static_assert(offsetof(DRVPRIVATE, dwReserved24) == 24);
static_assert(offsetof(DRVPRIVATE, dwOptionCaps) == 28);
static_assert(offsetof(DRVPRIVATE, dwSidesPerCopy) == 32);
static_assert(offsetof(DRVPRIVATE, dwBindingFlags) == 36);
static_assert(offsetof(DRVPRIVATE, dwJobFlags) == 40);
static_assert(offsetof(DRVPRIVATE, dwJobIdStamp) == 44);
static_assert(offsetof(DRVPRIVATE, wFirstPageOwnPaper) == 48);
static_assert(offsetof(DRVPRIVATE, wFirstPageSource) == 50);
static_assert(offsetof(DRVPRIVATE, dwFirstPageMedia) == 52);
static_assert(offsetof(DRVPRIVATE, wOutputPaper) == 56);
static_assert(offsetof(DRVPRIVATE, wOutputPaperWidth) == 58);
static_assert(offsetof(DRVPRIVATE, wOutputPaperLength) == 60);
static_assert(offsetof(DRVPRIVATE, wRotate180) == 62);
static_assert(offsetof(DRVPRIVATE, wUnits) == 64);
static_assert(offsetof(DRVPRIVATE, bReserved66) == 66);
static_assert(offsetof(DRVPRIVATE, wResolution) == 72);
static_assert(offsetof(DRVPRIVATE, wOption74) == 74);
static_assert(offsetof(DRVPRIVATE, wDuplexType) == 76);
static_assert(offsetof(DRVPRIVATE, wDuplexMargin) == 78);
static_assert(offsetof(DRVPRIVATE, wOption80) == 80);
static_assert(offsetof(DRVPRIVATE, wReverseOrder) == 82);
static_assert(offsetof(DRVPRIVATE, wMirror) == 84);
static_assert(offsetof(DRVPRIVATE, wMetafileSpooling) == 86);
static_assert(offsetof(DRVPRIVATE, wSkipBlankPages) == 88);
static_assert(offsetof(DRVPRIVATE, wCopyMode) == 90);
static_assert(offsetof(DRVPRIVATE, wStaple) == 92);
static_assert(offsetof(DRVPRIVATE, wOutputTray) == 94);
static_assert(offsetof(DRVPRIVATE, wPunch) == 96);
static_assert(offsetof(DRVPRIVATE, wReserved98) == 98);
static_assert(offsetof(DRVPRIVATE, wSortMethod) == 100);
static_assert(offsetof(DRVPRIVATE, wCoverFlags) == 102);
static_assert(offsetof(DRVPRIVATE, wFrontCoverPrinted) == 104);
static_assert(offsetof(DRVPRIVATE, wFrontCoverSource) == 106);
static_assert(offsetof(DRVPRIVATE, wBackCoverPrinted) == 108);
static_assert(offsetof(DRVPRIVATE, wBackCoverSource) == 110);
static_assert(offsetof(DRVPRIVATE, dwFrontCoverMedia) == 112);
static_assert(offsetof(DRVPRIVATE, dwBackCoverMedia) == 116);
static_assert(offsetof(DRVPRIVATE, wJobType) == 120);
static_assert(offsetof(DRVPRIVATE, bDeptFlags) == 122);
static_assert(offsetof(DRVPRIVATE, bDeptCounter) == 123);
static_assert(offsetof(DRVPRIVATE, bReserved124) == 124);
static_assert(offsetof(DRVPRIVATE, szDeptId) == 128);
static_assert(offsetof(DRVPRIVATE, szJobId1) == 160);
static_assert(offsetof(DRVPRIVATE, szJobId2) == 192);
static_assert(offsetof(DRVPRIVATE, szJobId3) == 224);
// A multiple of 256 is reached only if the four 32-byte texts before it keep their lengths, so
// this check guards those as well.
static_assert(offsetof(DRVPRIVATE, wLayout) == 256);
static_assert(offsetof(DRVPRIVATE, wLayoutResolution) == 258);
static_assert(offsetof(DRVPRIVATE, wNupPages) == 260);
static_assert(offsetof(DRVPRIVATE, wNupOrder) == 262);
static_assert(offsetof(DRVPRIVATE, wNupBorder) == 264);
static_assert(offsetof(DRVPRIVATE, wNup266) == 266);
static_assert(offsetof(DRVPRIVATE, wBookletBinding) == 268);
static_assert(offsetof(DRVPRIVATE, wBookletSheets) == 270);
static_assert(offsetof(DRVPRIVATE, wBookletMargin) == 272);
static_assert(offsetof(DRVPRIVATE, wZoom) == 274);
static_assert(offsetof(DRVPRIVATE, wZoomAnchor) == 276);
static_assert(offsetof(DRVPRIVATE, wFitOption) == 278);
static_assert(offsetof(DRVPRIVATE, wPosterColumns) == 280);
static_assert(offsetof(DRVPRIVATE, wPosterRows) == 282);
static_assert(offsetof(DRVPRIVATE, wPosterOverlap) == 284);
static_assert(offsetof(DRVPRIVATE, wNupMode) == 286);
static_assert(offsetof(DRVPRIVATE, wBookletMode) == 288);
static_assert(offsetof(DRVPRIVATE, bReserved290) == 290);
static_assert(offsetof(DRVPRIVATE, wColorMode) == 296);
static_assert(offsetof(DRVPRIVATE, wReserved298) == 298);
static_assert(offsetof(DRVPRIVATE, wColorMatching) == 300);
static_assert(offsetof(DRVPRIVATE, wColor302) == 302);
static_assert(offsetof(DRVPRIVATE, wAdjustModeA) == 304);
static_assert(offsetof(DRVPRIVATE, wAdjustA0) == 306);
static_assert(offsetof(DRVPRIVATE, wReserved308) == 308);
static_assert(offsetof(DRVPRIVATE, wAdjustA1) == 310);
static_assert(offsetof(DRVPRIVATE, wAdjustA5) == 318);
static_assert(offsetof(DRVPRIVATE, wReserved326) == 326);
static_assert(offsetof(DRVPRIVATE, wAdjustModeB) == 328);
static_assert(offsetof(DRVPRIVATE, wAdjustB0) == 330);
static_assert(offsetof(DRVPRIVATE, wAdjustSwitch332) == 332);
static_assert(offsetof(DRVPRIVATE, wAdjustB1) == 334);
static_assert(offsetof(DRVPRIVATE, wAdjustB9) == 350);
static_assert(offsetof(DRVPRIVATE, wDensity) == 352);
static_assert(offsetof(DRVPRIVATE, wTextAsBlack) == 354);
static_assert(offsetof(DRVPRIVATE, wContrast) == 356);
static_assert(offsetof(DRVPRIVATE, wReserved358) == 358);
static_assert(offsetof(DRVPRIVATE, wQuality) == 360);
static_assert(offsetof(DRVPRIVATE, wFontMode) == 362);
static_assert(offsetof(DRVPRIVATE, wReserved364) == 364);
static_assert(offsetof(DRVPRIVATE, wTonerSave) == 366);
static_assert(offsetof(DRVPRIVATE, wGray368) == 368);
static_assert(offsetof(DRVPRIVATE, wImageReduction) == 370);
static_assert(offsetof(DRVPRIVATE, wGraphicsMode) == 372);
static_assert(offsetof(DRVPRIVATE, wHalftone) == 374);
static_assert(offsetof(DRVPRIVATE, wFinePatterns) == 376);
static_assert(offsetof(DRVPRIVATE, bReserved378) == 378);
static_assert(offsetof(DRVPRIVATE, dwOverlayFlags) == 384);
static_assert(offsetof(DRVPRIVATE, wOverlay388) == 388);
static_assert(offsetof(DRVPRIVATE, wOverlay390) == 390);
static_assert(offsetof(DRVPRIVATE, szOverlayFile) == 392);
static_assert(offsetof(DRVPRIVATE, szOverlayName) == 456);
static_assert(offsetof(DRVPRIVATE, dwWatermarkFlags) == 520);
static_assert(offsetof(DRVPRIVATE, dwReserved524) == 524);
static_assert(offsetof(DRVPRIVATE, Watermark) == 528);
// 528 + 216 = 744; this line fails if the watermark record is given the older length of 204, which
// would put the field at 732.
static_assert(offsetof(DRVPRIVATE, dwSheetValue) == 744);
static_assert(offsetof(DRVPRIVATE, dwSheetValueCommitted) == 748);
static_assert(offsetof(DRVPRIVATE, dwOption35) == 752);
static_assert(offsetof(DRVPRIVATE, dwMemory) == 756);
static_assert(offsetof(DRVPRIVATE, wAutoDuplex) == 760);
static_assert(offsetof(DRVPRIVATE, wFinisherUnit) == 762);
static_assert(offsetof(DRVPRIVATE, wReserved764) == 764);
static_assert(offsetof(DRVPRIVATE, wReserved766) == 766);
static_assert(offsetof(DRVPRIVATE, wReserved768) == 768);
static_assert(offsetof(DRVPRIVATE, wChangeTray) == 770);
static_assert(offsetof(DRVPRIVATE, bReserved772) == 772);
static_assert(offsetof(DRVPRIVATE, wOption840) == 840);
static_assert(offsetof(DRVPRIVATE, wOption842) == 842);
static_assert(offsetof(DRVPRIVATE, wPriorCheck) == 844);
static_assert(offsetof(DRVPRIVATE, wDuplexNotice) == 846);
static_assert(offsetof(DRVPRIVATE, wReserved848) == 848);
static_assert(offsetof(DRVPRIVATE, bReserved850) == 850);
static_assert(offsetof(DRVPRIVATE, wReserved852) == 852);
static_assert(offsetof(DRVPRIVATE, wReserved854) == 854);
static_assert(offsetof(DRVPRIVATE, szOwnerUser) == 856);
static_assert(offsetof(DRVPRIVATE, szOwnerComputer) == 888);
static_assert(offsetof(DRVPRIVATE, OwnerTime) == 920);
static_assert(offsetof(DRVPRIVATE, bReserved936) == 936);
static_assert(offsetof(DRVPRIVATE, dwJobInfoFlags) == 940);
static_assert(offsetof(DRVPRIVATE, szJobName) == 944);
static_assert(offsetof(DRVPRIVATE, szUserName) == 1028);
// The private part, older form: the same fields up to offset 527, then the shorter watermark
// record moves every later field 12 bytes lower; no owner time or job texts.
struct DRVPRIVATE908 {
    // A separate struct and not a shortened view of DRVPRIVATE: casting an old record to the
    // current struct gives correct fields only up to offset 527, and reads past the end of the 908
    // bytes from OwnerTime on. The shared fields keep the same names, so code written for one form
    // usually compiles for the other without touching the same bytes.
    DWORD dwSignature;       // 0: "WKTD" as a big-endian four-character code
    DWORD dwPrivVersion;     // 4: 0x0400 32-bit build, 0x0500 64-bit build
    DWORD dwState;           // 8: bit 0 rebuilt devmode; bits 1 to 3 job state of a running job
    DWORD dwCaps1;           // 12
    DWORD dwCaps2;           // 16
    DWORD dwCaps3;           // 20
    DWORD dwReserved24;      // 24
    DWORD dwOptionCaps;      // 28: capabilities that depend on installed options
    DWORD dwSidesPerCopy;    // 32
    DWORD dwBindingFlags;    // 36
    DWORD dwJobFlags;        // 40: bit 0 record as EMF; 4 the EMF player's replay
    DWORD dwJobIdStamp;      // 44
    WORD wFirstPageOwnPaper; // 48
    WORD wFirstPageSource;   // 50
    DWORD dwFirstPageMedia;  // 52
    WORD wOutputPaper;       // 56: "Output Paper Size"; 0 = same as dmPaperSize
    WORD wOutputPaperWidth;  // 58: 0.1 mm
    WORD wOutputPaperLength; // 60: 0.1 mm
    WORD wRotate180;         // 62
    WORD wUnits;             // 64: 3 metric, 0 inch
    BYTE bReserved66[6];     // 66
    WORD wResolution;        // 72
    WORD wOption74;          // 74
    WORD wDuplexType;        // 76: 0 automatic, 1 manual
    WORD wDuplexMargin;      // 78
    WORD wOption80;          // 80
    WORD wReverseOrder;      // 82
    WORD wMirror;            // 84
    WORD wMetafileSpooling;  // 86: 0 on, 1 off
    WORD wSkipBlankPages;    // 88: 0 blank pages printed, 1 skipped
    WORD wCopyMode;          // 90: 1 copies made by the driver
    WORD wStaple;            // 92
    WORD wOutputTray;        // 94: high byte group, low byte bin
    WORD wPunch;             // 96
    WORD wReserved98;        // 98
    WORD wSortMethod;        // 100
    WORD wCoverFlags;        // 102: bit 0 front cover, bit 1 back cover
    WORD wFrontCoverPrinted; // 104
    WORD wFrontCoverSource;  // 106
    WORD wBackCoverPrinted;  // 108
    WORD wBackCoverSource;   // 110
    DWORD dwFrontCoverMedia; // 112
    DWORD dwBackCoverMedia;  // 116
    WORD wJobType;           // 120
    BYTE bDeptFlags;         // 122
    BYTE bDeptCounter;       // 123
    BYTE bReserved124[4];    // 124
    char szDeptId[32];       // 128
    char szJobId1[32];       // 160
    char szJobId2[32];       // 192
    char szJobId3[32];       // 224
    WORD wLayout;            // 256: 0, 1 n-up, 2 booklet, 4 poster, 8 fit to output paper, 16 zoom
    WORD wLayoutResolution;  // 258
    WORD wNupPages;          // 260
    WORD wNupOrder;          // 262
    WORD wNupBorder;         // 264
    WORD wNup266;            // 266
    WORD wBookletBinding;    // 268
    WORD wBookletSheets;     // 270
    WORD wBookletMargin;     // 272
    WORD wZoom;              // 274
    WORD wZoomAnchor;        // 276
    WORD wFitOption;         // 278
    WORD wPosterColumns;     // 280
    WORD wPosterRows;        // 282
    WORD wPosterOverlap;     // 284
    // This word and the next take the places that the current form gives to wNupMode and
    // wBookletMode. Their content here must not be read as those settings.
    WORD wReserved286;       // 286
    WORD wReserved288;       // 288
    BYTE bReserved290[6];    // 290
    WORD wColorMode;         // 296: 1 grayscale, 2 colour, 3 photo colour
    WORD wReserved298;       // 298
    WORD wColorMatching;     // 300
    WORD wColor302;          // 302
    WORD wAdjustModeA;       // 304
    WORD wAdjustA0;          // 306
    WORD wReserved308;       // 308
    WORD wAdjustA1[4];       // 310
    WORD wAdjustA5[4];       // 318
    WORD wReserved326;       // 326
    // The remark about switches applies to the current form only, so do not interpret these words
    // in the older form by that rule.
    WORD wAdjustModeB;       // 328: in the current form the words 328 to 338 are switches
    WORD wAdjustB0;          // 330
    WORD wAdjustSwitch332;   // 332
    WORD wAdjustB1[8];       // 334
    WORD wAdjustB9;          // 350
    WORD wDensity;           // 352
    WORD wTextAsBlack;       // 354
    WORD wContrast;          // 356
    WORD wReserved358;       // 358
    WORD wQuality;           // 360: print quality index 1 to 4
    WORD wFontMode;          // 362
    WORD wReserved364;       // 364
    WORD wTonerSave;         // 366
    WORD wGray368;           // 368
    WORD wImageReduction;    // 370
    WORD wGraphicsMode;      // 372: 1 raster, other vector
    WORD wHalftone;          // 374
    WORD wFinePatterns;      // 376
    BYTE bReserved378[6];    // 378
    DWORD dwOverlayFlags;    // 384
    WORD wReserved388;       // 388
    WORD wReserved390;       // 390
    char szOverlayFile[64];  // 392
    char szOverlayName[64];  // 456
    DWORD dwWatermarkFlags;  // 520
    DWORD dwReserved524;     // 524
    // Shorter by 12 bytes than the current record, 216 - 204. Copy 204 bytes out of it, never the
    // current length: the extra 12 would be dwSheetValue, dwSheetValueCommitted and dwOption35.
    BYTE Watermark[204];     // 528: the older, shorter watermark record
    DWORD dwSheetValue;      // 732
    DWORD dwSheetValueCommitted; // 736
    DWORD dwOption35;            // 740
    DWORD dwMemory;              // 744
    WORD wAutoDuplex;            // 748
    WORD wFinisherUnit;          // 750: 0 means unit 99
    // The numbers in this and the later field names are the offsets of the current form, kept so
    // that the names match. The real offset here is 12 lower: wReserved764 is at 752, wOption840
    // at 828 and wReserved854 at 842.
    WORD wReserved764;           // 752
    WORD wReserved766;           // 754
    WORD wReserved768;           // 756
    WORD wChangeTray;            // 758
    BYTE bReserved772[68];       // 760
    WORD wOption840;             // 828
    WORD wOption842;             // 830
    WORD wPriorCheck;            // 832
    WORD wDuplexNotice;          // 834
    WORD wReserved848;           // 836
    BYTE bReserved850[2];        // 838
    WORD wReserved852;           // 840
    WORD wReserved854;           // 842
    char szOwnerUser[32];        // 844
    // The older form ends with this field, 876 + 32 = 908. There is no stamp time here, so a check
    // of the owner can use only the user and computer names.
    char szOwnerComputer[32];    // 876
};
// Checked against the literal for the same reason as the current form; a field added here would
// also make the size differ from the dmDriverExtra value that identifies old records.
static_assert(sizeof(DRVPRIVATE908) == 908);
static_assert(offsetof(DRVPRIVATE908, dwSignature) == 0);
static_assert(offsetof(DRVPRIVATE908, dwPrivVersion) == 4);
static_assert(offsetof(DRVPRIVATE908, dwState) == 8);
static_assert(offsetof(DRVPRIVATE908, dwCaps1) == 12);
static_assert(offsetof(DRVPRIVATE908, dwCaps2) == 16);
static_assert(offsetof(DRVPRIVATE908, dwCaps3) == 20);
static_assert(offsetof(DRVPRIVATE908, dwReserved24) == 24);
static_assert(offsetof(DRVPRIVATE908, dwOptionCaps) == 28);
static_assert(offsetof(DRVPRIVATE908, dwSidesPerCopy) == 32);
static_assert(offsetof(DRVPRIVATE908, dwBindingFlags) == 36);
static_assert(offsetof(DRVPRIVATE908, dwJobFlags) == 40);
static_assert(offsetof(DRVPRIVATE908, dwJobIdStamp) == 44);
static_assert(offsetof(DRVPRIVATE908, wFirstPageOwnPaper) == 48);
static_assert(offsetof(DRVPRIVATE908, wFirstPageSource) == 50);
static_assert(offsetof(DRVPRIVATE908, dwFirstPageMedia) == 52);
static_assert(offsetof(DRVPRIVATE908, wOutputPaper) == 56);
static_assert(offsetof(DRVPRIVATE908, wOutputPaperWidth) == 58);
static_assert(offsetof(DRVPRIVATE908, wOutputPaperLength) == 60);
static_assert(offsetof(DRVPRIVATE908, wRotate180) == 62);
static_assert(offsetof(DRVPRIVATE908, wUnits) == 64);
static_assert(offsetof(DRVPRIVATE908, bReserved66) == 66);
static_assert(offsetof(DRVPRIVATE908, wResolution) == 72);
static_assert(offsetof(DRVPRIVATE908, wOption74) == 74);
static_assert(offsetof(DRVPRIVATE908, wDuplexType) == 76);
static_assert(offsetof(DRVPRIVATE908, wDuplexMargin) == 78);
static_assert(offsetof(DRVPRIVATE908, wOption80) == 80);
static_assert(offsetof(DRVPRIVATE908, wReverseOrder) == 82);
static_assert(offsetof(DRVPRIVATE908, wMirror) == 84);
static_assert(offsetof(DRVPRIVATE908, wMetafileSpooling) == 86);
static_assert(offsetof(DRVPRIVATE908, wSkipBlankPages) == 88);
static_assert(offsetof(DRVPRIVATE908, wCopyMode) == 90);
static_assert(offsetof(DRVPRIVATE908, wStaple) == 92);
static_assert(offsetof(DRVPRIVATE908, wOutputTray) == 94);
static_assert(offsetof(DRVPRIVATE908, wPunch) == 96);
static_assert(offsetof(DRVPRIVATE908, wReserved98) == 98);
static_assert(offsetof(DRVPRIVATE908, wSortMethod) == 100);
static_assert(offsetof(DRVPRIVATE908, wCoverFlags) == 102);
static_assert(offsetof(DRVPRIVATE908, wFrontCoverPrinted) == 104);
static_assert(offsetof(DRVPRIVATE908, wFrontCoverSource) == 106);
static_assert(offsetof(DRVPRIVATE908, wBackCoverPrinted) == 108);
static_assert(offsetof(DRVPRIVATE908, wBackCoverSource) == 110);
static_assert(offsetof(DRVPRIVATE908, dwFrontCoverMedia) == 112);
static_assert(offsetof(DRVPRIVATE908, dwBackCoverMedia) == 116);
static_assert(offsetof(DRVPRIVATE908, wJobType) == 120);
static_assert(offsetof(DRVPRIVATE908, bDeptFlags) == 122);
static_assert(offsetof(DRVPRIVATE908, bDeptCounter) == 123);
static_assert(offsetof(DRVPRIVATE908, bReserved124) == 124);
static_assert(offsetof(DRVPRIVATE908, szDeptId) == 128);
static_assert(offsetof(DRVPRIVATE908, szJobId1) == 160);
static_assert(offsetof(DRVPRIVATE908, szJobId2) == 192);
static_assert(offsetof(DRVPRIVATE908, szJobId3) == 224);
static_assert(offsetof(DRVPRIVATE908, wLayout) == 256);
static_assert(offsetof(DRVPRIVATE908, wLayoutResolution) == 258);
static_assert(offsetof(DRVPRIVATE908, wNupPages) == 260);
static_assert(offsetof(DRVPRIVATE908, wNupOrder) == 262);
static_assert(offsetof(DRVPRIVATE908, wNupBorder) == 264);
static_assert(offsetof(DRVPRIVATE908, wNup266) == 266);
static_assert(offsetof(DRVPRIVATE908, wBookletBinding) == 268);
static_assert(offsetof(DRVPRIVATE908, wBookletSheets) == 270);
static_assert(offsetof(DRVPRIVATE908, wBookletMargin) == 272);
static_assert(offsetof(DRVPRIVATE908, wZoom) == 274);
static_assert(offsetof(DRVPRIVATE908, wZoomAnchor) == 276);
static_assert(offsetof(DRVPRIVATE908, wFitOption) == 278);
static_assert(offsetof(DRVPRIVATE908, wPosterColumns) == 280);
static_assert(offsetof(DRVPRIVATE908, wPosterRows) == 282);
static_assert(offsetof(DRVPRIVATE908, wPosterOverlap) == 284);
// The checks up to Watermark repeat the offsets of the current form, also where the field has
// another name, as here and at 288, 388 and 390. That equality is what allows the first 528 bytes
// to be copied as one block.
static_assert(offsetof(DRVPRIVATE908, wReserved286) == 286);
static_assert(offsetof(DRVPRIVATE908, wReserved288) == 288);
static_assert(offsetof(DRVPRIVATE908, bReserved290) == 290);
static_assert(offsetof(DRVPRIVATE908, wColorMode) == 296);
static_assert(offsetof(DRVPRIVATE908, wReserved298) == 298);
static_assert(offsetof(DRVPRIVATE908, wColorMatching) == 300);
static_assert(offsetof(DRVPRIVATE908, wColor302) == 302);
static_assert(offsetof(DRVPRIVATE908, wAdjustModeA) == 304);
static_assert(offsetof(DRVPRIVATE908, wAdjustA0) == 306);
static_assert(offsetof(DRVPRIVATE908, wReserved308) == 308);
static_assert(offsetof(DRVPRIVATE908, wAdjustA1) == 310);
static_assert(offsetof(DRVPRIVATE908, wAdjustA5) == 318);
static_assert(offsetof(DRVPRIVATE908, wReserved326) == 326);
static_assert(offsetof(DRVPRIVATE908, wAdjustModeB) == 328);
static_assert(offsetof(DRVPRIVATE908, wAdjustB0) == 330);
static_assert(offsetof(DRVPRIVATE908, wAdjustSwitch332) == 332);
static_assert(offsetof(DRVPRIVATE908, wAdjustB1) == 334);
static_assert(offsetof(DRVPRIVATE908, wAdjustB9) == 350);
static_assert(offsetof(DRVPRIVATE908, wDensity) == 352);
static_assert(offsetof(DRVPRIVATE908, wTextAsBlack) == 354);
static_assert(offsetof(DRVPRIVATE908, wContrast) == 356);
static_assert(offsetof(DRVPRIVATE908, wReserved358) == 358);
static_assert(offsetof(DRVPRIVATE908, wQuality) == 360);
static_assert(offsetof(DRVPRIVATE908, wFontMode) == 362);
static_assert(offsetof(DRVPRIVATE908, wReserved364) == 364);
static_assert(offsetof(DRVPRIVATE908, wTonerSave) == 366);
static_assert(offsetof(DRVPRIVATE908, wGray368) == 368);
static_assert(offsetof(DRVPRIVATE908, wImageReduction) == 370);
static_assert(offsetof(DRVPRIVATE908, wGraphicsMode) == 372);
static_assert(offsetof(DRVPRIVATE908, wHalftone) == 374);
static_assert(offsetof(DRVPRIVATE908, wFinePatterns) == 376);
static_assert(offsetof(DRVPRIVATE908, bReserved378) == 378);
static_assert(offsetof(DRVPRIVATE908, dwOverlayFlags) == 384);
static_assert(offsetof(DRVPRIVATE908, wReserved388) == 388);
static_assert(offsetof(DRVPRIVATE908, wReserved390) == 390);
static_assert(offsetof(DRVPRIVATE908, szOverlayFile) == 392);
static_assert(offsetof(DRVPRIVATE908, szOverlayName) == 456);
static_assert(offsetof(DRVPRIVATE908, dwWatermarkFlags) == 520);
static_assert(offsetof(DRVPRIVATE908, dwReserved524) == 524);
static_assert(offsetof(DRVPRIVATE908, Watermark) == 528);
// 528 + 204 = 732, against 744 in the current form. From this line on every expected offset is 12
// less than the one for the field of the same name above.
static_assert(offsetof(DRVPRIVATE908, dwSheetValue) == 732);
static_assert(offsetof(DRVPRIVATE908, dwSheetValueCommitted) == 736);
static_assert(offsetof(DRVPRIVATE908, dwOption35) == 740);
static_assert(offsetof(DRVPRIVATE908, dwMemory) == 744);
static_assert(offsetof(DRVPRIVATE908, wAutoDuplex) == 748);
static_assert(offsetof(DRVPRIVATE908, wFinisherUnit) == 750);
static_assert(offsetof(DRVPRIVATE908, wReserved764) == 752);
static_assert(offsetof(DRVPRIVATE908, wReserved766) == 754);
static_assert(offsetof(DRVPRIVATE908, wReserved768) == 756);
static_assert(offsetof(DRVPRIVATE908, wChangeTray) == 758);
static_assert(offsetof(DRVPRIVATE908, bReserved772) == 760);
static_assert(offsetof(DRVPRIVATE908, wOption840) == 828);
static_assert(offsetof(DRVPRIVATE908, wOption842) == 830);
static_assert(offsetof(DRVPRIVATE908, wPriorCheck) == 832);
static_assert(offsetof(DRVPRIVATE908, wDuplexNotice) == 834);
static_assert(offsetof(DRVPRIVATE908, wReserved848) == 836);
static_assert(offsetof(DRVPRIVATE908, bReserved850) == 838);
static_assert(offsetof(DRVPRIVATE908, wReserved852) == 840);
static_assert(offsetof(DRVPRIVATE908, wReserved854) == 842);
static_assert(offsetof(DRVPRIVATE908, szOwnerUser) == 844);
static_assert(offsetof(DRVPRIVATE908, szOwnerComputer) == 876);
// Whole devmodes with the current private part: narrow (the interface of devmodefix) and wide
// (spooler, applications, rendering driver).
struct DRVDEVMODEA {
    // Overlaying this struct on a buffer is right only when dmSize is 156, because the private
    // part of a devmode starts dmSize bytes from its beginning. Behind a shorter public part from
    // another DEVMODE version, priv would point too far into the data.
    DEVMODEA dm;
    DRVPRIVATE priv;
};
struct DRVDEVMODEW {
    // The device and form names are WCHAR here, 64 more bytes in all, which moves the private part
    // from 156 to 220. Converting between narrow and wide therefore means translating dm and
    // copying priv unchanged.
    DEVMODEW dm;
    DRVPRIVATE priv;
};
// A narrow devmode with the older private part.
struct DRVDEVMODEA908 {
    // Shares the 156-byte public part with DRVDEVMODEA, so dm can be read through either struct
    // before dmDriverExtra has decided which type of priv applies.
    DEVMODEA dm;
    DRVPRIVATE908 priv;
};
// These checks prove that no padding lies between the two parts or after them: 156 + 1060 = 1216,
// 220 + 1060 = 1280 and 156 + 908 = 1064. They also fail if the platform header declares a DEVMODE
// of another size, which would shift the private part against stored data.
static_assert(sizeof(DRVDEVMODEA) == 1216 && offsetof(DRVDEVMODEA, priv) == 156);
static_assert(sizeof(DRVDEVMODEW) == 1280 && offsetof(DRVDEVMODEW, priv) == 220);
static_assert(sizeof(DRVDEVMODEA908) == 1064 && offsetof(DRVDEVMODEA908, priv) == 156);
