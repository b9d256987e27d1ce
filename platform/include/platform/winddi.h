// The GDI printer-driver interface of the platform stand-in: the records GDI and a graphics
// driver exchange (surfaces, clip regions, brushes, colour translations, paths, fonts), the
// device description a driver fills in at DrvEnablePDEV, the DDI function indices and hook flags,
// the Drv... entry-point signatures, and the Eng... services the engine offers to drivers.
//
// Records keep their platform field order and widths (LONG/ULONG 32-bit, handles pointer-sized).
// Records with pointer members are only used in-process; on this 64-bit build they are larger
// than on the 32-bit platform. GDIINFO is 304 bytes and DEVINFO 300 bytes there; the offsets
// below the first pointer member are the same on both (see the static_asserts and the
// *_SIZE_X86 constants).
#pragma once

#include <cstddef>

#include "platform/devmode.h"
#include "platform/kernel.h"
#include "platform/win_types.h"

// ---- Scalar types --------------------------------------------------------------------------

using FLONG = ULONG;
using FIX = LONG;       // 28.4 fixed point
using LDECI4 = LONG;    // 4-decimal fixed point: 10000 is 1.0
using MIX = ULONG;
using ROP4 = ULONG;
using HGLYPH = ULONG;
using COLOR16 = USHORT;
using COLORREF = DWORD; // 0x00BBGGRR
using FLOAT = float;
using FLOATL = FLOAT;   // user-mode drivers see real floats
using PFN = LONG_PTR(APIENTRY*)();

// ---- Handles -------------------------------------------------------------------------------
// Engine handles (HSURF, HBITMAP, HPALETTE, HDEV) are small values from the engine's handle
// table, never addresses: they survive a copy of their low 32 bits. DHPDEV and DHSURF are the
// driver's own values that the engine only stores and hands back.

using DHPDEV = struct DHPDEV__*;
using DHSURF = struct DHSURF__*;
using HSURF = struct HSURF__*;
using HBITMAP = struct HBITMAP__*;
using HPALETTE = struct HPALETTE__*;
using HDEV = struct HDEV__*;
using HFONT = struct HFONT__*;

// ---- Geometry ------------------------------------------------------------------------------

struct POINTL {
    LONG x;
    LONG y;
};
using PPOINTL = POINTL*;

struct POINTFIX {
    FIX x;
    FIX y;
};

struct RECTL {
    LONG left;
    LONG top;
    LONG right;   // exclusive
    LONG bottom;  // exclusive
};
using PRECTL = RECTL*;

struct RECTFX {
    FIX xLeft;
    FIX yTop;
    FIX xRight;
    FIX yBottom;
};

struct SIZEL {
    LONG cx;
    LONG cy;
};
using SIZE = SIZEL;

static_assert(sizeof(POINTL) == 8 && sizeof(RECTL) == 16 && sizeof(SIZEL) == 8);

// ---- Fonts (the logical font of the device description) ------------------------------------

constexpr DWORD LF_FACESIZE = 32;

struct LOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTW) == 92);
static_assert(offsetof(LOGFONTW, lfItalic) == 20);
static_assert(offsetof(LOGFONTW, lfFaceName) == 28);

constexpr LONG FW_NORMAL = 400;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SHIFTJIS_CHARSET = 128;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_STRING_PRECIS = 1;
constexpr BYTE OUT_CHARACTER_PRECIS = 2;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_CHARACTER_PRECIS = 1;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;

// ---- Device colour description ---------------------------------------------------------------

struct CIECHROMA {
    LDECI4 x;
    LDECI4 y;
    LDECI4 Y;
};

struct COLORINFO {
    CIECHROMA Red;
    CIECHROMA Green;
    CIECHROMA Blue;
    CIECHROMA Cyan;
    CIECHROMA Magenta;
    CIECHROMA Yellow;
    CIECHROMA AlignmentWhite;
    LDECI4 RedGamma;
    LDECI4 GreenGamma;
    LDECI4 BlueGamma;
    LDECI4 MagentaInCyanDye;
    LDECI4 YellowInCyanDye;
    LDECI4 CyanInMagentaDye;
    LDECI4 YellowInMagentaDye;
    LDECI4 CyanInYellowDye;
    LDECI4 MagentaInYellowDye;
};
static_assert(sizeof(COLORINFO) == 120);
static_assert(offsetof(COLORINFO, RedGamma) == 84);

struct DEVHTINFO {
    DWORD HTFlags;
    DWORD HTPatternSize;
    DWORD DevPelsDPI;
    COLORINFO ColorInfo;
};
static_assert(sizeof(DEVHTINFO) == 132);

// ---- GDIINFO: what the device is --------------------------------------------------------------

