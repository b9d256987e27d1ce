// Arbitrary bytes as a picture file: every reader must refuse what it cannot read with a
// message, never read outside the data, and hand back a buffer of exactly the size it claims.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/qpx-print/image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Small enough that a header claiming a huge picture cannot exhaust the fuzzer's memory.
    constexpr uint64_t kMaxPixels = 4u * 1000u * 1000u;
    ImageBuffer image;
    std::string error;
    const bool ok = DecodeImage(data, size, kMaxPixels, &image, &error);
    if (ok) {
        if (image.width <= 0 || image.height <= 0 || image.stride != image.width * 3 ||
            image.bgr.size() != static_cast<size_t>(image.stride) * image.height ||
            static_cast<uint64_t>(image.width) * image.height > kMaxPixels) {
            std::abort();
        }
    } else if (error.empty() || !image.bgr.empty()) {
        std::abort();
    }
    return 0;
}
