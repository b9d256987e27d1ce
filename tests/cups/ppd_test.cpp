// The PPD the build makes from the paper table: it passes cupstestppd, and its page sizes,
// imageable areas, raster settings and options are the driver's.
#include <gtest/gtest.h>

#include <cups/ppd.h>

#include <cmath>
#include <cstring>

#include "cups_test_support.h"

namespace {

// Checks the PPD from three sides. One test hands the built file to the cupstestppd program, one
// loads it through the CUPS PPD functions and compares it with values written out here, and one
// runs the generator on a folder of presets and searches the text it prints. The tests share no
// state, so each can run alone.
TEST(Ppd, PassesCupstestppd) {
    std::string out = ScratchFolder() + "/cupstestppd.txt";
    // The filters are not installed in the system's filter folder in a build tree.
    RunResult r = RunProgram({"cupstestppd", "-I", "filters", QPX_PPD_FILE}, {}, "", out);
    // The checker's report is read before the status is checked, so that a failure prints it.
    std::vector<uint8_t> text;
    ReadBytes(out, &text);
    EXPECT_EQ(r.status, 0) << std::string(text.begin(), text.end()) << r.errors;
}

TEST(Ppd, HasThePaperTablesSizesAsWholeImageablePagesAndTheDriversOptions) {
    ppd_file_t* ppd = ppdOpenFile(QPX_PPD_FILE);
    ASSERT_NE(ppd, nullptr);
    struct Size {
        const char* keyword;
        const char* text;
        int widthDots, lengthDots;
    };
    // Rows stand in the order of the PPD's PageSize choices: the loop finds sizes by keyword but
    // compares choice texts by index, so a reordered row fails.
    const Size sizes[] = {{"3.5x5inch", "3.5 x 5 [inch]", 1088, 1548},
                          {"4x6inch", "4 x 6 [inch]", 1240, 1844},
                          {"5x7inch", "5 x 7 [inch]", 1548, 2140},
                          {"6x9inch", "6 x 9 [inch]", 1844, 2740},
                          {"stickerpapersize", "sticker paper size", 1092, 1726}};
    ASSERT_EQ(ppd->num_sizes, 5);
    ppd_option_t* pageSize = ppdFindOption(ppd, "PageSize");
    ASSERT_NE(pageSize, nullptr);
    EXPECT_STREQ(pageSize->defchoice, "3.5x5inch");  // the driver's default paper
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(sizes[i].keyword);
        ppd_size_t* size = ppdPageSize(ppd, sizes[i].keyword);
        ASSERT_NE(size, nullptr);
        // PPD sizes are in points, 72 to the inch: 1240 dots at 300 dpi are 297.6 points. The
        // tolerance is far below one dot, which is 0.24 points.
        EXPECT_NEAR(size->width, sizes[i].widthDots * 72.0 / 300.0, 0.001);
        EXPECT_NEAR(size->length, sizes[i].lengthDots * 72.0 / 300.0, 0.001);
        EXPECT_EQ(size->left, 0);
        EXPECT_EQ(size->bottom, 0);
        EXPECT_FLOAT_EQ(size->right, size->width);
        EXPECT_FLOAT_EQ(size->top, size->length);
        EXPECT_STREQ(pageSize->choices[i].text, sizes[i].text);
    }

    // 300 dpi, 8 bits a colour, RGB: what the page setup code of the PPD asks of the RIP.
    ppdMarkDefaults(ppd);
    // The defaults must be marked first, because the header is built from the code of the marked
    // choices. Its 1088 x 1548 pixels therefore follow from the default paper, 3.5x5inch.
    cups_page_header2_t header;
    std::memset(&header, 0, sizeof header);
    ASSERT_EQ(cupsRasterInterpretPPD(&header, ppd, 0, nullptr, nullptr), 0);
    EXPECT_EQ(header.HWResolution[0], 300u);
    EXPECT_EQ(header.HWResolution[1], 300u);
    EXPECT_EQ(header.cupsBitsPerColor, 8u);
    EXPECT_EQ(header.cupsColorSpace, CUPS_CSPACE_RGB);
    EXPECT_EQ(header.cupsWidth, 1088u);
    EXPECT_EQ(header.cupsHeight, 1548u);

    struct Option {
        const char* name;
        const char* defchoice;
        int choices;
    };
    // ColorPreset has the single choice None here; the next test covers a folder that adds
    // presets.
    for (const Option& o : {Option{"Zoom", "100", 9}, Option{"TonePercent", "100", 7},
                            Option{"ColorPreset", "None", 1}, Option{"PrinterVariant", "Engine1", 2}}) {
        SCOPED_TRACE(o.name);
        ppd_option_t* option = ppdFindOption(ppd, o.name);
        ASSERT_NE(option, nullptr);
        EXPECT_STREQ(option->defchoice, o.defchoice);
        EXPECT_EQ(option->num_choices, o.choices);
    }
    // Stays null when no group has the name, which the assertion below catches before the pointer
    // is used.
    ppd_group_t* installable = nullptr;
    for (int i = 0; i < ppd->num_groups; ++i) {
        if (std::strcmp(ppd->groups[i].name, "InstallableOptions") == 0) installable = &ppd->groups[i];
    }
    ASSERT_NE(installable, nullptr);
    ASSERT_EQ(installable->num_options, 1);
    EXPECT_STREQ(installable->options[0].keyword, "PrinterVariant");
    EXPECT_FALSE(ppd->manual_copies);  // the printer makes the copies of a page
    ASSERT_EQ(ppd->num_filters, 1);
    EXPECT_STREQ(ppd->filters[0], "application/vnd.qpx-p4410-stream 0 qpxtoprinter");
    ppdClose(ppd);
}

TEST(Ppd, ListsInstalledPresetsWhenMadeForAPresetsFolder) {
    std::string folder = ScratchFolder();
    // Warm and Bad name get the same block, so only the name can exclude the second; Short has an
    // acceptable name and fails on its 8 bytes.
    std::vector<uint8_t> block(4336, 0);
    const uint8_t head[] = {0xF0, 0x10, 0x00, 0x00, 0x08, 0x05, 0x00, 0x20};
    std::memcpy(block.data(), head, sizeof head);
    ASSERT_TRUE(WriteBytes(folder + "/Warm.preset", block));
    ASSERT_TRUE(WriteBytes(folder + "/Bad name.preset", block));               // not a valid name
    ASSERT_TRUE(WriteBytes(folder + "/Short.preset", std::vector<uint8_t>(8)));  // not a block
    std::string out = folder + "/source.drv";
    RunResult r = RunProgram({QPX_BIN_DIR "/qpx-ppd-source", "--presets", folder}, {}, "", out);
    // Unusable presets are left out without failing the run, so the status must still be 0.
    ASSERT_EQ(r.status, 0) << r.errors;
    std::vector<uint8_t> text;
    ReadBytes(out, &text);
    std::string source(text.begin(), text.end());
    EXPECT_NE(source.find("Choice \"Warm/Warm\""), std::string::npos);
    // The search covers the whole output, so a rejected preset's name may not appear even in a
    // comment there.
    EXPECT_EQ(source.find("Bad name"), std::string::npos);
    EXPECT_EQ(source.find("Short"), std::string::npos);
}

}  // namespace
