// The answer records of the list and paper-path items that only devmodefix writes (the records
// other modules read by type live in driver/include/drvdata.h). Unnamed values are named after
// where they come from: wValue12 takes the element's slot at +12, dwItem4 the item's slot at +4.
// Fields called ...Unwritten are left as the caller's buffer held them; pads are zero.
#pragma once

#include "platform/base/types.h"

#include <cstddef>

// ---------------------------------------------------------------------------------------
// Small records shared by many items.

// One u16 (a default id, a resolution, an element id).
struct MDWORDVALUE {
    WORD wValue;
};
static_assert(sizeof(MDWORDVALUE) == 2);

// One u32 (a flag word, a base amount).
struct MDDWORDVALUE {
    DWORD dwValue;
};
static_assert(sizeof(MDDWORDVALUE) == 4);

// Two u32 of the item head.
struct MDDWORDPAIR {
    DWORD dwFirst;
    DWORD dwSecond;
};
static_assert(sizeof(MDDWORDPAIR) == 8);

// An element id and one value of it (a name string id, a kind, a pattern value).
struct MDIDVALUE {
    WORD wId;
    WORD wValue;
};
static_assert(sizeof(MDIDVALUE) == 4);

// A text block: two values, a name and (68-byte records) a second name.
struct MDNAMEINFO {
    WORD wValue0;
    WORD wValue4;
    char szName[32]; // 4
};
static_assert(sizeof(MDNAMEINFO) == 36 && offsetof(MDNAMEINFO, szName) == 4);

struct MDNAMEINFO2 {
    WORD wValue0;
    WORD wValue4;
    char szName[32];  // 4
    char szName2[32]; // 36
};
static_assert(sizeof(MDNAMEINFO2) == 68 && offsetof(MDNAMEINFO2, szName2) == 36);

// Counted array C: quality exclusions of a paper, media type, source or tray.
struct MDEXCLUSIONS {
    WORD wId;
    WORD wCount; // at most 4
    WORD wPad[2];
    WORD wCodes[4]; // 8
};
static_assert(sizeof(MDEXCLUSIONS) == 16 && offsetof(MDEXCLUSIONS, wCodes) == 8);

// Grouping: what goes with a paper, media type or source, and the three final values.
struct MDGROUPING {
    WORD wId;
    WORD wValue2; // paper: el+84; media and sources: el+32
    WORD wValue4; // the slot after array A
    WORD wPad;
    DWORD dwFinal[3]; // 8
};
static_assert(sizeof(MDGROUPING) == 20 && offsetof(MDGROUPING, dwFinal) == 8);

// ---------------------------------------------------------------------------------------
// List items.

// Item 18 info type 1.
struct MDTEXTINFO {
    WORD wId;
    char szText[254]; // 2: at most 253 characters
};
static_assert(sizeof(MDTEXTINFO) == 256 && offsetof(MDTEXTINFO, szText) == 2);

// Item 32 info type 1: a punch position.
struct MDPUNCHINFO {
    WORD wId;
    WORD wValue4;
    WORD wValue8;
    WORD wValue16;
    DWORD dwValue12; // 8
    DWORD dwZero;
};
static_assert(sizeof(MDPUNCHINFO) == 16 && offsetof(MDPUNCHINFO, dwValue12) == 8);

// Item 33 info type 1 (a staple position) and item 35 info type 2 (an installable amount).
struct MDSTAPLEINFO {
    WORD wId;
    WORD wValue4;
    WORD wValue12;
    WORD wZero;
    DWORD dwValue8; // 8
    DWORD dwZero;
};
static_assert(sizeof(MDSTAPLEINFO) == 16 && offsetof(MDSTAPLEINFO, dwValue8) == 8);
using MDAMOUNTINFO = MDSTAPLEINFO;

// Item 36 info type 1: the five base values of the memory.
struct MDMEMORYINFO {
    DWORD dwItem[5];
    DWORD dwUnwritten; // 20
};
static_assert(sizeof(MDMEMORYINFO) == 24 && offsetof(MDMEMORYINFO, dwUnwritten) == 20);

