// The driver in CUPS's own filter chain, through cupsfilter with the project's PPD and a
// private configuration: a JPEG (imagetoraster) and a PDF (pdftopdf, then the PDF RIP) for
// every paper, portrait and landscape, zoom 50, 100 and 200. Each command stream must hold one
// page with the paper's header bytes and a raster equal, within the resampling differences of
// the CUPS filters, to the page the graphics driver makes when an application prints the same
// picture without CUPS; the printer data must have the size of the variant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cups_test_support.h"

namespace {

struct Paper {
    int code;
    int width;   // dots
    int height;
    const char* keyword;
};
const Paper kPapers[] = {{277, 1088, 1548, "3.5x5inch"}, {276, 1240, 1844, "4x6inch"},
                         {278, 1548, 2140, "5x7inch"},   {280, 1844, 2740, "6x9inch"},
                         {282, 1092, 1726, "stickerpapersize"}};

std::string Points(int dots) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", dots * 0.24);
    return text;
}

uint64_t PrinterBytes(int variant, int width, int lines) {
    bool sixByNine = width == 1844 && lines == 2740;
    if (variant == 1 || sixByNine) return 3ull * width * lines;
    uint64_t line = (9ull * width + 7) / 8;
    line += line & 1;
    return 3ull * lines * line;
}

struct Worst {
    double mean = 0;
    double over = 0;
    std::string where;
};

TEST(CupsfilterChain, JpegAndPdfOnEveryPaperInBothOrientationsAndThreeZooms) {
    const bool full = QPX_CUPS_FULL_MATRIX != 0;
    std::string folder = ScratchFolder();
    Worst worst;
    int cases = 0;
    for (const Paper& paper : kPapers) {
        if (!full && paper.code != 276 && paper.code != 278) continue;
        for (bool landscape : {false, true}) {
            // The picture has the page's shape as the user holds it; CUPS scales it by two
            // onto the page (and turns it for a landscape job).
            int w = (landscape ? paper.height : paper.width) / 2;
            int h = (landscape ? paper.width : paper.height) / 2;
            std::vector<uint8_t> jpeg = EncodeJpeg(TestPattern(w, h), 95);
            RgbPicture decoded;
            ASSERT_TRUE(DecodeJpeg(jpeg, &decoded));
            std::string jpegPath = folder + "/picture.jpg", pdfPath = folder + "/picture.pdf";
            ASSERT_TRUE(WriteBytes(jpegPath, jpeg));
            std::string pw = Points(landscape ? paper.height : paper.width);
            std::string ph = Points(landscape ? paper.width : paper.height);
            ASSERT_TRUE(WriteBytes(pdfPath, PdfShowingJpeg(jpeg, w, h, pw, ph)));

            for (int zoom : {50, 100, 200}) {
                if (!full && zoom == 100) continue;
                std::vector<StreamPageBytes> expected;
                ASSERT_TRUE(SplitStream(ReferenceStream({paper.code, landscape, zoom}, decoded), &expected));
                ASSERT_EQ(expected.size(), 1u);
                for (const std::string& source : {jpegPath, pdfPath}) {
                    std::string where = std::string(paper.keyword) + (landscape ? " landscape" : " portrait") +
                                        " zoom " + std::to_string(zoom) + " " +
                                        (source == jpegPath ? "JPEG" : "PDF");
                    SCOPED_TRACE(where);
                    std::vector<std::string> options = {std::string("PageSize=") + paper.keyword,
                                                        "Zoom=" + std::to_string(zoom)};
                    if (landscape) options.push_back("orientation-requested=4");
                    std::string out = folder + "/stream.qpx";
                    RunResult r = RunCupsfilter(source, "application/vnd.qpx-p4410-stream", options, out);
                    ASSERT_EQ(r.status, 0) << r.errors;
                    std::vector<uint8_t> bytes;
                    ASSERT_TRUE(ReadBytes(out, &bytes));
                    std::vector<StreamPageBytes> pages;
                    ASSERT_TRUE(SplitStream(bytes, &pages));
                    ASSERT_EQ(pages.size(), 1u);
                    EXPECT_EQ(pages[0].record, expected[0].record);
                    EXPECT_EQ(pages[0].header, expected[0].header);
                    RasterDifference d = CompareRasters(pages[0].raster, expected[0].raster);
                    EXPECT_LE(d.mean, 2.0) << "max " << d.maximum;
                    EXPECT_LE(d.overThreshold, 0.005);
                    if (d.mean > worst.mean) worst = Worst{d.mean, d.overThreshold, where};
                    worst.over = std::max(worst.over, d.overThreshold);

                    // The print-time filter on this stream, alternating the variant.
                    int variant = 1 + cases % 2;
                    std::string data = folder + "/page.prn";
                    r = RunFilter("qpxtoprinter", "1", "PrinterVariant=Engine" + std::to_string(variant), out, data);
                    ASSERT_EQ(r.status, 0) << r.errors;
                    std::vector<uint8_t> printer;
                    ReadBytes(data, &printer);
                    EXPECT_EQ(printer.size(), PrinterBytes(variant, pages[0].lineLength, pages[0].lineCount));
                    ++cases;
                }
            }
        }
    }
    std::printf("[ measured ] %d chains; largest mean difference %.3f levels (%s), at most %.4f%% "
                "of samples more than 48 levels apart\n",
                cases, worst.mean, worst.where.c_str(), worst.over * 100);
    RecordProperty("largest_mean_difference", std::to_string(worst.mean));
}

TEST(CupsfilterChain, ThePrinterFormatIsBothFiltersForEitherVariant) {
    std::string folder = ScratchFolder();
    RgbPicture picture = TestPattern(620, 922);
    std::vector<uint8_t> jpeg = EncodeJpeg(picture, 95);
    ASSERT_TRUE(WriteBytes(folder + "/p.jpg", jpeg));
    ASSERT_TRUE(WriteBytes(folder + "/p.pdf", PdfShowingJpeg(jpeg, 620, 922, "297.60", "442.56", 3)));
    for (const auto& [source, pages] : {std::pair{std::string("p.jpg"), 1}, std::pair{std::string("p.pdf"), 3}}) {
        for (int variant : {1, 2}) {
            SCOPED_TRACE(source + " variant " + std::to_string(variant));
            std::string out = folder + "/out.prn";
            RunResult r = RunCupsfilter(folder + "/" + source, "printer/qpx",
                                        {"PageSize=4x6inch", "PrinterVariant=Engine" + std::to_string(variant)}, out);
            ASSERT_EQ(r.status, 0) << r.errors;
            std::vector<uint8_t> data;
            ReadBytes(out, &data);
            EXPECT_EQ(data.size(), pages * PrinterBytes(variant, 1844, 1240));
            EXPECT_NE(r.errors.find("PAGE: " + std::to_string(pages) + " 1"), std::string::npos) << r.errors;
        }
    }
}

}  // namespace
