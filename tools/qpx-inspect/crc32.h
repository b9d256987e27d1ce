// CRC-32 as PNG and zip files use it (reflected polynomial 0xEDB88320), so that a page's
// checksum can be compared with any common tool.
#pragma once

#include <cstddef>

#include "platform/win_types.h"

// Start with crc = 0; feed the bytes in as many pieces as convenient.
DWORD Crc32Update(DWORD crc, const BYTE* bytes, size_t size);
