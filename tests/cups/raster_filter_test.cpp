// rastertoqpx run directly as CUPS runs it, on raster written by the test: every page must be
// exactly what the graphics driver makes of the same pixels for an application (full pages,
// a smaller picture placed by its imaging box, landscape pages, landscape jobs that CUPS has
// turned), with the preset's block, the copy count and the CUPS conventions on standard error;
// and bad input must fail with a message and no page reported or written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "cups_test_support.h"

namespace {

struct Paper {
    int code;
    int width;
    int height;
    uint8_t headerBytes[7];  // page header bytes 9 .. 15
    const char* keyword;
};
const Paper kPapers[] = {
    {277, 1088, 1548, {0x06, 0x0C, 0x04, 0x40, 0x01, 0x00, 0x00}, "3.5x5inch"},
    {276, 1240, 1844, {0x07, 0x34, 0x04, 0xD8, 0x00, 0x00, 0x00}, "4x6inch"},
    {278, 1548, 2140, {0x06, 0x0C, 0x08, 0x5C, 0x03, 0x00, 0x00}, "5x7inch"},
    {280, 1844, 2740, {0x07, 0x34, 0x0A, 0xB4, 0x05, 0x00, 0x00}, "6x9inch"},
    {282, 1092, 1726, {0x06, 0xBE, 0x04, 0x44, 0x00, 0x00, 0x03}, "stickerpapersize"},
};

std::vector<uint8_t> Read(const std::string& path) {
    std::vector<uint8_t> bytes;
    ReadBytes(path, &bytes);
    return bytes;
}

int CountLines(const std::string& text, const std::string& prefix) {
    int n = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (text.compare(at, prefix.size(), prefix) == 0) ++n;
        at = end + 1;
    }
    return n;
}

class RasterFilter : public ::testing::Test {
protected:
    void SetUp() override { folder_ = ScratchFolder(); }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    // The filter's stream for these raster pages, split into pages.
    RunResult Filter(const std::vector<RasterSpec>& pages, const std::string& options,
                     std::vector<StreamPageBytes>* stream, const std::string& copies = "1") {
        EXPECT_TRUE(WriteRaster(Path("in.ras"), pages));
        RunResult r = RunFilter("rastertoqpx", copies, options, Path("in.ras"), Path("out.qpx"));
        EXPECT_TRUE(SplitStream(Read(Path("out.qpx")), stream)) << r.errors;
        return r;
    }

    std::string folder_;
};

TEST_F(RasterFilter, FullPagesAreTheDriversPageOfTheSamePixelsOnEveryPaper) {
    for (const Paper& paper : kPapers) {
        SCOPED_TRACE(paper.keyword);
        RgbPicture picture = TestPattern(paper.width, paper.height);
        std::vector<StreamPageBytes> pages;
        RunResult r = Filter({FullPageRaster(picture, paper.width, paper.height)}, "", &pages);
        ASSERT_EQ(r.status, 0) << r.errors;
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(0, std::memcmp(&pages[0].header[9], paper.headerBytes, 7));
        EXPECT_EQ(CountLines(r.errors, "PAGE: 1 1"), 1) << r.errors;

        std::vector<StreamPageBytes> expected;
        ASSERT_TRUE(SplitStream(ReferenceStream({paper.code, false, 100}, picture), &expected));
        ASSERT_EQ(expected.size(), 1u);
        EXPECT_EQ(pages[0].record, expected[0].record);
        EXPECT_EQ(pages[0].header, expected[0].header);
        EXPECT_TRUE(pages[0].raster == expected[0].raster);
    }
}

