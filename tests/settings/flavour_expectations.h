// What each driver build must show, written down independently of the code under test: sizes,
// byte offsets and the behaviours on which the two builds differ.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/win_types.h"

struct FlavourExpectations {
    const char* name;     // test-name suffix
    const char* library;  // the user-interface driver of the build
    DWORD devmodeSize;
    DWORD privateSize;
    DWORD recordSize;
    DWORD objectSize;
    DWORD shift;          // the private fields from offset 104 on sit this much later
    SHORT defaultSource;  // dmDefaultSource the driver publishes
    int lastEvent;        // highest DrvPrinterEvent event accepted
    bool xpMerge;         // private part copied whole, foreign public fields taken,
                          // paper width and length taken as they stand
    bool userModeTable;   // knows the user-mode driver row
    bool fillsLevel4;     // fills the level-4 job attributes
    LONG codeOnMajor6;    // platform code on Windows 6.x
    DWORD jobBlockSize;   // DrvQueryJobAttributes work block
};

inline constexpr FlavourExpectations kXp = {
    "Xp", "UIP4410.dll", 6000, 5780, 148, 6148, 0, 0, 6, true, true, false, -1, 24996};
inline constexpr FlavourExpectations kVistaBuild = {
    "Vista", "UIVP4410.dll", 6008, 5788, 160, 6168, 8, 257, 8, false, false, true, 106, 25048};

// Byte offsets in the driver devmode (public part 220 bytes, then the private part).
struct DevmodeOffsets {
    DWORD shift;
    static constexpr DWORD kPriv = 220;
    DWORD paperCode() const { return kPriv + 0; }
    DWORD orientation() const { return kPriv + 12; }
    DWORD copies() const { return kPriv + 16; }
    DWORD nupPages() const { return kPriv + 20; }
    DWORD nupBorder() const { return kPriv + 24; }
    DWORD pageOrder() const { return kPriv + 28; }
    DWORD booklet() const { return kPriv + 32; }
    DWORD collate() const { return kPriv + 36; }
    DWORD paperWidth() const { return kPriv + 40; }
    DWORD paperLength() const { return kPriv + 44; }
    DWORD modeValue() const { return kPriv + 48; }
    DWORD colorAdjustment() const { return kPriv + 64; }
    DWORD colorValues() const { return kPriv + 616 + shift; }
    DWORD zoom() const { return kPriv + 632 + shift; }
    DWORD blockValid() const { return kPriv + 644 + shift; }
    DWORD blockLength() const { return kPriv + 648 + shift; }
    DWORD parameterArea() const { return kPriv + 652 + shift; }
    DWORD endMarker() const { return kPriv + 5772 + shift; }
    DWORD signature() const { return kPriv + 5776 + shift; }
};

// Public DEVMODEW offsets.
namespace dm {
constexpr DWORD kDeviceName = 0;
constexpr DWORD kSpecVersion = 64;
constexpr DWORD kDriverVersion = 66;
constexpr DWORD kSize = 68;
constexpr DWORD kDriverExtra = 70;
constexpr DWORD kFields = 72;
constexpr DWORD kOrientation = 76;
constexpr DWORD kPaperSize = 78;
constexpr DWORD kPaperLength = 80;
constexpr DWORD kPaperWidth = 82;
constexpr DWORD kScale = 84;
constexpr DWORD kCopies = 86;
constexpr DWORD kDefaultSource = 88;
constexpr DWORD kPrintQuality = 90;
constexpr DWORD kColor = 92;
constexpr DWORD kDuplex = 94;
constexpr DWORD kYResolution = 96;
constexpr DWORD kTTOption = 98;
constexpr DWORD kCollate = 100;
constexpr DWORD kFormName = 102;
constexpr DWORD kNup = 180;
constexpr DWORD kMediaType = 196;
}  // namespace dm

using Bytes = std::vector<BYTE>;

inline LONG Get32(const Bytes& b, DWORD off) {
    return static_cast<LONG>(b[off] | (b[off + 1] << 8) | (b[off + 2] << 16) |
                             (static_cast<DWORD>(b[off + 3]) << 24));
}
inline SHORT Get16(const Bytes& b, DWORD off) {
    return static_cast<SHORT>(b[off] | (b[off + 1] << 8));
}
inline void Set32(Bytes& b, DWORD off, LONG v) {
    for (int i = 0; i < 4; ++i) b[off + i] = static_cast<BYTE>(static_cast<DWORD>(v) >> (8 * i));
}
inline void Set16(Bytes& b, DWORD off, LONG v) {
    b[off] = static_cast<BYTE>(v);
    b[off + 1] = static_cast<BYTE>(v >> 8);
}
// A wide-character field of at most `chars` characters, read up to its NUL.
inline std::u16string GetText(const Bytes& b, DWORD off, DWORD chars) {
    std::u16string s;
    for (DWORD i = 0; i < chars; ++i) {
        const char16_t c = static_cast<char16_t>(b[off + 2 * i] | (b[off + 2 * i + 1] << 8));
        if (c == 0) break;
        s.push_back(c);
    }
    return s;
}
inline void SetText(Bytes& b, DWORD off, DWORD chars, const std::u16string& text) {
    std::memset(b.data() + off, 0, chars * 2);
    for (DWORD i = 0; i < text.size() && i + 1 < chars; ++i) Set16(b, off + 2 * i, text[i]);
}

#include <ostream>
inline void PrintTo(const FlavourExpectations& e, std::ostream* os) { *os << e.name; }
