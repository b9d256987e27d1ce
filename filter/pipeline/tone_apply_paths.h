// The per-pixel loops of the tone-curve stage. Both lookups of a component are folded into one
// table per component before a raster is mapped (table[1 + b][table[0][v]] for every v), so a
// byte costs one lookup. Several loops do that mapping; all give the same bytes, and the tests
// run each of them that the machine supports.
#pragma once

#include "platform/win_types.h"

struct TONE_TABLE;

struct TONE_COMPONENT_TABLES {
    BYTE component[3][256];
};

// table[1 + b][table[0][v]] for b = 0 .. 2, from the master table `firstTable` and the three
// component tables that follow it.
void ToneCombineTables(const TONE_TABLE* firstTable, TONE_COMPONENT_TABLES* combined);

// Portable loop, a dot at a time.
void ToneApplyCombinedPortable(const TONE_COMPONENT_TABLES* combined, const BYTE* source,
                               BYTE* destination, SIZE_T pixels);

// 64 dots (192 bytes) per step with 512-bit byte permutes; only where the processor has them.
bool ToneWideLookupSupported();
void ToneApplyCombinedWide(const TONE_COMPONENT_TABLES* combined, const BYTE* source,
                           BYTE* destination, SIZE_T pixels);

// The fastest loop the processor supports.
void ToneApplyCombined(const TONE_COMPONENT_TABLES* combined, const BYTE* source,
                       BYTE* destination, SIZE_T pixels);
