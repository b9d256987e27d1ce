/*
 * Decides from the first bytes and the size of an input file which kind it is, and maps kinds to
 * names and back. GuessKind tries its tests in a fixed order and returns at the first match, so
 * the order settles files that would pass several. Every result carries a printed reason,
 * including the one for an unknown file. The two name functions search one shared table.
 */
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "colour/icc_signatures.h"
#include "colour/profile_access.h"
#include "filter/pipeline/dat_trns_file.h"
#include "filter/pipeline/parameter_block.h"
#include "platform/devmode.h"
#include "thermal/engine1/parameter_file.h"
#include "thermal/engine1/parameter_tables.h"
#include "tools/common/command_stream_reader.h"
#include "tools/qpx-inspect/devmode_private_view.h"
#include "tools/qpx-inspect/inspect_kinds.h"

namespace {

struct KindEntry {
    InputKind kind;
    const char* name;
};
// kUnknown has no entry: KindName falls back to "unknown" for it, while KindFromName refuses that
// word.
constexpr KindEntry kKinds[] = {
    {InputKind::kStream, "stream"},     {InputKind::kDevmode, "devmode"},
    {InputKind::kBlock, "block"},       {InputKind::kProfile, "profile"},
    {InputKind::kTankPram, "tankpram"}, {InputKind::kDatTrns, "dattrns"},
};

// Builds the value byte by byte, so neither the alignment of p nor the byte order of the machine
// matters: 10 27 00 00 (hex) gives 10000. The casts keep a top byte of 0x80 or more from being
// shifted into the sign bit of an int.
DWORD Le32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
           (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}
WORD Le16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

// Both numbers are always passed and snprintf ignores those the format does not use. A format may
// therefore only hold conversions for unsigned long long, such as %llu, and at most two of them.
KindGuess Guess(InputKind kind, const char* format, unsigned long long a = 0, unsigned long long b = 0) {
    KindGuess g{kind, {}};
    std::snprintf(g.reason, sizeof g.reason, format, a, b);
    return g;
}

// The first page's header must start where its block record says: right after the two words,
// or after the block when the presence word is 1.
bool LooksLikeStream(const BYTE* head, size_t bytes, unsigned long long* headerAt) {
    if (bytes < block_record::kPrefixSize) return false;
    const DWORD presence = Le32(head + block_record::kPresence);
    const DWORD length = Le32(head + block_record::kLength);
    size_t at = block_record::kPrefixSize;
    // The length counts only when a block is present: with length 100 the header is expected at
    // kPrefixSize + 100, otherwise at kPrefixSize whatever the length word says.
    if (presence == kBlockPresent) {
        if (length > kMaxBlockLength) return false;
        at += length;
    }
    // A header beyond the loaded bytes counts as no stream, so the head has to reach past the
    // largest allowed block. *headerAt is meaningful only when the result is true.
    if (at + page_header::kMagicSize > bytes) return false;
    *headerAt = at;
    return std::memcmp(head + at + page_header::kMagic, kPageHeaderMagic, page_header::kMagicSize) == 0;
}

}  // namespace

const char* KindName(InputKind kind) {
    for (const KindEntry& k : kKinds) {
        if (k.kind == kind) return k.name;
    }
    return "unknown";
}

bool KindFromName(const char* name, InputKind* kind) {
    for (const KindEntry& k : kKinds) {
        if (std::strcmp(k.name, name) == 0) {
            *kind = k.kind;
            return true;
        }
    }
    return false;
}

