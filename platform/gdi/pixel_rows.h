// Reading and writing scan lines: source pixels of any plain format translated into the
// 3-byte pixels of a 24-bit destination, and solid fills of any format.
#pragma once

#include "platform/winddi.h"

namespace gdi {

inline bool HasBits(const SURFOBJ* pso) {
    return pso != nullptr && pso->iType == STYPE_BITMAP && pso->pvScan0 != nullptr;
}

inline BYTE* ScanLine(const SURFOBJ* pso, LONG y) {
    return static_cast<BYTE*>(pso->pvScan0) + static_cast<LONG_PTR>(y) * pso->lDelta;
}

inline RECTL Bounds(const SURFOBJ* pso) {
    return RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
}

enum class ReadKind { Copy24, Swap24, Copy32, Swap32, Table, Generic };

struct RowReader {
    const SURFOBJ* source;
    XLATEOBJ* pxlo;
    ULONG bpp;
    ReadKind kind;
    BYTE table[256][3];  // device pixels of an indexed source
};

// False when the source has no pixels this engine can read.
bool MakeRowReader(RowReader* reader, const SURFOBJ* source, XLATEOBJ* pxlo);
// `count` pixels of source row y from column x on (all inside the surface), as 3-byte
// destination pixels at `out`.
void ReadRow(const RowReader& reader, LONG y, LONG x, LONG count, BYTE* out);
// A source copy is a plain byte copy: same format, no translation.
inline bool IsPlainCopy(const RowReader& reader) { return reader.kind == ReadKind::Copy24; }

// Sets the pixels of `rect` (inside the surface) to the device colour.
void FillPixels(SURFOBJ* pso, const RECTL& rect, ULONG colour);

}  // namespace gdi
