// What the tests expect of the graphics driver, written down from the printer's rules and not
// from the driver's code: the paper table, a test picture, the placement of a rendered page on the
// paper's canvas and the raster orders.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/win_types.h"

namespace reference {

struct Paper {
    LONG code;
    const char* name;
    LONG tenthWidth, tenthLength;  // 0.1 mm
    LONG dotsWidth, dotsLength;    // the canvas
    // The page bitmap, portrait, at 25, 50, 75, 100, 200 and 400 %.
    LONG bitmap[6][2];
    BYTE header[7];  // bytes 9..15 of the page header
    bool quarterTurned;  // raster lines are canvas columns read bottom to top
};

inline constexpr LONG kZooms[6] = {25, 50, 75, 100, 200, 400};

inline constexpr Paper kPapers[5] = {
    {277, "3.5x5", 921, 1311, 1088, 1548,
     {{272, 387}, {544, 774}, {816, 1161}, {1088, 1548}, {2176, 3096}, {4352, 6192}},
     {0x06, 0x0C, 0x04, 0x40, 0x01, 0x00, 0x00}, true},
    {276, "4x6", 1050, 1561, 1240, 1844,
     {{310, 461}, {620, 922}, {930, 1383}, {1240, 1844}, {2480, 3688}, {4960, 7376}},
     {0x07, 0x34, 0x04, 0xD8, 0x00, 0x00, 0x00}, true},
    {278, "5x7", 1311, 1812, 1548, 2140,
     {{387, 535}, {774, 1070}, {1161, 1605}, {1548, 2140}, {3096, 4280}, {6192, 8560}},
     {0x06, 0x0C, 0x08, 0x5C, 0x03, 0x00, 0x00}, false},
    {280, "6x9", 1561, 2320, 1844, 2740,
     {{461, 685}, {922, 1370}, {1383, 2055}, {1844, 2740}, {3688, 5480}, {7376, 10960}},
     {0x07, 0x34, 0x0A, 0xB4, 0x05, 0x00, 0x00}, false},
    {282, "sticker", 925, 1461, 1092, 1726,
     {{273, 431}, {546, 863}, {819, 1294}, {1092, 1726}, {2184, 3452}, {4368, 6904}},
     {0x06, 0xBE, 0x04, 0x44, 0x00, 0x00, 0x03}, true},
};

inline const Paper& PaperOf(LONG code) {
    for (const Paper& p : kPapers) {
        if (p.code == code) return p;
    }
    return kPapers[0];
}

inline int ZoomIndex(LONG zoom) {
    for (int i = 0; i < 6; ++i) {
        if (kZooms[i] == zoom) return i;
    }
    return -1;
}

// The page bitmap of a paper at one of the tabled zooms; landscape lies on its side.
inline void BitmapSize(const Paper& p, LONG zoom, bool landscape, LONG* w, LONG* h) {
    const int z = ZoomIndex(zoom);
    *w = p.bitmap[z][landscape ? 1 : 0];
    *h = p.bitmap[z][landscape ? 0 : 1];
}

// A picture in which every pixel differs from its neighbours, so that a pixel taken from the
// wrong place shows.
inline void TestPixel(LONG x, LONG y, BYTE out[3]) {
    uint32_t v = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u;
    v ^= v >> 15;
    v *= 0x2C1B3C6Du;
    v ^= v >> 12;
    out[0] = static_cast<BYTE>(v);
    out[1] = static_cast<BYTE>(v >> 8);
    out[2] = static_cast<BYTE>(v >> 16);
}

inline LONG Half(LONG n) { return (n + 1) / 2; }

struct Offsets {
    LONG x, y;
};

// Centred below 100 %, the middle cropped above, at the corner at 100 %. SW x SH are the source
// lines: bitmap rows of a portrait page, bitmap columns of a landscape one.
inline Offsets PlacementOffsets(LONG zoom, LONG wt, LONG ht, LONG sw, LONG sh) {
    if (zoom < 100 && wt >= sw && ht >= sh) return {Half(wt) - Half(sw), Half(ht) - Half(sh)};
    if (zoom > 100 && sw >= wt && sh >= ht) return {Half(sw) - Half(wt), Half(sh) - Half(ht)};
    return {0, 0};
}

// The canvas (wt x ht, RGB rows) a page of wb x hb pixels gives, the page pixel at (x, y) being
// pagePixel(x, y). Source line j, pixel i is page pixel (i, j) of a portrait page and
// (wb - 1 - j, i) of a landscape one (turned a quarter turn anticlockwise).
template <typename PagePixel>
std::vector<BYTE> ExpectedCanvas(LONG wt, LONG ht, LONG wb, LONG hb, LONG zoom, bool landscape,
                                 PagePixel pagePixel) {
    std::vector<BYTE> canvas(static_cast<size_t>(wt) * ht * 3, 0xFF);
    const LONG sw = landscape ? hb : wb;
    const LONG sh = landscape ? wb : hb;
    const Offsets o = PlacementOffsets(zoom, wt, ht, sw, sh);
    auto put = [&](LONG row, LONG col, LONG j, LONG i) {
        BYTE px[3];
        if (landscape) {
            pagePixel(wb - 1 - j, i, px);
        } else {
            pagePixel(i, j, px);
        }
        std::memcpy(&canvas[(static_cast<size_t>(row) * wt + col) * 3], px, 3);
    };
    if (zoom <= 100) {
        for (LONG j = 0; j < sh && o.y + j < ht; ++j) {
            for (LONG i = 0; i < sw && o.x + i < wt; ++i) put(o.y + j, o.x + i, j, i);
        }
    } else {
        for (LONG j = 0; j < ht && o.y + j < sh; ++j) {
            for (LONG i = 0; i < wt && o.x + i < sw; ++i) put(j, i, o.y + j, o.x + i);
        }
    }
    return canvas;
}

// The raster of a canvas: for the quarter-turned papers a line per column, left first, bottom to
// top; otherwise a line per row, top first left to right (portrait) or bottom first right to
// left (landscape).
inline std::vector<BYTE> ExpectedRaster(const std::vector<BYTE>& canvas, LONG w, LONG h,
                                        bool quarterTurned, bool landscape) {
    std::vector<BYTE> out;
    out.reserve(canvas.size());
    auto pixel = [&](LONG x, LONG y) { return &canvas[(static_cast<size_t>(y) * w + x) * 3]; };
    if (quarterTurned) {
        for (LONG x = 0; x < w; ++x) {
            for (LONG y = h - 1; y >= 0; --y) out.insert(out.end(), pixel(x, y), pixel(x, y) + 3);
        }
    } else if (!landscape) {
        out = canvas;
    } else {
        for (LONG y = h - 1; y >= 0; --y) {
            for (LONG x = w - 1; x >= 0; --x) out.insert(out.end(), pixel(x, y), pixel(x, y) + 3);
        }
    }
    return out;
}

inline void PackedCopies(LONG copies, BYTE out[2]) {
    const unsigned n = static_cast<unsigned>(copies) & 0xFFFF;
    out[0] = static_cast<BYTE>(((n / 1000) % 10) << 4 | ((n / 100) % 10));
    out[1] = static_cast<BYTE>(((n / 10) % 10) << 4 | (n % 10));
}

// The 16-byte page header of a paper with a copy count.
inline std::vector<BYTE> ExpectedHeader(const Paper& p, LONG copies) {
    std::vector<BYTE> h = {0x1B, 'Q', 'P', 'X', 0x0A, 0x00, 0x01, 0, 0};
    PackedCopies(copies, &h[7]);
    h.insert(h.end(), p.header, p.header + 7);
    return h;
}

inline void PutLe32(std::vector<BYTE>& out, LONG v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(static_cast<uint32_t>(v) >> (8 * i)));
}

}  // namespace reference
