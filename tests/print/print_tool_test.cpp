// qpx-print run as a user runs it, piped into qpx-convert: every paper, orientation and zoom,
// both driver builds giving the same stream, several pages with a stored block, and the bad
// inputs that must leave no job file behind.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "graphics/graphics_reference.h"
#include "platform/spooler_testing.h"
#include "print/test_pictures.h"
#include "tools/common/command_stream_reader.h"

namespace {

namespace fs = std::filesystem;

const char kPrint[] = QPX_BIN_DIR "/qpx-print";
const char kConvert[] = QPX_BIN_DIR "/qpx-convert";

// The paper list's names, in the paper table's order (reference::kPapers holds the short forms).
const char* const kPaperNames[5] = {"3.5 x 5 [inch]", "4 x 6 [inch]", "5 x 7 [inch]",
                                    "6 x 9 [inch]", "sticker paper size"};

constexpr DWORD kBlockSize = 4336;
constexpr DWORD kBlockSignature = 0x20000508;

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Quoted(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Page {
    StreamPage info;
    std::vector<BYTE> raster;
};

// Every page of a job file, read with the print-time consumer's reader.
std::vector<Page> ReadJob(const std::string& path, StreamResult* end) {
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    MemorySource memory;
    CommandStreamReader reader;
    CommandStreamReaderInit(&reader, MemoryByteSource(&memory, bytes.data(), bytes.size()));
    std::vector<Page> pages;
    for (;;) {
        Page page;
        *end = CommandStreamNextPage(&reader, &page.info);
        if (*end != StreamResult::kPage) break;
        page.raster.resize(page.info.rasterBytes);
        *end = CommandStreamReadRaster(&reader, page.raster.data(), page.raster.size());
        if (*end != StreamResult::kPage) break;
        pages.push_back(std::move(page));
    }
    return pages;
}

// The rectangle of a raster that is not paper white, in raster lines and pixels along them.
struct Extent {
    long firstLine = -1, lastLine = -1, firstPixel = -1, lastPixel = -1;
    unsigned long long marked = 0;  // pixels that are not white
    unsigned long long offColour = 0;  // of those, pixels further than `tolerance` from the colour
};

Extent MarkedExtent(const Page& page, Rgb colour, int tolerance) {
    Extent e;
    const long length = page.info.header.lineLength;
    const long lines = page.info.header.lineCount;
    e.firstLine = lines;
    e.firstPixel = length;
    for (long line = 0; line < lines; ++line) {
        const BYTE* p = page.raster.data() + static_cast<size_t>(line) * length * 3;
        for (long x = 0; x < length; ++x, p += 3) {
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) continue;
            ++e.marked;
            if (std::abs(p[0] - colour.r) > tolerance || std::abs(p[1] - colour.g) > tolerance ||
                std::abs(p[2] - colour.b) > tolerance) {
                ++e.offColour;
            }
            e.firstLine = std::min(e.firstLine, line);
            e.lastLine = std::max(e.lastLine, line);
            e.firstPixel = std::min(e.firstPixel, x);
            e.lastPixel = std::max(e.lastPixel, x);
        }
    }
    return e;
}

class PrintTool : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qpx-print-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        store = dir + "/printers";
    }
    void TearDown() override { fs::remove_all(dir); }

    ToolRun Run(const char* tool, const std::vector<std::string>& args) {
        std::string command = "cd " + Quoted(dir) + " && " + tool;
        for (const std::string& a : args) command += " " + Quoted(a);
        const std::string out = dir + "/stdout.txt";
        const std::string err = dir + "/stderr.txt";
        command += " >" + Quoted(out) + " 2>" + Quoted(err);
        const int raw = std::system(command.c_str());
        ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, FileText(out), FileText(err)};
        fs::remove(out);
        fs::remove(err);
        return run;
    }
    // qpx-print into the test's own printer store.
    ToolRun Print(std::vector<std::string> args) {
        args.insert(args.begin(), {"--store", store});
        return Run(kPrint, args);
    }

    std::string Path(const std::string& name) const { return dir + "/" + name; }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        WriteFileBytes(Path(name), bytes);
        return Path(name);
    }
    // Files of the folder whose names contain `part`.
    std::vector<std::string> NamesWith(const std::string& part) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (name.find(part) != std::string::npos) names.push_back(name);
        }
        return names;
    }

    std::string dir;
    std::string store;
};

