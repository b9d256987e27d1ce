// Writes command streams byte by byte for tests and fuzz seeds, spelled out from the byte
// format on its own so that the reader is checked against an independent writer.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

struct TestPage {
    uint32_t presence = 0;          // presence word; 1 makes the block follow
    uint32_t length = 4336;         // length word, written whatever the presence word says
    std::vector<uint8_t> block;     // written when presence is 1, padded or cut to `length`
    uint16_t copies = 1;
    uint16_t lineLength = 4;
    uint16_t lineCount = 2;
    std::array<uint8_t, 3> paper = {0x00, 0x00, 0x00};
    std::vector<uint8_t> raster;    // empty: a pattern of lineLength x lineCount x 3 bytes
};

// A raster whose bytes differ from line to line and dot to dot, so misplaced bytes show.
inline std::vector<uint8_t> PatternRaster(uint16_t lineLength, uint16_t lineCount, uint8_t seed) {
    std::vector<uint8_t> raster(static_cast<size_t>(lineLength) * lineCount * 3);
    uint32_t state = 0x9E3779B9u ^ seed;
    for (size_t i = 0; i < raster.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        // A gradient with some noise on it: smooth enough to look like a picture.
        raster[i] = static_cast<uint8_t>((i * 7 / 3) + (state >> 28) + seed);
    }
    return raster;
}

inline std::vector<uint8_t> PageRaster(const TestPage& page) {
    return page.raster.empty() ? PatternRaster(page.lineLength, page.lineCount, 0) : page.raster;
}

inline void AppendPage(std::vector<uint8_t>* stream, const TestPage& page) {
    auto le32 = [stream](uint32_t v) {
        for (int i = 0; i < 4; ++i) stream->push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto be16 = [stream](uint16_t v) {
        stream->push_back(static_cast<uint8_t>(v >> 8));
        stream->push_back(static_cast<uint8_t>(v));
    };
    le32(page.presence);
    le32(page.length);
    if (page.presence == 1) {
        std::vector<uint8_t> block = page.block;
        block.resize(page.length);
        stream->insert(stream->end(), block.begin(), block.end());
    }
    const uint8_t fixed[7] = {0x1B, 'Q', 'P', 'X', 0x0A, 0x00, 0x01};
    stream->insert(stream->end(), fixed, fixed + 7);
    unsigned n = page.copies;
    stream->push_back(static_cast<uint8_t>(((n / 1000) % 10) << 4 | ((n / 100) % 10)));
    stream->push_back(static_cast<uint8_t>(((n / 10) % 10) << 4 | (n % 10)));
    be16(page.lineLength);
    be16(page.lineCount);
    stream->insert(stream->end(), page.paper.begin(), page.paper.end());
    std::vector<uint8_t> raster = PageRaster(page);
    stream->insert(stream->end(), raster.begin(), raster.end());
}

inline std::vector<uint8_t> BuildStream(const std::vector<TestPage>& pages) {
    std::vector<uint8_t> stream;
    for (const TestPage& page : pages) AppendPage(&stream, page);
    return stream;
}

// A block that passes the engine's check: size 4336 and the signature, little-endian; the rest
// is left to the caller.
inline std::vector<uint8_t> SignedBlock() {
    std::vector<uint8_t> block(4336, 0);
    const uint8_t head[8] = {0xF0, 0x10, 0x00, 0x00, 0x08, 0x05, 0x00, 0x20};
    std::copy(head, head + 8, block.begin());
    return block;
}
