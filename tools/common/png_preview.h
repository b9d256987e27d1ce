// PNG files of 8-bit RGB pictures, for page previews.
#pragma once

#include <string>

#include "platform/win_types.h"

// Writes width x height pixels of 3 bytes (red, green, blue), rows top first, without padding.
bool WriteRgbPng(const std::string& path, const BYTE* rgb, DWORD width, DWORD height,
                 std::string* error);