// Item 36 info type 2: a memory option (the order differs from item 35).
struct MDMEMORYENTRY {
    WORD wId;
    WORD wValue4;
    WORD wValue8;
    WORD wZero;
    DWORD dwValue12; // 8
    DWORD dwZero;
};
static_assert(sizeof(MDMEMORYENTRY) == 16 && offsetof(MDMEMORYENTRY, dwValue12) == 8);

// Item 39 info type 1: the font substitution head.
struct MDFONTSUBSTINFO {
    DWORD dwFlags;
    WORD wDefault; // 4
    WORD wCount;   // 6
};
static_assert(sizeof(MDFONTSUBSTINFO) == 8);

// Item 39 info type 3: the head and the slot after the last entry.
struct MDFONTSUBSTTAIL {
    DWORD dwFlags;
    WORD wDefault;     // 4
    WORD wUnwritten;   // 6
    DWORD dwAfterLast; // 8
};
static_assert(sizeof(MDFONTSUBSTTAIL) == 12 && offsetof(MDFONTSUBSTTAIL, dwAfterLast) == 8);

// Item 39 info types 2 (TrueType face) and 4 (device font): one substitution.
struct MDFONTSUBST {
    char szFace[64];
    DWORD dwValue72; // 64
    BYTE bPad[28];
    DWORD dwValue64; // 96
    DWORD dwValue68; // 100
};
static_assert(sizeof(MDFONTSUBST) == 104 && offsetof(MDFONTSUBST, dwValue64) == 96);

// Item 42 info type 5.
struct MDQUALITYVALUES {
    WORD wId;
    WORD wValue44;
    DWORD dwValue48; // 4
};
static_assert(sizeof(MDQUALITYVALUES) == 8);

// Item 42 info type 6: the three counted arrays of a quality.
struct MDQUALITYARRAYS {
    WORD wId;
    WORD wCountA;     // 2: at most 64
    WORD wCountB;     // 4: at most 16
    WORD wCountC;     // 6: at most 20
    WORD wArrayA[64]; // 8
    WORD wArrayB[16]; // 136
    WORD wArrayC[20]; // 168
};
static_assert(sizeof(MDQUALITYARRAYS) == 208 && offsetof(MDQUALITYARRAYS, wArrayB) == 136 &&
              offsetof(MDQUALITYARRAYS, wArrayC) == 168);

// Item 43 info type 2: a pattern with its bytes.
struct MDPATTERN {
    WORD wId;
    WORD wValue;
    WORD wWidth;
    WORD wHeight;
    BYTE bBits[4096]; // 8: at most 4096 of the w x h bytes
};
static_assert(sizeof(MDPATTERN) == 4104 && offsetof(MDPATTERN, bBits) == 8);

// Item 46 info type 3: the flag word, the slot after the list and two texts.
struct MDIDLISTNAMES {
    DWORD dwFlags;
    DWORD dwAfterList; // 4
    char szName[32];   // 8
    char szName2[32];  // 40
};
static_assert(sizeof(MDIDLISTNAMES) == 72 && offsetof(MDIDLISTNAMES, szName2) == 40);

// Item 47 info types 3 and 5: a halftone's values (el+16 only in type 5).
struct MDHALFTONEINFO {
    WORD wId;
    WORD wValue4;
    WORD wValue8;
    WORD wValue16;
};
static_assert(sizeof(MDHALFTONEINFO) == 8);

// Item 47 info types 4 and 7: a halftone's flags (el+20 only in type 7).
struct MDHALFTONEFLAGS {
    WORD wId;
    WORD wValue20;
    DWORD dwFlags; // 4
};
static_assert(sizeof(MDHALFTONEFLAGS) == 8);

// Item 51 info type 3: a named value.
struct MDNAMEDVALUE {
    DWORD dwValue;
    DWORD dwZero;
    char szName[16]; // 8: at most 15 characters
};
static_assert(sizeof(MDNAMEDVALUE) == 24 && offsetof(MDNAMEDVALUE, szName) == 8);