KindGuess GuessKind(const InputFile& input) {
    const BYTE* head = input.head.data();
    const size_t bytes = input.head.size();
    const unsigned long long size = input.size;

    if (size == 0) return Guess(InputKind::kStream, "an empty file is the stream of a job without pages");
    unsigned long long headerAt = 0;
    if (LooksLikeStream(head, bytes, &headerAt)) {
        return Guess(InputKind::kStream, "the first page header starts at byte %llu", headerAt);
    }

    const size_t signatureAt = offsetof(SDKCM_PROFILE_HEADER, signature);
    if (bytes >= signatureAt + 4) {
        const BYTE* s = head + signatureAt;
        // ICC profiles store numbers with the high byte first, unlike Le32: "acsp" becomes
        // 0x61637370.
        DWORD signature = (static_cast<DWORD>(s[0]) << 24) | (static_cast<DWORD>(s[1]) << 16) |
                          (static_cast<DWORD>(s[2]) << 8) | s[3];
        if (signature == kIccFileSignature) {
            return Guess(InputKind::kProfile, "'acsp' at byte %llu", signatureAt);
        }
    }

    // The size alone decides here, so a file of another kind tested further down would get this
    // answer too if it had exactly this size.
    if (size == kDatTrnsFileBytes) return Guess(InputKind::kDatTrns, "%llu bytes, the size of DatTrns.bin", size);

    const size_t dmSizeAt = offsetof(DEVMODEW, dmSize);
    const size_t dmExtraAt = offsetof(DEVMODEW, dmDriverExtra);
    // dmSize and dmDriverExtra both lie before dmFields, so this one bound covers the two reads
    // below.
    if (bytes >= offsetof(DEVMODEW, dmFields) + 4) {
        const unsigned long long dmSize = Le16(head + dmSizeAt);
        const unsigned long long extra = Le16(head + dmExtraAt);
        const inspect::DriverLayout layouts[] = {inspect::xp::Layout(), inspect::vista::Layout()};
        if (dmSize >= offsetof(DEVMODEW, dmFields) + 4 && dmSize <= sizeof(DEVMODEW)) {
            // A dmSize of 220 with 1000 extra bytes matches a file of 1220 bytes. This accepts the
            // devmode of any driver, since the private size is not compared with a layout.
            if (dmSize + extra == size) {
                return Guess(InputKind::kDevmode, "dmSize %llu + dmDriverExtra %llu is the file's size", dmSize, extra);
            }
            // With a settings record appended, the private size and the record size must both come
            // from the same build.
            for (const inspect::DriverLayout& layout : layouts) {
                if (extra == layout.privateSize && dmSize + extra + layout.recordSize == size) {
                    return Guess(InputKind::kDevmode,
                                 "dmSize %llu + dmDriverExtra %llu + the printer settings record is the "
                                 "file's size",
                                 dmSize, extra);
                }
            }
        }
    }

    if (bytes >= kBlockSignatureOffset + 4 && ParameterBlockGetU32(head, kBlockSizeOffset) == kParameterBlockSize &&
        ParameterBlockGetU32(head, kBlockSignatureOffset) == kParameterBlockSignature) {
        return Guess(InputKind::kBlock, "block_size %llu and block_signature 0x%llX", kParameterBlockSize,
                     kParameterBlockSignature);
    }

    if (size >= static_cast<unsigned long long>(calorix::kParameterFileCountBytes)) {
        const unsigned long long count = Le32(head);
        const unsigned long long body = size - calorix::kParameterFileCountBytes;
        if (count <= static_cast<unsigned long long>(calorix::kTableSets)) {
            if (count == 0 && body == 0) return Guess(InputKind::kTankPram, "a set count of 0 and nothing else");
            // The file stores no colour count, so each possible one is tried. At 24 bytes per set,
            // a count of 2 with 3 colours needs 2 x 3 x 24 = 144 bytes after the count, 148 in
            // all.
            for (int colours = 1; count > 0 && colours <= calorix::kChannelCount; ++colours) {
                if (body == count * colours * calorix::kSetBytes) {
                    return Guess(InputKind::kTankPram, "a set count of %llu and 4 + %llu x 24 bytes", count,
                                 count * colours);
                }
            }
        }
    }
    return Guess(InputKind::kUnknown,
                 "%llu bytes that are no command stream, profile, DatTrns.bin, devmode, parameter block or "
                 "TankPram.bin",
                 size);
}
