// Translation of the system's paths ('\' or '/' separated) to host paths, shared by the file
// and module services.
#pragma once

#include <string>

#include "platform/win_types.h"

std::string HostPathFromA(LPCSTR path);
std::string HostPathFromW(LPCWSTR path);
std::string Utf8FromWide(LPCWSTR text, int chars);  // chars < 0: up to the terminating zero
std::u16string WideFromUtf8(const char* text, int bytes);  // bytes < 0: up to the zero
// The system-facing form of a host path: '/' written as '\'.
std::string SystemPathFromHost(const std::string& hostPath);
// An existing entry whose last component matches `hostPath` without regard to case, as the
// real file system would find it; the path itself when it exists or nothing matches.
std::string FindCaseInsensitive(const std::string& hostPath);
