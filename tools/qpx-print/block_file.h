// A filter parameter block saved to a file (by the correction dialog's export, or qpx-inspect's
// users), read for storing in the devmode.
#pragma once

#include <string>
#include <vector>

#include "platform/win_types.h"

// Exactly `blockSize` bytes that start with the block's size word (little-endian, equal to
// blockSize) and its signature word. False with *error set to one line otherwise.
bool ReadBlockFile(const std::string& path, DWORD blockSize, DWORD signature,
                   std::vector<BYTE>* block, std::string* error);