struct GDIINFO {
    ULONG ulVersion;
    ULONG ulTechnology;
    ULONG ulHorzSize;   // millimetres
    ULONG ulVertSize;
    ULONG ulHorzRes;    // pixels
    ULONG ulVertRes;
    ULONG cBitsPixel;
    ULONG cPlanes;
    ULONG ulNumColors;
    FLONG flRaster;
    ULONG ulLogPixelsX;
    ULONG ulLogPixelsY;
    FLONG flTextCaps;
    ULONG ulDACRed;
    ULONG ulDACGreen;
    ULONG ulDACBlue;
    ULONG ulAspectX;
    ULONG ulAspectY;
    ULONG ulAspectXY;
    LONG xStyleStep;
    LONG yStyleStep;
    LONG denStyleStep;
    POINTL ptlPhysOffset;
    SIZEL szlPhysSize;
    ULONG ulNumPalReg;
    COLORINFO ciDevice;
    ULONG ulDevicePelsDPI;
    ULONG ulPrimaryOrder;
    ULONG ulHTPatternSize;
    ULONG ulHTOutputFormat;
    FLONG flHTFlags;
    ULONG ulVRefresh;
    ULONG ulBltAlignment;
    ULONG ulPanningHorzRes;
    ULONG ulPanningVertRes;
    ULONG xPanningAlignment;
    ULONG yPanningAlignment;
    ULONG cxHTPat;
    ULONG cyHTPat;
    LPBYTE pHTPatA;
    LPBYTE pHTPatB;
    LPBYTE pHTPatC;
    FLONG flShadeBlend;
    ULONG ulPhysicalPixelCharacteristics;
    ULONG ulPhysicalPixelGamma;
};
using PGDIINFO = GDIINFO*;

// Size of the record on the 32-bit platform (4-byte pointers).
constexpr ULONG GDIINFO_SIZE_X86 = 304;
static_assert(offsetof(GDIINFO, ulAspectXY) == 72);
static_assert(offsetof(GDIINFO, ptlPhysOffset) == 88);
static_assert(offsetof(GDIINFO, szlPhysSize) == 96);
static_assert(offsetof(GDIINFO, ulNumPalReg) == 104);
static_assert(offsetof(GDIINFO, ciDevice) == 108);
static_assert(offsetof(GDIINFO, ulDevicePelsDPI) == 228);
static_assert(offsetof(GDIINFO, flHTFlags) == 244);
static_assert(offsetof(GDIINFO, cyHTPat) == 276);
static_assert(offsetof(GDIINFO, pHTPatA) == 280);
static_assert(sizeof(GDIINFO) == 320);

constexpr ULONG GDIINFO_VERSION_400 = 0x400;

// ulTechnology
constexpr ULONG DT_PLOTTER = 0;
constexpr ULONG DT_RASDISPLAY = 1;
constexpr ULONG DT_RASPRINTER = 2;
constexpr ULONG DT_RASCAMERA = 3;
constexpr ULONG DT_CHARSTREAM = 4;

// ulPrimaryOrder
constexpr ULONG PRIMARY_ORDER_ABC = 0;
constexpr ULONG PRIMARY_ORDER_ACB = 1;
constexpr ULONG PRIMARY_ORDER_BAC = 2;
constexpr ULONG PRIMARY_ORDER_BCA = 3;
constexpr ULONG PRIMARY_ORDER_CBA = 4;
constexpr ULONG PRIMARY_ORDER_CAB = 5;

// ulHTPatternSize
constexpr ULONG HT_PATSIZE_2x2 = 0;
constexpr ULONG HT_PATSIZE_2x2_M = 1;
constexpr ULONG HT_PATSIZE_4x4 = 2;
constexpr ULONG HT_PATSIZE_4x4_M = 3;
constexpr ULONG HT_PATSIZE_6x6 = 4;
constexpr ULONG HT_PATSIZE_6x6_M = 5;
constexpr ULONG HT_PATSIZE_8x8 = 6;
constexpr ULONG HT_PATSIZE_8x8_M = 7;
constexpr ULONG HT_PATSIZE_10x10 = 8;
constexpr ULONG HT_PATSIZE_10x10_M = 9;
constexpr ULONG HT_PATSIZE_12x12 = 10;
constexpr ULONG HT_PATSIZE_12x12_M = 11;
constexpr ULONG HT_PATSIZE_14x14 = 12;
constexpr ULONG HT_PATSIZE_14x14_M = 13;
constexpr ULONG HT_PATSIZE_16x16 = 14;
constexpr ULONG HT_PATSIZE_16x16_M = 15;
constexpr ULONG HT_PATSIZE_SUPERCELL = 16;
constexpr ULONG HT_PATSIZE_SUPERCELL_M = 17;
constexpr ULONG HT_PATSIZE_USER = 18;
constexpr ULONG HT_PATSIZE_DEFAULT = HT_PATSIZE_SUPERCELL_M;

// ulHTOutputFormat
constexpr ULONG HT_FORMAT_1BPP = 0;
constexpr ULONG HT_FORMAT_4BPP = 2;
constexpr ULONG HT_FORMAT_4BPP_IRGB = 3;
constexpr ULONG HT_FORMAT_8BPP = 4;
constexpr ULONG HT_FORMAT_16BPP = 5;
constexpr ULONG HT_FORMAT_24BPP = 6;
constexpr ULONG HT_FORMAT_32BPP = 7;

// flHTFlags
constexpr FLONG HT_FLAG_SQUARE_DEVICE_PEL = 0x00000001;
constexpr FLONG HT_FLAG_HAS_BLACK_DYE = 0x00000002;
constexpr FLONG HT_FLAG_ADDITIVE_PRIMS = 0x00000004;
constexpr FLONG HT_FLAG_USE_8BPP_BITMASK = 0x00000008;
constexpr FLONG HT_FLAG_OUTPUT_CMY = 0x00000100;

// ---- DEVINFO: what the driver can do -----------------------------------------------------------