// ---- Every paper, orientation and zoom ---------------------------------------------------------

struct JobCase {
    int paper;  // index into reference::kPapers
    bool landscape;
    LONG zoom;
};

std::string CaseName(const ::testing::TestParamInfo<JobCase>& info) {
    std::string name = reference::kPapers[info.param.paper].name;
    std::replace(name.begin(), name.end(), '.', '_');
    return name + (info.param.landscape ? "_landscape_" : "_portrait_") +
           std::to_string(info.param.zoom);
}

void PrintTo(const JobCase& c, std::ostream* os) {
    *os << reference::kPapers[c.paper].name << (c.landscape ? " landscape " : " portrait ")
        << c.zoom << " %";
}

std::vector<JobCase> AllJobCases() {
    std::vector<JobCase> cases;
    for (int paper = 0; paper < 5; ++paper) {
        for (bool landscape : {false, true}) {
            for (LONG zoom : {25, 100, 400}) {
#ifdef QPX_PRINT_FEW_LARGE_PAGES
                // A 400 % page is tens of millions of pixels drawn twice and converted once:
                // under the sanitizers two of them stand for the rest (one banded in strips,
                // one in rows).
                const bool kept = (paper == 1 && landscape) || (paper == 3 && !landscape);
                if (zoom == 400 && !kept) continue;
#endif
                cases.push_back(JobCase{paper, landscape, zoom});
            }
        }
    }
    return cases;
}

class PrintEveryPage : public PrintTool, public ::testing::WithParamInterface<JobCase> {};

