// qpx-inspect run as a user runs it: on the data files the build puts in the driver directory,
// on a command stream, parameter block and devmodes made here from the record modules, and on
// damaged copies of them. Expected values come from the input bytes, read here on their own.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "filter/pipeline/parameter_block.h"
#include "inspect/devmode_fixture.h"
#include "tools/common/command_stream_reader.h"
#include "tools/common/stream_paper.h"

namespace {

namespace fs = std::filesystem;

// Relies on adjacent string literals being joined, so the build has to define QPX_BIN_DIR as a
// quoted string.
const char kInspect[] = QPX_BIN_DIR "/qpx-inspect";
const std::string kDriverDir = QPX_DRIVER_DIR;

struct ToolRun {
    // The tool's own exit status, or -1 when it did not exit normally, for instance when a signal
    // ended it.
    int exitCode;
    std::string out;
    std::string err;
};

std::string FileText(const std::string& path) {
    // A file that cannot be opened gives an empty string, not an error, which is why the tests on
    // driver data check the size before they read any bytes.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> FileBytes(const std::string& path) {
    std::string s = FileText(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

// The top byte is widened to unsigned before the shift, because a value of 0x80 or more moved up
// 24 places does not fit in an int. The lower bytes fit.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// A listing line: offset, name, value (the rest of the line).
struct Field {
    // A line that was not found has offset 0 and an empty value, so an expected offset of 0 proves
    // nothing unless the value or this flag is checked as well.
    bool found = false;
    unsigned long long offset = 0;
    std::string value;
};

// The `occurrence`-th line (0 first) whose name column is `name`.
Field FindField(const std::string& listing, const std::string& name, int occurrence = 0) {
    // Splits each line into an offset word, a name word and the remainder. Repeated names, such as
    // the records of successive pages, are told apart by their order in the listing.
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string offset, fieldName;
        if (!(words >> offset >> fieldName)) continue;
        // Skips headings and summaries: "kind: stream" has a first word that is not a number. It
        // also keeps such text away from std::stoull, which would throw on it.
        if (offset.find_first_not_of("0123456789") != std::string::npos) continue;
        // Names with spaces ("reserved (4 bytes)") are not looked up; every other name is one word.
        if (fieldName != name) continue;
        // Counts down over matching names. For occurrence 1 the first match lowers it to 0 and is
        // passed over, and the second match is taken.
        if (occurrence-- > 0) continue;
        Field f;
        f.found = true;
        f.offset = std::stoull(offset);
        std::string rest;
        std::getline(words, rest);
        // Drops the padding between the columns but keeps spaces inside the value, so tests
        // compare the value text exactly.
        size_t start = rest.find_first_not_of(' ');
        f.value = start == std::string::npos ? "" : rest.substr(start);
        return f;
    }
    return Field{};
}

// A plain substring search: the text may be the beginning or the middle of a line, and a number at
// its end would also match a longer number.
bool HasLine(const std::string& listing, const std::string& text) {
    return listing.find(text) != std::string::npos;
}

// Gives each test a temporary directory of its own, runs the tool through the shell and hands back
// its status and both output streams. Input files made with Write go away with the directory.
class InspectTool : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/qpx-inspect-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = dir + "/" + name;
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete on disk before the tool is started on its path.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // The arguments go into a shell command unquoted, so the shell splits them at spaces; a path
    // passed here must not contain spaces or shell characters. The output files have fixed names,
    // so runs in one directory must follow one another.
    ToolRun Run(const std::string& arguments) {
        std::string out = dir + "/stdout.txt";
        std::string err = dir + "/stderr.txt";
        // A sanitizer report must not pass for the tool's own "malformed" status 1.
        std::string command = "ASAN_OPTIONS=\"$ASAN_OPTIONS:exitcode=86\" UBSAN_OPTIONS=\"$UBSAN_OPTIONS:exitcode=86\" " +
                              std::string(kInspect) + " " + arguments + " >" + out + " 2>" + err;
        int raw = std::system(command.c_str());
        // Both files are read before they are removed below, and removing them keeps one run's
        // output out of the directory for the next.
        ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, FileText(out), FileText(err)};
        fs::remove(out);
        fs::remove(err);
        return run;
    }

    std::string dir;
};

// ---- Command streams, written here from the record layout of the stream reader's module ----

struct Page {
    uint32_t presence;
    // Written to the stream whatever the presence word says. It sizes the block only when one
    // follows.
    uint32_t length;
    std::vector<uint8_t> block;   // cut or padded to `length` when presence is 1
    // Stored as four decimal digits, so 9999 is the largest count AppendPage can represent; higher
    // digits are lost.
    unsigned copies;
    uint16_t lineLength, lineCount;
    std::array<uint8_t, 3> paper;
};

// Makes repeatable noise of exactly the size that the header's line length and line count
// announce. Different seeds give the two pages different contents, so a checksum taken over the
// wrong raster is noticed.
std::vector<uint8_t> Raster(const Page& page, uint8_t seed) {
    std::vector<uint8_t> raster(size_t(page.lineLength) * page.lineCount * kRasterBytesPerPixel);
    uint32_t state = 0x2545F491u + seed;
    for (uint8_t& b : raster) {
        // Unsigned arithmetic wraps modulo 2^32 by definition. The byte is taken from bits 23 to
        // 30, because the low bits of such a generator repeat after very short periods.
        state = state * 1103515245u + 12345u;
        b = static_cast<uint8_t>(state >> 23);
    }
    return raster;
}