struct DEVINFO {
    FLONG flGraphicsCaps;
    LOGFONTW lfDefaultFont;
    LOGFONTW lfAnsiVarFont;
    LOGFONTW lfAnsiFixFont;
    ULONG cFonts;
    ULONG iDitherFormat;
    USHORT cxDither;
    USHORT cyDither;
    HPALETTE hpalDefault;
    FLONG flGraphicsCaps2;
};
using PDEVINFO = DEVINFO*;

// Size of the record on the 32-bit platform. Here hpalDefault occupies bytes 296..303, so a copy
// of the first 300 bytes keeps only its low half: engine palette handles fit in it.
constexpr ULONG DEVINFO_SIZE_X86 = 300;
static_assert(offsetof(DEVINFO, lfDefaultFont) == 4);
static_assert(offsetof(DEVINFO, lfAnsiVarFont) == 96);
static_assert(offsetof(DEVINFO, lfAnsiFixFont) == 188);
static_assert(offsetof(DEVINFO, cFonts) == 280);
static_assert(offsetof(DEVINFO, iDitherFormat) == 284);
static_assert(offsetof(DEVINFO, cxDither) == 288);
static_assert(offsetof(DEVINFO, hpalDefault) == 296);
static_assert(sizeof(DEVINFO) == 312);

// flGraphicsCaps
constexpr FLONG GCAPS_BEZIERS = 0x00000001;
constexpr FLONG GCAPS_GEOMETRICWIDE = 0x00000002;
constexpr FLONG GCAPS_ALTERNATEFILL = 0x00000004;
constexpr FLONG GCAPS_WINDINGFILL = 0x00000008;
constexpr FLONG GCAPS_HALFTONE = 0x00000010;
constexpr FLONG GCAPS_COLOR_DITHER = 0x00000020;
constexpr FLONG GCAPS_HORIZSTRIKE = 0x00000040;
constexpr FLONG GCAPS_VERTSTRIKE = 0x00000080;
constexpr FLONG GCAPS_OPAQUERECT = 0x00000100;
constexpr FLONG GCAPS_VECTORFONT = 0x00000200;
constexpr FLONG GCAPS_MONO_DITHER = 0x00000400;
constexpr FLONG GCAPS_ARBRUSHOPAQUE = 0x00008000;
constexpr FLONG GCAPS_HIGHRESTEXT = 0x00040000;
constexpr FLONG GCAPS_PALMANAGED = 0x00080000;
constexpr FLONG GCAPS_DITHERONREALIZE = 0x00200000;
constexpr FLONG GCAPS_FORCEDITHER = 0x00800000;
constexpr FLONG GCAPS_ICM = 0x02000000;
constexpr FLONG GCAPS_CMYKCOLOR = 0x04000000;

// ---- Driver entry ------------------------------------------------------------------------------

struct DRVFN {
    ULONG iFunc;
    PFN pfn;
};

struct DRVENABLEDATA {
    ULONG iDriverVersion;
    ULONG c;
    DRVFN* pdrvfn;
};

// Versions of the interface: the engine passes its own to DrvEnableDriver, the driver answers
// with the one it was written for.
constexpr ULONG DDI_DRIVER_VERSION_NT4 = 0x00020000;
constexpr ULONG DDI_DRIVER_VERSION_SP3 = 0x00020003;
constexpr ULONG DDI_DRIVER_VERSION_NT5 = 0x00030000;
constexpr ULONG DDI_DRIVER_VERSION_NT5_01 = 0x00030100;
constexpr ULONG DDI_DRIVER_VERSION_NT5_01_SP1 = 0x00030101;

// DrvQueryDriverInfo
constexpr DWORD DRVQUERY_USERMODE = 1;

