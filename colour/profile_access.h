// Profile access: open an ICC profile, read its header and tag table, read all or part of one
// tagged element. Everything is read from the open file on demand; nothing is cached between
// calls, and every operation seeks before it reads.
#pragma once

#include <cstddef>

#include "platform/kernel.h"
#include "platform/module_exports.h"

// The caller's variable for one open profile. Filled by SDKCMOpenProfile, released by
// SDKCMCloseProfile; the handle is null while the reference is closed.
struct SDKCM_PROFILE_REF {
    HANDLE file;
};

// The 128-byte ICC header. After SDKCMGetProfileHeader every field below `reserved` holds a
// host-order value (the device attributes as two separately converted 32-bit words, the
// illuminant as raw s15Fixed16 numbers); `reserved` keeps the file's bytes.
struct SDKCM_PROFILE_HEADER {
    DWORD profileSize;
    DWORD cmmType;
    DWORD version;
    DWORD deviceClass;
    DWORD colorSpace;
    DWORD pcs;
    WORD dateTime[6];       // year, month, day, hours, minutes, seconds
    DWORD signature;        // 'acsp'
    DWORD platform;
    DWORD flags;
    DWORD manufacturer;
    DWORD model;
    DWORD attributes[2];    // first word first, not one 64-bit number
    DWORD renderingIntent;
    LONG illuminant[3];     // X, Y, Z as s15Fixed16
    DWORD creator;
    BYTE reserved[44];      // profile ID and reserved bytes, as stored
};
static_assert(sizeof(SDKCM_PROFILE_HEADER) == 128);
static_assert(offsetof(SDKCM_PROFILE_HEADER, colorSpace) == 16);
static_assert(offsetof(SDKCM_PROFILE_HEADER, dateTime) == 24);
static_assert(offsetof(SDKCM_PROFILE_HEADER, signature) == 36);
static_assert(offsetof(SDKCM_PROFILE_HEADER, attributes) == 56);
static_assert(offsetof(SDKCM_PROFILE_HEADER, renderingIntent) == 64);
static_assert(offsetof(SDKCM_PROFILE_HEADER, illuminant) == 68);
static_assert(offsetof(SDKCM_PROFILE_HEADER, creator) == 80);
static_assert(offsetof(SDKCM_PROFILE_HEADER, reserved) == 84);

// One tag table entry in host order, as SDKCMGetTagTableInfo lays them after the count word.
struct SDKCM_TAG_ENTRY {
    DWORD signature;
    DWORD offset;   // from the start of the file
    DWORD size;     // bytes
};
static_assert(sizeof(SDKCM_TAG_ENTRY) == 12);

constexpr DWORD kIccHeaderBytes = 128;
constexpr DWORD kIccTagTableOffset = 128;   // the count word; the entries follow it
constexpr DWORD kIccTagEntryBytes = 12;

// 0 when the file opened and its data colour space is 'RGB ' or 'CMYK' and its PCS 'XYZ ' or
// 'Lab '; -1 otherwise (the reference is then left as it was).
DRIVER_EXPORT LONG WINAPI SDKCMOpenProfile(LPCSTR path, SDKCM_PROFILE_REF* profile);
// Nonzero when the file was closed.
DRIVER_EXPORT LONG WINAPI SDKCMCloseProfile(SDKCM_PROFILE_REF* profile);
// Reads and converts the header. 0, or -1 when the reference is not open or the read fell short
// (the record is then untouched); callers ignore the result.
DRIVER_EXPORT LONG WINAPI SDKCMGetProfileHeader(SDKCM_PROFILE_REF* profile,
                                                SDKCM_PROFILE_HEADER* header);
// Stores the tag count; with a table buffer (4 + 12 x count bytes) also the count word and every
// entry in host order. Only whole words that the file holds are written. 0, or -1 when nothing
// could be read; callers ignore the result.
DRIVER_EXPORT LONG WINAPI SDKCMGetTagTableInfo(SDKCM_PROFILE_REF* profile, DWORD* count,
                                               LPVOID table);
// 0 when the tag is present, -1 otherwise (size and buffer untouched). A null buffer asks for the
// element's size; otherwise up to *size bytes from element offset + offset are read and *size
// becomes the count read. The read runs past the element's end if asked, up to the end of file.
DRIVER_EXPORT LONG WINAPI SDKCMGetPartialProfileElement(SDKCM_PROFILE_REF* profile, DWORD signature,
                                                        DWORD offset, DWORD* size, LPVOID buffer);

// ---- Engine-internal helpers (not exported) --------------------------------------------------

// Finds the first table entry with this signature, reading the table entry by entry.
bool FindProfileTag(SDKCM_PROFILE_REF* profile, DWORD signature, SDKCM_TAG_ENTRY* entry);

// One element read whole into global memory. The element must lie entirely inside the file:
// a tag table entry that claims more bytes than the file holds is not readable (this also keeps
// a forged size from asking for gigabytes).
struct ProfileElement {
    HGLOBAL memory;
    const BYTE* bytes;
    DWORD size;
};

// True with the element's bytes; false when the tag is missing, empty, reaches past the end of
// the file, or no memory can be had. Release with FreeProfileElement.
bool ReadProfileElement(SDKCM_PROFILE_REF* profile, DWORD signature, ProfileElement* element);
void FreeProfileElement(ProfileElement* element);
