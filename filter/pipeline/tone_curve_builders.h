// Table builders of the tone curves: how points, free-hand strokes and gammas become the
// 256-entry tables that a tone curve record stores. Used by the tone-curve editor and the
// curve setting files. The record-level functions take a tone curve record (1712 bytes, see
// parameter_block.h) and a channel 0 .. 4; the table-level ones work on a bare 256-byte table.
//
// Records may come from a file or another process, so nothing here trusts them: a channel
// whose point count is outside 0 .. 20, whose points leave 0 .. 255 or whose inputs do not
// rise strictly keeps its table unchanged instead of being evaluated.
#pragma once

#include "platform/win_types.h"

// ---- Bare tables ---------------------------------------------------------------------------
// Point reflection, which turns a table between light and ink orientation:
// entry i becomes 255 - old entry (255 - i).
void ToneTableReflect(BYTE* table);

// The table through `count` points (x rising strictly, x and y in 0 .. 255):
// fewer than two points leave the table unchanged, two give the straight line, three to
// twenty the natural cubic spline; outside the first and last x the end values hold.
// Returns false, table unchanged, when the points are unusable (see above).
bool ToneTableFromPoints(BYTE* table, const int* x, const int* y, DWORD count);

// One segment of a free-hand stroke, from the pen's previous to its current position
// (curve coordinates). Entries outside 0 .. 255 are skipped.
void ToneTableStroke(BYTE* table, int previousX, int previousY, int currentX, int currentY);

// entry i = pow(i / 255, gamma) x 255 + 0.5, truncated and limited to 0 .. 255; stored
// point-reflected when `polarity` is ink (2). A gamma of 0 or below (or not a number) is not
// a curve: every entry is limited to 255, as pow gives 1 or more there.
void ToneTableGamma(BYTE* table, double gamma, SHORT polarity);

// The stored form of a gamma typed as text: (g + 0.005) x 100 truncated toward zero,
// limited to the 16-bit field.
SHORT ToneGammaX100FromValue(double gamma);

// ---- Channels of a tone curve record ---------------------------------------------------------
// Recomputes the channel's table from its points (the editor's "show channel").
bool ToneChannelFromPoints(BYTE* record, DWORD channel);

// A stroke segment into the channel's table.
void ToneChannelStroke(BYTE* record, DWORD channel, int previousX, int previousY, int currentX, int currentY);

// A gamma typed in the editor: gamma_x100 from the text value, the table from the value itself
// (so 2.236 stores 224 hundredths but builds the table from 2.236), reflected for ink polarity.
void ToneChannelSetGammaValue(BYTE* record, DWORD channel, double gamma);

// The table rebuilt from the stored gamma_x100 (g = gamma_x100 x 0.01), as a change of type
// or a settings file does it.
void ToneChannelGammaFromStored(BYTE* record, DWORD channel);

// The editor's change of a channel's type (kCurveTypePoints, kCurveTypeFreeHand,
// kCurveTypeGamma). The same type again, or an unknown type, changes nothing.
// to points: 16 points at x = 17 j on the current table, then the table from the points;
// to free-hand: point count 0, the table kept; to gamma: point count 0, the stored gamma's table.
void ToneChannelSetType(BYTE* record, DWORD channel, SHORT type);

// The editor's flip between light and ink orientation: polarity 2 becomes 1, anything else 2;
// points channels are mirrored and recomputed, other channels point-reflected. The curve acts
// on the print as before.
void ToneCurveFlipOrientation(BYTE* record);