// Indices of the DDI functions in a DRVFN table.
constexpr ULONG INDEX_DrvEnablePDEV = 0;
constexpr ULONG INDEX_DrvCompletePDEV = 1;
constexpr ULONG INDEX_DrvDisablePDEV = 2;
constexpr ULONG INDEX_DrvEnableSurface = 3;
constexpr ULONG INDEX_DrvDisableSurface = 4;
constexpr ULONG INDEX_DrvAssertMode = 5;
constexpr ULONG INDEX_DrvOffset = 6;
constexpr ULONG INDEX_DrvResetPDEV = 7;
constexpr ULONG INDEX_DrvDisableDriver = 8;
constexpr ULONG INDEX_DrvCreateDeviceBitmap = 10;
constexpr ULONG INDEX_DrvDeleteDeviceBitmap = 11;
constexpr ULONG INDEX_DrvRealizeBrush = 12;
constexpr ULONG INDEX_DrvDitherColor = 13;
constexpr ULONG INDEX_DrvStrokePath = 14;
constexpr ULONG INDEX_DrvFillPath = 15;
constexpr ULONG INDEX_DrvStrokeAndFillPath = 16;
constexpr ULONG INDEX_DrvPaint = 17;
constexpr ULONG INDEX_DrvBitBlt = 18;
constexpr ULONG INDEX_DrvCopyBits = 19;
constexpr ULONG INDEX_DrvStretchBlt = 20;
constexpr ULONG INDEX_DrvSetPalette = 22;
constexpr ULONG INDEX_DrvTextOut = 23;
constexpr ULONG INDEX_DrvEscape = 24;
constexpr ULONG INDEX_DrvDrawEscape = 25;
constexpr ULONG INDEX_DrvQueryFont = 26;
constexpr ULONG INDEX_DrvQueryFontTree = 27;
constexpr ULONG INDEX_DrvQueryFontData = 28;
constexpr ULONG INDEX_DrvSetPointerShape = 29;
constexpr ULONG INDEX_DrvMovePointer = 30;
constexpr ULONG INDEX_DrvLineTo = 31;
constexpr ULONG INDEX_DrvSendPage = 32;
constexpr ULONG INDEX_DrvStartPage = 33;
constexpr ULONG INDEX_DrvEndDoc = 34;
constexpr ULONG INDEX_DrvStartDoc = 35;
constexpr ULONG INDEX_DrvGetGlyphMode = 37;
constexpr ULONG INDEX_DrvSynchronize = 38;
constexpr ULONG INDEX_DrvSaveScreenBits = 40;
constexpr ULONG INDEX_DrvGetModes = 41;
constexpr ULONG INDEX_DrvFree = 42;
constexpr ULONG INDEX_DrvDestroyFont = 43;
constexpr ULONG INDEX_DrvQueryFontCaps = 44;
constexpr ULONG INDEX_DrvLoadFontFile = 45;
constexpr ULONG INDEX_DrvUnloadFontFile = 46;
constexpr ULONG INDEX_DrvFontManagement = 47;
constexpr ULONG INDEX_DrvQueryTrueTypeTable = 48;
constexpr ULONG INDEX_DrvQueryTrueTypeOutline = 49;
constexpr ULONG INDEX_DrvGetTrueTypeFile = 50;
constexpr ULONG INDEX_DrvQueryFontFile = 51;
constexpr ULONG INDEX_DrvMovePanning = 52;
constexpr ULONG INDEX_DrvQueryAdvanceWidths = 53;
constexpr ULONG INDEX_DrvStartBanding = 57;
constexpr ULONG INDEX_DrvNextBand = 58;
constexpr ULONG INDEX_DrvQuerySpoolType = 62;
constexpr ULONG INDEX_DrvGradientFill = 68;
constexpr ULONG INDEX_DrvStretchBltROP = 69;
constexpr ULONG INDEX_DrvPlgBlt = 70;
constexpr ULONG INDEX_DrvAlphaBlend = 71;
constexpr ULONG INDEX_DrvTransparentBlt = 74;
constexpr ULONG INDEX_DrvQueryPerBandInfo = 75;
constexpr ULONG INDEX_DrvQueryDeviceSupport = 76;
constexpr ULONG INDEX_DrvNotify = 87;
constexpr ULONG INDEX_DrvSynchronizeSurface = 88;
// One past the highest index this engine looks up in a driver's table.
constexpr ULONG GDI_DDI_INDEX_LIMIT = 128;

// ---- Surfaces ----------------------------------------------------------------------------------

struct SURFOBJ {
    DHSURF dhsurf;
    HSURF hsurf;
    DHPDEV dhpdev;
    HDEV hdev;
    SIZEL sizlBitmap;
    ULONG cjBits;
    PVOID pvBits;     // start of the allocation
    PVOID pvScan0;    // first (top) scan line
    LONG lDelta;      // bytes from one scan line to the next below; negative when bottom-up
    ULONG iUniq;
    ULONG iBitmapFormat;
    USHORT iType;
    USHORT fjBitmap;
};
using PSURFOBJ = SURFOBJ*;

// iType
constexpr USHORT STYPE_BITMAP = 0;
constexpr USHORT STYPE_DEVICE = 1;
constexpr USHORT STYPE_DEVBITMAP = 3;

// iBitmapFormat
constexpr ULONG BMF_1BPP = 1;
constexpr ULONG BMF_4BPP = 2;
constexpr ULONG BMF_8BPP = 3;
constexpr ULONG BMF_16BPP = 4;
constexpr ULONG BMF_24BPP = 5;
constexpr ULONG BMF_32BPP = 6;
constexpr ULONG BMF_4RLE = 7;
constexpr ULONG BMF_8RLE = 8;
constexpr ULONG BMF_JPEG = 9;
constexpr ULONG BMF_PNG = 10;

// fjBitmap / EngCreateBitmap flags
constexpr ULONG BMF_TOPDOWN = 0x0001;
constexpr ULONG BMF_NOZEROINIT = 0x0002;
constexpr ULONG BMF_DONTCACHE = 0x0004;
constexpr ULONG BMF_USERMEM = 0x0008;
constexpr ULONG BMF_KMSECTION = 0x0010;
constexpr ULONG BMF_NOTSYSMEM = 0x0020;

