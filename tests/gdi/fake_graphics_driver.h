// Controls and call log of the test-only graphics driver FakeGr (fake_graphics_driver.cpp):
// a driver of our own that renders a page into its own page image, whole or in horizontal
// bands, and records each DDI call it receives.
#pragma once

#include "platform/winddi.h"

struct FAKE_GR_CONFIG {
    LONG pageWidth;
    LONG pageHeight;
    LONG bandRows;        // 0: one surface for the whole page; else bands of this many rows
    FLONG hooks;          // passed to EngAssociateSurface
    BOOL refuseEnable;    // DrvEnableDriver returns FALSE
    BOOL failStretch;     // DrvStretchBlt returns FALSE without drawing
};

struct FAKE_GR_CALL {
    char name[24];        // "DrvStretchBlt", "DrvNextBand", ...
    RECTL dest;           // drawing calls: the destination rectangle as received
    RECTL clipBounds;     // drawing calls: pco->rclBounds
    BYTE clipComplexity;  // drawing calls: pco->iDComplexity
    POINTL origin;        // DrvStartBanding / DrvNextBand: the origin returned to GDI
};

using PFN_FakeGrConfigure = void (*)(const FAKE_GR_CONFIG* config);
using PFN_FakeGrCallCount = ULONG (*)();
using PFN_FakeGrCall = BOOL (*)(ULONG index, FAKE_GR_CALL* call);
using PFN_FakeGrClearLog = void (*)();
// The page image of the last page sent: 24-bit, device order, rows of width x 3 bytes.
using PFN_FakeGrPage = const BYTE* (*)(LONG* width, LONG* height);
