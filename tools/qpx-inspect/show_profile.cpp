// An ICC profile's header and tag table, read through the colour engine's profile access so
// that the listing shows the fields exactly as the engine sees them.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "colour/icc_signatures.h"
#include "colour/profile_access.h"
#include "platform/kernel.h"
#include "tools/qpx-inspect/inspect_kinds.h"

namespace {

// More tags than any real profile carries; a count beyond it is taken as damage, not listed.
constexpr DWORD kMostTagsListed = 65536;

// The result is never null, so ShowCode puts a meaning in brackets for an unknown class too. The
// whole 32-bit code is compared, so a code that differs only in letter case counts as unknown.
const char* DeviceClassMeaning(DWORD c) {
    switch (c) {
        case IccSignature('s', 'c', 'n', 'r'): return "input device";
        case IccSignature('m', 'n', 't', 'r'): return "display device";
        case IccSignature('p', 'r', 't', 'r'): return "output device";
        case IccSignature('l', 'i', 'n', 'k'): return "device link";
        case IccSignature('s', 'p', 'a', 'c'): return "colour space conversion";
        case IccSignature('a', 'b', 's', 't'): return "abstract";
        case IccSignature('n', 'm', 'c', 'l'): return "named colour";
    }
    return "not an ICC device class";
}

// All 32 bits of the field are compared. A value such as 0x00010001 is therefore reported as no
// intent, although its low half alone would read as 1.
const char* IccIntentName(DWORD intent) {
    switch (intent) {
        case 0: return "perceptual";
        case 1: return "media-relative colorimetric";
        case 2: return "saturation";
        case 3: return "ICC-absolute colorimetric";
    }
    return "not an ICC rendering intent";
}

// This and PcsAccepted only choose the wording beside the two space fields. The verdict at the end
// of the listing comes from the engine's own open call, and its text names the same four spaces,
// so a change to either list has to be made there as well.
bool SpaceAccepted(DWORD space) { return space == kIccSpaceRgb || space == kIccSpaceCmyk; }
bool PcsAccepted(DWORD pcs) { return pcs == kIccSpaceXyz || pcs == kIccSpaceLab; }

// A null or empty meaning prints the code alone, which is how fields with no fixed set of values
// are shown.
void ShowCode(Report* report, DWORD offset, const char* name, DWORD value, const char* meaning) {
    char code[16];
    FourCharacterCode(value, code);
    if (meaning && meaning[0]) {
        ReportField(report, offset, name, "%s (%s)", code, meaning);
    } else {
        ReportField(report, offset, name, "%s", code);
    }
}

// Seeks to an absolute offset first, so callers need not care where an earlier read left the
// handle's file pointer. It does move that pointer, and it returns true only if all the bytes
// arrived.
bool ReadBytesAt(HANDLE file, ULONGLONG offset, BYTE* out, DWORD bytes) {
    LONG high = static_cast<LONG>(offset >> 32);
    DWORD low = SetFilePointer(file, static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN);
    // 0xFFFFFFFF can also be the valid low half of a position beyond 4 GB, so the return value
    // alone does not prove failure. The last error tells the two cases apart.
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return false;
    DWORD got = 0;
    // ReadFile succeeds at the end of a file with fewer bytes than asked for, hence the comparison
    // with got.
    return ReadFile(file, out, bytes, &got, nullptr) && got == bytes;
}

// The header lies at byte 0 of the file, so a member's offset in the struct serves directly as the
// file offset in the listing. This holds only while the struct's layout matches the file's.
void ShowHeader(Report* report, const SDKCM_PROFILE_HEADER& h, ULONGLONG fileSize) {
    char meaning[96];
    std::snprintf(meaning, sizeof meaning, "%s",
                  h.profileSize == fileSize ? "the file's size" : "the file has another size");
    ReportField(report, offsetof(SDKCM_PROFILE_HEADER, profileSize), "profile_size", "%lu (%s)",
                static_cast<unsigned long>(h.profileSize), meaning);
    ShowCode(report, offsetof(SDKCM_PROFILE_HEADER, cmmType), "cmm_type", h.cmmType, nullptr);
    // The major version is the top byte, and the two minor numbers are the next two half-bytes.
    // For 0x04200000 the shifts give 4, 2 and 0, printed as 4.2.0.
    ReportField(report, offsetof(SDKCM_PROFILE_HEADER, version), "version", "0x%08lX (%lu.%lu.%lu)",
                static_cast<unsigned long>(h.version), static_cast<unsigned long>(h.version >> 24),
                static_cast<unsigned long>((h.version >> 20) & 0xF),
                static_cast<unsigned long>((h.version >> 16) & 0xF));
    ShowCode(report, offsetof(SDKCM_PROFILE_HEADER, deviceClass), "device_class", h.deviceClass,
             DeviceClassMeaning(h.deviceClass));
    ShowCode(report, offsetof(SDKCM_PROFILE_HEADER, colorSpace), "color_space", h.colorSpace,
             SpaceAccepted(h.colorSpace) ? "taken by the colour engine" : "refused by the colour engine");
    ShowCode(report, offsetof(SDKCM_PROFILE_HEADER, pcs), "pcs", h.pcs,
             PcsAccepted(h.pcs) ? "taken by the colour engine" : "refused by the colour engine");
    ReportField(report, offsetof(SDKCM_PROFILE_HEADER, dateTime), "date_time", "%04u-%02u-%02u %02u:%02u:%02u",
                h.dateTime[0], h.dateTime[1], h.dateTime[2], h.dateTime[3], h.dateTime[4], h.dateTime[5]);
    ShowCode(report, offsetof(SDKCM_PROFILE_HEADER, signature), "signature", h.signature,
             h.signature == kIccFileSignature ? "an ICC profile" : "not 'acsp'");
    ShowCode(report, offsetof(SDKCM_PROFILE_HEADER, platform), "platform", h.platform, nullptr);
    ReportField(report, offsetof(SDKCM_PROFILE_HEADER, flags), "flags", "0x%08lX (%s, %s)",
                static_cast<unsigned long>(h.flags), (h.flags & 1) ? "embedded" : "not embedded",
                (h.flags & 2) ? "only with its embedding data" : "usable on its own");
    ShowCode(report, offsetof(SDKCM_PROFILE_HEADER, manufacturer), "manufacturer", h.manufacturer, nullptr);
    ShowCode(report, offsetof(SDKCM_PROFILE_HEADER, model), "model", h.model, nullptr);
    // The engine converts the attributes as two separate words; the media bits are in the
    // second word's low bits of the 64-bit ICC field.
    DWORD media = h.attributes[1];
    // Each of the four low bits picks one word of a pair. A second word of 5 has bits 0 and 2 set
    // and reads "transparency, glossy, negative, colour".
    ReportField(report, offsetof(SDKCM_PROFILE_HEADER, attributes), "attributes",
                "0x%08lX 0x%08lX (%s, %s, %s, %s)", static_cast<unsigned long>(h.attributes[0]),
                static_cast<unsigned long>(h.attributes[1]), (media & 1) ? "transparency" : "reflective",
                (media & 2) ? "matte" : "glossy", (media & 4) ? "negative" : "positive",
                (media & 8) ? "black and white" : "colour");
    ReportField(report, offsetof(SDKCM_PROFILE_HEADER, renderingIntent), "rendering_intent", "%lu (%s)",
                static_cast<unsigned long>(h.renderingIntent), IccIntentName(h.renderingIntent));
    // The illuminant is held in fixed point with 16 fraction bits, so 65536 stands for 1.0. A
    // stored X of 63190 prints as 0.9642.
    ReportField(report, offsetof(SDKCM_PROFILE_HEADER, illuminant), "illuminant", "X %.4f, Y %.4f, Z %.4f",
                h.illuminant[0] / 65536.0, h.illuminant[1] / 65536.0, h.illuminant[2] / 65536.0);
    ShowCode(report, offsetof(SDKCM_PROFILE_HEADER, creator), "creator", h.creator, nullptr);
    DWORD nonZero = 0;
    for (BYTE b : h.reserved) nonZero += b != 0;
    if (nonZero == 0) {
        ReportField(report, offsetof(SDKCM_PROFILE_HEADER, reserved), "rest (profile ID, reserved)", "all zero");
    } else {
        // Three characters are allowed per byte, a space and two digits, plus the terminator. The
        // first byte has no space, so two bytes such as "0A FF" need 6 of the 7 characters
        // reserved.
        char hex[sizeof h.reserved * 3 + 1];
        size_t n = 0;
        for (BYTE b : h.reserved) n += std::snprintf(hex + n, sizeof hex - n, n ? " %02X" : "%02X", b);
        ReportField(report, offsetof(SDKCM_PROFILE_HEADER, reserved), "rest (profile ID, reserved)", "%s", hex);
    }
}

// Asks the engine for the table twice, first for the count alone and then for the bytes, because
// the buffer can be sized only once the count is known. The profile must hold an open file handle,
// as the type of each tag is read straight from the file.
void ShowTagTable(Report* report, SDKCM_PROFILE_REF* profile, ULONGLONG fileSize) {
    if (fileSize < kIccTagTableOffset + 4) {
        ReportProblem(report, fileSize, "the file ends before the tag count at byte %lu",
                      static_cast<unsigned long>(kIccTagTableOffset));
        return;
    }
    DWORD count = 0;
    SDKCMGetTagTableInfo(profile, &count, nullptr);
    ReportField(report, kIccTagTableOffset, "tag_count", "%lu", static_cast<unsigned long>(count));
    // The number of whole entries the file has room for. The size check above keeps the
    // subtraction from going below zero. With the table at byte 128 and 12-byte entries, a
    // 200-byte file leaves 68 bytes, which is 5 entries.
    const ULONGLONG fit = (fileSize - kIccTagTableOffset - 4) / kIccTagEntryBytes;
    DWORD listed = count;
    if (count > fit) {
        ReportProblem(report, kIccTagTableOffset,
                      "the tag count %lu needs a table up to byte %llu, but the file ends at byte %llu",
                      static_cast<unsigned long>(count),
                      static_cast<unsigned long long>(kIccTagTableOffset + 4 +
                                                      static_cast<ULONGLONG>(count) * kIccTagEntryBytes),
                      static_cast<unsigned long long>(fileSize));
        // The value is below count here, so it fits a DWORD. Entries that are wholly present are
        // still listed after the problem is reported.
        listed = static_cast<DWORD>(fit);
    }
    // The limit is tested against the capped number, not the claimed one. A small file with an
    // absurd count still gets its few real entries listed.
    if (listed > kMostTagsListed) {
        ReportProblem(report, kIccTagTableOffset, "%lu tags are far more than a profile carries; not listed",
                      static_cast<unsigned long>(count));
        return;
    }
    // Reached with a count of zero and also when the file ends before the first entry is complete.
    if (listed == 0) return;
    // The engine reads 4 + 12 x count bytes, or what the file holds of them: size the buffer
    // for whichever is less, which is all it can write.
    ULONGLONG wanted = 4 + static_cast<ULONGLONG>(count) * kIccTagEntryBytes;
    ULONGLONG held = fileSize - kIccTagTableOffset;
    std::vector<BYTE> table(static_cast<size_t>(wanted < held ? wanted : held), 0);
    // The loop below runs to listed, not count. Since listed exceeds neither the count nor what
    // the file holds, each entry it copies lies wholly inside the buffer.
    SDKCMGetTagTableInfo(profile, &count, table.data());

    for (DWORD k = 0; k < listed; ++k) {
        SDKCM_TAG_ENTRY entry;
        std::memcpy(&entry, table.data() + 4 + static_cast<size_t>(k) * kIccTagEntryBytes, sizeof entry);
        const ULONGLONG entryAt = kIccTagTableOffset + 4 + static_cast<ULONGLONG>(k) * kIccTagEntryBytes;
        char code[16];
        FourCharacterCode(entry.signature, code);
        char type[16] = "?";
        BYTE typeBytes[4];
        // Widening before the addition matters: offset 0xFFFFFFF0 with size 0x20 would wrap to
        // 0x10 in 32 bits and look as if it lay inside the file.
        bool inside = static_cast<ULONGLONG>(entry.offset) + entry.size <= fileSize;
        // The type code is the first four bytes of the tag's data. A tag that is out of range,
        // shorter than that or unreadable keeps the "?" set above.
        if (inside && entry.size >= 4 && ReadBytesAt(profile->file, entry.offset, typeBytes, 4)) {
            // These bytes come raw from the file, most significant first, so they are put together
            // by hand: 'X', 'Y', 'Z' and a space become 0x58595A20.
            DWORD t = (static_cast<DWORD>(typeBytes[0]) << 24) | (static_cast<DWORD>(typeBytes[1]) << 16) |
                      (static_cast<DWORD>(typeBytes[2]) << 8) | typeBytes[3];
            FourCharacterCode(t, type);
        }
        const char* duplicate = "";
        // Only entries before this one are searched, so the first of several equal signatures
        // stays unmarked. The copy below takes the first four bytes of an entry, which relies on
        // the signature standing first.
        for (DWORD j = 0; j < k; ++j) {
            DWORD earlier;
            std::memcpy(&earlier, table.data() + 4 + static_cast<size_t>(j) * kIccTagEntryBytes, sizeof earlier);
            if (earlier == entry.signature) {
                duplicate = "; a duplicate: lookups find the earlier entry";
                break;
            }
        }
        char name[32];
        std::snprintf(name, sizeof name, "tag[%lu]", static_cast<unsigned long>(k));
        ReportField(report, entryAt, name, "%s at byte %lu, %lu bytes, type %s%s", code,
                    static_cast<unsigned long>(entry.offset), static_cast<unsigned long>(entry.size), type,
                    duplicate);
        if (!inside) {
            // The offset reported skips the 4-byte signature and points at the entry's offset
            // field.
            ReportProblem(report, entryAt + 4, "tag %s claims bytes %lu .. %llu, but the file ends at byte %llu",
                          code, static_cast<unsigned long>(entry.offset),
                          static_cast<unsigned long long>(static_cast<ULONGLONG>(entry.offset) + entry.size - 1),
                          static_cast<unsigned long long>(fileSize));
        }
    }
}

}  // namespace