// EngAssociateSurface hooks: the drawing calls GDI sends to the driver instead of doing itself.
constexpr FLONG HOOK_BITBLT = 0x00000001;
constexpr FLONG HOOK_STRETCHBLT = 0x00000002;
constexpr FLONG HOOK_PLGBLT = 0x00000004;
constexpr FLONG HOOK_TEXTOUT = 0x00000008;
constexpr FLONG HOOK_PAINT = 0x00000010;
constexpr FLONG HOOK_STROKEPATH = 0x00000020;
constexpr FLONG HOOK_FILLPATH = 0x00000040;
constexpr FLONG HOOK_STROKEANDFILLPATH = 0x00000080;
constexpr FLONG HOOK_LINETO = 0x00000100;
constexpr FLONG HOOK_COPYBITS = 0x00000400;
constexpr FLONG HOOK_MOVEPANNING = 0x00000800;
constexpr FLONG HOOK_SYNCHRONIZE = 0x00001000;
constexpr FLONG HOOK_STRETCHBLTROP = 0x00002000;
constexpr FLONG HOOK_SYNCHRONIZEACCESS = 0x00004000;
constexpr FLONG HOOK_TRANSPARENTBLT = 0x00008000;
constexpr FLONG HOOK_ALPHABLEND = 0x00010000;
constexpr FLONG HOOK_GRADIENTFILL = 0x00020000;
constexpr FLONG HOOK_FLAGS = 0x0003B5FF;

// ---- Clip regions ------------------------------------------------------------------------------

struct CLIPOBJ {
    ULONG iUniq;
    RECTL rclBounds;
    BYTE iDComplexity;
    BYTE iFComplexity;
    BYTE iMode;
    BYTE fjOptions;
};
using PCLIPOBJ = CLIPOBJ*;

// iDComplexity
constexpr BYTE DC_TRIVIAL = 0;  // draw everything, rclBounds means nothing
constexpr BYTE DC_RECT = 1;     // rclBounds is the clip
constexpr BYTE DC_COMPLEX = 3;  // enumerate the rectangles
// iFComplexity
constexpr BYTE FC_RECT = 1;
constexpr BYTE FC_RECT4 = 2;
constexpr BYTE FC_COMPLEX = 3;
// iMode
constexpr BYTE TC_RECTANGLES = 0;
constexpr BYTE TC_PATHOBJ = 2;
// fjOptions
constexpr BYTE OC_BANK_CLIP = 1;

// CLIPOBJ_cEnumStart
constexpr ULONG CT_RECTANGLES = 0;
constexpr ULONG CD_RIGHTDOWN = 0;
constexpr ULONG CD_LEFTDOWN = 1;
constexpr ULONG CD_RIGHTUP = 2;
constexpr ULONG CD_LEFTUP = 3;
constexpr ULONG CD_ANY = 4;

struct ENUMRECTS {
    ULONG c;
    RECTL arcl[1];  // c rectangles follow in the caller's buffer
};

// ---- Brushes, colour translation, blending ---------------------------------------------------

struct BRUSHOBJ {
    ULONG iSolidColor;  // device colour, or 0xFFFFFFFF for a pattern brush
    PVOID pvRbrush;
    FLONG flColorType;
};
using PBRUSHOBJ = BRUSHOBJ*;

struct XLATEOBJ {
    ULONG iUniq;
    FLONG flXlate;
    USHORT iSrcType;  // PAL_* of the source when flXlate has neither XO_TRIVIAL nor XO_TABLE
    USHORT iDstType;
    ULONG cEntries;   // entries of pulXlate (XO_TABLE)
    ULONG* pulXlate;
};
using PXLATEOBJ = XLATEOBJ*;

// flXlate
constexpr FLONG XO_TRIVIAL = 0x00000001;
constexpr FLONG XO_TABLE = 0x00000002;
constexpr FLONG XO_TO_MONO = 0x00000004;
constexpr FLONG XO_FROM_CMYK = 0x00000008;
// XLATEOBJ_cGetPalette
constexpr ULONG XO_SRCPALETTE = 1;
constexpr ULONG XO_DESTPALETTE = 2;

// EngCreatePalette modes. PAL_RGB: red is the lowest byte of a pixel, then green, then blue.
// PAL_BGR: blue lowest, the order of a 24-bit application bitmap.
constexpr ULONG PAL_INDEXED = 0x00000001;
constexpr ULONG PAL_BITFIELDS = 0x00000002;
constexpr ULONG PAL_RGB = 0x00000004;
constexpr ULONG PAL_BGR = 0x00000008;
constexpr ULONG PAL_CMYK = 0x00000010;

struct BLENDFUNCTION {
    BYTE BlendOp;
    BYTE BlendFlags;
    BYTE SourceConstantAlpha;
    BYTE AlphaFormat;
};
constexpr BYTE AC_SRC_OVER = 0x00;
constexpr BYTE AC_SRC_ALPHA = 0x01;

struct BLENDOBJ {
    BLENDFUNCTION BlendFunction;
};

struct TRIVERTEX {
    LONG x;
    LONG y;
    COLOR16 Red;
    COLOR16 Green;
    COLOR16 Blue;
    COLOR16 Alpha;
};

struct GRADIENT_TRIANGLE {
    ULONG Vertex1;
    ULONG Vertex2;
    ULONG Vertex3;
};

struct GRADIENT_RECT {
    ULONG UpperLeft;
    ULONG LowerRight;
};

constexpr ULONG GRADIENT_FILL_RECT_H = 0x00000000;
constexpr ULONG GRADIENT_FILL_RECT_V = 0x00000001;
constexpr ULONG GRADIENT_FILL_TRIANGLE = 0x00000002;

// Stretching modes.
constexpr ULONG BLACKONWHITE = 1;
constexpr ULONG WHITEONBLACK = 2;
constexpr ULONG COLORONCOLOR = 3;
constexpr ULONG HALFTONE = 4;