// Writes one page in stream order: the two prefix words, the block if present, the header, the
// raster. No size stands before the raster, so a reader has to work it out from the header.
void AppendPage(std::vector<uint8_t>* stream, const Page& page, const std::vector<uint8_t>& raster) {
    uint8_t prefix[block_record::kPrefixSize];
    for (int i = 0; i < 4; ++i) {
        // Least significant byte first: 4336 is 0x10F0 and becomes F0 10 00 00.
        prefix[block_record::kPresence + i] = static_cast<uint8_t>(page.presence >> (8 * i));
        prefix[block_record::kLength + i] = static_cast<uint8_t>(page.length >> (8 * i));
    }
    stream->insert(stream->end(), prefix, prefix + sizeof prefix);
    if (page.presence == kBlockPresent) {
        // Resized on a copy, so the caller's Page keeps its block as it was.
        std::vector<uint8_t> block = page.block;
        block.resize(page.length);
        stream->insert(stream->end(), block.begin(), block.end());
    }
    // Zeroed first, so header bytes that no field below sets have a known value.
    uint8_t header[page_header::kSize] = {};
    std::memcpy(header + page_header::kMagic, kPageHeaderMagic, page_header::kMagicSize);
    // Packed decimal, two digits to a byte: 570 copies become 05 70, and 12 copies become 00 12.
    header[page_header::kCopiesHigh] = static_cast<uint8_t>(((page.copies / 1000) % 10) << 4 | (page.copies / 100) % 10);
    header[page_header::kCopiesLow] = static_cast<uint8_t>(((page.copies / 10) % 10) << 4 | page.copies % 10);
    // The line length and line count are stored high byte first, the other way round from the
    // prefix words.
    header[page_header::kLineLength] = static_cast<uint8_t>(page.lineLength >> 8);
    header[page_header::kLineLength + 1] = static_cast<uint8_t>(page.lineLength);
    header[page_header::kLineCount] = static_cast<uint8_t>(page.lineCount >> 8);
    header[page_header::kLineCount + 1] = static_cast<uint8_t>(page.lineCount);
    std::memcpy(header + page_header::kPaperBytes, page.paper.data(), page_header::kPaperBytesSize);
    stream->insert(stream->end(), header, header + sizeof header);
    stream->insert(stream->end(), raster.begin(), raster.end());
}

// The module directory ends up in front of the profile file names, joined by a backslash:
// "C:\drivers" gives "C:\drivers\R17O50.ICC".
std::vector<uint8_t> DefaultBlock(const std::string& moduleDir) {
    std::vector<uint8_t> block(kParameterBlockSize);
    ParameterBlockReset(block.data(), moduleDir.c_str());
    return block;
}

// Two pages: the first carries a block and has the 3.5 x 5 inch geometry, the second carries
// none and a geometry no paper has.
struct TwoPageJob {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> raster1, raster2;
    size_t page2;   // offset of page 2's block record
};

// Builds a stream whose pages differ in whatever the listing has to explain: with and without a
// block, known and unknown paper, two-digit and three-digit copy counts. The rasters are returned
// too, so that tests can compute the checksums themselves.
TwoPageJob MakeTwoPageJob() {
    TwoPageJob job;
    std::vector<uint8_t> block = DefaultBlock("C:\\drivers");
    // Both settings differ from the defaults, which are off and intent 0, so the listing can show
    // them correctly only by reading them from this block.
    ParameterBlockSetStage(block.data(), kStageColorMatching, true);
    ParameterBlockSetRenderingIntent(block.data(), 2);
    const StreamPaper& paper = kStreamPapers[0];
    Page first{kBlockPresent, kFilterBlockSize, block, 12, paper.lineLength, paper.lineCount,
               {paper.paperBytes[0], paper.paperBytes[1], paper.paperBytes[2]}};
    // The length word announces 4336 bytes although the presence word is 0. A reader that skipped
    // them would run past this page, whose raster is just 4 by 2 pixels.
    Page second{0, kFilterBlockSize, {}, 570, 4, 2, {0x09, 0x09, 0x09}};
    job.raster1 = Raster(first, 1);
    job.raster2 = Raster(second, 2);
    AppendPage(&job.bytes, first, job.raster1);
    // Has to be taken between the two appends, while the stream ends exactly where page 2 starts.
    job.page2 = job.bytes.size();
    AppendPage(&job.bytes, second, job.raster2);
    return job;
}

