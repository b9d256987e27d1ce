// Reading a generated file whole, and the byte-order readers the data tests use.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A file that cannot be opened gives an empty vector, so check the size before reading at an
// offset.
inline std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Bytes 34 12 give 0x1234. The offset is not checked here.
inline std::uint32_t Le16At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8);
}

inline std::uint32_t Le32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return Le16At(b, at) | (Le16At(b, at + 2) << 16);
}

// Bytes 12 34 give 0x1234, the high byte first.
inline std::uint32_t Be16At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (b[at] << 8) | b[at + 1];
}