// ROP4: the high byte applies where the mask is 0, the low byte where it is 1; a ROP4 whose two
// bytes are equal uses no mask. Bits: pattern 0xF0, source 0xCC, destination 0xAA.
constexpr ROP4 ROP4_BLACKNESS = 0x0000;
constexpr ROP4 ROP4_NOTSRCCOPY = 0x3333;
constexpr ROP4 ROP4_DSTINVERT = 0x5555;
constexpr ROP4 ROP4_SRCINVERT = 0x6666;
constexpr ROP4 ROP4_SRCAND = 0x8888;
constexpr ROP4 ROP4_NOP = 0xAAAA;
constexpr ROP4 ROP4_SRCCOPY = 0xCCCC;
constexpr ROP4 ROP4_SRCPAINT = 0xEEEE;
constexpr ROP4 ROP4_PATCOPY = 0xF0F0;
constexpr ROP4 ROP4_WHITENESS = 0xFFFF;

// MIX: foreground binary raster operation in the low byte, background in the next.
constexpr ULONG R2_BLACK = 1;
constexpr ULONG R2_NOTMERGEPEN = 2;
constexpr ULONG R2_MASKNOTPEN = 3;
constexpr ULONG R2_NOTCOPYPEN = 4;
constexpr ULONG R2_MASKPENNOT = 5;
constexpr ULONG R2_NOT = 6;
constexpr ULONG R2_XORPEN = 7;
constexpr ULONG R2_NOTMASKPEN = 8;
constexpr ULONG R2_MASKPEN = 9;
constexpr ULONG R2_NOTXORPEN = 10;
constexpr ULONG R2_NOP = 11;
constexpr ULONG R2_MERGENOTPEN = 12;
constexpr ULONG R2_COPYPEN = 13;
constexpr ULONG R2_MERGEPENNOT = 14;
constexpr ULONG R2_MERGEPEN = 15;
constexpr ULONG R2_WHITE = 16;

// ---- Paths, lines, text, fonts -----------------------------------------------------------------

struct PATHOBJ {
    FLONG fl;
    ULONG cCurves;
};
constexpr FLONG PO_BEZIERS = 0x00000001;
constexpr FLONG PO_ELLIPSE = 0x00000002;
constexpr FLONG FP_ALTERNATEMODE = 1;
constexpr FLONG FP_WINDINGMODE = 2;

union FLOAT_LONG {
    FLOATL e;
    LONG l;
};

struct LINEATTRS {
    FLONG fl;
    ULONG iJoin;
    ULONG iEndCap;
    FLOAT_LONG elWidth;
    FLOATL eMiterLimit;
    ULONG cstyle;
    FLOAT_LONG* pstyle;
    FLOAT_LONG elStyleState;
};

struct XFORMOBJ {
    ULONG ulReserved;
};

struct GLYPHBITS;

struct GLYPHDEF {
    union {
        GLYPHBITS* pgb;
        PATHOBJ* ppo;
    };
};

struct GLYPHPOS {
    HGLYPH hg;
    GLYPHDEF* pgdf;
    POINTL ptl;
};

struct STROBJ {
    ULONG cGlyphs;
    FLONG flAccel;
    ULONG ulCharInc;
    RECTL rclBkGround;
    GLYPHPOS* pgp;
    LPWSTR pwszOrg;
};

struct FONTOBJ {
    ULONG iUniq;
    ULONG iFace;
    ULONG cxMax;
    FLONG flFontType;
    ULONG_PTR iTTUniq;
    ULONG_PTR iFile;
    SIZE sizLogResPpi;
    ULONG ulStyleSize;
    PVOID pvConsumer;
    PVOID pvProducer;
};

struct IFIMETRICS;  // font metrics; this engine never asks a driver for device fonts
using PIFIMETRICS = IFIMETRICS*;
struct GLYPHDATA;

// DrvGetGlyphMode answers.
constexpr ULONG FO_HGLYPHS = 0;
constexpr ULONG FO_GLYPHBITS = 1;
constexpr ULONG FO_PATHOBJ = 2;

// DrvQueryFontData failure.
constexpr LONG FD_ERROR = -1;

// DrvEndDoc flags.
constexpr FLONG ED_ABORTDOC = 1;

// ---- Escapes (DrvEscape) -----------------------------------------------------------------------

constexpr ULONG QUERYESCSUPPORT = 8;
constexpr ULONG SETCOPYCOUNT = 17;
constexpr ULONG PASSTHROUGH = 19;
constexpr ULONG GETTECHNOLOGY = 20;

// ---- The driver's entry points -----------------------------------------------------------------