// Item 53 info type 1.
struct MDLABELLISTINFO {
    DWORD dwFlags;
    WORD wDefault;   // 4
    WORD wUnwritten; // 6
};
static_assert(sizeof(MDLABELLISTINFO) == 8);

// Item 53 info type 2: an element with its label.
struct MDLABELENTRY {
    WORD wId;
    WORD wValue4;
    WORD wValue8;
    WORD wValue12;
    char szLabel[32]; // 8: at most 31 characters
};
static_assert(sizeof(MDLABELENTRY) == 40 && offsetof(MDLABELENTRY, szLabel) == 8);

// Item 65 info type 3: a feature and its three values.
struct MDFEATUREINFO {
    DWORD dwId;
    DWORD dwValues[3]; // 4
};
static_assert(sizeof(MDFEATUREINFO) == 16);

// Item 65 info type 4: one entry of a feature.
struct MDFEATURETEXT {
    DWORD dwId;
    DWORD dwValue;
    char szText[56]; // 8: at most 55 characters
};
static_assert(sizeof(MDFEATURETEXT) == 64 && offsetof(MDFEATURETEXT, szText) == 8);

// Item 69 info type 1: a block of 256 bytes.
struct MDDATABLOCK {
    WORD wId;
    WORD wValue;
    DWORD dwZero;
    BYTE bData[256]; // 8
};
static_assert(sizeof(MDDATABLOCK) == 264 && offsetof(MDDATABLOCK, bData) == 8);

// Item 71 info types 2 and 4: one pair of an element.
struct MDPAIRMEMBER {
    DWORD dwFirst;
    DWORD dwSecond;
    WORD wId;       // 8
    WORD wValue4;   // 10
    DWORD dwValue8; // 12
};
static_assert(sizeof(MDPAIRMEMBER) == 16 && offsetof(MDPAIRMEMBER, dwValue8) == 12);

// Item 71 info type 3: the first members of an element's pairs.
struct MDPAIRLIST {
    WORD wId;
    WORD wValue4;
    WORD wValue8;
    WORD wCount;     // 6: at most 64
    WORD wFirst[64]; // 8
};
static_assert(sizeof(MDPAIRLIST) == 136 && offsetof(MDPAIRLIST, wFirst) == 8);

// Item 71 info type 5: as type 3 with at most four u32 members.
struct MDPAIRLIST4 {
    WORD wId;
    WORD wValue4;
    WORD wValue8;
    WORD wCount;      // 6: at most 4
    DWORD dwFirst[4]; // 8
};
static_assert(sizeof(MDPAIRLIST4) == 24 && offsetof(MDPAIRLIST4, dwFirst) == 8);

// Item 76 info type 1.
struct MDKEYFLAGS {
    DWORD dwKey;
    DWORD dwFlags;
};
static_assert(sizeof(MDKEYFLAGS) == 8);

// ---------------------------------------------------------------------------------------
// Paper-path items.

// Item 20 info type 1: the default paper ids.
struct MDPAPERDEFAULTS {
    WORD wInchDefault;   // it+12
    WORD wMetricDefault; // it+8
};
static_assert(sizeof(MDPAPERDEFAULTS) == 4);

// Item 20 info type 7: the paper's pairs, first and second members apart.
struct MDPAPERPAIRS {
    WORD wId;
    WORD wCount; // 2: at most 64
    WORD wPad[2];
    WORD wFirst[64];  // 8
    WORD wSecond[64]; // 136
};
static_assert(sizeof(MDPAPERPAIRS) == 264 && offsetof(MDPAPERPAIRS, wSecond) == 136);

// Items 21 and 75 info type 4: quality exclusions of custom paper.
struct MDLIMITEXCLUSIONS {
    WORD wCount; // at most 4
    WORD wPad[3];
    WORD wCodes[4]; // 8
};
static_assert(sizeof(MDLIMITEXCLUSIONS) == 16 && offsetof(MDLIMITEXCLUSIONS, wCodes) == 8);

