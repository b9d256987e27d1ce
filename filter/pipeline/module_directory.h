// The module directory: the folder of P4410fe's own file. It holds the thermal engines, their
// data files and the default profiles, wherever the driver package was installed.
#pragma once

#include "platform/win_types.h"

// The folder without a trailing backslash; false (and an empty text) when it cannot be found or
// does not fit into `size` characters.
bool GetModuleDirectory(char* directory, DWORD size);

// directory + '\' + fileName; false (and an empty text) when the result would not fit.
bool BuildModuleFilePath(const char* directory, const char* fileName, char* path, DWORD size);
