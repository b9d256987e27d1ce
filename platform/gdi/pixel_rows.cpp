/*
 * Turns runs of source pixels into 3-byte destination pixels and paints solid rectangles straight
 * into a surface. MakeRowReader decides once per source which ReadKind suits the pixel size and
 * colour translation, and for indexed sources it translates the whole index range up front.
 * ReadRow then switches on that kind for each row and calls XLATEOBJ_iXlate per pixel only in the
 * Generic case. A reader borrows its surface and translation object, so both must outlive it, and
 * it must not be used if MakeRowReader returned false. FillPixels stands apart and expects a
 * colour already in device form.
 */
#include "pixel_rows.h"

#include <cstring>

#include "gdi_objects.h"

namespace gdi {
namespace {

void Put3(BYTE* p, ULONG c) {
    p[0] = static_cast<BYTE>(c);
    p[1] = static_cast<BYTE>(c >> 8);
    p[2] = static_cast<BYTE>(c >> 16);
}

bool IsRgbOrBgr(ULONG type) { return type == PAL_RGB || type == PAL_BGR; }

// Packed pixels start at the high end of the byte. At 1 bit, x = 10 is in byte 1, shifted right by
// 7 - 2 = 5; at 4 bits, an even x is the high nibble.
ULONG IndexAt(const BYTE* row, ULONG bpp, LONG x) {
    switch (bpp) {
        case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case 4: return (x & 1) != 0 ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
        default: return row[x];
    }
}

}  // namespace

bool MakeRowReader(RowReader* reader, const SURFOBJ* source, XLATEOBJ* pxlo) {
    if (!HasBits(source)) {
        return false;
    }
    reader->source = source;
    reader->pxlo = pxlo;
    reader->bpp = BitsPerPixel(source->iBitmapFormat);
    bool trivial = pxlo == nullptr || (pxlo->flXlate & XO_TRIVIAL) != 0;
    // Moving bytes can replace the translation only when it leaves channel values alone: no table,
    // and plain RGB or BGR on both sides. If the two orders match, even the swap is unnecessary.
    bool swap = !trivial && (pxlo->flXlate & XO_TABLE) == 0 && IsRgbOrBgr(pxlo->iSrcType) &&
                IsRgbOrBgr(pxlo->iDstType);
    bool sameOrder = swap && pxlo->iSrcType == pxlo->iDstType;
    switch (reader->bpp) {
        case 24:
            reader->kind = trivial || sameOrder ? ReadKind::Copy24
                           : swap               ? ReadKind::Swap24
                                                : ReadKind::Generic;
            return true;
        case 32:
            reader->kind = trivial || sameOrder ? ReadKind::Copy32
                           : swap               ? ReadKind::Swap32
                                                : ReadKind::Generic;
            return true;
        case 1:
        case 4:
        case 8:
            reader->kind = ReadKind::Table;
            // At most 256 entries, which is the size of the table. An index read at this depth
            // cannot go beyond the entries filled here.
            for (ULONG i = 0; i < (1u << reader->bpp); ++i) {
                Put3(reader->table[i], XLATEOBJ_iXlate(pxlo, i));
            }
            return true;
        case 16:
            reader->kind = ReadKind::Generic;
            return true;
        default:
            return false;
    }
}

void ReadRow(const RowReader& reader, LONG y, LONG x, LONG count, BYTE* out) {
    const BYTE* row = ScanLine(reader.source, y);
    switch (reader.kind) {
        case ReadKind::Copy24:
            // memmove allows out to overlap the pixels being read, as in a copy within one
            // surface.
            std::memmove(out, row + 3 * static_cast<LONG_PTR>(x), 3 * static_cast<size_t>(count));
            return;
        case ReadKind::Swap24: {
            const BYTE* p = row + 3 * static_cast<LONG_PTR>(x);
            for (LONG i = 0; i < count; ++i, p += 3, out += 3) {
                // All three bytes are read before the first is written, so a row can also be
                // swapped in place.
                BYTE b0 = p[0];
                BYTE b1 = p[1];
                BYTE b2 = p[2];
                out[0] = b2;
                out[1] = b1;
                out[2] = b0;
            }
            return;
        }
        case ReadKind::Copy32:
        case ReadKind::Swap32: {
            const BYTE* p = row + 4 * static_cast<LONG_PTR>(x);
            bool swap = reader.kind == ReadKind::Swap32;
            for (LONG i = 0; i < count; ++i, p += 4, out += 3) {
                out[0] = swap ? p[2] : p[0];
                out[1] = p[1];
                out[2] = swap ? p[0] : p[2];
            }
            return;
        }
        case ReadKind::Table:
            for (LONG i = 0; i < count; ++i, out += 3) {
                std::memcpy(out, reader.table[IndexAt(row, reader.bpp, x + i)], 3);
            }
            return;
        case ReadKind::Generic:
            for (LONG i = 0; i < count; ++i, out += 3) {
                ULONG value;
                LONG_PTR at = static_cast<LONG_PTR>(x) + i;
                if (reader.bpp == 16) {
                    value = row[2 * at] | (row[2 * at + 1] << 8);
                } else {
                    // At 32 bits the step is 4 bytes, but the fourth byte is left out of the value
                    // to translate.
                    const BYTE* p = row + at * (reader.bpp / 8);
                    value = p[0] | (p[1] << 8) | (p[2] << 16);
                }
                Put3(out, XLATEOBJ_iXlate(reader.pxlo, value));
            }
            return;
    }
}

// The rectangle must be ordered, as nothing is clipped here and the width is cast to size_t for
// memset, where a negative one would become huge.
void FillPixels(SURFOBJ* pso, const RECTL& rect, ULONG colour) {
    ULONG bpp = BitsPerPixel(pso->iBitmapFormat);
    LONG width = rect.right - rect.left;
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        BYTE* row = ScanLine(pso, y);
        switch (bpp) {
            case 24: {
                BYTE* p = row + 3 * static_cast<LONG_PTR>(rect.left);
                BYTE c0 = static_cast<BYTE>(colour);
                BYTE c1 = static_cast<BYTE>(colour >> 8);
                BYTE c2 = static_cast<BYTE>(colour >> 16);
                // Black, white and the greys have three equal bytes, so one memset covers the
                // whole run.
                if (c0 == c1 && c1 == c2) {
                    std::memset(p, c0, 3 * static_cast<size_t>(width));
                } else {
                    for (LONG i = 0; i < width; ++i, p += 3) {
                        p[0] = c0;
                        p[1] = c1;
                        p[2] = c2;
                    }
                }
                break;
            }
            case 32:
                for (LONG x = rect.left; x < rect.right; ++x) {
                    std::memcpy(row + 4 * static_cast<LONG_PTR>(x), &colour, 4);
                }
                break;
            case 16:
                for (LONG x = rect.left; x < rect.right; ++x) {
                    row[2 * x] = static_cast<BYTE>(colour);
                    row[2 * x + 1] = static_cast<BYTE>(colour >> 8);
                }
                break;
            case 8:
                std::memset(row + rect.left, static_cast<BYTE>(colour), static_cast<size_t>(width));
                break;
            case 4:
                for (LONG x = rect.left; x < rect.right; ++x) {
                    BYTE& b = row[x >> 1];
                    // Two pixels share the byte, so the neighbour's nibble is kept.
                    b = (x & 1) != 0 ? static_cast<BYTE>((b & 0xF0) | (colour & 0x0F))
                                     : static_cast<BYTE>((b & 0x0F) | ((colour & 0x0F) << 4));
                }
                break;
            case 1:
                for (LONG x = rect.left; x < rect.right; ++x) {
                    // 0x80 is the leftmost pixel of a byte; x = 10 gives 0x80 >> 2 = 0x20 in byte
                    // 1.
                    BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
                    row[x >> 3] = (colour & 1) != 0 ? static_cast<BYTE>(row[x >> 3] | bit)
                                                    : static_cast<BYTE>(row[x >> 3] & ~bit);
                }
                break;
            default:
                return;
        }
    }
}

}  // namespace gdi
