// Writes the starting inputs of the command-stream fuzz target: small jobs as the graphics
// driver lays them out, with and without a parameter block, several pages, and cut ones.
#include <cstdio>
#include <string>
#include <vector>

#include "convert/stream_builder.h"

namespace {

// Builds five small command streams from a few page descriptions and writes each to its own file
// in the given folder. The other pages start as copies of the plain one and change only what sets
// them apart. The first failed write ends the program with status 1.
bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; its own failure
    // counts too, as buffered bytes can be lost there.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SEED-FOLDER\n", argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    TestPage plain;
    plain.lineLength = 3;
    plain.lineCount = 2;
    TestPage block = plain;
    block.presence = 1;
    block.block = SignedBlock();
    block.copies = 570;
    TestPage shortBlock = plain;
    shortBlock.presence = 1;
    shortBlock.length = 12;
    shortBlock.block = SignedBlock();
    TestPage sticker = plain;
    sticker.paper = {0x00, 0x00, 0x03};
    sticker.copies = 12;

    std::vector<uint8_t> two = BuildStream({plain, sticker});
    std::vector<uint8_t> cut = BuildStream({block, plain});
    // The last page is the plain one, 3 dots by 2 lines at 3 bytes, so cutting 5 of its 18 raster
    // bytes ends the stream in the second line.
    cut.resize(cut.size() - 5);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } seeds[] = {
        {"one-page", BuildStream({plain})},
        {"with-block", BuildStream({block})},
        {"short-block", BuildStream({shortBlock, plain})},
        {"two-pages", two},
        {"cut-in-raster", cut},
    };
    for (const auto& seed : seeds) {
        if (!Write(dir + "/" + seed.name, seed.bytes)) {
            std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), seed.name);
            return 1;
        }
    }
    return 0;
}
