// qpxtoprinter run as CUPS runs it: the printer data is what qpx-convert makes of the same
// command stream (one library, two programs), for the variant of the PPD or of the job; bad
// options and damaged streams fail with a message.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "cups_test_support.h"

namespace {

std::vector<uint8_t> Read(const std::string& path) {
    std::vector<uint8_t> bytes;
    ReadBytes(path, &bytes);
    return bytes;
}

// Per page of `width` dots a line (the stream's line length): 3 bytes a dot, or three planes of 9-bit values (lines of ceil(9 w / 8) bytes, even).
uint64_t PrinterBytes(int variant, int width, int lines) {
    bool sixByNine = width == 1844 && lines == 2740;
    if (variant == 1 || sixByNine) return 3ull * width * lines;
    uint64_t line = (9ull * width + 7) / 8;
    line += line & 1;
    return 3ull * lines * line;
}

class PrintFilter : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = ScratchFolder();
        // Two pages: 4 x 6 and 6 x 9 (which keeps 3 bytes a dot on both variants).
        std::vector<uint8_t> a = ReferenceStream({276, false, 100}, TestPattern(1240, 1844));
        std::vector<uint8_t> b = ReferenceStream({280, false, 100}, TestPattern(1844, 2740));
        stream_ = a;
        stream_.insert(stream_.end(), b.begin(), b.end());
        ASSERT_TRUE(WriteBytes(Path("job.qpx"), stream_));
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    std::vector<uint8_t> ConvertedByQpxConvert(int variant) {
        std::string dir = Path("convert" + std::to_string(variant));
        std::string mk = dir;
        RunProgram({"mkdir", "-p", mk}, {}, "", Path("mkdir.out"));
        RunResult r = RunProgram({QPX_BIN_DIR "/qpx-convert", "--variant", std::to_string(variant),
                                  "--no-preview", "--output-dir", dir, Path("job.qpx")},
                                 {}, "", Path("convert.out"));
        EXPECT_EQ(r.status, 0) << r.errors;
        std::vector<uint8_t> all = Read(dir + "/job.page1.prn");
        std::vector<uint8_t> second = Read(dir + "/job.page2.prn");
        all.insert(all.end(), second.begin(), second.end());
        return all;
    }

    std::string folder_;
    std::vector<uint8_t> stream_;
};

TEST_F(PrintFilter, WritesWhatQpxConvertMakesForTheJobsVariant) {
    for (int variant : {1, 2}) {
        SCOPED_TRACE(variant);
        RunResult r = RunFilter("qpxtoprinter", "1",
                                "PrinterVariant=Engine" + std::to_string(variant), Path("job.qpx"),
                                Path("out.prn"));
        ASSERT_EQ(r.status, 0) << r.errors;
        std::vector<uint8_t> data = Read(Path("out.prn"));
        EXPECT_EQ(data.size(), PrinterBytes(variant, 1844, 1240) + PrinterBytes(variant, 1844, 2740));
        EXPECT_TRUE(data == ConvertedByQpxConvert(variant));
        EXPECT_NE(r.errors.find("INFO: Page 2: "), std::string::npos) << r.errors;
        EXPECT_NE(r.errors.find("INFO: Converted 2 pages"), std::string::npos) << r.errors;
    }
    // The same stream from standard input.
    RunResult r = RunProgram({QPX_BIN_DIR "/qpxtoprinter", "1", "u", "t", "1", "PrinterVariant=Engine2"},
                             {{"PPD", SharedCupsSetup().ppd}}, Path("job.qpx"), Path("stdin.prn"));
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(Read(Path("stdin.prn")).size(), PrinterBytes(2, 1844, 1240) + PrinterBytes(2, 1844, 2740));
}

TEST_F(PrintFilter, TakesTheVariantFromThePpdWhenTheJobNamesNone) {
    std::ifstream in(SharedCupsSetup().ppd);
    std::stringstream text;
    text << in.rdbuf();
    std::string ppd = std::regex_replace(text.str(), std::regex("\\*DefaultPrinterVariant: Engine1"),
                                         "*DefaultPrinterVariant: Engine2");
    ASSERT_NE(ppd.find("*DefaultPrinterVariant: Engine2"), std::string::npos);
    std::ofstream(Path("engine2.ppd")) << ppd;
    for (const auto& [ppdFile, variant] : {std::pair{SharedCupsSetup().ppd, 1}, std::pair{Path("engine2.ppd"), 2}}) {
        RunResult r = RunProgram({QPX_BIN_DIR "/qpxtoprinter", "1", "u", "t", "1", "", Path("job.qpx")},
                                 {{"PPD", ppdFile}}, "", Path("out.prn"));
        ASSERT_EQ(r.status, 0) << r.errors;
        EXPECT_EQ(Read(Path("out.prn")).size(),
                  PrinterBytes(variant, 1844, 1240) + PrinterBytes(variant, 1844, 2740));
    }
}

TEST_F(PrintFilter, RefusesBadOptionsAndDamagedStreams) {
    struct Case {
        const char* options;
        const char* message;
    };
    for (const Case& c : {Case{"PrinterVariant=Engine3", "Unknown printer variant \"Engine3\""},
                          Case{"TonePercent=256", "Tone percentage \"256\" is out of range"}}) {
        RunResult r = RunFilter("qpxtoprinter", "1", c.options, Path("job.qpx"), Path("out.prn"));
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.errors.find(std::string("ERROR: ") + c.message), std::string::npos) << r.errors;
        EXPECT_TRUE(Read(Path("out.prn")).empty());
    }
    // The second page is cut short: the first page's data is kept, the second is not written.
    std::vector<uint8_t> cut(stream_.begin(), stream_.end() - 1000);
    ASSERT_TRUE(WriteBytes(Path("cut.qpx"), cut));
    RunResult r = RunFilter("qpxtoprinter", "1", "", Path("cut.qpx"), Path("out.prn"));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.errors.find("ERROR: The print stream is damaged: page 2"), std::string::npos) << r.errors;
    EXPECT_EQ(Read(Path("out.prn")).size(), PrinterBytes(1, 1844, 1240));
}

}  // namespace
