// The command line, the paper names it takes and where a picture lands on its page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/qpx-print/job_settings.h"
#include "tools/qpx-print/page_fit.h"
#include "tools/qpx-print/print_options.h"

namespace {

// Builds an argv as main would get it, with the program name first. The pointers lead into args,
// which is gone on return, so the parser must copy whatever it keeps in options. There is no null
// after the last entry; only the count marks the end.
ParseOutcome Parse(std::vector<std::string> args, PrintOptions* options, std::string* error) {
    std::vector<char*> argv;
    static char name[] = "qpx-print";
    argv.push_back(name);
    for (std::string& a : args) argv.push_back(a.data());
    return ParsePrintArguments(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(PrintOptions, SettingsAreTakenAndWhatIsLeftOutKeepsThePrinters) {
    PrintOptions o;
    std::string error;
    ASSERT_EQ(Parse({"a.png"}, &o, &error), ParseOutcome::kRun) << error;
    // Zero stands for "not given" in zoom, copies and orientation, which is why 0 copies is
    // refused on the command line.
    EXPECT_EQ(o.zoom, 0);
    EXPECT_EQ(o.copies, 0);
    EXPECT_EQ(o.orientation, 0);
    EXPECT_TRUE(o.paper.empty());
    EXPECT_EQ(o.placement, ImagePlacement::kFit);
    EXPECT_EQ(PrinterNameOf(o), "QPX-P4410");
    EXPECT_EQ(OutputPathOf(o), "a.qpx");

    ASSERT_EQ(Parse({"--paper", "4 x 6 [inch]", "--landscape", "--zoom", "25", "--copies", "570",
                     "--block", "b.bin", "--fill", "--vista", "--store", "/s", "-o", "/j.qpx",
                     "dir/first.jpeg", "--", "-second.png"},
                    &o, &error),
              ParseOutcome::kRun)
        << error;
    EXPECT_EQ(o.paper, "4 x 6 [inch]");
    // Landscape is 2 and portrait 1, as in the DEVMODE orientation values.
    EXPECT_EQ(o.orientation, 2);
    EXPECT_EQ(o.zoom, 25);
    EXPECT_EQ(o.copies, 570);
    EXPECT_EQ(o.blockFile, "b.bin");
    EXPECT_EQ(o.placement, ImagePlacement::kFill);
    EXPECT_TRUE(o.vista);
    EXPECT_EQ(o.storeFolder, "/s");
    // With no --printer, the name follows the driver build chosen by --vista.
    EXPECT_EQ(PrinterNameOf(o), "QPX-P4410 Vista");
    EXPECT_EQ(OutputPathOf(o), "/j.qpx");
    // After "--" a leading dash no longer marks an option, so "-second.png" is a picture.
    EXPECT_EQ(o.images, (std::vector<std::string>{"dir/first.jpeg", "-second.png"}));

    // The same options object is parsed into again, so this also shows that a parse starts afresh:
    // --portrait does not clash with the earlier --landscape, and the earlier -o and --vista leave
    // no trace in the names below.
    ASSERT_EQ(Parse({"--zoom", "400", "--portrait", "--printer", "Shop", "dir/x.y.png"}, &o,
                    &error),
              ParseOutcome::kRun);
    EXPECT_EQ(o.zoom, 400);
    EXPECT_EQ(o.orientation, 1);
    EXPECT_EQ(PrinterNameOf(o), "Shop");
    EXPECT_EQ(OutputPathOf(o), "x.y.qpx");  // in the current folder, not the picture's
    // Help needs no picture, although an empty command line is an error.
    EXPECT_EQ(Parse({"-h"}, &o, &error), ParseOutcome::kHelp);
}

TEST(PrintOptions, BadCommandLinesAreRefusedWithTheReason) {
    // 24 and 401 lie just outside the zoom range. "-50" must be taken as the value of --zoom and
    // refused as such, not read as an option. An empty value is quoted back for --zoom but counts
    // as missing for --paper.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, "no picture to print"},
        {{"--zoom", "24", "a.png"}, "--zoom takes a whole percentage from 25 to 400, not \"24\""},
        {{"--zoom", "401", "a.png"}, "not \"401\""},
        {{"--zoom", "1e2", "a.png"}, "not \"1e2\""},
        {{"--zoom", "-50", "a.png"}, "not \"-50\""},
        {{"--zoom", "", "a.png"}, "not \"\""},
        {{"--copies", "0", "a.png"}, "--copies takes a whole number from 1 up, not \"0\""},
        {{"--copies", "3x", "a.png"}, "not \"3x\""},
        {{"--fit", "--fill", "a.png"}, "--fit and --fill exclude each other"},
        {{"--landscape", "--portrait", "a.png"}, "--portrait and --landscape exclude each other"},
        {{"--paper"}, "--paper needs a value"},
        {{"--paper", "", "a.png"}, "--paper needs a value"},
        {{"--colour", "a.png"}, "unknown option --colour"},
    };
    for (const auto& c : cases) {
        PrintOptions o;
        std::string error;
        EXPECT_EQ(Parse(c.args, &o, &error), ParseOutcome::kUsageError) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// The result is an index into names, or -1 when nothing matches.
TEST(PaperNames, FullNamesAndShortFormsFindTheirRow) {
    const std::vector<std::string> names = {"3.5 x 5 [inch]", "4 x 6 [inch]", "5 x 7 [inch]",
                                            "6 x 9 [inch]", "sticker paper size"};
    // Case and spaces do not matter, and a name may be shortened to its leading part without the
    // unit: "6X9" finds "6 x 9 [inch]". Half a size such as "4x", a word from the middle such as
    // "paper", or the unit alone must find nothing.
    const struct {
        const char* wanted;
        int row;
    } cases[] = {
        {"3.5 x 5 [inch]", 0}, {"4 X 6 [INCH]", 1}, {"3.5x5", 0},   {"4x6", 1},
        {"5x7", 2},            {"6 x 9", 3},        {"6X9", 3},     {"sticker", 4},
        {"Sticker Paper Size", 4}, {"stickerpapersize", 4}, {"A4", -1}, {"4x", -1},
        {"paper", -1},         {"", -1},            {"[inch]", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchPaperName(c.wanted, names), c.row) << '"' << c.wanted << '"';
    }
}

TEST(PicturePlacement, FitKeepsTheWholePictureAndFillCoversThePage) {
    // Right and bottom edges are exclusive. Fitting 600 x 400 on 1240 x 1844 gives a height of 400
    // x 1240 / 600 = 826.67, rounded to 827; the top is (1844 - 827) / 2 = 508 and the bottom 508
    // + 827 = 1335. Filling 1844 x 1240 from 100 x 300 keeps 100 x 1240 / 1844 = 67 rows, starting
    // at (300 - 67) / 2 = 116. The 5000 x 1 picture would shrink to 0.02 rows and is held at one.
    const struct {
        int pw, ph, gw, gh;
        ImagePlacement how;
        PixelRect source, dest;
    } cases[] = {
        // Same aspect: the whole picture on the whole page either way.
        {310, 461, 1240, 1844, ImagePlacement::kFit, {0, 0, 310, 461}, {0, 0, 1240, 1844}},
        {310, 461, 1240, 1844, ImagePlacement::kFill, {0, 0, 310, 461}, {0, 0, 1240, 1844}},
        // A 3:2 landscape picture on a portrait 4 x 6 page: full width, centred vertically.
        {600, 400, 1240, 1844, ImagePlacement::kFit, {0, 0, 600, 400}, {0, 508, 1240, 1335}},
        // ... or cut to the page's aspect, full height: 400 x 1240 / 1844 = 268.98 columns.
        {600, 400, 1240, 1844, ImagePlacement::kFill, {165, 0, 434, 400}, {0, 0, 1240, 1844}},
        // A tall picture on a landscape page: full height, centred across.
        {100, 300, 1844, 1240, ImagePlacement::kFit, {0, 0, 100, 300}, {715, 0, 1128, 1240}},
        {100, 300, 1844, 1240, ImagePlacement::kFill, {0, 116, 100, 183}, {0, 0, 1844, 1240}},
        // Extreme aspects keep at least one pixel.
        {5000, 1, 100, 100, ImagePlacement::kFit, {0, 0, 5000, 1}, {0, 49, 100, 50}},
        {1, 5000, 100, 100, ImagePlacement::kFill, {0, 2499, 1, 2500}, {0, 0, 100, 100}},
    };
    for (const auto& c : cases) {
        const PicturePlacement p = PlacePicture(c.pw, c.ph, c.gw, c.gh, c.how);
        SCOPED_TRACE(std::to_string(c.pw) + " x " + std::to_string(c.ph) + " on " +
                     std::to_string(c.gw) + " x " + std::to_string(c.gh) +
                     (c.how == ImagePlacement::kFit ? " fit" : " fill"));
        // Comparing the four edges as a vector makes a failure print them together, in the order
        // left, top, right, bottom.
        EXPECT_EQ((std::vector<int>{p.source.left, p.source.top, p.source.right, p.source.bottom}),
                  (std::vector<int>{c.source.left, c.source.top, c.source.right, c.source.bottom}));
        EXPECT_EQ((std::vector<int>{p.dest.left, p.dest.top, p.dest.right, p.dest.bottom}),
                  (std::vector<int>{c.dest.left, c.dest.top, c.dest.right, c.dest.bottom}));
    }
}

}  // namespace