// A flat picture the shape of the page, at a quarter of its pixels: the placement of the page
// and the picture's colour must show in the raster unchanged.
TEST_P(PrintEveryPage, BothDriverBuildsWriteThePageAndQpxConvertConvertsIt) {
    const JobCase c = GetParam();
    const reference::Paper& paper = reference::kPapers[c.paper];
    const int index = c.paper * 6 + (c.landscape ? 3 : 0) + (c.zoom == 25 ? 0 : c.zoom == 100 ? 1 : 2);
    const int copies = index % 3 == 0 ? 1 : index % 3 == 1 ? 12 : 570;
    // Pictures in both formats; JPEG keeps a flat colour to within a few levels.
    const bool jpeg = index % 2 == 1;
    const Rgb colour{200, 60, 110};
    const int tolerance = jpeg ? 3 : 0;
    LONG pictureWidth, pictureHeight;
    reference::BitmapSize(paper, 25, c.landscape, &pictureWidth, &pictureHeight);
    const Picture picture = SolidPicture(pictureWidth, pictureHeight, colour);
    const std::string image = jpeg ? Write("picture.jpg", JpegBytes(picture, 95, false))
                                   : Write("picture.png", PngBytes(picture, PngKind::kRgb));

    std::vector<std::string> args = {"--paper", index % 2 == 0 ? paper.name : kPaperNames[c.paper],
                                     c.landscape ? "--landscape" : "--portrait",
                                     "--zoom", std::to_string(c.zoom),
                                     "--copies", std::to_string(copies)};
    std::vector<std::string> xp = args, vista = args;
    xp.insert(xp.end(), {"-o", Path("xp.qpx"), image});
    vista.insert(vista.end(), {"--vista", "-o", Path("vista.qpx"), image});
    ToolRun run = Print(xp);
    ASSERT_EQ(run.status, 0) << run.err;
    run = Print(vista);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<uint8_t> stream = ReadFileBytes(Path("xp.qpx"));
    ASSERT_TRUE(stream == ReadFileBytes(Path("vista.qpx"))) << "the two builds' streams differ";

    StreamResult end;
    const std::vector<Page> pages = ReadJob(Path("xp.qpx"), &end);
    ASSERT_EQ(end, StreamResult::kEnd);
    ASSERT_EQ(pages.size(), 1u);
    const Page& page = pages[0];
    // The printer's own settings carry no parameter block.
    EXPECT_EQ(page.info.blockPresence, 0u);
    EXPECT_EQ(page.info.blockLength, 0u);
    EXPECT_EQ(page.info.headerOffset, 8u);
    EXPECT_EQ(page.info.header.copies, copies);
    EXPECT_TRUE(std::equal(paper.header, paper.header + 7, page.info.headerBytes + 9))
        << "header bytes 9..15";

    // Where the picture is: centred and unscaled up to 100 %, the middle of it over the whole
    // paper above. Quarter-turned papers carry canvas columns as raster lines.
    LONG bitmapWidth, bitmapHeight;
    reference::BitmapSize(paper, c.zoom, c.landscape, &bitmapWidth, &bitmapHeight);
    const LONG sourceLength = c.landscape ? bitmapHeight : bitmapWidth;  // canvas columns
    const LONG sourceLines = c.landscape ? bitmapWidth : bitmapHeight;   // canvas rows
    const LONG columns = std::min(sourceLength, paper.dotsWidth);
    const LONG rows = std::min(sourceLines, paper.dotsLength);
    const LONG lineSpan = paper.quarterTurned ? columns : rows;
    const LONG pixelSpan = paper.quarterTurned ? rows : columns;
    const Extent e = MarkedExtent(page, colour, tolerance);
    const long lines = page.info.header.lineCount, length = page.info.header.lineLength;
    EXPECT_EQ(e.offColour, 0u) << "pixels of another colour than the picture's";
    EXPECT_EQ(e.marked, static_cast<unsigned long long>(e.lastLine - e.firstLine + 1) *
                            (e.lastPixel - e.firstPixel + 1))
        << "the picture is not one rectangle";
    // Fitting rounds the picture's size to whole pixels: up to two short of the page.
    EXPECT_NEAR(e.lastLine - e.firstLine + 1, lineSpan, c.zoom == 400 ? 0 : 2);
    EXPECT_NEAR(e.lastPixel - e.firstPixel + 1, pixelSpan, c.zoom == 400 ? 0 : 2);
    EXPECT_NEAR(e.firstLine, lines - 1 - e.lastLine, 2) << "not centred along the lines";
    EXPECT_NEAR(e.firstPixel, length - 1 - e.lastPixel, 2) << "not centred across the lines";

    // The print-time consumer takes the job; variant 2 packs 9-bit planes except on 6 x 9.
    const int variant = 1 + index % 2;
    run = Run(kConvert, {"--variant", std::to_string(variant), "--output-dir", dir, Path("xp.qpx")});
    ASSERT_EQ(run.status, 0) << run.err;
    const unsigned long long dots = static_cast<unsigned long long>(length);
    unsigned long long expected = dots * 3 * lines;
    if (variant == 2 && paper.code != 280) {
        const unsigned long long planeLine = (9 * dots + 7) / 8 + ((9 * dots + 7) / 8) % 2;
        expected = planeLine * 3 * lines;
    }
    EXPECT_EQ(fs::file_size(Path("xp.page1.prn")), expected);
    EXPECT_TRUE(fs::exists(Path("xp.page1.png")));
}

INSTANTIATE_TEST_SUITE_P(Papers, PrintEveryPage, ::testing::ValuesIn(AllJobCases()), CaseName);

// ---- Several pages, a stored block, fit and fill -----------------------------------------------

std::vector<uint8_t> FilterBlock() {
    std::vector<uint8_t> block(kBlockSize);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 13 + 5);
    for (int i = 0; i < 4; ++i) {
        block[i] = static_cast<uint8_t>(kBlockSize >> (8 * i));
        block[4 + i] = static_cast<uint8_t>(kBlockSignature >> (8 * i));
    }
    return block;
}

