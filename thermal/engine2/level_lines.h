// Between the input line and the planes' level lines, and between the level lines and the output
// words: plane k takes byte 2 - k of every dot and gives word 2 - k.
#pragma once

#include "thermal/engine2/engine_record.h"
#include "thermal/engine2/vector_build.h"

namespace calorix2 {

// level[k][j] = levelOfByte[k][byte (2 - k) of dot j].
void LookUpLevels(const WORD (*levelOfByte)[kToneEntries], const BYTE* input, int dots,
                  WORD (*level)[kMaxDotsPerLine]);

// Word (2 - k) of dot j = 511 - (level[k][j] mod 512).
void WriteOutputWords(const WORD (*level)[kMaxDotsPerLine], int dots, WORD* output, VectorUnit unit);

}  // namespace calorix2
