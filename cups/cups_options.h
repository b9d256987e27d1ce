// Names and ranges shared by the PPD and the two filters: the PPD offers these choices, the
// filters accept every value of the range (a job may ask for any zoom from 25 to 400 %).
#pragma once

#include <string>

constexpr const char* kPpdFileName = "qpxp4410.ppd";
// What rastertoqpx writes and qpxtoprinter reads: the graphics driver's command stream.
constexpr const char* kStreamMimeType = "application/vnd.qpx-p4410-stream";

constexpr const char* kZoomOption = "Zoom";
constexpr int kMinZoom = 25;
constexpr int kMaxZoom = 400;
constexpr int kDefaultZoom = 100;
inline constexpr int kZoomChoices[] = {25, 50, 75, 100, 125, 150, 200, 300, 400};
constexpr int kZoomChoiceCount = sizeof kZoomChoices / sizeof kZoomChoices[0];

// Factor of the second thermal engine's level tables.
constexpr const char* kToneOption = "TonePercent";
constexpr int kMinTonePercent = 0;
constexpr int kMaxTonePercent = 255;
constexpr int kDefaultTonePercent = 100;
inline constexpr int kToneChoices[] = {50, 75, 90, 100, 110, 125, 150};
constexpr int kToneChoiceCount = sizeof kToneChoices / sizeof kToneChoices[0];

constexpr const char* kPresetOption = "ColorPreset";
constexpr const char* kNoPreset = "None";

// Installable: which thermal engine the printer has.
constexpr const char* kVariantOption = "PrinterVariant";
inline constexpr const char* kVariantChoices[] = {"Engine1", "Engine2"};

// Whole decimal numbers in [low, high], nothing else (no sign, no spaces, no "100%").
bool ParseRangedInteger(const std::string& text, int low, int high, int* value);

// 1 or 2 from a PrinterVariant choice; also takes "1" and "2".
bool ParseVariant(const std::string& text, int* variant);
