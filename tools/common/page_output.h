// The printer-ready data of one converted page: its layout, the files it goes to, and the
// preview of what the printer receives.
#pragma once

#include <string>
#include <vector>

#include "platform/win_types.h"

enum class OutputLayout {
    kRgbLines,       // first thermal engine: lines of 3 bytes per dot
    kNineBitPlanes,  // second thermal engine: three planes of 9-bit values, packed
};

struct PageOutputLayout {
    OutputLayout layout;
    DWORD width;           // dots per line
    DWORD lines;
    DWORD planeLineBytes;  // bytes per packed plane line; 0 for kRgbLines
    ULONGLONG bytes;       // everything the printer receives for the page
};

constexpr int kNineBitPlaneCount = 3;
// A 9-bit output value of the second engine: 511 puts no colorant on the paper.
constexpr WORD kNineBitNoColorant = 511;

// ceil(9 x width / 8) rounded up to an even count, as the engine packs a plane line.
DWORD NineBitPlaneLineBytes(DWORD width);

// The second engine serves variant 2 except on the 6 x 9 geometry, which the first engine
// keeps for both variants.
PageOutputLayout PageOutputLayoutFor(int variant, DWORD width, DWORD lines);

// Value `index` (0 = leftmost dot) of a packed plane line: 9 bits, most significant first.
WORD NineBitValue(const BYTE* planeLine, DWORD index);

// A 9-bit value as an 8-bit light value (511 -> 255, 0 -> 0), rounded to nearest.
inline BYTE NineBitToLight(WORD value) {
    return static_cast<BYTE>((static_cast<DWORD>(value) * 510 + 511) / 1022);
}

// The RGB picture of the page's data: the data itself for kRgbLines; for kNineBitPlanes the
// three planes unpacked, the first plane holding blue, the second green, the third red.
void PreviewRgbFromPageOutput(const PageOutputLayout& layout, const BYTE* data,
                              std::vector<BYTE>* rgb);

struct PageOutputFiles {
    std::string dataPath;     // "<name>.pageN.prn"
    std::string previewPath;  // "<name>.pageN.png", empty when no preview is wanted
};

PageOutputFiles PageOutputPaths(const std::string& directory, const std::string& jobName,
                                DWORD pageNumber, bool preview);

// Writes the data and the preview under temporary names and gives them their final names only
// when both are complete, so a page's files either all exist in full or do not exist at all.
bool WritePageOutputs(const PageOutputFiles& files, const PageOutputLayout& layout,
                      const BYTE* data, std::string* error);

// Removes a page's files (final and temporary names): after a failed page, nothing of it may
// look complete, not even the files of an earlier run.
void RemovePageOutputs(const PageOutputFiles& files);
