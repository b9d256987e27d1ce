// The colour-management engine's part of P4410fe's ordinal table: every SDKCM function under its
// plain name (ordinals 11 to 23, names in byte order) and under its decorated alias (24 to 36,
// the same order), an underscore, the name, an underscore, an at sign and the argument bytes of
// the function on the 32-bit platform. Both names run the same code.
#pragma once

#include "platform/module_exports.h"

inline constexpr MODULE_EXPORT_ENTRY kColourExportEntries[] = {
    {11, "SDKCMCloseProfile", nullptr},
    {12, "SDKCMConvertColorWorldToIPB", nullptr},
    {13, "SDKCMCreatLUT", nullptr},
    {14, "SDKCMCreateColorWorld", nullptr},
    {15, "SDKCMDisposeColorWorld", nullptr},
    {16, "SDKCMGetNumsOfInPixComp", nullptr},
    {17, "SDKCMGetNumsOfOutPixComp", nullptr},
    {18, "SDKCMGetPartialProfileElement", nullptr},
    {19, "SDKCMGetProfileHeader", nullptr},
    {20, "SDKCMGetTagTableInfo", nullptr},
    {21, "SDKCMMatchPixelMap", nullptr},
    {22, "SDKCMMatchPlaneMap", nullptr},
    {23, "SDKCMOpenProfile", nullptr},
    {24, "SDKCMCloseProfile", "_SDKCMCloseProfile_@4"},
    {25, "SDKCMConvertColorWorldToIPB", "_SDKCMConvertColorWorldToIPB_@8"},
    {26, "SDKCMCreatLUT", "_SDKCMCreatLUT_@24"},
    {27, "SDKCMCreateColorWorld", "_SDKCMCreateColorWorld_@20"},
    {28, "SDKCMDisposeColorWorld", "_SDKCMDisposeColorWorld_@4"},
    {29, "SDKCMGetNumsOfInPixComp", "_SDKCMGetNumsOfInPixComp_@4"},
    {30, "SDKCMGetNumsOfOutPixComp", "_SDKCMGetNumsOfOutPixComp_@4"},
    {31, "SDKCMGetPartialProfileElement", "_SDKCMGetPartialProfileElement_@20"},
    {32, "SDKCMGetProfileHeader", "_SDKCMGetProfileHeader_@8"},
    {33, "SDKCMGetTagTableInfo", "_SDKCMGetTagTableInfo_@12"},
    {34, "SDKCMMatchPixelMap", "_SDKCMMatchPixelMap_@12"},
    {35, "SDKCMMatchPlaneMap", "_SDKCMMatchPlaneMap_@12"},
    {36, "SDKCMOpenProfile", "_SDKCMOpenProfile_@8"},
};
static_assert(sizeof(kColourExportEntries) / sizeof(kColourExportEntries[0]) == 26);