TEST_F(RasterFilter, ASmallerPictureLandsWhereItsImagingBoxSaysAtEveryZoom) {
    // 300 x 200 pixels placed 100 dots from the left and 400 dots from the top of 4 x 6.
    RgbPicture picture = TestPattern(300, 200);
    RasterSpec spec = FullPageRaster(picture, 1240, 1844);
    spec.boxLeft = 100 * 0.24;
    spec.boxRight = 400 * 0.24;
    spec.boxTop = (1844 - 400) * 0.24;
    spec.boxBottom = (1844 - 600) * 0.24;
    const int placed[4] = {100, 400, 400, 600};
    for (int zoom : {50, 100, 200}) {
        SCOPED_TRACE(zoom);
        std::vector<StreamPageBytes> pages;
        RunResult r = Filter({spec}, "Zoom=" + std::to_string(zoom), &pages);
        ASSERT_EQ(r.status, 0) << r.errors;
        ASSERT_EQ(pages.size(), 1u);
        std::vector<StreamPageBytes> expected;
        ASSERT_TRUE(SplitStream(ReferenceStream({276, false, zoom}, picture, placed), &expected));
        ASSERT_EQ(expected.size(), 1u);
        EXPECT_EQ(pages[0].header, expected[0].header);
        EXPECT_TRUE(pages[0].raster == expected[0].raster);
    }
}

TEST_F(RasterFilter, LandscapePagesAndLandscapeJobsPrintAsTheDriversLandscapePage) {
    // 5 x 7: the paper whose landscape raster the driver turns half a turn more.
    RgbPicture wide = TestPattern(2140, 1548);
    std::vector<StreamPageBytes> expected;
    ASSERT_TRUE(SplitStream(ReferenceStream({278, true, 100}, wide), &expected));
    ASSERT_EQ(expected.size(), 1u);

    // A landscape page size: the page itself lies on its side.
    std::vector<StreamPageBytes> pages;
    RunResult r = Filter({FullPageRaster(wide, 2140, 1548)}, "", &pages);
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].raster == expected[0].raster);

    // A landscape job on portrait pages: CUPS has turned the picture a quarter turn
    // anticlockwise onto the portrait page.
    RgbPicture turned;
    turned.width = wide.height;
    turned.height = wide.width;
    turned.rgb.resize(wide.rgb.size());
    for (int y = 0; y < wide.height; ++y) {
        for (int x = 0; x < wide.width; ++x) {
            // (x, y) of the landscape picture goes to (y, W - 1 - x) of the portrait page.
            std::memcpy(&turned.rgb[(static_cast<size_t>(wide.width - 1 - x) * turned.width + y) * 3],
                        &wide.rgb[(static_cast<size_t>(y) * wide.width + x) * 3], 3);
        }
    }
    r = Filter({FullPageRaster(turned, 1548, 2140)}, "orientation-requested=4", &pages);
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].raster == expected[0].raster);
}

TEST_F(RasterFilter, CarriesThePresetsBlockAndTheCopyCount) {
    const CupsSetup& setup = SharedCupsSetup();
    std::vector<uint8_t> block(4336, 0);
    const uint8_t head[] = {0xF0, 0x10, 0x00, 0x00, 0x08, 0x05, 0x00, 0x20};
    std::memcpy(block.data(), head, sizeof head);
    for (size_t i = 8; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 13);
    ASSERT_TRUE(WriteBytes(setup.presets + "/Vivid_2.preset", block));

    RgbPicture picture = TestPattern(1088, 1548);
    std::vector<StreamPageBytes> pages;
    RunResult r = Filter({FullPageRaster(picture, 1088, 1548), FullPageRaster(picture, 1088, 1548)},
                         "ColorPreset=Vivid_2", &pages, "12");
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_EQ(pages.size(), 2u);
    for (const StreamPageBytes& page : pages) {
        ASSERT_EQ(page.record.size(), 8u + 4336u);
        EXPECT_EQ(std::vector<uint8_t>(page.record.begin() + 8, page.record.end()), block);
        EXPECT_EQ(page.header[7], 0x00);
        EXPECT_EQ(page.header[8], 0x12);
    }
    EXPECT_EQ(CountLines(r.errors, "PAGE: 1 12"), 1);
    EXPECT_EQ(CountLines(r.errors, "PAGE: 2 12"), 1);

    // More copies than a page header holds: the page goes out again for the rest.
    r = Filter({FullPageRaster(picture, 1088, 1548)}, "", &pages, "600");
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].header[7], 0x05);
    EXPECT_EQ(pages[0].header[8], 0x70);
    EXPECT_EQ(pages[1].header[7], 0x00);
    EXPECT_EQ(pages[1].header[8], 0x30);
    EXPECT_EQ(pages[0].record, std::vector<uint8_t>({0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(CountLines(r.errors, "PAGE: 1 600"), 1);
}

TEST_F(RasterFilter, GrayRasterPrintsAsEqualColours) {
    RgbPicture picture = TestPattern(1240, 1844);
    for (size_t i = 0; i < picture.rgb.size(); i += 3) picture.rgb[i + 1] = picture.rgb[i + 2] = picture.rgb[i];
    RasterSpec spec = FullPageRaster(picture, 1240, 1844);
    spec.colorSpace = 18;  // CUPS_CSPACE_SW
    std::vector<StreamPageBytes> pages;
    RunResult r = Filter({spec}, "", &pages);
    ASSERT_EQ(r.status, 0) << r.errors;
    std::vector<StreamPageBytes> expected;
    ASSERT_TRUE(SplitStream(ReferenceStream({276, false, 100}, picture), &expected));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].raster == expected[0].raster);
}

