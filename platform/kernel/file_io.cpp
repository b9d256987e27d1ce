// Files: CreateFile, ReadFile, WriteFile, GetFileSize, SetFilePointer, CloseHandle and friends
// over host file descriptors. A file handle is our own record, so that a stale handle is
// refused instead of reaching another file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <unordered_set>

#include "host_path.h"
#include "platform/kernel.h"

namespace {

// Each open file owns one heap record, and the record's address is the handle value given to
// callers. The record owns the descriptor from OpenHost until CloseHandle closes it and frees the
// record.
struct FileRecord {
    int fd;
};

std::mutex gFilesLock;
// Handles are tested here by address alone, so a closed or made-up value is turned down without
// being dereferenced. Guarded by gFilesLock.
std::unordered_set<const void*> gFiles;

// Errors not listed fall back to ERROR_INVALID_PARAMETER. EISDIR, from opening a directory for
// writing, maps to the same code OpenHost gives for a directory opened for reading.
DWORD ErrorFromErrno(int e) {
    switch (e) {
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR: return ERROR_ACCESS_DENIED;
        case EEXIST: return ERROR_FILE_EXISTS;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        default: return ERROR_INVALID_PARAMETER;
    }
}

FileRecord* Lookup(HANDLE file) {
    std::lock_guard<std::mutex> lock(gFilesLock);
    return gFiles.count(file) ? static_cast<FileRecord*>(file) : nullptr;
}

HANDLE OpenHost(const std::string& requested, DWORD access, DWORD disposition) {
    int flags = 0;
    // The access modes are values, not combinable bits: on Linux O_RDONLY | O_WRONLY is just
    // O_WRONLY, so read plus write needs its own case. Access with neither bit opens read-only.
    if ((access & GENERIC_READ) && (access & GENERIC_WRITE)) flags = O_RDWR;
    else if (access & GENERIC_WRITE) flags = O_WRONLY;
    else flags = O_RDONLY;
    std::string path = requested;
    switch (disposition) {
        // O_EXCL makes open fail with EEXIST if the name is taken, which callers see as
        // ERROR_FILE_EXISTS.
        case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
        case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
        // Without O_CREAT a missing file fails instead of being created.
        case OPEN_EXISTING: path = FindCaseInsensitive(requested); break;
        case OPEN_ALWAYS: flags |= O_CREAT; break;
        case TRUNCATE_EXISTING: flags |= O_TRUNC; path = FindCaseInsensitive(requested); break;
        default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // O_CLOEXEC keeps the descriptor out of programs started by exec. The 0644 mode matters only
    // when the file is created, and the umask narrows it.
    int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    // A read-only open succeeds on a directory, so the type is checked here. Asking the descriptor
    // rather than the path tests the very object that was opened.
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    auto* record = new FileRecord{fd};
    std::lock_guard<std::mutex> lock(gFilesLock);
    gFiles.insert(record);
    SetLastError(ERROR_SUCCESS);
    return record;
}

DWORD AttributesOf(const std::string& path) {
    struct stat st;
    // An empty path makes stat fail with ENOENT, so it ends as ERROR_FILE_NOT_FOUND.
    if (stat(FindCaseInsensitive(path).c_str(), &st) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

BOOL DeleteHost(const std::string& path) {
    // unlink refuses directories with EISDIR or EPERM, and both become ERROR_ACCESS_DENIED.
    if (unlink(FindCaseInsensitive(path).c_str()) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

}  // namespace

HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode,
                          SECURITY_ATTRIBUTES* security, DWORD disposition, DWORD flags,
                          HANDLE templateFile) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return OpenHost(HostPathFromA(fileName), access, disposition);
}

HANDLE WINAPI CreateFileW(LPCWSTR fileName, DWORD access, DWORD shareMode,
                          SECURITY_ATTRIBUTES* security, DWORD disposition, DWORD flags,
                          HANDLE templateFile) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return OpenHost(HostPathFromW(fileName), access, disposition);
}

BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead,
                     OVERLAPPED* overlapped) {
    if (bytesRead) *bytesRead = 0;
    FileRecord* record = Lookup(file);
    // A null buffer is accepted for a zero-length request, since the loop below then never touches
    // it.
    if (!record || (!buffer && bytesToRead > 0)) {
        SetLastError(record ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD done = 0;
    auto* out = static_cast<char*>(buffer);
    // One read may return less than asked, so the loop goes on until the request is filled or the
    // file ends. For 100 bytes, reads of 60 and 40 give 100; reads of 60 and 0 succeed with 60.
    while (done < bytesToRead) {
        ssize_t n = read(record->fd, out + done, bytesToRead - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            SetLastError(ErrorFromErrno(errno));
            // Bytes read before the error are still reported, because the file position has
            // already moved past them.
            if (bytesRead) *bytesRead = done;
            return FALSE;
        }
        if (n == 0) break;  // end of file: success with fewer bytes, as on the real platform
        done += static_cast<DWORD>(n);
    }
    if (bytesRead) *bytesRead = done;
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
                      OVERLAPPED* overlapped) {
    if (bytesWritten) *bytesWritten = 0;
    FileRecord* record = Lookup(file);
    if (!record || (!buffer && bytesToWrite > 0)) {
        SetLastError(record ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (done < bytesToWrite) {
        ssize_t n = write(record->fd, in + done, bytesToWrite - done);
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure here, unlike in ReadFile: no progress would otherwise repeat the
        // loop forever. errno is consulted only for a negative result.
        if (n <= 0) {
            SetLastError(n < 0 ? ErrorFromErrno(errno) : ERROR_INVALID_PARAMETER);
            if (bytesWritten) *bytesWritten = done;
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    if (bytesWritten) *bytesWritten = done;
    return TRUE;
}

// The size is split into two 32-bit halves: 5 GiB, 0x140000000, returns 0x40000000 with 1 in the
// high part.
DWORD WINAPI GetFileSize(HANDLE file, LPDWORD fileSizeHigh) {
    FileRecord* record = Lookup(file);
    struct stat st;
    if (!record || fstat(record->fd, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    auto size = static_cast<ULONGLONG>(st.st_size);
    if (fileSizeHigh) *fileSizeHigh = static_cast<DWORD>(size >> 32);
    // A size of 0xFFFFFFFF has a low half equal to INVALID_FILE_SIZE, so callers need the cleared
    // last error to tell it from failure.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, LPLONG distanceHigh, DWORD method) {
    FileRecord* record = Lookup(file);
    if (!record) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR
               : method == FILE_END ? SEEK_END : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // With a high part, the two halves form one signed 64-bit offset: high -1 and low -10 give
    // -10. The DWORD cast stops a low half with its top bit set from sign-extending over the high
    // half. Without a high part, distance is itself signed.
    LONGLONG offset = distanceHigh
        ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                static_cast<DWORD>(distance))
        : static_cast<LONGLONG>(distance);
    off_t at = lseek(record->fd, static_cast<off_t>(offset), whence);
    if (at < 0) {
        // whence is already validated, so EINVAL here points to a resulting position before the
        // start of the file.
        SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<ULONGLONG>(at) >> 32);
    // As in GetFileSize, a valid low half can equal the failure value, and the last error settles
    // which it is.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(at);
}

// Erasing under the lock decides who owns the close: a second call with the same handle finds
// nothing and fails, so the descriptor is closed and the record freed once. The erase comes first
// so that later lookups refuse the handle before its record goes away.
BOOL WINAPI CloseHandle(HANDLE object) {
    {
        std::lock_guard<std::mutex> lock(gFilesLock);
        if (!gFiles.erase(object)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    auto* record = static_cast<FileRecord*>(object);
    close(record->fd);
    delete record;
    return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR fileName) { return DeleteHost(HostPathFromA(fileName)); }
BOOL WINAPI DeleteFileW(LPCWSTR fileName) { return DeleteHost(HostPathFromW(fileName)); }
DWORD WINAPI GetFileAttributesA(LPCSTR fileName) { return AttributesOf(HostPathFromA(fileName)); }
DWORD WINAPI GetFileAttributesW(LPCWSTR fileName) { return AttributesOf(HostPathFromW(fileName)); }
