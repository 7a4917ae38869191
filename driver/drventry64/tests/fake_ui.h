// The control block of the tests' own UI module: what it answers and what it was asked.
#pragma once

#include "platform/base/types.h"

struct FakeUiControl {
    DWORD reviseResult;      // answer of uiReviseDevmodeEx
    DWORD fillFields;        // dmFields the defaults set
    DWORD caps1, optionCaps; // private words at 12 and 28 the defaults set
    WORD rotate;             // private word at 62 the defaults set
    DWORD answeredMask;      // capability bits the record answers
    DWORD record[12];        // the record's values, duplex .. maximum extent
    int fontByte;            // type 11's first byte; -1: the list fails
    bool listsFail;          // every list's size query fails, reporting `failCount`
    DWORD failCount;
    bool personalityReadable;
    BOOL devQueryAnswer = TRUE;
    BOOL propPageAnswer;
    short paperWidth, paperLength; // the defaults' paper size, when not 0
    char16_t formName[32];         // the defaults' form name
    short fillSource;              // the defaults' paper source
    short mergeSource;             // the source a merge leaves, when not 0
    // What the module saw.
    int enumCalls;
    int reviseCalls;
    DWORD lastReviseMode;
    short queriedQuality; // dmPrintQuality of the devmode uiDevQueryPrintEx was given
    const void* queriedDevmode;
    int documentEvents;
    int documentEventCodes[32]; // the first 32 events, in order
    int printerEvents;
    int lastPrinterEvent;
    int propPageCalls;
    BYTE propPageRequest[112]; // the last request MFCPropPage was handed
};

using PFN_fakeUiControl = FakeUiControl* (*)();