struct BadCase {
    const char* name;
    const char* options;
    int widthDots, heightDots;   // page size; the raster fills it
    unsigned resolution;
    const char* message;         // part of the ERROR: line
};

TEST_F(RasterFilter, RefusesWhatThePrinterCannotPrintWithoutReportingAPage) {
    const CupsSetup& setup = SharedCupsSetup();
    ASSERT_TRUE(WriteBytes(setup.presets + "/Short.preset", std::vector<uint8_t>(100, 0)));
    const BadCase cases[] = {
        {"A4 page", "", 2480, 3508, 300,
         "is not one of this printer's papers: 3.5 x 5 [inch] (1088 x 1548 dots), 4 x 6 [inch] "
         "(1240 x 1844 dots), 5 x 7 [inch] (1548 x 2140 dots), 6 x 9 [inch] (1844 x 2740 dots), "
         "sticker paper size (1092 x 1726 dots)"},
        {"zoom above range", "Zoom=401", 1240, 1844, 300, "Zoom \"401\" is out of range"},
        {"zoom below range", "Zoom=24", 1240, 1844, 300, "out of range"},
        {"zoom not a number", "Zoom=1e2", 1240, 1844, 300, "out of range"},
        {"unknown preset", "ColorPreset=Nowhere", 1240, 1844, 300, "there is no colour-correction preset \"Nowhere\""},
        {"preset name as a path", "ColorPreset=../../etc/passwd", 1240, 1844, 300, "preset name is not valid"},
        {"preset of the wrong size", "ColorPreset=Short", 1240, 1844, 300, "is not a filter parameter block"},
        {"600 dpi raster", "", 1240, 1844, 600, "takes 300 dpi"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        RgbPicture picture = TestPattern(c.widthDots, c.heightDots);
        RasterSpec spec = FullPageRaster(picture, c.widthDots, c.heightDots);
        spec.resolution = c.resolution;
        std::vector<StreamPageBytes> pages;
        RunResult r = Filter({spec}, c.options, &pages);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.errors.find("ERROR: "), std::string::npos) << r.errors;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
        EXPECT_EQ(CountLines(r.errors, "PAGE:"), 0) << r.errors;
        EXPECT_TRUE(pages.empty());
    }
}

TEST_F(RasterFilter, AnAbsurdPageSizeInPointsFallsBackToThePixelSize) {
    // A header's sizes come from another process; one far beyond any paper (or not a number)
    // must not wrap the arithmetic that looks for the paper: the page's pixels still name it.
    for (double points : {1.0e30, -1.0e30, 7.2e9}) {
        SCOPED_TRACE(points);
        RgbPicture picture = TestPattern(1240, 1844);
        RasterSpec spec = FullPageRaster(picture, 1240, 1844);
        spec.pageWidthPoints = points;
        spec.pageHeightPoints = points;
        std::vector<StreamPageBytes> pages;
        RunResult r = Filter({spec}, "", &pages);
        EXPECT_EQ(r.status, 0) << r.errors;
        EXPECT_EQ(pages.size(), 1u);
    }
}