TEST_F(PrintTool, EveryPictureIsAPageCarryingTheBlockAndTheCopies) {
    // Three formats and three shapes, none of them the page's: 5 x 7 portrait is 1548 x 2140.
    const Rgb colours[3] = {{250, 10, 10}, {10, 240, 20}, {20, 30, 230}};
    const std::string pictures[3] = {
        Write("wide.png", PngBytes(SolidPicture(300, 100, colours[0]), PngKind::kRgb)),
        Write("tall.jpg", JpegBytes(SolidPicture(64, 256, colours[1]), 95, false)),
        Write("square.bmp", BmpBytes(SolidPicture(50, 50, colours[2]), 24, false)),
    };
    const std::vector<uint8_t> block = FilterBlock();
    const std::string blockFile = Write("block.bin", block);

    for (const char* placement : {"--fill", "--fit"}) {
        SCOPED_TRACE(placement);
        ToolRun run = Print({"--paper", "5x7", "--copies", "12", "--block", blockFile, placement,
                             "-o", Path("job.qpx"), pictures[0], pictures[1], pictures[2]});
        ASSERT_EQ(run.status, 0) << run.err;
        // The Vista user-interface driver merges the block by its own rules: the same stream.
        run = Print({"--vista", "--paper", "5x7", "--copies", "12", "--block", blockFile,
                     placement, "-o", Path("vista.qpx"), pictures[0], pictures[1], pictures[2]});
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_TRUE(ReadFileBytes(Path("job.qpx")) == ReadFileBytes(Path("vista.qpx")));
        StreamResult end;
        const std::vector<Page> pages = ReadJob(Path("job.qpx"), &end);
        ASSERT_EQ(end, StreamResult::kEnd);
        ASSERT_EQ(pages.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE("page " + std::to_string(i + 1));
            const Page& page = pages[i];
            ASSERT_TRUE(page.info.carriesBlock);
            ASSERT_EQ(page.info.blockLength, kBlockSize);
            EXPECT_TRUE(std::equal(block.begin(), block.end(), page.info.block));
            EXPECT_EQ(page.info.header.copies, 12);
            const Extent e = MarkedExtent(page, colours[i], i == 1 ? 3 : 0);
            EXPECT_EQ(e.offColour, 0u);
            const unsigned long long all = 1548ull * 2140;
            if (std::string(placement) == "--fill") {
                EXPECT_EQ(e.marked, all) << "the page is not covered";
            } else {
                // 5 x 7 portrait: one raster line per canvas row, 1548 pixels long.
                const long rows = e.lastLine - e.firstLine + 1;
                const long columns = e.lastPixel - e.firstPixel + 1;
                const long wantRows[3] = {516, 2140, 1548};    // 1548 x 100 / 300, all, all
                const long wantColumns[3] = {1548, 535, 1548};  // all, 2140 x 64 / 256, all
                EXPECT_EQ(rows, wantRows[i]);
                EXPECT_EQ(columns, wantColumns[i]);
                EXPECT_EQ(e.marked, static_cast<unsigned long long>(rows) * columns);
            }
        }
    }
}

// ---- Printers of the store ------------------------------------------------------------------

TEST_F(PrintTool, ThePrinterIsInstalledOnFirstUseWithTheDriversOfItsBuild) {
    const std::string picture =
        Write("holiday.png", PngBytes(SolidPicture(40, 60, {9, 99, 199}), PngKind::kRgb));
    ToolRun run = Print({"--paper", "4x6", picture});
    ASSERT_EQ(run.status, 0) << run.err;
    // Without -o the job is named after the picture, in the current folder.
    EXPECT_TRUE(fs::exists(Path("holiday.qpx")));
    EXPECT_NE(run.out.find("wrote " + Path("holiday.qpx") + ": 1 page"), std::string::npos)
        << run.out;
    ASSERT_TRUE(SpoolerSetStoreFolder(store.c_str()));
    EXPECT_TRUE(SpoolerPrinterInstalled(u"QPX-P4410"));
    EXPECT_FALSE(SpoolerPrinterInstalled(u"QPX-P4410 Vista"));

    // The installed printer stays, and its drivers decide which build may print to it.
    run = Print({"--vista", "--printer", "QPX-P4410", "-o", Path("v.qpx"), picture});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("set up with the drivers \"GRP4410.DLL\" and \"UIP4410.DLL\"; "
                           "leave out --vista"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(Path("v.qpx")));
    run = Print({"--vista", "-o", Path("v.qpx"), picture});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(SpoolerPrinterInstalled(u"QPX-P4410 Vista"));
    run = Print({"--printer", "QPX-P4410 Vista", "-o", Path("x.qpx"), picture});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("add --vista"), std::string::npos) << run.err;
    SpoolerSetStoreFolder(nullptr);
}