// Items 21 and 75 info type 6: grouping of custom paper.
struct MDLIMITGROUPING {
    WORD wItem92;
    WORD wAfter1;     // the slot after array 1
    DWORD dwFinal[3]; // 4
};
static_assert(sizeof(MDLIMITGROUPING) == 16);

// Item 22 info type 3 (208 bytes, media types) and items 24 and 26 info type 3 (200 bytes,
// sources and trays): the same record with room for 20 or 16 values of array B.
template <int MaxB> struct MDSOURCERECORD {
    WORD wId;
    WORD wValue4;
    DWORD dwValue8;  // 4
    DWORD dwValue12; // 8
    DWORD dwValue16; // 12
    DWORD dwValue20; // 16
    DWORD dwValue28; // 20
    DWORD dwValue24; // 24
    DWORD dwPad;
    WORD wValue32;      // 32
    WORD wCountA;       // 34: at most 64
    WORD wSlotAfterA;   // 36
    WORD wCountB;       // 38
    WORD wArrayA[64];   // 40
    WORD wArrayB[MaxB]; // 168
};
using MDMEDIAINFO = MDSOURCERECORD<20>;
using MDSOURCEINFO = MDSOURCERECORD<16>;
static_assert(sizeof(MDMEDIAINFO) == 208 && sizeof(MDSOURCEINFO) == 200);
static_assert(offsetof(MDMEDIAINFO, wValue32) == 32 && offsetof(MDMEDIAINFO, wArrayA) == 40 &&
              offsetof(MDMEDIAINFO, wArrayB) == 168);

// Items 24 and 26 info type 7: the two names of a source or tray.
struct MDSOURCENAMES {
    WORD wId;
    WORD wPad[3];
    char szName[32];  // 8
    char szName2[32]; // 40
};
static_assert(sizeof(MDSOURCENAMES) == 72 && offsetof(MDSOURCENAMES, szName2) == 40);

// Item 25 info type 1: the duplex head (not cleared first).
struct MDDUPLEXINFO {
    DWORD dwFlags;
    DWORD dwItem[4]; // it+4 to it+16
    WORD wItem20;    // 20
    WORD wUnwritten;
};
static_assert(sizeof(MDDUPLEXINFO) == 24 && offsetof(MDDUPLEXINFO, wItem20) == 20);

// Item 25 info type 2: a duplex mode with its names.
struct MDDUPLEXMODE {
    WORD wId;
    WORD wValue4;
    WORD wValue12;
    WORD wValue16;
    char szName[32];  // 8
    char szName2[32]; // 40
};
static_assert(sizeof(MDDUPLEXMODE) == 72 && offsetof(MDDUPLEXMODE, szName2) == 40);

// Item 25 info type 5: a duplex mode's values.
struct MDDUPLEXFLAGS {
    WORD wId;
    WORD wValue4;
    WORD wValue8;
    WORD wValue84;
};
static_assert(sizeof(MDDUPLEXFLAGS) == 8);

// Item 25 info type 3 is six bytes: id, el+4 and el+84.
struct MDDUPLEXORDER {
    WORD wId;
    WORD wValue4;
    WORD wValue84;
};
static_assert(sizeof(MDDUPLEXORDER) == 6);

// Item 25 info type 4: the four margin words after the last mode.
struct MDDUPLEXMARGINS {
    WORD wMargins[4];
};
static_assert(sizeof(MDDUPLEXMARGINS) == 8);

// Item 26 info type 2: an option unit with its tray ids.
struct MDOPTIONUNIT {
    WORD wId;
    WORD wKind;
    DWORD dwValue8; // 4
    WORD wPad;
    WORD wValue12;    // 10
    WORD wCountX;     // 12: at most 4
    WORD wTrays;      // 14: at most 4
    WORD wArrayX[4];  // 16
    WORD wTrayIds[4]; // 24
};
static_assert(sizeof(MDOPTIONUNIT) == 32 && offsetof(MDOPTIONUNIT, wTrayIds) == 24);

// Item 26 info type 8: a tray's state in its unit.
struct MDTRAYSTATE {
    WORD wTrayId;
    WORD wUnitId;
    DWORD dwState; // 4
};
static_assert(sizeof(MDTRAYSTATE) == 8);