TEST_F(RasterFilter, ATruncatedPageIsNeitherWrittenNorReported) {
    RgbPicture picture = TestPattern(1240, 1844);
    ASSERT_TRUE(WriteRaster(Path("two.ras"), {FullPageRaster(picture, 1240, 1844),
                                              FullPageRaster(picture, 1240, 1844)}));
    std::vector<uint8_t> whole = Read(Path("two.ras"));
    whole.resize(whole.size() - 1240 * 3 * 900);  // half of page 2's lines are missing
    ASSERT_TRUE(WriteBytes(Path("cut.ras"), whole));
    RunResult r = RunFilter("rastertoqpx", "1", "", Path("cut.ras"), Path("out.qpx"));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.errors.find("ERROR: Page 2: the raster data ends in line"), std::string::npos) << r.errors;
    EXPECT_EQ(CountLines(r.errors, "PAGE: 1 1"), 1);
    EXPECT_EQ(CountLines(r.errors, "PAGE: 2"), 0);
    std::vector<StreamPageBytes> pages;
    ASSERT_TRUE(SplitStream(Read(Path("out.qpx")), &pages));
    EXPECT_EQ(pages.size(), 1u);

    // Not raster at all, and no pages at all.
    ASSERT_TRUE(WriteBytes(Path("text.ras"), std::vector<uint8_t>(64, 'x')));
    r = RunFilter("rastertoqpx", "1", "", Path("text.ras"), Path("out.qpx"));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.errors.find("ERROR: "), std::string::npos);
    EXPECT_TRUE(Read(Path("out.qpx")).empty());
}

TEST_F(RasterFilter, SigtermBetweenPagesEndsTheJobWithCompletePagesOnly) {
    RgbPicture picture = TestPattern(1240, 1844);
    ASSERT_TRUE(WriteRaster(Path("two.ras"), {FullPageRaster(picture, 1240, 1844),
                                              FullPageRaster(picture, 1240, 1844)}));
    std::vector<uint8_t> raster = Read(Path("two.ras"));
    size_t firstPage = (raster.size() - 4) / 2 + 4;  // sync word, then two equal pages

    int toFilter[2];
    ASSERT_EQ(pipe(toFilter), 0);
    std::string errorsPath = Path("err.txt");
    pid_t pid = fork();
    if (pid == 0) {
        const CupsSetup& s = SharedCupsSetup();
        setenv("PPD", s.ppd.c_str(), 1);
        int out = open(Path("out.qpx").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(toFilter[0], 0);
        dup2(out, 1);
        dup2(err, 2);
        close(toFilter[1]);
        execl(QPX_BIN_DIR "/rastertoqpx", "rastertoqpx", "1", "tester", "t", "1", "", nullptr);
        _exit(127);
    }
    close(toFilter[0]);
    // Page 1 and half of page 2, then wait until page 1 is reported.
    size_t half = firstPage + (raster.size() - firstPage) / 2;
    ASSERT_EQ(write(toFilter[1], raster.data(), half), static_cast<ssize_t>(half));
    std::string errors;
    for (int i = 0; i < 600 && errors.find("PAGE: 1 1") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(errorsPath);
        errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_NE(errors.find("PAGE: 1 1"), std::string::npos) << errors;
    kill(pid, SIGTERM);
    // As the scheduler does, the filter before ours is stopped too: its end of the pipe closes.
    close(toFilter[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    std::ifstream in(errorsPath);
    errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    EXPECT_EQ(CountLines(errors, "PAGE: 2"), 0) << errors;
    EXPECT_NE(errors.find("INFO: Job canceled after 1 page"), std::string::npos) << errors;
    EXPECT_EQ(CountLines(errors, "ERROR:"), 0) << errors;
    std::vector<StreamPageBytes> pages;
    ASSERT_TRUE(SplitStream(Read(Path("out.qpx")), &pages));
    EXPECT_EQ(pages.size(), 1u);
}

}  // namespace