std::string Crc(const std::vector<uint8_t>& bytes) {
    char text[16];
    // Eight upper-case hexadecimal digits with leading zeros, the form in which the listing prints
    // a checksum.
    std::snprintf(text, sizeof text, "0x%08lX",
                  crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
    return text;
}

// Follows page 1 from front to back, then finds the lines of page 2 as the second occurrence of
// the same names. Offsets are compared with sums of the record sizes, checksums with zlib run on
// the rasters themselves.
TEST_F(InspectTool, CommandStreamIsShownPageByPageWithOffsetsAndChecksums) {
    TwoPageJob job = MakeTwoPageJob();
    ToolRun run = Run(Write("job.qpx", job.bytes));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(HasLine(run.out, "kind: stream (guessed:")) << run.out;

    // The header of page 1 follows the 8 prefix bytes and the block of 4336 bytes, at byte 4344.
    const size_t header1 = block_record::kPrefixSize + kFilterBlockSize;
    const size_t raster1 = header1 + page_header::kSize;
    Field presence = FindField(run.out, "record.presence");
    EXPECT_EQ(presence.offset, 0u);
    EXPECT_EQ(presence.value, "1 (a parameter block follows)");
    EXPECT_TRUE(FindField(run.out, "block").value.rfind("valid", 0) == 0) << run.out;
    Field matching = FindField(run.out, "color_matching");
    EXPECT_EQ(matching.offset, block_record::kPrefixSize + kColorMatchingOffset);
    EXPECT_EQ(matching.value, "1 (on)");
    EXPECT_EQ(FindField(run.out, "rendering_intent").value, "2 (Saturation (CG, Logo Colors))");
    EXPECT_EQ(FindField(run.out, "input_profile").value, "\"C:\\drivers\\R17O50.ICC\"");
    // The tone curves only with --full.
    EXPECT_FALSE(FindField(run.out, "input_curve.lut[0]").found);

    Field magic = FindField(run.out, "header.magic");
    EXPECT_EQ(magic.offset, header1);
    EXPECT_EQ(FindField(run.out, "header.copies").value, "00 12 (packed decimal: 12 copies)");
    EXPECT_EQ(FindField(run.out, "header.copies").offset, header1 + page_header::kCopiesHigh);
    Field paper = FindField(run.out, "header.paper_bytes");
    // The three paper bytes of page 1 were copied from this table entry, so its name has to come
    // back, together with the paper code of that size.
    EXPECT_NE(paper.value.find(kStreamPapers[0].name), std::string::npos) << paper.value;
    EXPECT_NE(paper.value.find("paper code 277"), std::string::npos) << paper.value;
    Field raster = FindField(run.out, "raster");
    EXPECT_EQ(raster.offset, raster1);
    EXPECT_NE(raster.value.find("= " + std::to_string(job.raster1.size()) + " bytes"), std::string::npos);
    EXPECT_EQ(FindField(run.out, "raster.crc32").value, Crc(job.raster1));

    // Page 2: no block, the length word still there, the header right after the two words.
    Field presence2 = FindField(run.out, "record.presence", 1);
    EXPECT_EQ(presence2.offset, job.page2);
    EXPECT_EQ(presence2.value, "0 (no parameter block follows)");
    EXPECT_EQ(FindField(run.out, "record.length", 1).value, "4336 (written all the same, nothing follows)");
    EXPECT_EQ(FindField(run.out, "header.magic", 1).offset, job.page2 + block_record::kPrefixSize);
    EXPECT_EQ(FindField(run.out, "header.copies", 1).value, "05 70 (packed decimal: 570 copies)");
    EXPECT_NE(FindField(run.out, "header.paper_bytes", 1).value.find("no paper of this printer"), std::string::npos);
    EXPECT_EQ(FindField(run.out, "raster.crc32", 1).value, Crc(job.raster2));
    // The total equals the input size, so the listing accounted for the stream up to its last
    // byte.
    EXPECT_TRUE(HasLine(run.out, "pages: 2, stream bytes: " + std::to_string(job.bytes.size())));

    // The same bytes again with --full, which brings in the curve tables found missing above.
    ToolRun full = Run("--full " + Write("job2.qpx", job.bytes));
    ASSERT_EQ(full.exitCode, 0) << full.err;
    EXPECT_EQ(FindField(full.out, "input_curve.lut[0]").value, "identity");
}

// No bytes at all is a valid stream with status 0, and its kind is worked out without a --kind
// option.
TEST_F(InspectTool, EmptyStreamIsAJobWithoutPages) {
    ToolRun run = Run(Write("empty.qpx", {}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(HasLine(run.out, "pages: 0, stream bytes: 0"));
}

// ---- Parameter block ---------------------------------------------------------------------

TEST_F(InspectTool, DefaultParameterBlockIsShownFieldByField) {
    std::vector<uint8_t> block = DefaultBlock(kDriverDir);
    ToolRun run = Run(Write("default.blk", block));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(HasLine(run.out, "kind: block (guessed:"));
    EXPECT_EQ(FindField(run.out, "block_size").value, "4336 (right)");
    EXPECT_EQ(FindField(run.out, "block_signature").value, "0x20000508 (right)");
    EXPECT_EQ(FindField(run.out, "color_matching").value, "0 (off)");
    EXPECT_EQ(FindField(run.out, "rendering_intent").value, "0 (Perceptual (Photographic))");
    // The directory is put in front unchanged and followed by a backslash, even where the
    // directory itself is written with forward slashes.
    EXPECT_EQ(FindField(run.out, "input_profile").value, "\"" + kDriverDir + "\\R17O50.ICC\"");
    EXPECT_EQ(FindField(run.out, "output_profile").value, "\"" + kDriverDir + "\\P4410A1.ICC\"");
    Field mtf = FindField(run.out, "mtf_filter");
    EXPECT_EQ(mtf.offset, kMtfFilterOffset);
    EXPECT_EQ(mtf.value, "1 (on)");
    // The middle row of five sums to 200, so the other four rows must contribute -100 to reach the
    // total of 100 reported with the scale below.
    EXPECT_EQ(FindField(run.out, "mtf_kernel.row[2]").value, "0 -50 300 -50 0 (the centre is the middle value)");
    // Kernel entries are 4 bytes wide, and the scale is addressed as an entry counted from the
    // start of the kernel.
    EXPECT_EQ(FindField(run.out, "mtf_kernel.scale").offset, kMtfKernelOffset + 4 * kMtfScaleEntry);
    EXPECT_NE(FindField(run.out, "mtf_kernel.scale").value.find("100 (weights sum to the scale"), std::string::npos);
    EXPECT_EQ(FindField(run.out, "mtf_file").value, "\"\" (empty: a custom kernel)");
    EXPECT_EQ(FindField(run.out, "input_curve_on").value, "0 (off)");
    Field points = FindField(run.out, "output_curve.points[3]");
    // The point offset counts from the start of the curve, so the position of the curve in the
    // block is added.
    EXPECT_EQ(points.offset, kOutputCurveOffset + ToneCurvePointOffset(3, 0));
    EXPECT_EQ(points.value, "(in 0, out 0) (in 255, out 255)");
    EXPECT_EQ(FindField(run.out, "output_curve.lut[4]").value, "identity");
    EXPECT_EQ(FindField(run.out, "output_curve.polarity").offset, kOutputCurveOffset + kCurvePolarityOffset);
}

// Puts values into the block that are legal bytes but unusual settings, and checks that the
// listing says what they amount to instead of rejecting the file; the status stays 0.
TEST_F(InspectTool, BlockFieldsShowWhatTheStagesMakeOfThem) {
    std::vector<uint8_t> block = DefaultBlock("");
    // Neither 0 nor 1: the stage runs on 1 alone, so 2 has to be listed as off.
    ParameterBlockSetI32(block.data(), kMtfFilterOffset, 2);
    ParameterBlockSetRenderingIntent(block.data(), 7);
    BYTE* curve = ParameterBlockInputCurve(block.data());
    // A reversed table. The listing samples it at 0, 64, 128, 192 and 255, which gives 255, 191,
    // 127, 63 and 0.
    for (DWORD i = 0; i < kToneTableEntries; ++i) ToneCurveLut(curve, 1)[i] = static_cast<BYTE>(255 - i);
    ToneCurveSetType(curve, 1, kCurveTypeGamma);
    // Gamma is held in hundredths, so 180 is listed as 1.80.
    ToneCurveSetGammaX100(curve, 1, 180);
    ToneCurveSetPointCount(curve, 1, 0);
    ToneCurveSetPolarity(curve, kPolarityInk);
    // Fills the whole text field and leaves no terminating zero, so the tool has to stop at the
    // end of the field by itself.
    std::memset(block.data() + kMtfFileOffset, 'a', kBlockTextSize);
    for (DWORD entry = 0; entry < kMtfCoefficientCount; ++entry) ParameterBlockSetMtfValue(block.data(), entry, 2147483647);
    // A scale of zero cannot divide anything; the listing has to say that it counts as 1.
    ParameterBlockSetMtfValue(block.data(), kMtfScaleEntry, 0);

    ToolRun run = Run(Write("edited.blk", block));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FindField(run.out, "mtf_filter").value, "2 (off (only 1 counts as on))");
    EXPECT_EQ(FindField(run.out, "rendering_intent").value, "7 (not an intent of the colour engine)");
    EXPECT_EQ(FindField(run.out, "input_curve.curve_type[1]").value, "3 (Red(R); gamma)");
    EXPECT_EQ(FindField(run.out, "input_curve.gamma_x100[1]").value, "180 (gamma 1.80)");
    EXPECT_EQ(FindField(run.out, "input_curve.points[1]").value, "none");
    EXPECT_EQ(FindField(run.out, "input_curve.lut[1]").value,
              "falling, 0 .. 255; at 0 64 128 192 255: 255 191 127 63 0");
    EXPECT_EQ(FindField(run.out, "input_curve.polarity").value, "2 (ink: 0 no ink .. 255 full ink)");
    EXPECT_NE(FindField(run.out, "mtf_file").value.find("(no terminator in its 260 bytes)"), std::string::npos);
    // 25 x (2^31 - 1): the sum of the weights needs more than 32 bits.
    EXPECT_EQ(FindField(run.out, "mtf_kernel.scale").value, "0 (counts as 1; weights sum to 53687091175)");
}

// ---- Devmodes of both builds ---------------------------------------------------------------

class InspectDevmode : public InspectTool, public ::testing::WithParamInterface<inspect_test::DevmodeBuild> {};

// Runs once for each driver build. Sizes and offsets come from the build's facts and values from
// its own accessor, so the same checks hold for both layouts.
TEST_P(InspectDevmode, DefaultDevmodeShowsPublicAndPrivateFields) {
    const inspect_test::DevmodeBuild build = GetParam();
    const inspect_test::DevmodeFacts f = build.facts();
    // The name has a comma and more text after it; the devmode is expected to show the part before
    // the comma.
    std::vector<uint8_t> object = build.defaults(u"QPX-P4410, local");
    // Cuts off the printer settings record that follows the devmode in the whole object.
    std::vector<uint8_t> devmode(object.begin(), object.begin() + f.devmodeSize);

    ToolRun run = Run(Write("default.dm", devmode));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(HasLine(run.out, "kind: devmode (guessed:"));
    EXPECT_EQ(FindField(run.out, "dmDeviceName").value, "\"QPX-P4410\"");
    EXPECT_EQ(FindField(run.out, "dmDriverExtra").value, std::to_string(f.privateSize));
    // The names add up to the number: the first four bits give 0x000F, COPIES 0x0100,
    // DEFAULTSOURCE 0x0200, PRINTQUALITY 0x0400, COLOR 0x0800 and YRESOLUTION 0x2000.
    EXPECT_EQ(FindField(run.out, "dmFields").value,
              "0x00002F0F (ORIENTATION PAPERSIZE PAPERLENGTH PAPERWIDTH COPIES DEFAULTSOURCE PRINTQUALITY "
              "COLOR YRESOLUTION)");
    EXPECT_NE(FindField(run.out, "dmFormName").value.find(kStreamPapers[0].name), std::string::npos);

    Field paper = FindField(run.out, "privPaperCode");
    EXPECT_EQ(paper.offset, f.privateOffset + f.paperCode);
    EXPECT_EQ(paper.value, std::to_string(build.getPrivate(object, f.paperCode)) + " (" + kStreamPapers[0].name + ")");
    Field zoom = FindField(run.out, "privZoom");
    EXPECT_EQ(zoom.offset, f.privateOffset + f.zoom);
    EXPECT_EQ(zoom.value, std::to_string(build.getPrivate(object, f.zoom)) + " (percent)");
    EXPECT_EQ(FindField(run.out, "privOrientation").value, "1 (portrait)");
    EXPECT_EQ(FindField(run.out, "privSignature").offset, f.privateOffset + f.signature);
    EXPECT_EQ(FindField(run.out, "privParameterArea").value, "no block (privBlockValid is not 1)");
    EXPECT_TRUE(HasLine(run.out, std::string("driver devmode of the ") + f.build + " build: yes")) << run.out;
    EXPECT_TRUE(HasLine(run.out, "public part: matches what the driver writes from the private part"));
}

// Hands over the whole settings object, so one file holds the devmode, a parameter block embedded
// in it and the record behind it. Their lines must show offsets from the start of the file, not
// from the start of the part.
TEST_P(InspectDevmode, SettingsObjectWithABlockShowsTheBlockAndTheRecord) {
    const inspect_test::DevmodeBuild build = GetParam();
    const inspect_test::DevmodeFacts f = build.facts();
    std::vector<uint8_t> object = build.defaults(u"QPX-P4410");
    std::vector<uint8_t> block = DefaultBlock(kDriverDir);
    ParameterBlockSetStage(block.data(), kStageInputCurve, true);
    // The block is copied straight into the private part; it counts as present only once the valid
    // flag and the length are set below.
    std::copy(block.begin(), block.end(), object.begin() + f.privateOffset + f.parameterArea);
    build.setPrivate(&object, f.blockValid, 1, true);
    build.setPrivate(&object, f.blockLength, static_cast<int32_t>(block.size()), true);
    // Rebuilding carries the private copy count over into the public dmCopies, which is read back
    // below.
    build.setPrivate(&object, f.copies, 3, true);

    ToolRun run = Run(Write("object.bin", object));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(HasLine(run.out, "kind: devmode (guessed:"));
    EXPECT_EQ(FindField(run.out, "privParameterArea").value, "block valid: 4336 bytes, size and signature words right");
    // Start of the embedded block in the file: the private part's offset plus that of the
    // parameter area. The block's own field offsets are added to it.
    const unsigned long long area = f.privateOffset + f.parameterArea;
    EXPECT_EQ(FindField(run.out, "block_signature").offset, area + kBlockSignatureOffset);
    EXPECT_EQ(FindField(run.out, "input_curve_on").offset, area + kInputCurveOnOffset);
    EXPECT_EQ(FindField(run.out, "input_curve_on").value, "1 (on)");
    EXPECT_EQ(FindField(run.out, "dmCopies").value, "3");
    Field nup = FindField(run.out, "recNupHandling");
    EXPECT_EQ(nup.offset, f.devmodeSize + f.nupHandling);
    EXPECT_EQ(nup.value, "1 (the default selector)");

    // The printer settings record on its own, as the printer data value holds it.
    std::vector<uint8_t> record(object.begin() + f.devmodeSize, object.end());
    ToolRun alone = Run("--kind devmode " + Write("record.bin", record));
    ASSERT_EQ(alone.exitCode, 0) << alone.err;
    // With the record alone in the file, the same field is at its offset within the record,
    // without the size of the devmode.
    EXPECT_EQ(FindField(alone.out, "recNupHandling").offset, f.nupHandling);
}

// Wrong values inside an intact layout are described in the listing and the status stays 0, in
// contrast to the damaged layouts further down, which end with 1.
TEST_P(InspectDevmode, BrokenFieldsAreNamed) {
    const inspect_test::DevmodeBuild build = GetParam();
    const inspect_test::DevmodeFacts f = build.facts();
    std::vector<uint8_t> object = build.defaults(nullptr);
    // No rebuild for these three changes, so the public part still holds the default values while
    // the private part moves away from them.
    build.setPrivate(&object, f.zoom, 10, false);
    build.setPrivate(&object, f.orientation, 2, false);   // public part not rewritten
    build.setPrivate(&object, f.signature, 0x12345678, false);
    std::vector<uint8_t> devmode(object.begin(), object.begin() + f.devmodeSize);

    ToolRun run = Run(Write("broken.dm", devmode));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(FindField(run.out, "privZoom").value.find("INVALID: zoom is 25 .. 400 percent"), std::string::npos);
    EXPECT_NE(FindField(run.out, "privSignature").value.find("not this driver's signature"), std::string::npos);
    EXPECT_TRUE(HasLine(run.out, std::string("driver devmode of the ") + f.build + " build: no"));
    // Byte 76 is where dmOrientation lies: 64 bytes of device name, four 16-bit words up to 72,
    // then the 32-bit dmFields. The public value there is still the default portrait, while the
    // private one now says landscape.
    EXPECT_TRUE(HasLine(run.out, "public part: differs from what the driver writes from the private part, "
                                 "first at byte 76 (dmOrientation)"))
        << run.out;
}

// The build name becomes part of the test name, so a failure shows which driver layout it belongs
// to.
INSTANTIATE_TEST_SUITE_P(Builds, InspectDevmode,
                         ::testing::Values(inspect_test::xp::Build(), inspect_test::vista::Build()),
                         [](const auto& info) { return std::string(info.param.facts().build); });

// ---- Data files of the driver directory --------------------------------------------------

TEST_F(InspectTool, TankPramShowsEverySetByColour) {
    const std::string path = kDriverDir + "/TankPram.bin";
    std::vector<uint8_t> file = FileBytes(path);
    ASSERT_GE(file.size(), 4u) << path;
    ToolRun run = Run(path);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(HasLine(run.out, "kind: tankpram (guessed:"));
    const uint32_t count = Le32(file.data());
    // Three colours of six 32-bit words make 72 bytes a set, after the 4-byte count. Checking the
    // size first also keeps the reads in the loop inside the file.
    ASSERT_EQ(file.size(), 4 + count * 72) << "the filter engine's three-colour layout";
    EXPECT_EQ(FindField(run.out, "set_count").value, std::to_string(count));
    const char* colours[] = {"yellow", "magenta", "cyan"};
    for (uint32_t s = 0; s < count; ++s) {
        for (int c = 0; c < 3; ++c) {
            // For example, magenta in set 1 starts at 4 + 72 + 24, which is byte 100.
            const size_t at = 4 + s * 72 + c * 24;
            const uint8_t* v = file.data() + at;
            char expected[200];
            std::snprintf(expected, sizeof expected,
                          "ceiling %d, start heat %d, gain limit %d, cut limit %d, spread %d, decay %d",
                          int32_t(Le32(v)), int32_t(Le32(v + 4)), int32_t(Le32(v + 8)), int32_t(Le32(v + 12)),
                          int32_t(Le32(v + 16)), int32_t(Le32(v + 20)));
            Field field = FindField(run.out, "set[" + std::to_string(s) + "]." + colours[c]);
            EXPECT_EQ(field.offset, at);
            EXPECT_EQ(field.value, expected);
        }
    }
}

// The file is three tables of 256 big-endian 16-bit entries, 512 bytes each. The extremes and the
// direction are worked out here from the bytes and compared with the summary line of each table.
TEST_F(InspectTool, DatTrnsShowsThreeTablesWithRangeAndDirection) {
    const std::string path = kDriverDir + "/DatTrns.bin";
    std::vector<uint8_t> file = FileBytes(path);
    ASSERT_EQ(file.size(), 1536u) << path;
    ToolRun run = Run(path);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(HasLine(run.out, "kind: dattrns (guessed:"));
    for (int t = 0; t < 3; ++t) {
        const uint8_t* table = file.data() + 512 * t;
        // These are entry numbers, not values. The strict comparisons below keep the first entry
        // among equal ones, which is the one the listing has to name.
        int lo = 0, hi = 0;
        bool strictlyRising = true;
        for (int i = 1; i < 256; ++i) {
            if (Be16(table + 2 * i) < Be16(table + 2 * lo)) lo = i;
            if (Be16(table + 2 * i) > Be16(table + 2 * hi)) hi = i;
            // Two equal neighbours are enough to end a strict rise, not just a fall.
            if (Be16(table + 2 * i) <= Be16(table + 2 * (i - 1))) strictlyRising = false;
        }
        Field summary = FindField(run.out, "table[" + std::to_string(t) + "]");
        EXPECT_EQ(summary.offset, 512u * t);
        std::string expected = "min " + std::to_string(Be16(table + 2 * lo)) + " (entry " + std::to_string(lo) +
                               "), max " + std::to_string(Be16(table + 2 * hi)) + " (entry " + std::to_string(hi) + ")";
        EXPECT_EQ(summary.value.rfind(expected, 0), 0u) << summary.value;
        // Checks both directions: the words must appear for a strictly rising table and must be
        // absent for any other.
        EXPECT_EQ(summary.value.find("strictly rising") != std::string::npos, strictlyRising) << summary.value;
        std::string last;
        for (int i = 240; i < 256; ++i) last += (i > 240 ? " " : "") + std::to_string(Be16(table + 2 * i));
        Field row = FindField(run.out, "table[" + std::to_string(t) + "][240..255]");
        // Entry 240 starts 480 bytes into its table, at two bytes an entry.
        EXPECT_EQ(row.offset, 512u * t + 480);
        EXPECT_EQ(row.value, last);
    }

    // A table that turns back down is called so, with where it falls.
    std::vector<uint8_t> bent = file;
    // Sets entry 100 of the second table, bytes 712 and 713 of the file, to zero, below the entry
    // before it.
    bent[512 + 2 * 100] = 0;
    bent[512 + 2 * 100 + 1] = 0;
    ToolRun bentRun = Run(Write("DatTrns.bin", bent));
    ASSERT_EQ(bentRun.exitCode, 0) << bentRun.err;
    EXPECT_NE(FindField(bentRun.out, "table[1]").value.find("not monotonic (falls at entry 100"), std::string::npos);
}

// Reads the profiles by the ICC layout: a header of 128 bytes, the tag count at byte 128, then
// entries of 12 bytes from byte 132, with numbers stored high byte first.
TEST_F(InspectTool, ProfilesShowHeaderAndTagTable) {
    for (const char* name : {"R17O50.ICC", "P4410A1.ICC"}) {
        SCOPED_TRACE(name);
        const std::string path = kDriverDir + "/" + name;
        std::vector<uint8_t> file = FileBytes(path);
        ASSERT_GT(file.size(), 132u) << path;
        ToolRun run = Run(path);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(HasLine(run.out, "kind: profile (guessed: 'acsp' at byte 36)"));
        // Quotes the four characters at an offset. It is used for the header codes at 12, 16 and
        // 20, for tag signatures, and for the type code that begins a tag's data.
        auto code = [&](size_t at) { return "'" + std::string(file.begin() + at, file.begin() + at + 4) + "'"; };
        EXPECT_EQ(FindField(run.out, "device_class").value.rfind(code(12), 0), 0u);
        EXPECT_EQ(FindField(run.out, "color_space").value, code(16) + " (taken by the colour engine)");
        EXPECT_EQ(FindField(run.out, "pcs").value, code(20) + " (taken by the colour engine)");
        EXPECT_EQ(FindField(run.out, "profile_size").value, std::to_string(Be32(file.data())) + " (the file's size)");
        const uint32_t count = Be32(file.data() + 128);
        EXPECT_EQ(FindField(run.out, "tag_count").value, std::to_string(count));
        for (uint32_t k = 0; k < count; ++k) {
            // An entry holds the signature, the offset of the data and its size, 4 bytes each;
            // entry 2 starts at byte 156. The type is not in the entry, so it is looked up at the
            // data offset.
            const uint8_t* e = file.data() + 132 + 12 * k;
            Field tag = FindField(run.out, "tag[" + std::to_string(k) + "]");
            EXPECT_EQ(tag.offset, 132u + 12 * k);
            std::string expected = code(132 + 12 * k) + " at byte " + std::to_string(Be32(e + 4)) + ", " +
                                   std::to_string(Be32(e + 8)) + " bytes, type " + code(Be32(e + 4));
            // Compares the beginning of the value only, so the tool may add more after the type.
            EXPECT_EQ(tag.value.rfind(expected, 0), 0u) << tag.value;
        }
        EXPECT_TRUE(HasLine(run.out, "colour engine: opens this profile"));
    }
}

TEST_F(InspectTool, ProfileTheColourEngineRefusesIsStillShown) {
    std::vector<uint8_t> file = FileBytes(kDriverDir + "/R17O50.ICC");
    ASSERT_GT(file.size(), 132u);
    // Overwrites the colour space code in the header and nothing else, so the profile stays well
    // formed. The tool has to report the engine's refusal and still list the tags with status 0.
    std::memcpy(file.data() + 16, "GRAY", 4);
    ToolRun run = Run(Write("gray.icc", file));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FindField(run.out, "color_space").value, "'GRAY' (refused by the colour engine)");
    EXPECT_TRUE(HasLine(run.out, "colour engine: refuses this profile"));
    EXPECT_TRUE(FindField(run.out, "tag[0]").found);
}

// ---- Malformed input ---------------------------------------------------------------------

TEST_F(InspectTool, MalformedInputNamesTheByteAndFails) {
    TwoPageJob job = MakeTwoPageJob();
    std::vector<uint8_t> block = DefaultBlock(kDriverDir);
    std::vector<uint8_t> xpObject = inspect_test::xp::Build().defaults(u"QPX-P4410");
    const uint32_t xpDevmode = inspect_test::xp::Build().facts().devmodeSize;
    std::vector<uint8_t> profile = FileBytes(kDriverDir + "/P4410A1.ICC");
    std::vector<uint8_t> tankpram = FileBytes(kDriverDir + "/TankPram.bin");
    std::vector<uint8_t> dattrns = FileBytes(kDriverDir + "/DatTrns.bin");
    ASSERT_GT(profile.size(), 40000u);
    ASSERT_FALSE(tankpram.empty());
    ASSERT_EQ(dattrns.size(), 1536u);

    // n must not exceed the size of v, since the range is built from iterators without a check;
    // the size assertions above cover the fixed cuts.
    auto cut = [](const std::vector<uint8_t>& v, size_t n) { return std::vector<uint8_t>(v.begin(), v.begin() + n); };
    std::vector<uint8_t> badMagic = job.bytes;
    // The third byte of page 2's magic, after the 8 prefix bytes. The message has to name this
    // byte, not the start of the header.
    badMagic[job.page2 + block_record::kPrefixSize + 2] = 'X';
    std::vector<uint8_t> longBlock = job.bytes;
    longBlock[block_record::kLength + 1] = 0x20;  // 0x20F0 = 8432 bytes
    std::vector<uint8_t> unsigned_ = block;
    // A single flipped bit is enough for the signature to be wrong.
    unsigned_[kBlockSignatureOffset] ^= 1;
    std::vector<uint8_t> tooManySets = tankpram;
    tooManySets[0] = 17;
    std::vector<uint8_t> longXp = xpObject;
    longXp.push_back(0);
    // A tag table entry that points past the end: cut the profile inside the fifth element.
    const uint32_t tag4Offset = Be32(profile.data() + 132 + 12 * 4 + 4);

    struct Case {
        const char* what;
        const char* kind;
        std::vector<uint8_t> bytes;
        unsigned long long offset;   // the byte the message must name
    };
    // A cut file is mostly reported at its new length, the first byte that is missing: 8 + 4336 +
    // 5 = 4349 for the first header. Where a stored number is at odds with the file, the byte of
    // that number is named instead, such as 4 for the block length, 128 for the tag count or 184
    // for a tag's data offset.
    const Case cases[] = {
        {"stream cut inside the first block", "stream", cut(job.bytes, 108), 108},
        {"stream cut inside the first header", "stream", cut(job.bytes, 8 + 4336 + 5), 8 + 4336 + 5},
        {"stream cut inside page 2's raster", "stream", cut(job.bytes, job.bytes.size() - 1), job.bytes.size() - 1},
        {"stream cut inside page 2's record", "stream", cut(job.bytes, job.page2 + 3), job.page2 + 3},
        {"page 2 header magic wrong", "stream", badMagic, job.page2 + 8 + 2},
        {"block length over 5120", "stream", longBlock, 4},
        {"block cut short", "block", cut(block, 1000), 1000},
        {"block cut before its signature", "block", cut(block, 6), 6},
        {"block with a wrong signature", "block", unsigned_, kBlockSignatureOffset},
        {"devmode cut before dmSize", "devmode", cut(xpObject, 50), 50},
        {"devmode cut in the private part", "devmode", cut(xpObject, 3000), 3000},
        {"settings object with a byte too many", "devmode", longXp, xpDevmode},
        {"profile cut inside the header", "profile", cut(profile, 100), 100},
        {"profile cut inside the tag table", "profile", cut(profile, 150), 128},
        {"profile cut inside an element", "profile", cut(profile, tag4Offset + 10), 132 + 12 * 4 + 4},
        {"tankpram cut inside the count", "tankpram", cut(tankpram, 3), 3},
        {"tankpram cut by one byte", "tankpram", cut(tankpram, tankpram.size() - 1), tankpram.size() - 1},
        {"tankpram with 17 sets", "tankpram", tooManySets, 0},
        {"dattrns one byte short", "dattrns", cut(dattrns, 1535), 1535},
        {"dattrns one byte long", "dattrns", [&] { auto v = dattrns; v.push_back(0); return v; }(), 1536},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = Write("case" + std::to_string(n++), c.bytes);
        // The kind is given explicitly, so the damage is met by the reader of that format and not
        // by the guess, which might already turn the file away.
        ToolRun run = Run(std::string("--kind ") + c.kind + " " + path);
        // Exactly 1: a sanitizer report would show as 86 and a crash as -1 or another status.
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        // The colon after the number keeps byte 108 from being satisfied by 1080.
        EXPECT_NE(run.err.find(path + ": byte " + std::to_string(c.offset) + ":"), std::string::npos) << run.err;
    }
}

// Mistakes in the command line end with status 2, files that cannot be opened or recognised with
// status 1, and a request for help with 0.
TEST_F(InspectTool, CommandLineMistakesAndUnknownFiles) {
    ToolRun help = Run("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("usage: qpx-inspect [--kind KIND] [--full] FILE"), std::string::npos);

    EXPECT_EQ(Run("").exitCode, 2);
    // The file does exist, so the unknown kind is the mistake that has to be reported.
    ToolRun badKind = Run("--kind picture " + Write("x", {1}));
    EXPECT_EQ(badKind.exitCode, 2);
    EXPECT_NE(badKind.err.find("unknown kind \"picture\""), std::string::npos);
    EXPECT_EQ(Run("--kind").exitCode, 2);

    ToolRun missing = Run(dir + "/no-such-file");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("cannot open it"), std::string::npos);

    // Without --kind the tool has to recognise the content. These seven bytes fit none of its
    // formats, and it must say so instead of listing them as one.
    ToolRun unknown = Run(Write("noise.bin", {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02, 0x03}));
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("cannot tell what this is"), std::string::npos);
}

}  // namespace
