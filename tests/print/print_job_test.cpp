// The tool's job run in-process, where the spooler stand-in's fault switches reach it: a
// spooler that loses bytes must not give a job file that looks complete, although the graphics
// driver tells GDI that every page went well.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/spooler_testing.h"
#include "print/test_pictures.h"
#include "tools/qpx-print/print_job.h"

namespace {

namespace fs = std::filesystem;

class PrintJobInProcess : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qpx-print-job-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        const std::string picture = dir + "/p.png";
        WriteFileBytes(picture, PngBytes(SolidPicture(40, 30, {10, 20, 30}), PngKind::kRgb));
        options.images = {picture, picture};
        options.paper = "4x6";
        options.storeFolder = dir + "/printers";
        options.output = dir + "/job.qpx";
    }
    void TearDown() override {
        SpoolerTestFailWritePrinter(0, 0);
        SpoolerSetStoreFolder(nullptr);
        fs::remove_all(dir);
    }

    std::string dir;
    PrintOptions options;
};

TEST_F(PrintJobInProcess, BytesTheSpoolerLostMakeTheJobFailWithoutAFile) {
    for (bool vista : {false, true}) {
        SCOPED_TRACE(vista ? "Vista" : "XP");
        options.vista = vista;
        // Page 1 reaches the file; every write from page 2 on fails.
        SpoolerTestClearWriteLog();
        SpoolerTestFailWritePrinter(120, 0);
        PrintJobResult result;
        std::string error;
        EXPECT_FALSE(RunPrintJob(options, &result, &error));
        EXPECT_NE(error.find("the spooled job is incomplete"), std::string::npos) << error;
        EXPECT_GE(SpoolerTestWriteCallCount(), 120u) << "the failure was never reached";
        EXPECT_FALSE(fs::exists(options.output));
        for (const auto& entry : fs::directory_iterator(dir)) {
            EXPECT_EQ(entry.path().extension(), entry.is_directory() ? "" : ".png")
                << entry.path();
        }
        // The same job with a working spooler.
        SpoolerTestFailWritePrinter(0, 0);
        ASSERT_TRUE(RunPrintJob(options, &result, &error)) << error;
        EXPECT_EQ(result.pages.size(), 2u);
        EXPECT_EQ(fs::file_size(options.output), 2 * (8 + 16 + 1240ull * 1844 * 3));
        fs::remove(options.output);
    }
}

}  // namespace