// ---- Bad input -------------------------------------------------------------------------------

TEST_F(PrintTool, BadInputIsRefusedAndLeavesNoJobFile) {
    const Picture picture = SolidPicture(30, 20, {1, 2, 3});
    const std::string good = Write("good.png", PngBytes(picture, PngKind::kRgb));
    std::vector<uint8_t> png = PngBytes(PatternPicture(30, 20), PngKind::kRgb);
    png.resize(png.size() / 2);
    const std::string cutPng = Write("cut.png", png);
    std::vector<uint8_t> jpeg = JpegBytes(PatternPicture(64, 64), 90, false);
    jpeg.resize(jpeg.size() / 2);
    const std::string cutJpeg = Write("cut.jpg", jpeg);
    const std::string text = "not a picture at all\n";
    const std::string notes = Write("notes.png", std::vector<uint8_t>(text.begin(), text.end()));
    const std::string shortBlock = Write("short.bin", std::vector<uint8_t>(100, 0));
    std::vector<uint8_t> block = FilterBlock();
    block[4] ^= 0xFF;
    const std::string badSignature = Write("signature.bin", block);
    const std::string out = Path("job.qpx");

    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{Path("missing.png")}, 1, Path("missing.png") + ": cannot open it"},
        {{cutPng}, 1, cutPng + ": corrupt PNG data"},
        {{cutJpeg}, 1, cutJpeg + ": corrupt JPEG data"},
        {{notes}, 1, notes + ": not a PNG, JPEG or BMP image"},
        // Page 1 is printed before page 2 is found broken: still no job.
        {{good, cutPng}, 1, cutPng + ": corrupt PNG data"},
        {{"--paper", "A4", good}, 1, "unknown paper \"A4\"; the printer takes \"3.5 x 5 [inch]\""},
        {{"--zoom", "24", good}, 2, "--zoom takes a whole percentage from 25 to 400"},
        {{"--zoom", "401", good}, 2, "--zoom takes a whole percentage from 25 to 400"},
        {{"--copies", "571", good}, 1, "the printer makes at most 570 copies of a page, not 571"},
        {{"--block", shortBlock, good}, 1,
         shortBlock + ": not a filter parameter block: 100 bytes, not 4336"},
        {{"--block", badSignature, good}, 1, "signature 0x2000" },
        {{"--block", Path("none.bin"), good}, 1, Path("none.bin") + ": cannot open it"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"-o", out});
        SCOPED_TRACE(c.message);
        const ToolRun run = Print(args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        if (c.status == 1) {
            EXPECT_NE(run.err.find("no job written"), std::string::npos);
        }
        EXPECT_FALSE(fs::exists(out));
        EXPECT_TRUE(NamesWith(".part").empty());
    }
    // A job file must not take the place of one of its own pictures.
    const ToolRun run = Print({"-o", good, good});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("would overwrite this picture"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(good), PngBytes(picture, PngKind::kRgb));
}

TEST_F(PrintTool, AFailedRunLeavesAnEarlierJobAsItWas) {
    const std::string good = Write("good.png", PngBytes(SolidPicture(30, 20, {1, 2, 3}), PngKind::kRgb));
    ToolRun run = Print({"-o", Path("job.qpx"), good});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<uint8_t> earlier = ReadFileBytes(Path("job.qpx"));
    run = Print({"-o", Path("job.qpx"), good, Path("missing.png")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(ReadFileBytes(Path("job.qpx")), earlier);
    EXPECT_TRUE(NamesWith(".part").empty());
}

}  // namespace
