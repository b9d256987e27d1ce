/*
 * Loads a filter parameter block from disk and hands it over only when its length, its leading
 * size word and its signature word match what the caller expects. The length is settled first,
 * because the two words are then read straight from the buffer. The bytes stay in a local vector
 * until the checks have passed, so a failure leaves *out empty and *error set.
 */
#include "tools/qpx-print/block_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

namespace block {
constexpr size_t kSize = 0;       // 32-bit little-endian: the block's own size
constexpr size_t kSignature = 4;  // 32-bit little-endian
}  // namespace block

// Widens each byte before shifting it, so the result does not depend on the host's byte order: 34
// 12 00 00 gives 0x1234.
DWORD Le32(const BYTE* p) {
    return DWORD{p[0]} | (DWORD{p[1]} << 8) | (DWORD{p[2]} << 16) | (DWORD{p[3]} << 24);
}

}  // namespace

bool ReadBlockFile(const std::string& path, DWORD blockSize, DWORD signature,
                   std::vector<BYTE>* out, std::string* error) {
    out->clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = std::string("cannot open it: ") + std::strerror(errno);
        return false;
    }
    // One byte more than a block, to tell a longer file from a block.
    std::vector<BYTE> bytes(static_cast<size_t>(blockSize) + 1);
    const size_t n = std::fread(bytes.data(), 1, bytes.size(), file);
    const bool readError = std::ferror(file) != 0;
    // Saved before fclose, which may overwrite errno.
    const int readErrno = errno;
    std::fclose(file);
    char text[160];
    if (readError) {
        *error = std::string("cannot read it: ") + std::strerror(readErrno);
        return false;
    }
    // With a blockSize of 100, a 5000-byte file stops at n = 101 and its real length stays
    // unknown; hence the two messages.
    if (n != blockSize) {
        if (n > blockSize) {
            std::snprintf(text, sizeof text, "not a filter parameter block: longer than %lu bytes",
                          static_cast<unsigned long>(blockSize));
        } else {
            std::snprintf(text, sizeof text, "not a filter parameter block: %lu bytes, not %lu",
                          static_cast<unsigned long>(n), static_cast<unsigned long>(blockSize));
        }
        *error = text;
        return false;
    }
    // The two reads cover bytes 0 to 7, so blockSize must be at least 8.
    const DWORD sizeWord = Le32(bytes.data() + block::kSize);
    const DWORD signatureWord = Le32(bytes.data() + block::kSignature);
    if (sizeWord != blockSize || signatureWord != signature) {
        std::snprintf(text, sizeof text,
                      "not a filter parameter block: size word %lu and signature 0x%08lX, "
                      "expected %lu and 0x%08lX",
                      static_cast<unsigned long>(sizeWord),
                      static_cast<unsigned long>(signatureWord),
                      static_cast<unsigned long>(blockSize), static_cast<unsigned long>(signature));
        *error = text;
        return false;
    }
    bytes.resize(blockSize);
    *out = std::move(bytes);
    return true;
}
