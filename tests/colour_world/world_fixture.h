// Shared pieces of the colour-world tests: open profiles (crafted or the driver's defaults),
// worlds that dispose of themselves, worlds of every shape with a grid of chosen bytes, and the
// plain per-pixel formula the kernels are held to, written from the documented block layout
// (raw offsets, not the engine's header record).
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "colour/colour_world.h"
#include "colour/matching_kernels.h"
#include "colour_profiles/profile_fixture.h"

namespace world_test {

using colour_test::Bytes;
using colour_test::ScratchProfile;
using icc_writer::Sig;

inline const std::string kSourcePath = std::string(QPX_DRIVER_DIR) + "/R17O50.ICC";
inline const std::string kPrinterPath = std::string(QPX_DRIVER_DIR) + "/P4410A1.ICC";

class Profile {
public:
    explicit Profile(const std::string& path) { opened_ = SDKCMOpenProfile(path.c_str(), &ref_) == 0; }
    explicit Profile(const Bytes& bytes) : file_(new ScratchProfile(bytes)) {
        opened_ = SDKCMOpenProfile(file_->path(), &ref_) == 0;
    }
    ~Profile() {
        if (opened_) SDKCMCloseProfile(&ref_);
        delete file_;
    }
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;
    SDKCM_PROFILE_REF* ref() { return &ref_; }
    bool opened() const { return opened_; }

private:
    ScratchProfile* file_ = nullptr;
    SDKCM_PROFILE_REF ref_{};
    bool opened_ = false;
};

class World {
public:
    World() = default;
    explicit World(LPVOID handle) : handle_(handle) {}
    ~World() {
        if (handle_ != nullptr) SDKCMDisposeColorWorld(handle_);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    World(World&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    LPVOID get() const { return handle_; }
    BYTE* bytes() const { return static_cast<BYTE*>(handle_); }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    LPVOID handle_ = nullptr;
};

// Raw block layout, stated once here from the record's documentation.
constexpr std::size_t kGridOffset = 3100;
constexpr std::size_t kWeightsOffset = 20;

inline std::uint32_t Word(const BYTE* block, std::size_t offset) {
    std::uint32_t v;
    std::memcpy(&v, block + offset, 4);
    return v;
}

// Offset of node (i0, i1, i2[, i3]) from the start of the grid.
inline std::size_t NodeOffset(int inputs, const int* i) {
    if (inputs == 3) return ((static_cast<std::size_t>(i[0]) * 64 + i[1]) * 64 + i[2]) * 4;
    return (((static_cast<std::size_t>(i[0]) * 17 + i[1]) * 17 + i[2]) * 17 + i[3]) * 4;
}

inline const BYTE* Node(const World& w, int inputs, std::initializer_list<int> index) {
    return w.bytes() + kGridOffset + NodeOffset(inputs, index.begin());
}

// The documented per-pixel formula: corners of the cell, exact step along the last axis,
// rounded steps along the others, last axis first.
inline void ReferencePixel(const BYTE* block, int inputs, int outputs, const BYTE* p, BYTE* out) {
    const int shift = inputs == 3 ? 3 : 4;
    int cell[4], weight[4];
    for (int k = 0; k < inputs; ++k) {
        cell[k] = p[k] >> shift;
        weight[k] = static_cast<int>(Word(block, kWeightsOffset + 4 * p[k]));
    }
    const int corners = 1 << inputs;
    for (int k = 0; k < outputs; ++k) {
        std::int32_t v[16];
        for (int j = 0; j < corners; ++j) {
            int index[4];
            for (int axis = 0; axis < inputs; ++axis) index[axis] = cell[axis] + ((j >> (inputs - 1 - axis)) & 1);
            v[j] = block[kGridOffset + NodeOffset(inputs, index) + k];
        }
        int count = corners / 2;
        for (int j = 0; j < count; ++j) v[j] = v[2 * j] * 256 + (v[2 * j + 1] - v[2 * j]) * weight[inputs - 1];
        for (int axis = inputs - 2; axis >= 0; --axis) {
            count /= 2;
            for (int j = 0; j < count; ++j) v[j] = v[2 * j] + (((v[2 * j + 1] - v[2 * j]) * weight[axis] + 128) >> 8);
        }
        out[k] = static_cast<BYTE>((v[0] + 128) >> 8);
    }
}

// A lut16 element with a 2-point grid whose every node holds the same value.
inline Bytes ConstantLut16(int inputs, int outputs, std::uint16_t value) {
    return icc_writer::Lut16Element(colour_test::ConstantLut(inputs, outputs, std::vector<std::uint16_t>(outputs, value)));
}

inline icc_writer::Header HeaderFor(const char (&space)[5]) {
    icc_writer::Header h;
    h.colorSpace = Sig(space);
    h.pcs = Sig("Lab ");
    h.deviceClass = Sig("prtr");
    return h;
}

// A world of the given shape built from crafted lookup tables, its grid then filled with random
// bytes (every node, the unused room of the 33-point grid included) so that kernels see varied
// cells.
inline World RandomWorld(int inputs, int outputs, std::uint32_t seed) {
    Profile source(icc_writer::BuildProfile(HeaderFor(inputs == 3 ? "RGB " : "CMYK"),
                                            {{Sig("A2B0"), ConstantLut16(inputs, 3, 0x8000)}}));
    Profile destination(icc_writer::BuildProfile(HeaderFor(outputs == 3 ? "RGB " : "CMYK"),
                                                 {{Sig("B2A0"), ConstantLut16(3, outputs, 0x8000)}}));
    World w(SDKCMCreateColorWorld(0, source.ref(), nullptr, destination.ref(), nullptr));
    if (w) {
        std::mt19937 random(seed);
        std::size_t gridBytes = Word(w.bytes(), 4);
        for (std::size_t i = 0; i < gridBytes; ++i) w.bytes()[kGridOffset + i] = static_cast<BYTE>(random());
    }
    return w;
}

}  // namespace world_test
