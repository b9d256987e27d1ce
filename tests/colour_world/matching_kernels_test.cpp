// The matching kernels: the documented node picks and rounding, every kernel (the fast ones the
// exports run and the plain ones) against the per-pixel formula on random, flat and smooth
// images with odd widths and padded rows, in-place rules and refused maps.
#include <gtest/gtest.h>

#include <algorithm>

#include "world_fixture.h"

namespace {

using namespace world_test;

// Runs images through the matching kernels and compares each result with ReferencePixel, the
// formula applied to one pixel at a time. CheckPixelMap and CheckPlaneMap build a source image by
// kind and layout, convert it through the export or by calling the plain kernel directly, then
// check pixels and the bytes that must stay untouched. The remaining tests go through the exports
// alone: exact grid nodes, rounding, refused maps and conversion in place. All worlds come from
// RandomWorld with fixed seeds.
enum ImageKind { kRandomImage, kFlatImage, kSmoothImage };

// Pixel i of row y of an image kind: random bytes, long runs of few colours, or a gradient with
// a little noise (neighbours close but rarely equal).
void FillPixel(ImageKind kind, int components, int x, int y, std::mt19937& random, BYTE* p) {
    for (int k = 0; k < components; ++k) {
        switch (kind) {
        // One draw per component, so the image depends on the order of calls; both checks fill row
        // by row, pixel by pixel.
        case kRandomImage: p[k] = static_cast<BYTE>(random()); break;
        // Runs are 23 pixels long and two rows high, in three colours. For x = 25, y = 2 the sum
        // is 1 + 1 = 2, so component 0 is 194 and component 1 is 225; component 3 would be 287 and
        // wraps to 31.
        case kFlatImage: p[k] = static_cast<BYTE>(((x / 23 + y / 2) % 3) * 97 + 31 * k); break;
        // Component 0 climbs by 1 per pixel, component 1 by 2 and so on, plus noise of 0 to 2,
        // wrapping at 256.
        case kSmoothImage: p[k] = static_cast<BYTE>((x * (k + 1) + y * 5 + random() % 3) & 0xFF); break;
        }
    }
}

const char* KindName(ImageKind kind) {
    return kind == kRandomImage ? "random" : kind == kFlatImage ? "flat" : "smooth";
}

// The pads are bytes added to the end of each row; in a plane map they apply to each plane's rows.
struct Layout {
    int width;
    int height;
    int sourcePad;
    int destinationPad;
};

// A converted pixel may happen to have this value too, so it only proves something in bytes that
// no conversion may write.
constexpr BYTE kUntouched = 0xEE;

// Converts one image through a pixel map (by the export, or by the plain kernel on the same run)
// and holds every pixel to the formula and every padding byte to its old value.
void CheckPixelMap(const World& w, int inputs, int outputs, const Layout& l, ImageKind kind, bool plain) {
    const int sourceRow = l.width * inputs + l.sourcePad;
    const int destinationRow = l.width * outputs + l.destinationPad;
    std::vector<BYTE> source(static_cast<std::size_t>(sourceRow) * l.height, 0x11);
    std::vector<BYTE> destination(static_cast<std::size_t>(destinationRow) * l.height, kUntouched);
    // The seed depends on width and kind but not on plain, so both kernels get the same image.
    std::mt19937 random(static_cast<std::uint32_t>(l.width * 31 + kind));
    for (int y = 0; y < l.height; ++y) {
        for (int x = 0; x < l.width; ++x) FillPixel(kind, inputs, x, y, random, &source[y * sourceRow + x * inputs]);
    }
    // Kept to show that a conversion with a separate destination leaves the source and its padding
    // alone. The formula below reads the source again, so it relies on that.
    const std::vector<BYTE> original = source;
    SDKCM_PIXELMAP s{l.width, l.height, inputs, sourceRow, source.data()};
    SDKCM_PIXELMAP d{l.width, l.height, outputs, destinationRow, destination.data()};
    if (plain) {
        // Without padding on either side the rows follow each other directly and the image can be
        // treated as one run: 333 x 4 becomes 1332 pixels in one row. A pad on one side is enough
        // to need the row loop with its skips.
        const bool oneRun = l.sourcePad == 0 && l.destinationPad == 0;
        MatchRun run{};
        // Interleaved pixels need only the first pointer of each array; the others stay null.
        run.source[0] = source.data();
        run.destination[0] = destination.data();
        run.pixelsPerRow = oneRun ? static_cast<std::size_t>(l.width) * l.height : l.width;
        run.rows = oneRun ? 1 : l.height;
        run.sourceSkip = oneRun ? 0 : l.sourcePad;
        run.destinationSkip = oneRun ? 0 : l.destinationPad;
        // The world itself records which kernel suits its shape: the word at 3092 for pixel maps,
        // the one at 3096 for plane maps. The direct call bypasses the checks of the export, so
        // the run must be right as built here.
        PlainMatchKernel(static_cast<ColourWorldKernel>(Word(w.bytes(), 3092)))(
            static_cast<const COLOUR_WORLD_HEADER*>(w.get()), &run);
    } else {
        ASSERT_EQ(SDKCMMatchPixelMap(w.get(), &s, &d), 0);
    }
    EXPECT_EQ(source, original) << "source changed";
    int wrong = 0;
    for (int y = 0; y < l.height; ++y) {
        for (int x = 0; x < l.width; ++x) {
            BYTE expected[4];
            ReferencePixel(w.bytes(), inputs, outputs, &source[y * sourceRow + x * inputs], expected);
            const BYTE* got = &destination[y * destinationRow + x * outputs];
            // The order of the conditions matters: wrong counts every bad pixel, while only the
            // first three are printed.
            if (std::memcmp(got, expected, outputs) != 0 && ++wrong <= 3) {
                ADD_FAILURE() << "pixel " << x << "," << y << ": got " << int(got[0]) << " " << int(got[1]) << " "
                              << int(got[2]) << ", expected " << int(expected[0]) << " " << int(expected[1]) << " "
                              << int(expected[2]);
            }
        }
        for (int i = l.width * outputs; i < destinationRow; ++i) {
            if (destination[y * destinationRow + i] != kUntouched && ++wrong <= 3) ADD_FAILURE() << "padding written, row " << y;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The same check with one buffer per component. Four planes are allocated on each side whatever
// the shape, so that a destination plane the world does not produce can be checked for stray
// writes.
void CheckPlaneMap(const World& w, int inputs, int outputs, const Layout& l, ImageKind kind, bool plain) {
    const int sourceRow = l.width + l.sourcePad;
    const int destinationRow = l.width + l.destinationPad;
    std::vector<std::vector<BYTE>> source(4, std::vector<BYTE>(static_cast<std::size_t>(sourceRow) * l.height, 0x11));
    std::vector<std::vector<BYTE>> destination(4, std::vector<BYTE>(static_cast<std::size_t>(destinationRow) * l.height, kUntouched));
    std::mt19937 random(static_cast<std::uint32_t>(l.width * 17 + kind));
    for (int y = 0; y < l.height; ++y) {
        for (int x = 0; x < l.width; ++x) {
            BYTE p[4];
            FillPixel(kind, inputs, x, y, random, p);
            for (int k = 0; k < inputs; ++k) source[k][y * sourceRow + x] = p[k];
        }
    }
    // The empty braces set all plane pointers to null, and only those in use are filled in below.
    // A 3-component side therefore has a null fourth plane.
    SDKCM_PLANEMAP s{l.width, l.height, inputs, sourceRow, {}};
    SDKCM_PLANEMAP d{l.width, l.height, outputs, destinationRow, {}};
    for (int k = 0; k < inputs; ++k) s.planes[k] = source[k].data();
    for (int k = 0; k < outputs; ++k) d.planes[k] = destination[k].data();
    if (plain) {
        const bool oneRun = l.sourcePad == 0 && l.destinationPad == 0;
        MatchRun run{};
        // Copies all four pointers, including the null ones of unused planes; the kernel for this
        // shape must not touch those.
        for (int k = 0; k < 4; ++k) {
            run.source[k] = s.planes[k];
            run.destination[k] = d.planes[k];
        }
        run.pixelsPerRow = oneRun ? static_cast<std::size_t>(l.width) * l.height : l.width;
        run.rows = oneRun ? 1 : l.height;
        run.sourceSkip = oneRun ? 0 : l.sourcePad;
        run.destinationSkip = oneRun ? 0 : l.destinationPad;
        PlainMatchKernel(static_cast<ColourWorldKernel>(Word(w.bytes(), 3096)))(
            static_cast<const COLOUR_WORLD_HEADER*>(w.get()), &run);
    } else {
        ASSERT_EQ(SDKCMMatchPlaneMap(w.get(), &s, &d), 0);
    }
    int wrong = 0;
    for (int y = 0; y < l.height; ++y) {
        for (int x = 0; x < l.width; ++x) {
            BYTE p[4], expected[4];
            for (int k = 0; k < inputs; ++k) p[k] = source[k][y * sourceRow + x];
            ReferencePixel(w.bytes(), inputs, outputs, p, expected);
            for (int k = 0; k < outputs; ++k) {
                if (destination[k][y * destinationRow + x] != expected[k] && ++wrong <= 3) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " plane " << k;
                }
            }
        }
        for (int k = 0; k < 4; ++k) {
            // A plane in use is checked from the end of its pixels, an unused one from its first
            // byte. With 3 outputs, width 31 and pad 3, planes 0 to 2 are checked at 31 to 33 and
            // plane 3 at 0 to 33.
            for (int i = k < outputs ? l.width : 0; i < destinationRow; ++i) {
                if (destination[k][y * destinationRow + i] != kUntouched && ++wrong <= 3) {
                    ADD_FAILURE() << "plane " << k << " written outside its pixels, row " << y;
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

const std::pair<int, int> kShapes[] = {{3, 3}, {3, 4}, {4, 3}, {4, 4}};
// Width, height, source pad, destination pad. The list has a single-pixel row, odd widths, and
// padding on neither side, on one side and on both, so both ways of building a run are used.
const Layout kLayouts[] = {{1, 3, 0, 0}, {7, 3, 0, 0}, {333, 4, 0, 0}, {64, 3, 5, 0},
                           {31, 3, 0, 3}, {129, 5, 7, 9}, {1000, 2, 0, 0}};

TEST(MatchingKernels, EveryKernelEqualsThePerPixelFormula) {
    for (auto [inputs, outputs] : kShapes) {
        // One world per shape, with seeds 33, 34, 43 and 44, serves all its layouts. 7 layouts, 3
        // kinds and 2 kernels give 42 combinations per shape, each run as pixel map and as plane
        // map.
        World w = RandomWorld(inputs, outputs, static_cast<std::uint32_t>(inputs * 10 + outputs));
        ASSERT_TRUE(w);
        for (const Layout& l : kLayouts) {
            for (ImageKind kind : {kRandomImage, kFlatImage, kSmoothImage}) {
                for (bool plain : {false, true}) {
                    SCOPED_TRACE(testing::Message() << inputs << " to " << outputs << ", " << l.width << " x "
                                                    << l.height << " pads " << l.sourcePad << "/" << l.destinationPad
                                                    << ", " << KindName(kind) << (plain ? ", plain" : ", fast"));
                    CheckPixelMap(w, inputs, outputs, l, kind, plain);
                    CheckPlaneMap(w, inputs, outputs, l, kind, plain);
                }
            }
        }
    }
}

// One pixel through the export.
std::vector<BYTE> MatchOne(const World& w, int inputs, int outputs, std::vector<BYTE> p) {
    // The pixel is taken by value because the map needs a writable base pointer.
    std::vector<BYTE> out(outputs, 0);
    SDKCM_PIXELMAP s{1, 1, inputs, inputs, p.data()};
    SDKCM_PIXELMAP d{1, 1, outputs, outputs, out.data()};
    EXPECT_EQ(SDKCMMatchPixelMap(w.get(), &s, &d), 0);
    return out;
}

std::vector<BYTE> NodeBytes(const World& w, int inputs, int outputs, std::initializer_list<int> index) {
    const BYTE* n = Node(w, inputs, index);
    return std::vector<BYTE>(n, n + outputs);
}

TEST(MatchingKernels, GridNodesComeBackExactly) {
    World rgb = RandomWorld(3, 4, 5);
    World cmyk = RandomWorld(4, 3, 6);
    ASSERT_TRUE(rgb && cmyk);
    EXPECT_EQ(MatchOne(rgb, 3, 4, {0, 0, 0}), NodeBytes(rgb, 3, 4, {0, 0, 0}));
    // With 3 inputs an axis has 33 nodes, 8 levels apart. 255 must still land exactly on node 32,
    // although 255 / 8 is only 31.875.
    EXPECT_EQ(MatchOne(rgb, 3, 4, {255, 255, 255}), NodeBytes(rgb, 3, 4, {32, 32, 32}));
    EXPECT_EQ(MatchOne(rgb, 3, 4, {8, 16, 24}), NodeBytes(rgb, 3, 4, {1, 2, 3}));
    EXPECT_EQ(MatchOne(rgb, 3, 4, {248, 0, 255}), NodeBytes(rgb, 3, 4, {31, 0, 32}));
    // With 4 inputs an axis has 17 nodes, 16 levels apart: 240 is node 15, and 255 must reach node
    // 16.
    EXPECT_EQ(MatchOne(cmyk, 4, 3, {255, 255, 255, 255}), NodeBytes(cmyk, 4, 3, {16, 16, 16, 16}));
    EXPECT_EQ(MatchOne(cmyk, 4, 3, {16, 32, 240, 0}), NodeBytes(cmyk, 4, 3, {1, 2, 15, 0}));
}

TEST(MatchingKernels, HalfwayRoundsUp) {
    World w = RandomWorld(3, 3, 9);
    ASSERT_TRUE(w);
    w.bytes()[kGridOffset + 0] = 10;                 // node (0, 0, 0), component 0
    // One step along input channel 0 is 1 << 14 = 16384 bytes in the grid.
    w.bytes()[kGridOffset + (1u << 14)] = 11;        // node (1, 0, 0)
    // Input 4 lies midway between node 0 and node 1, which is at level 8, and the other channels
    // are 0, so just these two nodes count. Rounding to even would give 10 here.
    EXPECT_EQ(MatchOne(w, 3, 3, {4, 0, 0})[0], 11);  // 10.5
    w.bytes()[kGridOffset + (1u << 14)] = 9;
    EXPECT_EQ(MatchOne(w, 3, 3, {4, 0, 0})[0], 10);  // 9.5 rounds up as well
}

TEST(MatchingKernels, RefusedMapsWriteNothing) {
    World rgb = RandomWorld(3, 3, 1), rgbToCmyk = RandomWorld(3, 4, 2), cmyk = RandomWorld(4, 4, 3);
    ASSERT_TRUE(rgb && rgbToCmyk && cmyk);
    std::vector<BYTE> src(64, 0x40), dst(64, kUntouched);
    struct Case {
        const char* name;
        const World* world;
        SDKCM_PIXELMAP source;
        // False passes a null destination, which asks for conversion in place.
        bool withDestination;
        SDKCM_PIXELMAP destination;
    };
    // The maps describe 4 pixels of 3 or 4 bytes, which fit the 64-byte buffers. A row of 4 pixels
    // with 3 components needs 12 bytes, so 11 is one too few, and a negative row length is refused
    // as well.
    const Case cases[] = {
        {"4 components into a 3-input world", &rgb, {4, 1, 4, 16, src.data()}, true, {4, 1, 3, 12, dst.data()}},
        {"destination components differ", &rgb, {4, 1, 3, 12, src.data()}, true, {4, 1, 4, 16, dst.data()}},
        {"3 components into a 4-input world", &cmyk, {4, 1, 3, 12, src.data()}, true, {4, 1, 4, 16, dst.data()}},
        {"in place 3 to 4", &rgbToCmyk, {4, 1, 3, 12, src.data()}, false, {}},
        {"negative width", &rgb, {-4, 1, 3, 12, src.data()}, true, {4, 1, 3, 12, dst.data()}},
        {"negative height", &rgb, {4, -1, 3, 12, src.data()}, true, {4, 1, 3, 12, dst.data()}},
        {"source rows shorter than the row", &rgb, {4, 2, 3, 11, src.data()}, true, {4, 2, 3, 12, dst.data()}},
        {"destination rows shorter", &rgb, {4, 2, 3, 12, src.data()}, true, {4, 2, 3, -12, dst.data()}},
        {"null source base", &rgb, {4, 1, 3, 12, nullptr}, true, {4, 1, 3, 12, dst.data()}},
        {"null destination base", &rgb, {4, 1, 3, 12, src.data()}, true, {4, 1, 3, 12, nullptr}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SDKCMMatchPixelMap(c.world->get(), &c.source, c.withDestination ? &c.destination : nullptr), -1) << c.name;
        EXPECT_EQ(std::count(dst.begin(), dst.end(), kUntouched), 64) << c.name;
        // The source is checked too, since a conversion in place would write there.
        EXPECT_EQ(std::count(src.begin(), src.end(), 0x40), 64) << c.name;
    }
    SDKCM_PIXELMAP s{4, 1, 3, 12, src.data()};
    SDKCM_PIXELMAP d{4, 1, 3, 12, dst.data()};
    int notAWorld = 0;
    // The pointer is not null, so the refusal has to come from what it points to. Just an int lies
    // there: a check that read further header fields first would run past it.
    EXPECT_EQ(SDKCMMatchPixelMap(&notAWorld, &s, &d), -1);
    EXPECT_EQ(SDKCMMatchPixelMap(nullptr, &s, &d), -1);
    EXPECT_EQ(SDKCMMatchPixelMap(rgb.get(), nullptr, &d), -1);

    // Planes start 8 bytes apart and are 4 wide, so they do not overlap.
    SDKCM_PLANEMAP ps{4, 1, 4, 4, {src.data(), src.data() + 8, src.data() + 16, src.data() + 24}};
    SDKCM_PLANEMAP pd{4, 1, 3, 4, {dst.data(), dst.data() + 8, dst.data() + 16, nullptr}};
    EXPECT_EQ(SDKCMMatchPlaneMap(rgb.get(), &ps, &pd), -1) << "4 planes into a 3-input world";
    // The map is changed step by step so that one thing is wrong at a time. With the count
    // corrected, the null plane is the only reason left to refuse.
    ps.components = 3;
    ps.planes[2] = nullptr;
    EXPECT_EQ(SDKCMMatchPlaneMap(rgb.get(), &ps, &pd), -1) << "a plane in use is null";
    ps.planes[2] = src.data() + 16;
    // The fourth plane pointer is still set from above, so the refusal must follow from the
    // component counts and not from a null plane.
    EXPECT_EQ(SDKCMMatchPlaneMap(rgbToCmyk.get(), &ps, nullptr), -1) << "in place 3 to 4";
    EXPECT_EQ(std::count(dst.begin(), dst.end(), kUntouched), 64);

    // Nothing to convert is not a refusal.
    SDKCM_PIXELMAP empty{0, 5, 3, 0, src.data()};
    EXPECT_EQ(SDKCMMatchPixelMap(rgb.get(), &empty, &d), 0);
    // With no rows there is nothing to read, so even a null base is accepted.
    empty = {5, 0, 3, 15, nullptr};
    EXPECT_EQ(SDKCMMatchPixelMap(rgb.get(), &empty, &d), 0);
    EXPECT_EQ(std::count(dst.begin(), dst.end(), kUntouched), 64);
}

TEST(MatchingKernels, InPlaceConversion) {
    // Equal component counts: each pixel replaced where it stands, padded rows included.
    for (auto [components, seed] : {std::pair{3, 21}, std::pair{4, 22}}) {
        World w = RandomWorld(components, components, static_cast<std::uint32_t>(seed));
        ASSERT_TRUE(w);
        // Rows are 117 bytes for 3 components and 154 for 4, the last 6 being padding.
        const int width = 37, height = 4, rowBytes = width * components + 6;
        std::vector<BYTE> image(rowBytes * height);
        std::mt19937 random(seed);
        // Padding is filled with random bytes as well, so comparing whole images also shows a
        // write into it.
        for (BYTE& b : image) b = static_cast<BYTE>(random());
        std::vector<BYTE> expected = image;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                BYTE* p = &expected[y * rowBytes + x * components];
                // The result goes to a separate buffer first, so the formula never reads
                // components it has already replaced.
                BYTE out[4];
                ReferencePixel(w.bytes(), components, components, p, out);
                std::memcpy(p, out, components);
            }
        }
        SDKCM_PIXELMAP map{width, height, components, rowBytes, image.data()};
        ASSERT_EQ(SDKCMMatchPixelMap(w.get(), &map, nullptr), 0);
        EXPECT_EQ(image, expected) << components << " components";
    }
    // 4 to 3: each row's results packed at its start, the row's last quarter left as it was.
    World w = RandomWorld(4, 3, 23);
    ASSERT_TRUE(w);
    // A row is 40 bytes of pixels and 4 of padding. The results take bytes 0 to 29, so bytes 30 to
    // 43 must stay as they were.
    const int width = 10, height = 3, rowBytes = 44;
    std::vector<BYTE> image(rowBytes * height);
    // The step 7 is odd, so all 132 bytes of the image differ and a result or leftover that is
    // shifted cannot pass unnoticed.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<BYTE>(i * 7 + 3);
    std::vector<BYTE> expected = image;
    for (int y = 0; y < height; ++y) {
        // Reads from the unconverted image, because packed results overlap the sources. Pixel x
        // writes bytes 3x to 3x + 2, never past its own source at 4x to 4x + 3, so working from
        // left to right overwrites no pixel still to be read.
        for (int x = 0; x < width; ++x) ReferencePixel(w.bytes(), 4, 3, &image[y * rowBytes + 4 * x], &expected[y * rowBytes + 3 * x]);
    }
    SDKCM_PIXELMAP map{width, height, 4, rowBytes, image.data()};
    ASSERT_EQ(SDKCMMatchPixelMap(w.get(), &map, nullptr), 0);
    EXPECT_EQ(image, expected);

    // Planes in place, 4 to 3: planes 0 to 2 take the results, plane 3 keeps its bytes.
    std::vector<std::vector<BYTE>> planes(4, std::vector<BYTE>(width));
    for (int k = 0; k < 4; ++k) {
        for (int x = 0; x < width; ++x) planes[k][x] = static_cast<BYTE>(x * 29 + k * 61);
    }
    auto expectedPlanes = planes;
    for (int x = 0; x < width; ++x) {
        BYTE p[4] = {planes[0][x], planes[1][x], planes[2][x], planes[3][x]}, out[3];
        ReferencePixel(w.bytes(), 4, 3, p, out);
        for (int k = 0; k < 3; ++k) expectedPlanes[k][x] = out[k];
    }
    // The map states 4 components, the input count of the world; the 3 results go to the first
    // planes of the same map.
    SDKCM_PLANEMAP pm{width, 1, 4, width, {planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data()}};
    ASSERT_EQ(SDKCMMatchPlaneMap(w.get(), &pm, nullptr), 0);
    // Compares all four planes, so the fourth, which is only read, is covered too.
    EXPECT_EQ(planes, expectedPlanes);
}

}  // namespace
