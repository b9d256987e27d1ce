// A small ICC profile writer: header fields, a tag table and element builders for the types the
// driver's profiles use. The profile generator writes the shipped profiles with it, and the
// colour tests build crafted (also deliberately broken) profiles with it.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace icc_writer {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t Sig(const char (&code)[5]) {
    return (static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[3]));
}

inline void PutBe16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

inline void PutBe32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

inline void SetBe32(Bytes& out, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out[at + k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
}

inline std::int32_t ToS15Fixed16(double v) {
    return static_cast<std::int32_t>(std::lround(v * 65536.0));
}

inline void PutS15Fixed16(Bytes& out, double v) {
    PutBe32(out, static_cast<std::uint32_t>(ToS15Fixed16(v)));
}

// Header fields; the size is filled in by BuildProfile.
struct Header {
    std::uint32_t cmmType = 0;
    std::uint32_t version = 0x02100000;   // 2.1.0
    std::uint32_t deviceClass = Sig("mntr");
    std::uint32_t colorSpace = Sig("RGB ");
    std::uint32_t pcs = Sig("XYZ ");
    std::uint16_t dateTime[6] = {2024, 1, 1, 0, 0, 0};
    std::uint32_t platform = 0;
    std::uint32_t flags = 0;
    std::uint32_t manufacturer = 0;
    std::uint32_t model = 0;
    std::uint32_t attributes[2] = {0, 0};
    std::uint32_t renderingIntent = 0;
    double illuminant[3] = {0.9642, 1.0, 0.8249};   // D50
    std::uint32_t creator = 0;
};

struct Tag {
    std::uint32_t signature;
    Bytes data;
};

constexpr std::size_t kHeaderBytes = 128;
constexpr std::size_t kTagTableOffset = 128;
constexpr std::size_t kTagEntryBytes = 12;

// File offset of tag table entry k (its signature word; offset and size follow).
constexpr std::size_t TagEntryOffset(std::size_t k) { return kTagTableOffset + 4 + kTagEntryBytes * k; }

// Header, tag table in the order given, then the elements in the same order, each starting on a
// 4-byte boundary.
inline Bytes BuildProfile(const Header& h, const std::vector<Tag>& tags) {
    Bytes out;
    PutBe32(out, 0);   // size, set below
    PutBe32(out, h.cmmType);
    PutBe32(out, h.version);
    PutBe32(out, h.deviceClass);
    PutBe32(out, h.colorSpace);
    PutBe32(out, h.pcs);
    for (std::uint16_t v : h.dateTime) PutBe16(out, v);
    PutBe32(out, Sig("acsp"));
    PutBe32(out, h.platform);
    PutBe32(out, h.flags);
    PutBe32(out, h.manufacturer);
    PutBe32(out, h.model);
    PutBe32(out, h.attributes[0]);
    PutBe32(out, h.attributes[1]);
    PutBe32(out, h.renderingIntent);
    for (double v : h.illuminant) PutS15Fixed16(out, v);
    PutBe32(out, h.creator);
    out.resize(kHeaderBytes, 0);

    PutBe32(out, static_cast<std::uint32_t>(tags.size()));
    std::size_t at = kHeaderBytes + 4 + kTagEntryBytes * tags.size();
    for (const Tag& t : tags) {
        at = (at + 3) & ~std::size_t{3};
        PutBe32(out, t.signature);
        PutBe32(out, static_cast<std::uint32_t>(at));
        PutBe32(out, static_cast<std::uint32_t>(t.data.size()));
        at += t.data.size();
    }
    for (const Tag& t : tags) {
        out.resize((out.size() + 3) & ~std::size_t{3}, 0);
        out.insert(out.end(), t.data.begin(), t.data.end());
    }
    SetBe32(out, 0, static_cast<std::uint32_t>(out.size()));
    return out;
}

inline Bytes TypeHead(const char (&type)[5]) {
    Bytes out;
    PutBe32(out, Sig(type));
    PutBe32(out, 0);
    return out;
}

inline Bytes XyzElement(double x, double y, double z) {
    Bytes out = TypeHead("XYZ ");
    PutS15Fixed16(out, x);
    PutS15Fixed16(out, y);
    PutS15Fixed16(out, z);
    return out;
}

inline Bytes CurveElement(const std::vector<std::uint16_t>& entries) {
    Bytes out = TypeHead("curv");
    PutBe32(out, static_cast<std::uint32_t>(entries.size()));
    for (std::uint16_t e : entries) PutBe16(out, e);
    return out;
}

// A single-entry curve: gamma in u8Fixed8.
inline Bytes GammaCurveElement(double gamma) {
    return CurveElement({static_cast<std::uint16_t>(std::lround(gamma * 256.0))});
}

// Version 2 'desc': ASCII text, no Unicode, no ScriptCode text.
inline Bytes TextDescriptionElement(const std::string& text) {
    Bytes out = TypeHead("desc");
    PutBe32(out, static_cast<std::uint32_t>(text.size() + 1));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    PutBe32(out, 0);   // Unicode language
    PutBe32(out, 0);   // Unicode count
    PutBe16(out, 0);   // ScriptCode code
    out.push_back(0);  // ScriptCode count
    out.resize(out.size() + 67, 0);
    return out;
}

inline Bytes TextElement(const std::string& text) {
    Bytes out = TypeHead("text");
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    return out;
}

// The lookup-table element layouts. Tables and CLUT as flat value lists: input tables one after
// the other, the CLUT with input channel 0 varying slowest and the outputs of a node together.
struct LutContent {
    std::uint8_t inputChannels = 3;
    std::uint8_t outputChannels = 3;
    std::uint8_t gridPoints = 2;
    std::uint32_t inputEntries = 2;    // lut16 only
    std::uint32_t outputEntries = 2;   // lut16 only
    std::vector<std::uint16_t> inputTables;
    std::vector<std::uint16_t> clut;
    std::vector<std::uint16_t> outputTables;
};

inline Bytes LutHead(const char (&type)[5], const LutContent& c) {
    Bytes out = TypeHead(type);
    out.push_back(c.inputChannels);
    out.push_back(c.outputChannels);
    out.push_back(c.gridPoints);
    out.push_back(0);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) PutS15Fixed16(out, row == col ? 1.0 : 0.0);
    }
    return out;
}

inline Bytes Lut16Element(const LutContent& c) {
    Bytes out = LutHead("mft2", c);
    PutBe16(out, c.inputEntries);
    PutBe16(out, c.outputEntries);
    for (std::uint16_t v : c.inputTables) PutBe16(out, v);
    for (std::uint16_t v : c.clut) PutBe16(out, v);
    for (std::uint16_t v : c.outputTables) PutBe16(out, v);
    return out;
}

// lut8: every value is written as its low byte; tables have 256 entries.
inline Bytes Lut8Element(const LutContent& c) {
    Bytes out = LutHead("mft1", c);
    for (std::uint16_t v : c.inputTables) out.push_back(static_cast<std::uint8_t>(v));
    for (std::uint16_t v : c.clut) out.push_back(static_cast<std::uint8_t>(v));
    for (std::uint16_t v : c.outputTables) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// n entries k x 65535 / (n - 1), rounded: the identity in 16 bits.
inline std::vector<std::uint16_t> IdentityTable16(std::uint32_t n) {
    std::vector<std::uint16_t> t(n);
    for (std::uint32_t k = 0; k < n; ++k) {
        t[k] = static_cast<std::uint16_t>((k * 65535u + (n - 1) / 2) / (n - 1));
    }
    return t;
}

}  // namespace icc_writer
