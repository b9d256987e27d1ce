// The converter's use of the filter engine when the engine runs out of memory at any of its
// allocations: the page fails with the engine's code and nothing stays allocated.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "convert/stream_builder.h"
#include "platform/kernel_testing.h"
#include "tools/common/command_stream_reader.h"
#include "tools/common/filter_engine_client.h"

namespace {

// Takes the first page of the stream in the reader's required order: the header first, because
// only it tells how large the raster buffer must be, then the raster itself. The source and reader
// end with this call; the caller keeps the page and the raster.
std::unique_ptr<StreamPage> ReadOnlyPage(const std::vector<uint8_t>& stream, std::vector<BYTE>* raster) {
    MemorySource memory;
    CommandStreamReader reader;
    CommandStreamReaderInit(&reader, MemoryByteSource(&memory, stream.data(), stream.size()));
    auto page = std::make_unique<StreamPage>();
    EXPECT_EQ(CommandStreamNextPage(&reader, page.get()), StreamResult::kPage);
    raster->resize(static_cast<size_t>(page->rasterBytes));
    EXPECT_EQ(CommandStreamReadRaster(&reader, raster->data(), raster->size()), StreamResult::kPage);
    return page;
}

TEST(FilterEngineClient, ReleasesEverythingWhenAnyAllocationFails) {
    FilterEngine engine;
    std::string error;
    ASSERT_TRUE(FilterEngineLoad(&engine, QPX_DRIVER_DIR, &error)) << error;
    TestPage source;
    source.lineLength = 12;
    source.lineCount = 5;
    std::vector<uint8_t> stream = BuildStream({source});

    for (int variant : {1, 2}) {
        SCOPED_TRACE("variant " + std::to_string(variant));
        FilterPageSettings settings{variant, 100};
        bool converted = false;
        DWORD failedPages = 0;
        // n moves the failure one allocation further each round. The loop ends at the first round
        // that converts; the bound of 500 stops it if none does, and then the check after the loop
        // fails.
        for (DWORD n = 1; n < 500 && !converted; ++n) {
            std::vector<BYTE> raster;
            std::unique_ptr<StreamPage> page = ReadOnlyPage(stream, &raster);
            // Counted after the page and raster exist and before the fault is armed, so a later
            // difference comes from the conversion alone.
            SIZE_T live = PlatformLiveAllocationCount();
            PlatformFailAllocationAfter(n);
            FilterPageOutput output;
            FilterFailure failure;
            converted = FilterEngineConvertPage(&engine, settings, *page, raster.data(), &output, &failure);
            // Disarmed before the checks and the release, which must not meet the injected fault.
            PlatformResetAllocationFaults();
            if (converted) {
                // For 12 dots by 5 lines, variant 1 gives 12 x 5 x 3 = 180 bytes and variant 2
                // gives 3 planes x 5 lines x 14 bytes = 210.
                EXPECT_EQ(output.layout.bytes, PageOutputLayoutFor(variant, 12, 5).bytes);
                FilterEngineReleaseOutput(&engine, &output);
            } else {
                EXPECT_TRUE(failure.code == 1000 || failure.code == 1007)
                    << "allocation " << n << ": " << failure.detail;
                // A failed page hands back no buffer, which is why this branch releases nothing.
                EXPECT_EQ(output.data, nullptr);
                ++failedPages;
            }
            EXPECT_EQ(PlatformLiveAllocationCount(), live) << "allocation " << n;
        }
        EXPECT_TRUE(converted);
        // Instance, page buffers and output at the least: the walk went through them.
        EXPECT_GE(failedPages, 3u);
    }
    FilterEngineUnload(&engine);
}

}  // namespace
