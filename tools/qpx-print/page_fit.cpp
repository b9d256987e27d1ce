/*
 * Compares the two aspects by cross-multiplying, then scales one side and centres it, on the page
 * for fit or in the picture for fill.
 */
#include "tools/qpx-print/page_fit.h"

namespace {

// round(a x b / c) for positive values, at least 1.
int32_t ScaledRound(int64_t a, int64_t b, int64_t c) {
    // Adding half the divisor before dividing rounds to nearest: 3 x 5 / 2 gives (30 + 2) / 4 = 8.
    int64_t v = (2 * a * b + c) / (2 * c);
    return static_cast<int32_t>(v < 1 ? 1 : v);
}

// `length` centred within [0, room).
void Centre(int32_t length, int32_t room, int32_t* low, int32_t* high) {
    *low = (room - length) / 2;
    *high = *low + length;
}

}  // namespace

PicturePlacement PlacePicture(int32_t pictureWidth, int32_t pictureHeight, int32_t pageWidth,
                              int32_t pageHeight, ImagePlacement placement) {
    PicturePlacement p{};
    const int64_t pw = pictureWidth, ph = pictureHeight, gw = pageWidth, gh = pageHeight;
    // The picture is relatively wider than the page when pw / ph > gw / gh.
    const bool wider = pw * gh > ph * gw;
    if (placement == ImagePlacement::kFit) {
        p.source = {0, 0, pictureWidth, pictureHeight};
        if (wider) {
            p.dest.left = 0;
            p.dest.right = pageWidth;
            Centre(ScaledRound(ph, gw, pw), pageHeight, &p.dest.top, &p.dest.bottom);
        } else {
            p.dest.top = 0;
            p.dest.bottom = pageHeight;
            // A 3000 x 2000 picture on an 1800 x 1000 page becomes 1500 wide, from 150 to 1650.
            Centre(ScaledRound(pw, gh, ph), pageWidth, &p.dest.left, &p.dest.right);
        }
        return p;
    }
    p.dest = {0, 0, pageWidth, pageHeight};
    if (wider) {
        p.source.top = 0;
        p.source.bottom = pictureHeight;
        Centre(ScaledRound(ph, gw, gh), pictureWidth, &p.source.left, &p.source.right);
    } else {
        p.source.left = 0;
        p.source.right = pictureWidth;
        // The same sizes filled keep 1667 of 2000 rows, 166 to 1833; the odd row left over is cut
        // at the bottom.
        Centre(ScaledRound(pw, gh, gw), pictureHeight, &p.source.top, &p.source.bottom);
    }
    return p;
}
