/*
 * Takes a file's size by seeking to its end, then loads just its opening bytes into memory, at
 * most kInputHeadLimit of them. The whole size is kept beside them, so callers can tell a full
 * copy from a partial one.
 */
#include "tools/qpx-inspect/input_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool ReadInputFile(const char* path, InputFile* input, std::string* error) {
    input->path = path;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        *error = std::string("cannot open it: ") + std::strerror(errno);
        return false;
    }
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    long end = ok ? std::ftell(file) : -1;
    ok = ok && end >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (!ok) {
        *error = "cannot find its size (not a regular file?)";
        std::fclose(file);
        return false;
    }
    input->size = static_cast<ULONGLONG>(end);
    size_t want = input->size < kInputHeadLimit ? static_cast<size_t>(input->size) : kInputHeadLimit;
    input->head.resize(want);
    // An empty file skips the read and counts as success with an empty head.
    size_t got = want > 0 ? std::fread(input->head.data(), 1, want, file) : 0;
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed || got != want) {
        *error = "cannot read it";
        return false;
    }
    return true;
}
