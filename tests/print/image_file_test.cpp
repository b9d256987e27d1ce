// The picture readers: every supported kind of file comes out as blue, green, red rows with the
// top row first, and every broken or unsupported file is refused with a message saying why.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "print/test_pictures.h"
#include "tools/qpx-print/image_file.h"

namespace {

// The decoded pixel at (x, y), as R, G, B.
Rgb Decoded(const ImageBuffer& image, int x, int y) {
    // Rows are stride bytes apart and pixels 3 bytes, stored blue first, so the samples are read
    // in reverse. Nothing checks x and y: callers assert the image's size before they come here.
    const uint8_t* p = image.bgr.data() + static_cast<size_t>(y) * image.stride + 3 * x;
    return Rgb{p[2], p[1], p[0]};
}

// The tolerance is inclusive and applies to each channel separately; 0 asks for an exact match.
bool Near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

std::string Show(Rgb c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// One kind of file: make encodes the picture and expected gives the colour the decoder must return
// at a pixel, which differs from the source where the format drops or blends something.
struct LosslessCase {
    const char* name;
    std::vector<uint8_t> (*make)(const Picture&);
    Rgb (*expected)(const Picture&, int x, int y);
};

Rgb Same(const Picture& p, int x, int y) { return p.At(x, y); }
// A grey file holds one sample a pixel; the red one is expected back in all three channels.
Rgb GreyOfRed(const Picture& p, int x, int y) {
    const uint8_t v = p.At(x, y).r;
    return Rgb{v, v, v};
}
// The left half must come out as white paper and the rest unchanged. At 7 pixels wide, 7 / 2 is 3,
// so columns 0 to 2 are white and 3 to 6 keep their colour.
Rgb OverWhite(const Picture& p, int x, int y) {
    return x < p.width / 2 ? Rgb{255, 255, 255} : p.At(x, y);
}

TEST(ImageFile, LosslessFilesDecodeExactlyTopRowFirst) {
    // 7 pixels a row: 24-bit BMP rows need a byte of padding, and the halves differ in size.
    const Picture picture = PatternPicture(7, 5);
    const LosslessCase cases[] = {
        {"PNG RGB", [](const Picture& p) { return PngBytes(p, PngKind::kRgb); }, Same},
        {"PNG grey", [](const Picture& p) { return PngBytes(p, PngKind::kGrey); }, GreyOfRed},
        {"PNG with alpha", [](const Picture& p) { return PngBytes(p, PngKind::kRgbaAlpha); },
         OverWhite},
        {"BMP 24 bottom-up", [](const Picture& p) { return BmpBytes(p, 24, false); }, Same},
        {"BMP 24 top-down", [](const Picture& p) { return BmpBytes(p, 24, true); }, Same},
        {"BMP 32 bottom-up", [](const Picture& p) { return BmpBytes(p, 32, false); }, Same},
    };
    for (const LosslessCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = c.make(picture);
        ImageBuffer image;
        std::string error;
        // An assertion ends the whole test here, not just this case: the pixel loop below would
        // read outside the buffer if decoding had failed or the size were wrong.
        ASSERT_TRUE(DecodeImage(file.data(), file.size(), kMaxImagePixels, &image, &error)) << error;
        ASSERT_EQ(image.width, 7);
        ASSERT_EQ(image.height, 5);
        // Decoded rows are packed: 7 x 3 = 21 bytes, where a 24-bit BMP row takes 24 in the file.
        // Five rows make the 105 bytes checked next.
        ASSERT_EQ(image.stride, 21);
        ASSERT_EQ(image.bgr.size(), 105u);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                const Rgb want = c.expected(picture, x, y);
                const Rgb got = Decoded(image, x, y);
                ASSERT_TRUE(Near(got, want, 0)) << "pixel " << x << ", " << y << ": " << Show(got)
                                                << " instead of " << Show(want);
            }
        }
    }
}

TEST(ImageFile, JpegDecodesCloseToWhatWasWrittenTopRowFirst) {
    // Quadrants of 8 x 8 pixels: one flat block each, which the format keeps to a few levels.
    const Picture picture = QuadrantPicture(16, 16);
    for (bool grey : {false, true}) {
        SCOPED_TRACE(grey ? "grey" : "colour");
        const std::vector<uint8_t> file = JpegBytes(picture, 95, grey);
        ImageBuffer image;
        std::string error;
        ASSERT_TRUE(DecodeImage(file.data(), file.size(), kMaxImagePixels, &image, &error)) << error;
        ASSERT_EQ(image.width, 16);
        ASSERT_EQ(image.height, 16);
        for (int q = 0; q < 4; ++q) {
            // Quadrants count left to right, then down, and each is sampled near its middle: q = 1
            // gives (12, 4), q = 2 gives (4, 12).
            const int x = (q % 2) * 8 + 4;
            const int y = (q / 2) * 8 + 4;
            Rgb want = kQuadrantColours[q];
            if (grey) {
                // The encoder takes the red sample as the grey level.
                want = Rgb{want.r, want.r, want.r};
            }
            // Four levels either way allow for the loss in JPEG coding. Each quadrant should
            // differ from the others by more than that for a flipped picture to show.
            EXPECT_TRUE(Near(Decoded(image, x, y), want, 4))
                << "quadrant " << q << ": " << Show(Decoded(image, x, y)) << " for " << Show(want);
        }
    }
}

