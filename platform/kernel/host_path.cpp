/*
 * Converts path text between the system's form and the host's, and between UTF-16 and UTF-8. Host
 * paths use '/' and are treated as UTF-8, so wide input goes through Utf8FromWide before its
 * separators are swapped. The converters keep no state and replace malformed text instead of
 * failing. FindCaseInsensitive alone reads the file system, to find the real spelling of a name.
 */
#include "host_path.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/kernel_testing.h"

std::string HostPathFromA(LPCSTR path) {
    std::string out = path ? path : "";
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

// A given count is taken literally, so zeros inside it are converted too; a null pointer gives an
// empty string.
std::string Utf8FromWide(LPCWSTR text, int chars) {
    std::string out;
    if (!text) return out;
    int n = 0;
    if (chars < 0) {
        while (text[n]) ++n;
    } else {
        n = chars;
    }
    for (int i = 0; i < n; ++i) {
        char32_t c = text[i];
        // The bound on i + 1 keeps a high surrogate at the end from reading past the text. D83D
        // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;  // a lone surrogate cannot be written as UTF-8
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string WideFromUtf8(const char* text, int bytes) {
    std::u16string out;
    if (!text) return out;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t n = bytes < 0 ? std::strlen(text) : static_cast<size_t>(bytes);
    for (size_t i = 0; i < n;) {
        char32_t c = s[i];
        // Number of continuation bytes the lead byte announces; 9 marks a byte that cannot start a
        // sequence. A sequence cut off by the end of the input is treated the same way.
        size_t extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 9;
        if (extra == 9 || i + extra >= n) {
            // Not UTF-8: take the byte as Latin-1 so that no input is lost.
            out += static_cast<char16_t>(s[i]);
            ++i;
            continue;
        }
        if (extra > 0) {
            c &= (0x3F >> extra);
            bool valid = true;
            for (size_t k = 1; k <= extra; ++k) {
                if ((s[i + k] & 0xC0) != 0x80) valid = false;
                c = (c << 6) | (s[i + k] & 0x3F);
            }
            if (!valid) {
                // Only the lead byte is consumed, so the bytes after it are examined afresh: C3 41
                // becomes U+00C3 and then 'A'.
                out += static_cast<char16_t>(s[i]);
                ++i;
                continue;
            }
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += extra + 1;
    }
    return out;
}

std::string HostPathFromW(LPCWSTR path) { return HostPathFromA(Utf8FromWide(path, -1).c_str()); }

std::string SystemPathFromHost(const std::string& hostPath) {
    std::string out = hostPath;
    for (char& c : out) {
        if (c == '/') c = '\\';
    }
    return out;
}

// Only the last component is matched loosely; the directory part must exist as written, or opendir
// fails and the path comes back unchanged.
std::string FindCaseInsensitive(const std::string& hostPath) {
    struct stat st;
    if (stat(hostPath.c_str(), &st) == 0) return hostPath;
    size_t slash = hostPath.rfind('/');
    std::string dir = slash == std::string::npos ? "." : hostPath.substr(0, slash == 0 ? 1 : slash);
    std::string leaf = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
    DIR* d = opendir(dir.c_str());
    if (!d) return hostPath;
    std::string found = hostPath;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, leaf.c_str()) == 0) {
            found = (slash == std::string::npos ? std::string() : (dir == "/" ? "/" : dir + "/")) + e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

// Cuts the result to size - 1 bytes and terminates it: "a\bcd" with size 4 gives "a/b".
void PlatformToHostPath(LPCSTR path, LPSTR hostPath, DWORD size) {
    if (!hostPath || size == 0) return;
    std::string out = HostPathFromA(path);
    size_t n = out.size() < size - 1 ? out.size() : size - 1;
    std::memcpy(hostPath, out.data(), n);
    hostPath[n] = 0;
}
