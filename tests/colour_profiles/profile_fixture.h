// Crafted profiles for the colour tests: written to a scratch file that lives as long as the
// fixture object, built with the shared ICC writer.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/profiles/icc_writer.h"

namespace colour_test {

using icc_writer::Bytes;
using icc_writer::Sig;

class ScratchProfile {
public:
    explicit ScratchProfile(const Bytes& bytes) {
        static std::atomic<int> serial{0};
        path_ = (std::filesystem::temp_directory_path() /
                 ("colour_profiles_" + std::to_string(getpid()) + "_" + std::to_string(serial++) + ".icc"))
                    .string();
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        if (f != nullptr) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
    ~ScratchProfile() { std::remove(path_.c_str()); }
    ScratchProfile(const ScratchProfile&) = delete;
    ScratchProfile& operator=(const ScratchProfile&) = delete;
    const char* path() const { return path_.c_str(); }

private:
    std::string path_;
};

inline icc_writer::Header RgbHeader(std::uint32_t pcs = Sig("XYZ ")) {
    icc_writer::Header h;
    h.colorSpace = Sig("RGB ");
    h.pcs = pcs;
    return h;
}

// Colorants of a typical D50-adapted RGB space, columns red, green, blue.
constexpr double kColorants[3][3] = {
    {0.4361, 0.3851, 0.1431}, {0.2225, 0.7169, 0.0606}, {0.0139, 0.0971, 0.7141}};

// Complete matrix/TRC tags with the given colorant columns and one curve for all channels.
inline std::vector<icc_writer::Tag> MatrixTrcTags(const double colorants[3][3], const Bytes& curve) {
    return {
        {Sig("rXYZ"), icc_writer::XyzElement(colorants[0][0], colorants[1][0], colorants[2][0])},
        {Sig("gXYZ"), icc_writer::XyzElement(colorants[0][1], colorants[1][1], colorants[2][1])},
        {Sig("bXYZ"), icc_writer::XyzElement(colorants[0][2], colorants[1][2], colorants[2][2])},
        {Sig("rTRC"), curve},
        {Sig("gTRC"), curve},
        {Sig("bTRC"), curve},
    };
}

// A lut16 whose every node of a 2-point grid holds the same output values (16-bit each).
inline icc_writer::LutContent ConstantLut(int inputs, int outputs, std::vector<std::uint16_t> value) {
    icc_writer::LutContent c;
    c.inputChannels = static_cast<std::uint8_t>(inputs);
    c.outputChannels = static_cast<std::uint8_t>(outputs);
    c.gridPoints = 2;
    for (int k = 0; k < inputs; ++k) c.inputTables.insert(c.inputTables.end(), {0, 65535});
    for (int node = 0; node < (1 << inputs); ++node) c.clut.insert(c.clut.end(), value.begin(), value.end());
    for (int k = 0; k < outputs; ++k) c.outputTables.insert(c.outputTables.end(), {0, 65535});
    return c;
}

}  // namespace colour_test