// Item 26 info type 9 (a unit's name) and item 34 info type 8 (a tray's short name).
struct MDKINDNAME {
    WORD wId;
    WORD wKind;
    DWORD dwValue8;  // 4
    char szName[32]; // 8
};
static_assert(sizeof(MDKINDNAME) == 40 && offsetof(MDKINDNAME, szName) == 8);

// Item 27 info type 1: an output unit with its bin ids.
struct MDOUTPUTUNIT {
    WORD wId;
    WORD wKind;
    DWORD dwValue24; // 4
    DWORD dwValue28; // 8
    WORD wBins;      // 12: at most 4
    WORD wBinIds[4]; // 14
    WORD wPad;
};
static_assert(sizeof(MDOUTPUTUNIT) == 24 && offsetof(MDOUTPUTUNIT, wBinIds) == 14);

// Item 27 info type 3: an output unit with the ids of its positions and bins.
struct MDOUTPUTUNITINFO {
    WORD wId;
    WORD wKind;
    DWORD dwPad4;
    char szName[32];  // 8: at most 15 characters
    DWORD dwValue24;  // 40
    DWORD dwValue28;  // 44
    WORD wPunchSlot;  // 48: the slot before the punch positions
    WORD wStapleSlot; // 50: the slot before the staple positions
    WORD wPunches;    // 52
    WORD wStaples;    // 54
    WORD wBinSlot;    // 56: the slot before the bins
    WORD wBins;       // 58
    DWORD dwPad60;
    WORD wPunchIds[4];  // 64
    WORD wStapleIds[4]; // 72
    WORD wBinIds[4];    // 80
};
static_assert(sizeof(MDOUTPUTUNITINFO) == 88 && offsetof(MDOUTPUTUNITINFO, dwValue24) == 40 &&
              offsetof(MDOUTPUTUNITINFO, wPunchIds) == 64 &&
              offsetof(MDOUTPUTUNITINFO, wBinIds) == 80);

// Item 27 info type 2: an output bin.
struct MDOUTPUTBIN {
    WORD wId;
    WORD wValue4;
    DWORD dwFinal2; // 4: the second and third of the bin's final values
    DWORD dwFinal3; // 8
    DWORD dwZero;
};
static_assert(sizeof(MDOUTPUTBIN) == 16 && offsetof(MDOUTPUTBIN, dwFinal3) == 8);

// Item 34 info type 2: an output tray.
struct MDOUTPUTTRAY {
    WORD wId;
    WORD wValue4;
    DWORD dwFlags;  // 4
    DWORD dwFinal2; // 8: before 0x011B el+12
    DWORD dwFinal3; // 12: before 0x011B el+16
};
static_assert(sizeof(MDOUTPUTTRAY) == 16 && offsetof(MDOUTPUTTRAY, dwFinal3) == 12);

// Item 27 info types 4 and 5: a punch or staple position; the word at +6 is never written,
// nor (staple positions) the last dword.
struct MDPOSITIONINFO {
    WORD wUnitId;
    WORD wId;
    WORD wValue4;
    WORD wUnwritten;
    DWORD dwValue8;    // 8
    DWORD dwValues[3]; // 12
};
static_assert(sizeof(MDPOSITIONINFO) == 24 && offsetof(MDPOSITIONINFO, dwValues) == 12);

// Item 27 info type 10: a punch position with five values.
struct MDPUNCHVALUES {
    WORD wUnitId;
    WORD wId;
    WORD wValue4;
    WORD wUnwritten;
    DWORD dwValue8;    // 8
    DWORD dwValues[5]; // 12: entry+52 to entry+68
};
static_assert(sizeof(MDPUNCHVALUES) == 32 && offsetof(MDPUNCHVALUES, dwValues) == 12);