// Works on its own copy, so one good file serves many cases. keep must not exceed the size, or
// resize would add zero bytes instead of cutting.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t keep) {
    bytes.resize(keep);
    return bytes;
}

// Overwrites bytes in place and leaves the length alone. The patch must end inside the file, as
// the index is not checked.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t at, std::vector<uint8_t> with) {
    for (size_t i = 0; i < with.size(); ++i) bytes[at + i] = with[i];
    return bytes;
}

TEST(ImageFile, BrokenAndUnsupportedFilesAreRefusedWithTheReason) {
    const Picture picture = PatternPicture(16, 16);
    const std::vector<uint8_t> png = PngBytes(picture, PngKind::kRgb);
    const std::vector<uint8_t> jpeg = JpegBytes(picture, 90, false);
    const std::vector<uint8_t> bmp = BmpBytes(picture, 24, false);
    const std::string text = "a shopping list, not a picture\n";
    // The BMP patches hit little-endian header fields: 10 is the offset of the pixels, 14 the
    // header size, 18 the width, 22 the height, 28 the bits a pixel and 30 the compression. So
    // 0x20, 0x4E is 0x4E20 = 20000, and 0xF0 followed by three 0xFF is -16. Cutting 49 bytes takes
    // away one row of 16 x 3 = 48 bytes and one byte more.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        // The limit counts pixels, not bytes: a 16 x 16 picture has 256, so 255 is the largest
        // limit that must refuse it.
        uint64_t maxPixels;
        // Part of the expected message; the words around it are free to change.
        const char* message;
    } cases[] = {
        {"empty", {}, kMaxImagePixels, "the file is empty"},
        {"text", std::vector<uint8_t>(text.begin(), text.end()), kMaxImagePixels,
         "not a PNG, JPEG or BMP image"},
        {"PNG signature only", Cut(png, 8), kMaxImagePixels, "corrupt PNG data"},
        {"PNG cut in the pixels", Cut(png, png.size() / 2), kMaxImagePixels, "corrupt PNG data"},
        {"PNG larger than allowed", png, 255, "too large (16 x 16 pixels)"},
        {"JPEG header only", Cut(jpeg, 20), kMaxImagePixels, "corrupt JPEG data"},
        {"JPEG cut in the pixels", Cut(jpeg, jpeg.size() / 2), kMaxImagePixels,
         "corrupt JPEG data"},
        {"JPEG larger than allowed", jpeg, 255, "too large (16 x 16 pixels)"},
        {"BMP header cut", Cut(bmp, 30), kMaxImagePixels, "header is cut short"},
        {"BMP rows cut", Cut(bmp, bmp.size() - 49), kMaxImagePixels, "run past the end"},
        {"BMP 8 bits", Patched(bmp, 28, {8, 0}), kMaxImagePixels, "8 bits a pixel"},
        {"BMP compressed", Patched(bmp, 30, {1, 0, 0, 0}), kMaxImagePixels, "compressed"},
        {"BMP core header", Patched(bmp, 14, {12, 0, 0, 0}), kMaxImagePixels,
         "40-byte or longer"},
        {"BMP no width", Patched(bmp, 18, {0, 0, 0, 0}), kMaxImagePixels, "no pixels"},
        {"BMP negative width", Patched(bmp, 18, {0xF0, 0xFF, 0xFF, 0xFF}), kMaxImagePixels,
         "no pixels"},
        {"BMP of 20000 x 20000", Patched(bmp, 18, {0x20, 0x4E, 0, 0, 0x20, 0x4E, 0, 0}),
         kMaxImagePixels, "too large (20000 x 20000 pixels)"},
        {"BMP pixels before the header's end", Patched(bmp, 10, {20, 0, 0, 0}), kMaxImagePixels,
         "run past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageBuffer image;
        // A leftover width shows that a refused file resets the caller's image and does not merely
        // leave it untouched.
        image.width = 99;
        std::string error;
        EXPECT_FALSE(DecodeImage(c.bytes.data(), c.bytes.size(), c.maxPixels, &image, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(image.width, 0);
        EXPECT_TRUE(image.bgr.empty());
    }
}

TEST(ImageFile, MissingFilesAndFoldersAreNamedAsUnreadable) {
    ImageBuffer image;
    std::string error;
    EXPECT_FALSE(ReadImageFile("/nonexistent/holiday.png", &image, &error));
    EXPECT_NE(error.find("cannot open it"), std::string::npos) << error;
    // A folder exists but has no bytes to read, so it gets a different message from a missing
    // file. Reusing error also shows that the second call replaces the first message.
    EXPECT_FALSE(ReadImageFile("/", &image, &error));
    EXPECT_NE(error.find("cannot read it"), std::string::npos) << error;
}

}  // namespace