using PFN_DrvEnableDriver = BOOL(APIENTRY*)(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
using PFN_DrvDisableDriver = void(APIENTRY*)();
using PFN_DrvQueryDriverInfo = BOOL(APIENTRY*)(DWORD dwMode, PVOID pBuffer, DWORD cbBuf,
                                                 DWORD* pcbNeeded);
using PFN_DrvEnablePDEV = DHPDEV(APIENTRY*)(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat,
                                            HSURF* phsurfPatterns, ULONG cjCaps,
                                            ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi,
                                            HDEV hdev, LPWSTR pwszDeviceName, HANDLE hDriver);
using PFN_DrvCompletePDEV = void(APIENTRY*)(DHPDEV dhpdev, HDEV hdev);
using PFN_DrvDisablePDEV = void(APIENTRY*)(DHPDEV dhpdev);
using PFN_DrvResetPDEV = BOOL(APIENTRY*)(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
using PFN_DrvEnableSurface = HSURF(APIENTRY*)(DHPDEV dhpdev);
using PFN_DrvDisableSurface = void(APIENTRY*)(DHPDEV dhpdev);

using PFN_DrvBitBlt = BOOL(APIENTRY*)(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                      CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                                      POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                                      POINTL* pptlBrush, ROP4 rop4);
using PFN_DrvStretchBlt = BOOL(APIENTRY*)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                          CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                          POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                          POINTL* pptlMask, ULONG iMode);
using PFN_DrvCopyBits = BOOL(APIENTRY*)(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco,
                                        XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc);
using PFN_DrvAlphaBlend = BOOL(APIENTRY*)(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco,
                                          XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                                          BLENDOBJ* pBlendObj);
using PFN_DrvGradientFill = BOOL(APIENTRY*)(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                            TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                                            ULONG nMesh, RECTL* prclExtents,
                                            POINTL* pptlDitherOrg, ULONG ulMode);
using PFN_DrvPlgBlt = BOOL(APIENTRY*)(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk,
                                      CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                      POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl,
                                      POINTL* pptl, ULONG iMode);
using PFN_DrvStretchBltROP = BOOL(APIENTRY*)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                             CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                             POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                             POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo,
                                             DWORD rop4);
using PFN_DrvTransparentBlt = BOOL(APIENTRY*)(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco,
                                              XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                                              ULONG iTransColor, ULONG ulReserved);
using PFN_DrvSynchronize = void(APIENTRY*)(DHPDEV dhpdev, RECTL* prcl);
using PFN_DrvSynchronizeSurface = void(APIENTRY*)(SURFOBJ* pso, RECTL* prcl, FLONG fl);
using PFN_DrvTextOut = BOOL(APIENTRY*)(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                                       RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                                       BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
using PFN_DrvGetGlyphMode = ULONG(APIENTRY*)(DHPDEV dhpdev, FONTOBJ* pfo);
using PFN_DrvPaint = BOOL(APIENTRY*)(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo,
                                     POINTL* pptlBrushOrg, MIX mix);
using PFN_DrvFillPath = BOOL(APIENTRY*)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                                        POINTL* pptlBrushOrg, MIX mix, FLONG flOptions);
using PFN_DrvStrokeAndFillPath = BOOL(APIENTRY*)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco,
                                                 XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                                 LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                                 POINTL* pptlBrushOrg, MIX mixFill,
                                                 FLONG flOptions);
using PFN_DrvLineTo = BOOL(APIENTRY*)(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1,
                                      LONG x2, LONG y2, RECTL* prclBounds, MIX mix);
using PFN_DrvStrokePath = BOOL(APIENTRY*)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco,
                                          XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                          LINEATTRS* plineattrs, MIX mix);
using PFN_DrvStartDoc = BOOL(APIENTRY*)(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
using PFN_DrvStartPage = BOOL(APIENTRY*)(SURFOBJ* pso);
using PFN_DrvSendPage = BOOL(APIENTRY*)(SURFOBJ* pso);
using PFN_DrvEndDoc = BOOL(APIENTRY*)(SURFOBJ* pso, FLONG fl);
using PFN_DrvStartBanding = BOOL(APIENTRY*)(SURFOBJ* pso, POINTL* pptl);
using PFN_DrvNextBand = BOOL(APIENTRY*)(SURFOBJ* pso, POINTL* pptl);
using PFN_DrvQueryFont = PIFIMETRICS(APIENTRY*)(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace,
                                                ULONG_PTR* pid);
using PFN_DrvQueryFontTree = PVOID(APIENTRY*)(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace,
                                              ULONG iMode, ULONG_PTR* pid);
using PFN_DrvQueryFontData = LONG(APIENTRY*)(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg,
                                             GLYPHDATA* pgd, PVOID pv, ULONG cjSize);
using PFN_DrvEscape = ULONG(APIENTRY*)(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn,
                                       ULONG cjOut, PVOID pvOut);

// ---- Engine services ---------------------------------------------------------------------------
//
// Bitmaps and device surfaces. Surface memory comes from GlobalAlloc, so the allocation-failure
// injector reaches every "cannot create" path; on failure the functions return null (or FALSE)
// with ERROR_NOT_ENOUGH_MEMORY, and ERROR_INVALID_PARAMETER for arguments they cannot use.

// lWidth is the scan-line width in bytes; 0 takes the width rounded up to 4 bytes. A width
// smaller than the pixels need fails. pvBits null: the engine allocates the bits, zero-filled
// unless BMF_NOZEROINIT. Without BMF_TOPDOWN the first scan line in memory is the bottom one.
// Formats: BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP.
PLATFORM_API HBITMAP APIENTRY EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl,
                                              PVOID pvBits);
// A surface the driver manages (no bits the engine could draw into).
PLATFORM_API HSURF APIENTRY EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl,
                                                   ULONG iFormatCompat);