// Whichever way the file gets opened, profile.file ends up with the handle that the later steps
// read through. The flag accepted must be kept to the end, because it decides both the verdict and
// how the handle is closed.
void ShowProfile(Report* report, const InputFile& input) {
    SDKCM_PROFILE_REF profile{nullptr};
    bool accepted = SDKCMOpenProfile(input.path.c_str(), &profile) == 0;
    if (!accepted) {
        // Refused by the engine: open it directly so the listing can show why.
        profile.file = CreateFileA(input.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        if (profile.file == INVALID_HANDLE_VALUE) {
            ReportProblem(report, 0, "cannot open the file again to read the profile");
            return;
        }
    }
    const ULONGLONG fileSize = input.size;
    // A file this short skips the header and the tag table, but still goes on to the verdict and
    // the closing below.
    if (fileSize < kIccHeaderBytes) {
        ReportProblem(report, fileSize, "the file ends inside the %lu-byte profile header",
                      static_cast<unsigned long>(kIccHeaderBytes));
    } else {
        SDKCM_PROFILE_HEADER header;
        // Fields the engine does not fill then show as zero rather than as stray stack contents.
        std::memset(&header, 0, sizeof header);
        SDKCMGetProfileHeader(&profile, &header);
        ReportLine(report, "header");
        ShowHeader(report, header, fileSize);
        // ShowHeader only labels the field. This check records the mismatch as a problem, and the
        // tag table is listed all the same.
        if (header.signature != kIccFileSignature) {
            ReportProblem(report, offsetof(SDKCM_PROFILE_HEADER, signature),
                          "the profile file signature is not 'acsp'");
        }
        ReportLine(report, "tag table");
        ShowTagTable(report, &profile, fileSize);
    }
    ReportLine(report, "colour engine: %s", accepted ? "opens this profile"
                                                     : "refuses this profile (it takes 'RGB ' or 'CMYK' "
                                                       "data with an 'XYZ ' or 'Lab ' connection space)");
    // The handle goes back the way it came: through the engine if the engine opened it, otherwise
    // straight to Windows.
    if (accepted) {
        SDKCMCloseProfile(&profile);
    } else {
        CloseHandle(profile.file);
    }
}
