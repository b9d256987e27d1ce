// The printer's fixed paper sizes, its single resolution and the other limits both drivers
// answer from. The row order is the order of every list the drivers return.
#pragma once

#include "platform/win_types.h"
#include "settings/flavour.h"

namespace settings::inline SETTINGS_FLAVOUR {

struct PaperRow {
    const WCHAR* name;   // at most kPaperNameChars - 1 characters
    LONG code;           // the dmPaperSize value: driver-defined numbers above DMPAPER_USER
    LONG width;          // 0.1 mm
    LONG length;         // 0.1 mm
    LONG widthDots;      // printable page at 300 dpi (the printer prints the whole page)
    LONG lengthDots;
    LONG widthMicrons;   // the dot sizes in micrometres, rounded up
    LONG lengthMicrons;
};

// Row 0 is the default paper; note that it has code 277 and row 1 code 276. The list ends at
// the first row with an empty name.
inline constexpr PaperRow kPaperTable[] = {
    {u"3.5 x 5 [inch]", 277, 921, 1311, 1088, 1548, 92118, 131064},
    {u"4 x 6 [inch]", 276, 1050, 1561, 1240, 1844, 104987, 156126},
    {u"5 x 7 [inch]", 278, 1311, 1812, 1548, 2140, 131064, 181187},
    {u"6 x 9 [inch]", 280, 1561, 2320, 1844, 2740, 156126, 231987},
    {u"sticker paper size", 282, 925, 1461, 1092, 1726, 92456, 146135},
    {u"", 0, 0, 0, 0, 0, 0, 0},
};

// Each paper name occupies a slot of this many wide characters in every list handed out.
constexpr int kPaperNameChars = 64;

constexpr LONG kDefaultPaperCode = 277;
constexpr LONG kMinExtentWidth = 921;    // row 0
constexpr LONG kMinExtentLength = 1311;
constexpr LONG kMaxExtentWidth = 1561;   // row 3
constexpr LONG kMaxExtentLength = 2320;
constexpr LONG kMaxCopies = 570;
constexpr LONG kLandscapeRotation = 90;  // counter-clockwise
constexpr WORD kDriverVersion = 0x0200;

struct ResolutionRow {
    const WCHAR* name;
    LONG x;
    LONG y;
    LONG diagonal;  // rounded length of the x-by-y diagonal, the device's aspect value
    LONG icon;      // list icon of the common property sheet library
};

// The only resolution; every resolution index selects it.
inline constexpr ResolutionRow kResolution = {u"300 dpi", 300, 300, 424, 64035};

// Rows before the first empty name.
int PaperCount();
// Index of the first row with this code, or -1.
int PaperRowOfCode(LONG code);
// The row at `index`; any index outside the table (-1 included) selects row 0.
const PaperRow& PaperRowByIndex(int index);
// The row of a paper code, row 0 when the code is not in the table.
inline const PaperRow& PaperRowForCode(LONG code) { return PaperRowByIndex(PaperRowOfCode(code)); }

}  // namespace settings::inline SETTINGS_FLAVOUR
