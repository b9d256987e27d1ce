/*
 * Loads a colour-correction preset for a print job. The name from the job passes a character check
 * first, then joins the folder and suffix to form the path; the opened file is measured, read in
 * full and matched against its two leading words. Failures give false and a message for the user,
 * and a descriptor that was opened is closed on success and failure alike.
 */
#include "cups/preset_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifndef QPX_CUPS_SERVERROOT
#define QPX_CUPS_SERVERROOT "/etc/cups"
#endif

namespace {

constexpr const char* kPresetSubfolder = "/qpx-p4410/presets";

DWORD ReadLe32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 |
           static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[3]) << 24;
}

}  // namespace

bool PresetNameIsValid(const std::string& name) {
    if (name.empty() || name.size() > kMaxPresetNameLength) return false;
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string PresetFolder() {
    const char* root = std::getenv("CUPS_SERVERROOT");
    // A root that is unset, empty or relative gives way to the compiled-in one, so a relative
    // value from the environment is not resolved against the working directory.
    std::string base = root && root[0] == '/' ? root : QPX_CUPS_SERVERROOT;
    return base + kPresetSubfolder;
}

bool LoadPreset(const std::string& folder, const std::string& name, PresetBlock* block,
                std::string* error) {
    if (!PresetNameIsValid(name)) {
        *error = "the colour-correction preset name is not valid (1 to 64 letters, digits, '_' or '-')";
        return false;
    }
    std::string path = folder + "/" + name + kPresetFileSuffix;
    // O_NONBLOCK keeps the open from waiting for a writer when the name belongs to a FIFO; the
    // regular-file test below then turns it away.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = errno == ENOENT ? "there is no colour-correction preset \"" + name + "\""
                                 : "the colour-correction preset \"" + name + "\" cannot be read (" +
                                       std::strerror(errno) + ")";
        return false;
    }
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              info.st_size == static_cast<off_t>(kPresetBlockSize);
    size_t got = 0;
    while (ok && got < kPresetBlockSize) {
        ssize_t n = read(fd, block->bytes + got, kPresetBlockSize - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        got += static_cast<size_t>(n);
    }
    close(fd);
    // Testing ok first keeps the two words from being examined after a short read. The caller's
    // block may already be partly or wholly overwritten when this fails.
    if (!ok || ReadLe32(block->bytes) != kPresetBlockSize ||
        ReadLe32(block->bytes + 4) != kPresetBlockSignature) {
        *error = "the colour-correction preset \"" + name +
                 "\" is not a filter parameter block of 4336 bytes";
        return false;
    }
    return true;
}
