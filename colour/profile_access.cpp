// Profile access: header, tag table and element reads straight from the open profile file.
#include "colour/profile_access.h"

#include <cstring>

#include "colour/icc_byte_order.h"
#include "colour/icc_signatures.h"

namespace {

// Header fields converted as 32-bit numbers, by offset; the date words are 16-bit.
constexpr DWORD kHeaderWordOffsets[] = {0,  4,  8,  12, 16, 20, 36, 40, 44, 48,
                                        52, 56, 60, 64, 68, 72, 76, 80};
constexpr DWORD kHeaderDateOffset = 24;
constexpr DWORD kHeaderDateWords = 6;
constexpr DWORD kHeaderRestOffset = 84;
static_assert(kHeaderRestOffset + sizeof(SDKCM_PROFILE_HEADER::reserved) == kIccHeaderBytes);

bool IsOpen(const SDKCM_PROFILE_REF* profile) {
    return profile != nullptr && profile->file != nullptr && profile->file != INVALID_HANDLE_VALUE;
}

bool SeekTo(HANDLE file, ULONGLONG position) {
    LONG high = static_cast<LONG>(position >> 32);
    DWORD low = SetFilePointer(file, static_cast<LONG>(position & 0xFFFFFFFFu), &high, FILE_BEGIN);
    return !(low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS);
}

// Reads up to `bytes` from `position`, looping over short reads until the end of the file;
// the count that arrived goes to *got. False only when the seek or a read fails outright.
bool ReadAt(HANDLE file, ULONGLONG position, void* buffer, DWORD bytes, DWORD* got) {
    *got = 0;
    if (!SeekTo(file, position)) return false;
    BYTE* out = static_cast<BYTE*>(buffer);
    while (*got < bytes) {
        DWORD n = 0;
        if (!ReadFile(file, out + *got, bytes - *got, &n, nullptr)) return *got > 0;
        if (n == 0) break;
        *got += n;
    }
    return true;
}

bool ReadExactly(HANDLE file, ULONGLONG position, void* buffer, DWORD bytes) {
    DWORD got = 0;
    return ReadAt(file, position, buffer, bytes, &got) && got == bytes;
}

void DecodeHeader(const BYTE* raw, SDKCM_PROFILE_HEADER* header) {
    BYTE converted[kIccHeaderBytes];
    std::memcpy(converted, raw, kIccHeaderBytes);
    for (DWORD offset : kHeaderWordOffsets) {
        DWORD v = ReadBigEndian32(raw + offset);
        std::memcpy(converted + offset, &v, sizeof v);
    }
    for (DWORD k = 0; k < kHeaderDateWords; ++k) {
        WORD v = ReadBigEndian16(raw + kHeaderDateOffset + 2 * k);
        std::memcpy(converted + kHeaderDateOffset + 2 * k, &v, sizeof v);
    }
    std::memcpy(header, converted, kIccHeaderBytes);
}

bool ReadHeader(SDKCM_PROFILE_REF* profile, SDKCM_PROFILE_HEADER* header) {
    BYTE raw[kIccHeaderBytes];
    if (!ReadExactly(profile->file, 0, raw, kIccHeaderBytes)) return false;
    DecodeHeader(raw, header);
    return true;
}

bool ReadTagCount(SDKCM_PROFILE_REF* profile, DWORD* count) {
    BYTE raw[4];
    if (!ReadExactly(profile->file, kIccTagTableOffset, raw, sizeof raw)) return false;
    *count = ReadBigEndian32(raw);
    return true;
}

bool FileSize(SDKCM_PROFILE_REF* profile, ULONGLONG* size) {
    DWORD high = 0;
    DWORD low = GetFileSize(profile->file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return false;
    *size = (static_cast<ULONGLONG>(high) << 32) | low;
    return true;
}

}  // namespace

LONG WINAPI SDKCMOpenProfile(LPCSTR path, SDKCM_PROFILE_REF* profile) {
    if (path == nullptr || profile == nullptr) return -1;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    SDKCM_PROFILE_REF opened{file};
    SDKCM_PROFILE_HEADER header;
    bool accepted = ReadHeader(&opened, &header) &&
                    (header.colorSpace == kIccSpaceRgb || header.colorSpace == kIccSpaceCmyk) &&
                    (header.pcs == kIccSpaceXyz || header.pcs == kIccSpaceLab);
    if (!accepted) {
        CloseHandle(file);
        return -1;
    }
    *profile = opened;
    return 0;
}

LONG WINAPI SDKCMCloseProfile(SDKCM_PROFILE_REF* profile) {
    if (!IsOpen(profile)) return 0;
    BOOL closed = CloseHandle(profile->file);
    // A closed reference must never reach the file again, nor a file opened after it.
    profile->file = nullptr;
    return closed ? 1 : 0;
}

LONG WINAPI SDKCMGetProfileHeader(SDKCM_PROFILE_REF* profile, SDKCM_PROFILE_HEADER* header) {
    if (!IsOpen(profile) || header == nullptr) return -1;
    return ReadHeader(profile, header) ? 0 : -1;
}

LONG WINAPI SDKCMGetTagTableInfo(SDKCM_PROFILE_REF* profile, DWORD* count, LPVOID table) {
    if (!IsOpen(profile) || count == nullptr) return -1;
    DWORD n = 0;
    if (!ReadTagCount(profile, &n)) return -1;
    *count = n;
    if (table == nullptr) return 0;

    // The caller sized the buffer from the count: 4 + 12 x count bytes. Read it in pieces so
    // the request never overflows a 32-bit read, and convert only the words that arrived; a
    // file shorter than its count says leaves the rest of the buffer as it was.
    BYTE* out = static_cast<BYTE*>(table);
    ULONGLONG wanted = 4 + static_cast<ULONGLONG>(kIccTagEntryBytes) * n;
    ULONGLONG done = 0;
    constexpr DWORD kChunk = 1u << 20;
    while (done < wanted) {
        DWORD piece = static_cast<DWORD>(wanted - done < kChunk ? wanted - done : kChunk);
        DWORD got = 0;
        if (!ReadAt(profile->file, kIccTagTableOffset + done, out + done, piece, &got)) break;
        done += got;
        if (got < piece) break;
    }
    for (ULONGLONG at = 0; at + 4 <= done; at += 4) {
        DWORD v = ReadBigEndian32(out + at);
        std::memcpy(out + at, &v, sizeof v);
    }
    return 0;
}

bool FindProfileTag(SDKCM_PROFILE_REF* profile, DWORD signature, SDKCM_TAG_ENTRY* entry) {
    if (!IsOpen(profile)) return false;
    DWORD count = 0;
    if (!ReadTagCount(profile, &count) || count == 0) return false;
    // Entry by entry from the current position; a table cut short by the end of the file ends
    // the search like an exhausted one, however large the count claims to be.
    for (DWORD k = 0; k < count; ++k) {
        BYTE raw[kIccTagEntryBytes];
        DWORD got = 0;
        if (!ReadFile(profile->file, raw, sizeof raw, &got, nullptr) || got != sizeof raw) {
            return false;
        }
        if (ReadBigEndian32(raw) == signature) {
            entry->signature = signature;
            entry->offset = ReadBigEndian32(raw + 4);
            entry->size = ReadBigEndian32(raw + 8);
            return true;
        }
    }
    return false;
}

LONG WINAPI SDKCMGetPartialProfileElement(SDKCM_PROFILE_REF* profile, DWORD signature,
                                          DWORD offset, DWORD* size, LPVOID buffer) {
    if (size == nullptr) return -1;
    SDKCM_TAG_ENTRY entry;
    if (!FindProfileTag(profile, signature, &entry)) return -1;
    if (buffer == nullptr) {
        *size = entry.size;
        return 0;
    }
    DWORD got = 0;
    ReadAt(profile->file, static_cast<ULONGLONG>(entry.offset) + offset, buffer, *size, &got);
    *size = got;
    return 0;
}

bool ReadProfileElement(SDKCM_PROFILE_REF* profile, DWORD signature, ProfileElement* element) {
    element->memory = nullptr;
    element->bytes = nullptr;
    element->size = 0;
    SDKCM_TAG_ENTRY entry;
    ULONGLONG fileSize = 0;
    if (!FindProfileTag(profile, signature, &entry) || entry.size == 0) return false;
    if (!FileSize(profile, &fileSize)) return false;
    if (entry.offset > fileSize || entry.size > fileSize - entry.offset) return false;

    HGLOBAL memory = GlobalAlloc(GPTR, entry.size);
    if (memory == nullptr) return false;
    DWORD got = entry.size;
    if (SDKCMGetPartialProfileElement(profile, signature, 0, &got, memory) != 0 ||
        got != entry.size) {
        GlobalFree(memory);
        return false;
    }
    element->memory = memory;
    element->bytes = static_cast<const BYTE*>(memory);
    element->size = entry.size;
    return true;
}

void FreeProfileElement(ProfileElement* element) {
    if (element->memory != nullptr) GlobalFree(element->memory);
    element->memory = nullptr;
    element->bytes = nullptr;
    element->size = 0;
}