// Ties a surface to a device: its SURFOBJ gets hdev and the device's dhpdev, and the engine
// sends the drawing calls named by flHooks to the driver. Fails for an unknown surface or hdev.
PLATFORM_API BOOL APIENTRY EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
// The engine will draw pages on this surface band by band (DrvStartBanding / DrvNextBand).
PLATFORM_API BOOL APIENTRY EngMarkBandingSurface(HSURF hsurf);
// The surface's SURFOBJ, valid until the matching EngUnlockSurface. Null for an unknown handle.
PLATFORM_API SURFOBJ* APIENTRY EngLockSurface(HSURF hsurf);
PLATFORM_API void APIENTRY EngUnlockSurface(SURFOBJ* pso);
// A surface still locked is released at its last unlock.
PLATFORM_API BOOL APIENTRY EngDeleteSurface(HSURF hsurf);
// Sets every pixel of prcl (clipped to the surface) to iColor, a device colour.
PLATFORM_API BOOL APIENTRY EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);

// Palettes. PAL_INDEXED copies cColors entries of pulColors (0x00BBGGRR each); PAL_BITFIELDS
// takes the three masks; PAL_RGB and PAL_BGR need nothing else.
PLATFORM_API HPALETTE APIENTRY EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors,
                                                FLONG flRed, FLONG flGreen, FLONG flBlue);
PLATFORM_API BOOL APIENTRY EngDeletePalette(HPALETTE hpal);

// Clip objects for callers that build their own (the print-job side and tests); a new one is
// DC_TRIVIAL.
PLATFORM_API CLIPOBJ* APIENTRY EngCreateClip();
PLATFORM_API void APIENTRY EngDeleteClip(CLIPOBJ* pco);
// Enumeration of a clip's rectangles, as drivers walk a DC_COMPLEX clip. cEnumStart returns the
// number of rectangles, 0xFFFFFFFF when that is more than cLimit (cLimit 0: no limit). bEnum
// fills up to (cj - sizeof(ULONG)) / sizeof(RECTL) rectangles and returns TRUE while more remain.
PLATFORM_API ULONG APIENTRY CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType,
                                               ULONG iDirection, ULONG cLimit);
PLATFORM_API BOOL APIENTRY CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul);

// A source colour in the destination's format.
PLATFORM_API ULONG APIENTRY XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);
// Up to cPal entries of the source or destination palette as 0x00BBGGRR values; returns the
// count copied (the palette size when pPal is null), 0 for a palette without entries.
PLATFORM_API ULONG APIENTRY XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal,
                                                 ULONG* pPal);

// Drawing. The destination is a BMF_24BPP bitmap surface; sources are 1, 4, 8, 24 or 32 bits per
// pixel, translated with pxlo (null: the source is already in the destination's format).
// Rectangles are clipped to the surfaces and to pco.
//
// EngBitBlt: source copy (ROP4_SRCCOPY), solid brush (ROP4_PATCOPY with iSolidColor set),
// ROP4_BLACKNESS, ROP4_WHITENESS and ROP4_NOP; any other ROP4, a pattern brush or a mask fails.
PLATFORM_API BOOL APIENTRY EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                     CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                                     POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                                     POINTL* pptlBrush, ROP4 rop4);
PLATFORM_API BOOL APIENTRY EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco,
                                       XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc);
// HALFTONE resamples for photographs: area averaging along an axis that is reduced, bilinear
// interpolation along one that is enlarged, an exact copy along one that keeps its size.
// COLORONCOLOR, BLACKONWHITE and WHITEONBLACK take the nearest source pixel. A rectangle whose
// edges are exchanged mirrors the image. The samples depend only on the two rectangles, never
// on the clip, so a picture drawn band by band is the same as one drawn whole. Source pixels
// outside the source surface repeat its edge. A mask is not supported (FALSE).
PLATFORM_API BOOL APIENTRY EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                         CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                         POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                         POINTL* pptlMask, ULONG iMode);
// ROP4_SRCCOPY is EngStretchBlt; other raster operations are not available yet (FALSE).
PLATFORM_API BOOL APIENTRY EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                            CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                            POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                            POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo,
                                            DWORD rop4);

// Not available yet: these return FALSE with ERROR_NOT_SUPPORTED and draw nothing.
PLATFORM_API BOOL APIENTRY EngPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk,
                                     CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                     POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl,
                                     POINTL* pptl, ULONG iMode);
PLATFORM_API BOOL APIENTRY EngAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco,
                                         XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                                         BLENDOBJ* pBlendObj);
PLATFORM_API BOOL APIENTRY EngGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                           TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                                           ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg,
                                           ULONG ulMode);
PLATFORM_API BOOL APIENTRY EngTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco,
                                             XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                                             ULONG iTransColor, ULONG ulReserved);
PLATFORM_API BOOL APIENTRY EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                                      RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                                      BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
PLATFORM_API BOOL APIENTRY EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo,
                                    POINTL* pptlBrushOrg, MIX mix);
PLATFORM_API BOOL APIENTRY EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                                       POINTL* pptlBrushOrg, MIX mix, FLONG flOptions);
PLATFORM_API BOOL APIENTRY EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco,
                                         XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                         LINEATTRS* plineattrs, MIX mix);
PLATFORM_API BOOL APIENTRY EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco,
                                                XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                                LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                                POINTL* pptlBrushOrg, MIX mixFill,
                                                FLONG flOptions);
PLATFORM_API BOOL APIENTRY EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1,
                                     LONG x2, LONG y2, RECTL* prclBounds, MIX mix);