// Item 27 info types 12 and 13: a punch or staple position's name.
struct MDPOSITIONNAME {
    WORD wUnitId;
    WORD wId;
    WORD wValue4;
    WORD wUnwritten;
    DWORD dwValue8;  // 8
    WORD wValue12;   // 12
    WORD wValue16;   // 14
    char szName[32]; // 16
};
static_assert(sizeof(MDPOSITIONNAME) == 48 && offsetof(MDPOSITIONNAME, szName) == 16);

// Item 27 info type 15: a staple position with its second name.
struct MDPOSITIONNAME2 {
    MDPOSITIONNAME first;
    char szName2[32]; // 48
};
static_assert(sizeof(MDPOSITIONNAME2) == 80 && offsetof(MDPOSITIONNAME2, szName2) == 48);

// Item 34 info type 3 and item 27 info type 6: an output tray or bin with its entry arrays.
struct MDOUTPUTTRAYINFO {
    WORD wUnitId; // item 27 only
    WORD wZero;
    WORD wId;         // 4
    WORD wKind;       // 6
    DWORD dwFlags;    // 8
    DWORD dwFinal[3]; // 12
    WORD wValue52;    // 24
    WORD wValue68;    // 26
    WORD wCountA;     // 28: at most 64
    WORD wCountB;     // 30: at most 16
    WORD wArrayA[64]; // 32: the first value of each entry
    WORD wArrayB[16]; // 160
};
static_assert(sizeof(MDOUTPUTTRAYINFO) == 192 && offsetof(MDOUTPUTTRAYINFO, wArrayA) == 32 &&
              offsetof(MDOUTPUTTRAYINFO, wArrayB) == 160);

// Item 34 info types 4 and 5, item 27 info types 7 and 8: one entry of a tray's or bin's entry
// array.
struct MDOUTPUTENTRY {
    WORD wUnitId; // item 27 only
    WORD wZero;
    WORD wId;          // 4: the tray or bin
    WORD wValue0;      // 6
    DWORD dwValues[3]; // 8
    DWORD dwUnwritten; // 20
};
static_assert(sizeof(MDOUTPUTENTRY) == 24 && offsetof(MDOUTPUTENTRY, dwValues) == 8);

// Item 34 info type 6 and item 27 info type 9: a tray's or bin's eight values.
struct MDOUTPUTVALUES {
    WORD wUnitId; // item 27; item 34 leaves it 0
    WORD wId;
    WORD wValue52;   // 4
    WORD wValue68;   // 6
    DWORD dwValue56; // 8
    DWORD dwValue60;
    DWORD dwValue64;
    DWORD dwValue72; // 20
    DWORD dwValue76;
    DWORD dwValue80;
};
static_assert(sizeof(MDOUTPUTVALUES) == 32 && offsetof(MDOUTPUTVALUES, dwValue72) == 20);

// Item 34 info type 7 and item 27 info type 14: a tray's or bin's name.
struct MDOUTPUTNAME {
    WORD wUnitId; // item 27 only
    WORD wZero;
    WORD wId;        // 4
    WORD wValue4;    // 6
    DWORD dwValue8;  // 8
    WORD wValue12;   // 12
    WORD wValue16;   // 14
    char szName[32]; // 16
};
static_assert(sizeof(MDOUTPUTNAME) == 48 && offsetof(MDOUTPUTNAME, szName) == 16);

// Item 27 info type 11: an output unit's values and text.
struct MDOUTPUTUNITTEXT {
    WORD wId;
    WORD wKind;
    DWORD dwValue24; // 4
    DWORD dwValue32; // 8
    WORD wValue36;   // 12
    WORD wValue40;   // 14
    char szText[32]; // 16
};
static_assert(sizeof(MDOUTPUTUNITTEXT) == 48 && offsetof(MDOUTPUTUNITTEXT, szText) == 16);

// Item 37 info type 2: one installable option.
struct MDINSTALLEDOPTION {
    WORD wKind;
    WORD wId;
    WORD wAmount; // 4
    WORD wZero;
    DWORD dwState; // 8
    DWORD dwZero;
};
static_assert(sizeof(MDINSTALLEDOPTION) == 16 && offsetof(MDINSTALLEDOPTION, dwState) == 8);
