// Scaled copies. Each axis has its own tap table (resample_axis.cpp); a destination pixel is
// the vertical combination of horizontally filtered source rows. Filtered rows are kept in a
// small ring, so every source row is read and filtered once per clip part.
#include <cstring>

#include "clip_regions.h"
#include "gdi_objects.h"
#include "pixel_rows.h"
#include "resample_axis.h"

using namespace gdi;

namespace {

// Scales a source rectangle onto a 24-bit destination surface, one clip part at a time.
// EngStretchBlt checks its arguments first, ends early with TRUE when nothing would be drawn, and
// copies rows directly when the request is an unmirrored same-size one inside the source.
// Otherwise it builds both tap tables before sizing the scratch block, because the sizes come from
// their maxTaps, minSource and maxSource. StretchPart then runs once per clip part and reuses that
// block, so nothing cached for one part may carry over to the next. Failures set the last error
// and return FALSE.
BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Bounds both rectangles so that the 64-bit products in BuildResampleAxis cannot overflow: (2 * li
// + 1) * s stays below 2^57.
constexpr LONG kMaxLength = 1 << 28;

// Horizontal pass: 8-bit channels times 14-bit weights, kept as 16 bits (value x 256) for the
// vertical pass; the vertical pass then rounds once to 8 bits.
constexpr int kHorizontalShift = kWeightBits - 8;
// Removes the 14 weight bits and the extra factor of 256 in one shift of 22.
constexpr int kVerticalShift = kWeightBits + 8;

// Draws one clip part. `memory` holds the source row, the filtered-row ring and the
// accumulator, sized by the caller for the widest part.
void StretchPart(SURFOBJ* dest, const RowReader& reader, const ResampleAxis& ax,
                 const ResampleAxis& ay, const RECTL& r, LONG destLeft, LONG destTop,
                 BYTE* sourceRow, USHORT* ring, LONG* ringTags, LONG ringSlots, ULONG* acc) {
    const LONG width = r.right - r.left;
    // Tap entry of the part's left edge. With destLeft 10, ax.first 10 and r.left 25, the part
    // starts at entry 5.
    const LONG c0 = r.left - destLeft - ax.first;
    // Narrows the read to the source columns this part uses. The span lies within
    // ax.minSource..ax.maxSource, which is what sourceRow was sized for.
    LONG xmin = 0x7FFFFFFF;
    LONG xmax = -1;
    for (LONG c = c0; c < c0 + width; ++c) {
        for (LONG t = ax.start[c]; t < ax.start[c + 1]; ++t) {
            xmin = ax.index[t] < xmin ? ax.index[t] : xmin;
            xmax = ax.index[t] > xmax ? ax.index[t] : xmax;
        }
    }
    // Ring rows are laid out for this part's width and columns, so rows left by an earlier part
    // are unusable. The tag must be -1, since 0 is a real source row.
    for (LONG s = 0; s < ringSlots; ++s) {
        ringTags[s] = -1;
    }
    // Returns the filtered form of a source row, reading it only when its slot holds another row.
    // The pointer stays good until a different row mapping to the same slot is requested.
    auto filtered = [&](LONG sourceY) -> const USHORT* {
        LONG slot = sourceY % ringSlots;
        USHORT* out = ring + static_cast<size_t>(slot) * width * 3;
        if (ringTags[slot] == sourceY) {
            return out;
        }
        ReadRow(reader, sourceY, xmin, xmax - xmin + 1, sourceRow);
        // Weights sum to 16384, so white gives (255 * 16384 + 32) >> 6 = 65280, which still fits a
        // USHORT. Channels 10 and 20 weighted 12288 and 4096 give 3200, that is 12.5 * 256.
        constexpr ULONG half = 1u << (kHorizontalShift - 1);
        for (LONG c = 0; c < width; ++c) {
            LONG from = ax.start[c0 + c];
            LONG to = ax.start[c0 + c + 1];
            // sourceRow begins at column xmin, hence the subtraction. The first tap needs no check
            // because every destination pixel has at least one.
            const BYTE* p = sourceRow + 3 * static_cast<size_t>(ax.index[from] - xmin);
            ULONG w = ax.weight[from];
            ULONG s0 = w * p[0], s1 = w * p[1], s2 = w * p[2];
            for (LONG t = from + 1; t < to; ++t) {
                p = sourceRow + 3 * static_cast<size_t>(ax.index[t] - xmin);
                w = ax.weight[t];
                s0 += w * p[0];
                s1 += w * p[1];
                s2 += w * p[2];
            }
            out[3 * c] = static_cast<USHORT>((s0 + half) >> kHorizontalShift);
            out[3 * c + 1] = static_cast<USHORT>((s1 + half) >> kHorizontalShift);
            out[3 * c + 2] = static_cast<USHORT>((s2 + half) >> kHorizontalShift);
        }
        ringTags[slot] = sourceY;
        return out;
    };
    for (LONG y = r.top; y < r.bottom; ++y) {
        LONG row = y - destTop - ay.first;
        BYTE* out = ScanLine(dest, y) + 3 * static_cast<LONG_PTR>(r.left);
        LONG from = ay.start[row];
        LONG to = ay.start[row + 1];
        // A lone tap carries the full weight kWeightOne, so no multiplication is needed: 65280
        // becomes (65280 + 128) >> 8 = 255.
        if (to - from == 1) {
            // One source row: the filtered values only need rounding.
            const USHORT* h = filtered(ay.index[from]);
            for (LONG i = 0; i < 3 * width; ++i) {
                out[i] = static_cast<BYTE>((h[i] + 128u) >> 8);
            }
            continue;
        }
        constexpr ULONG half = 1u << (kVerticalShift - 1);
        if (to - from == 2) {
            // The common case of enlarging: two rows, combined straight into the destination.
            const USHORT* h0 = filtered(ay.index[from]);
            // This call must not overwrite the row behind h0. Two taps are neighbouring rows, or
            // the same row after clamping, and the ring then has at least three slots, so
            // different rows never share one.
            const USHORT* h1 = filtered(ay.index[from + 1]);
            ULONG w0 = ay.weight[from];
            ULONG w1 = ay.weight[from + 1];
            for (LONG i = 0; i < 3 * width; ++i) {
                // The largest sum, 65280 * 16384 + half, is 1071644672 and fits in 32 bits; the
                // same bound holds for acc below.
                out[i] = static_cast<BYTE>((w0 * h0[i] + w1 * h1[i] + half) >> kVerticalShift);
            }
            continue;
        }
        std::memset(acc, 0, 3 * static_cast<size_t>(width) * sizeof(ULONG));
        for (LONG t = from; t < to; ++t) {
            // Each row is added to acc before the next is requested, so a reused slot can cost a
            // second read but cannot spoil the sum.
            const USHORT* h = filtered(ay.index[t]);
            ULONG w = ay.weight[t];
            for (LONG i = 0; i < 3 * width; ++i) {
                acc[i] += w * h[i];
            }
        }
        for (LONG i = 0; i < 3 * width; ++i) {
            out[i] = static_cast<BYTE>((acc[i] + half) >> kVerticalShift);
        }
    }
}

}  // namespace

PLATFORM_API BOOL APIENTRY EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                         CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                         POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                         POINTL* pptlMask, ULONG iMode) {
    if (!HasBits(psoDest) || prclDest == nullptr || prclSrc == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (iMode < BLACKONWHITE || iMode > HALFTONE) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // A mask or another destination format gets its own error code, separate from malformed
    // arguments.
    if (psoMask != nullptr || psoDest->iBitmapFormat != BMF_24BPP) {
        return Fail(ERROR_NOT_SUPPORTED);
    }
    RowReader reader;
    if (!MakeRowReader(&reader, psoSrc, pxlo)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const RECTL& rawDest = *prclDest;
    const RECTL& rawSource = *prclSrc;
    // Only a difference in direction mirrors: if both rectangles run backwards on an axis, the two
    // reversals cancel out.
    bool mirrorX = (rawDest.right < rawDest.left) != (rawSource.right < rawSource.left);
    bool mirrorY = (rawDest.bottom < rawDest.top) != (rawSource.bottom < rawSource.top);
    RECTL D = Ordered(rawDest);
    RECTL S = Ordered(rawSource);
    // Widened before subtracting, because the distance between two LONG coordinates may not fit in
    // a LONG.
    LONGLONG dw = static_cast<LONGLONG>(D.right) - D.left;
    LONGLONG dh = static_cast<LONGLONG>(D.bottom) - D.top;
    LONGLONG sw = static_cast<LONGLONG>(S.right) - S.left;
    LONGLONG sh = static_cast<LONGLONG>(S.bottom) - S.top;
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0) {
        return TRUE;
    }
    if (dw > kMaxLength || dh > kMaxLength || sw > kMaxLength || sh > kMaxLength) {
        return Fail(ERROR_INVALID_PARAMETER);
    }

    RECTL parts[GDI_CLIP_MAX_RECTS];
    LONG n = ClipParts(pco, Intersect(D, Bounds(psoDest)), parts);
    // A negative count is an error, while zero means nothing is visible and counts as success with
    // the surface untouched.
    if (n < 0) {
        return Fail(ERROR_NOT_SUPPORTED);
    }
    if (n == 0) {
        return TRUE;
    }
    // Bounding box of all parts. The tap tables cover just this box and are shared by the parts,
    // while the widest part sizes the ring and accumulator.
    RECTL all = parts[0];
    LONG widest = 0;
    for (LONG i = 0; i < n; ++i) {
        all = RECTL{all.left < parts[i].left ? all.left : parts[i].left,
                    all.top < parts[i].top ? all.top : parts[i].top,
                    all.right > parts[i].right ? all.right : parts[i].right,
                    all.bottom > parts[i].bottom ? all.bottom : parts[i].bottom};
        widest = parts[i].right - parts[i].left > widest ? parts[i].right - parts[i].left : widest;
    }

    // Same size both ways, not mirrored, all inside the source: every mode is a plain copy.
    RECTL sourceBounds{0, 0, psoSrc->sizlBitmap.cx, psoSrc->sizlBitmap.cy};
    // The direct copy bypasses the tap tables and with them the clamping to the surface edge, so S
    // must lie wholly inside the source.
    RECTL inside = Intersect(S, sourceBounds);
    if (dw == sw && dh == sh && !mirrorX && !mirrorY && inside.left == S.left &&
        inside.top == S.top && inside.right == S.right && inside.bottom == S.bottom) {
        for (LONG i = 0; i < n; ++i) {
            const RECTL& r = parts[i];
            for (LONG y = r.top; y < r.bottom; ++y) {
                // Shifts destination coordinates to source ones: with D.top 100 and S.top 20, row
                // 105 reads source row 25.
                ReadRow(reader, y - D.top + S.top, r.left - D.left + S.left, r.right - r.left,
                        ScanLine(psoDest, y) + 3 * static_cast<LONG_PTR>(r.left));
            }
        }
        // Marks the surface as changed; paths that draw nothing leave the counter alone.
        ++psoDest->iUniq;
        return TRUE;
    }

    // Every mode other than HALFTONE picks single source pixels.
    ResampleKind kind = iMode == HALFTONE ? ResampleKind::Halftone : ResampleKind::Nearest;
    ResampleAxis ax, ay;
    if (!BuildResampleAxis(&ax, kind, static_cast<LONG>(dw), S.left, static_cast<LONG>(sw),
                           psoSrc->sizlBitmap.cx, mirrorX, all.left - D.left,
                           all.right - all.left)) {
        // BuildResampleAxis has already set the last error.
        return FALSE;
    }
    if (!BuildResampleAxis(&ay, kind, static_cast<LONG>(dh), S.top, static_cast<LONG>(sh),
                           psoSrc->sizlBitmap.cy, mirrorY, all.top - D.top,
                           all.bottom - all.top)) {
        FreeResampleAxis(&ax);
        return FALSE;
    }
    // One slot more than the most taps of any row, so consecutive rows of one destination row
    // occupy different slots.
    LONG ringSlots = ay.maxTaps + 1;
    SIZE_T sourceBytes = 3 * static_cast<SIZE_T>(ax.maxSource - ax.minSource + 1) + 8;
    SIZE_T ringBytes = static_cast<SIZE_T>(ringSlots) * widest * 3 * sizeof(USHORT);
    SIZE_T tagBytes = static_cast<SIZE_T>(ringSlots) * sizeof(LONG);
    SIZE_T accBytes = 3 * static_cast<SIZE_T>(widest) * sizeof(ULONG);
    // Each piece starts on an 8-byte boundary.
    auto rounded = [](SIZE_T bytes) { return (bytes + 7) & ~static_cast<SIZE_T>(7); };
    sourceBytes = rounded(sourceBytes);
    ringBytes = rounded(ringBytes);
    accBytes = rounded(accBytes);
    // The tags come last, so their size needs no rounding.
    HGLOBAL memory = GlobalAlloc(GPTR, sourceBytes + ringBytes + accBytes + tagBytes);
    if (memory == nullptr) {
        FreeResampleAxis(&ax);
        FreeResampleAxis(&ay);
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    auto* base = static_cast<BYTE*>(memory);
    auto* sourceRow = base;
    auto* ring = reinterpret_cast<USHORT*>(base + sourceBytes);
    auto* acc = reinterpret_cast<ULONG*>(base + sourceBytes + ringBytes);
    auto* tags = reinterpret_cast<LONG*>(base + sourceBytes + ringBytes + accBytes);
    for (LONG i = 0; i < n; ++i) {
        StretchPart(psoDest, reader, ax, ay, parts[i], D.left, D.top, sourceRow, ring, tags,
                    ringSlots, acc);
    }
    GlobalFree(memory);
    FreeResampleAxis(&ax);
    FreeResampleAxis(&ay);
    ++psoDest->iUniq;
    return TRUE;
}
