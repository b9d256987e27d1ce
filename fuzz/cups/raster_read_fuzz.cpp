// rastertoqpx's raster-reading path on arbitrary bytes: the CUPS raster reader under our page
// reader (header checks, paper match, placement, every line), and the landscape turn.
#include <cups/raster.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cups/raster_pages.h"

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at;
};

ssize_t ReadInput(void* context, unsigned char* buffer, size_t bytes) {
    auto* in = static_cast<Input*>(context);
    size_t n = in->size - in->at < bytes ? in->size - in->at : bytes;
    for (size_t i = 0; i < n; ++i) buffer[i] = in->data[in->at + i];
    in->at += n;
    return static_cast<ssize_t>(n);
}

// libcups allocates the line buffer for the size a header claims (up to 4 GiB) inside
// cupsRasterReadHeader2, before any caller can look at the header. In a filter process that
// memory is only reserved, never touched, so it is no fault of the reading path; the fuzzer's
// default malloc limit would report it as one, so the limit is raised above what a header can
// claim. The RSS limit still catches memory that is really used.
std::vector<std::string> g_arguments;
std::vector<char*> g_argv;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    g_arguments.assign(*argv, *argv + *argc);
    g_arguments.insert(g_arguments.begin() + 1, "-malloc_limit_mb=10240");
    for (std::string& a : g_arguments) g_argv.push_back(a.data());
    g_argv.push_back(nullptr);
    *argc = static_cast<int>(g_arguments.size());
    *argv = g_argv.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input input{data, size, 0};
    cups_raster_t* raster = cupsRasterOpenIO(ReadInput, &input, CUPS_RASTER_READ);
    if (!raster) return 0;
    auto page = std::make_unique<RasterPage>();
    std::string error;
    for (int pages = 0; pages < 4; ++pages) {
        RasterPageResult r = ReadRasterPage(raster, page.get(), &error);
        if (r != RasterPageResult::kPage) break;
        // What the filter relies on before it draws the page.
        if (page->left < 0 || page->top < 0 || page->left + page->width > page->pageWidth ||
            page->top + page->height > page->pageHeight ||
            page->bgr.size() != static_cast<size_t>(page->stride) * page->height) {
            __builtin_trap();
        }
        TurnRasterPage(page.get(), (pages & 1) != 0);
    }
    cupsRasterClose(raster);
    return 0;
}
