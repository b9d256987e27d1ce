// Little- and big-endian writers the data generators share, so that every file they make has
// the same byte order on any host.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace qpx_data {

inline void PutLe16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

inline void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}

inline void PutLeS32(std::vector<std::uint8_t>& out, std::int32_t v) {
    PutLe32(out, static_cast<std::uint32_t>(v));
}

inline void PutBe16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

// Writes the whole file or reports why not; generators exit non-zero so the build stops.
inline bool WriteWholeFile(const char* path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::fprintf(stderr, "cannot create %s\n", path);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) std::fprintf(stderr, "cannot write %s\n", path);
    return ok;
}

}  // namespace qpx_data
