// The two thermal data files of the driver directory: the first engine's parameter sets
// (TankPram.bin) and the second engine's level tables (DatTrns.bin).
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "filter/pipeline/dat_trns_file.h"
#include "thermal/engine1/parameter_file.h"
#include "thermal/engine1/parameter_tables.h"
#include "tools/qpx-inspect/inspect_kinds.h"

namespace {

// Indexed by the position of a colour's block within its set, so the order here must follow the
// order in the file.
const char* const kTankColours[calorix::kChannelCount] = {"yellow", "magenta", "cyan", "black"};

// The filter engine creates its first thermal engine with three colours.
constexpr DWORD kFilterEngineColours = 3;

// Each byte is widened to an unsigned DWORD before shifting, because moving a top byte of 0x80 or
// more up by 24 would overflow an int. The bytes FF FF FF FF give -1.
LONG Le32s(const BYTE* p) {
    return static_cast<LONG>(static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
                             (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24));
}

// The caller must already have checked that the whole block at offset lies inside the file, as
// nothing is checked here.
void ShowTankSet(Report* report, const BYTE* file, DWORD offset, const char* name) {
    LONG v[calorix::kValuesPerSet];
    for (int i = 0; i < calorix::kValuesPerSet; ++i) v[i] = Le32s(file + offset + 4 * i);
    // In file order: ceiling, start heat, gain limit, cut limit, spread, decay.
    const char* remark = "";
    // The ceiling is tested first, so start heat is compared only with a positive ceiling. A
    // ceiling of 0 with a start heat of 5 gets only the first remark.
    if (v[0] <= 0) {
        remark = " (a ceiling of 0 or less: the engine divides by it)";
    } else if (v[1] > v[0]) {
        remark = " (start heat above the ceiling)";
    }
    ReportField(report, offset, name,
                "ceiling %ld, start heat %ld, gain limit %ld, cut limit %ld, spread %ld, decay %ld%s",
                static_cast<long>(v[0]), static_cast<long>(v[1]), static_cast<long>(v[2]),
                static_cast<long>(v[3]), static_cast<long>(v[4]), static_cast<long>(v[5]), remark);
}

}  // namespace

// The file is a 4-byte count followed by the sets, and each set holds one block per colour. The
// number of colours is not stored, so it has to be derived before any block can be located.
void ShowTankPram(Report* report, const InputFile& input) {
    const ULONGLONG size = input.size;
    const BYTE* bytes = input.head.data();
    if (size < calorix::kParameterFileCountBytes) {
        ReportProblem(report, size, "the file ends inside the 4-byte set count");
        return;
    }
    const DWORD count = static_cast<DWORD>(Le32s(bytes));
    ReportField(report, 0, "set_count", "%lu", static_cast<unsigned long>(count));
    // A count with the top bit set became a very large unsigned number above and is caught here
    // too. Passing this check also keeps the 32-bit offset sums below small.
    if (count > static_cast<DWORD>(calorix::kTableSets)) {
        ReportProblem(report, 0, "a set count of %lu is more than the %d sets the engine holds; it refuses the file",
                      static_cast<unsigned long>(count), calorix::kTableSets);
        return;
    }
    const ULONGLONG body = size - calorix::kParameterFileCountBytes;
    // This has to return before the colours are worked out, because a count of zero would make
    // perColour zero and the division below would fail.
    if (count == 0) {
        ReportLine(report, "no parameter sets: an engine can take its parameters only directly");
        if (body > 0) {
            ReportNote(report, "%llu bytes after the count are not read",
                       static_cast<unsigned long long>(body));
        }
        return;
    }
    // The colours per set follow from the size; a file that fits no whole number of colours is
    // shown as the filter engine's three-colour engine reads it.
    const ULONGLONG perColour = static_cast<ULONGLONG>(count) * calorix::kSetBytes;
    DWORD colours = kFilterEngineColours;
    // A body of zero bytes also leaves no remainder, hence the test for at least one colour. If a
    // block takes 24 bytes, 2 sets make perColour 48, and a body of 144 bytes gives 3 colours.
    bool exact = body % perColour == 0 && body / perColour >= 1 &&
                 body / perColour <= static_cast<ULONGLONG>(calorix::kChannelCount);
    if (exact) colours = static_cast<DWORD>(body / perColour);
    ReportLine(report, "%lu sets of %lu colours (%s)", static_cast<unsigned long>(count),
               static_cast<unsigned long>(colours),
               exact ? "from the file's size" : "as the filter engine's three-colour engine reads it");

    const DWORD setBytes = colours * calorix::kSetBytes;
    for (DWORD s = 0; s < count; ++s) {
        for (DWORD c = 0; c < colours; ++c) {
            const DWORD offset = calorix::kParameterFileCountBytes + s * setBytes + c * calorix::kSetBytes;
            // Tested block by block, so that everything before the cut is still listed. It can be
            // true only when the three-colour fallback is in use, since an exact size holds all
            // its blocks.
            if (offset + calorix::kSetBytes > size) {
                ReportProblem(report, size,
                              "the file ends inside set %lu %s (bytes %lu .. %lu): %lu sets of %lu colours "
                              "need %lu bytes, and the engine refuses a shorter file",
                              static_cast<unsigned long>(s), kTankColours[c], static_cast<unsigned long>(offset),
                              static_cast<unsigned long>(offset + calorix::kSetBytes - 1),
                              static_cast<unsigned long>(count), static_cast<unsigned long>(colours),
                              static_cast<unsigned long>(calorix::kParameterFileCountBytes + count * setBytes));
                return;
            }
            char name[32];
            std::snprintf(name, sizeof name, "set[%lu].%s", static_cast<unsigned long>(s), kTankColours[c]);
            ShowTankSet(report, bytes, offset, name);
        }
    }
    const ULONGLONG used = calorix::kParameterFileCountBytes + static_cast<ULONGLONG>(count) * setBytes;
    // With an exact size nothing is left over. This is a note and not a problem, because extra
    // bytes do not make the listed sets incomplete.
    if (size > used) {
        ReportNote(report, "%llu bytes from byte %llu on are not read by a %lu-colour engine",
                   static_cast<unsigned long long>(size - used), static_cast<unsigned long long>(used),
                   static_cast<unsigned long>(colours));
    }
}

// A file of the wrong size is reported only after its whole tables have been shown, so a damaged
// file still yields what it can.
void ShowDatTrns(Report* report, const InputFile& input) {
    const ULONGLONG size = input.size;
    // Decode whatever arrived; only tables wholly inside the file are shown.
    BYTE bytes[kDatTrnsFileBytes];
    // The decoder works on a full-sized buffer, so the part a short file does not fill must have
    // defined contents. Tables that reach into that part are skipped below.
    std::memset(bytes, 0, sizeof bytes);
    std::memcpy(bytes, input.head.data(), size < kDatTrnsFileBytes ? static_cast<size_t>(size) : kDatTrnsFileBytes);
    DAT_TRNS_TABLES tables;
    DatTrnsDecode(bytes, 100, tables);

    const DWORD tableBytes = kDatTrnsTableEntries * kDatTrnsValueBytes;
    for (DWORD t = 0; t < kDatTrnsTableCount; ++t) {
        const DWORD at = t * tableBytes;
        // Tables lie one after another, so once one reaches past the end, the later ones do too.
        if (at + tableBytes > size) break;
        const WORD* v = tables[t];
        // Both extremes start at entry 0 and move only on a strict difference, so the first of
        // several equal values is the one reported.
        DWORD lo = 0, hi = 0, firstFall = 0, firstRise = 0;
        bool rising = true, falling = true, strictly = true;
        for (DWORD i = 1; i < kDatTrnsTableEntries; ++i) {
            if (v[i] < v[lo]) lo = i;
            if (v[i] > v[hi]) hi = i;
            // Testing the flag as well keeps the first fall only. Later falls must not overwrite
            // its index, and the rise below works the same way.
            if (v[i] < v[i - 1] && rising) {
                rising = false;
                firstFall = i;
            }
            if (v[i] > v[i - 1] && falling) {
                falling = false;
                firstRise = i;
            }
            if (v[i] <= v[i - 1]) strictly = false;
        }
        char monotonic[96];
        // Equal neighbours clear only strictly. So 1, 2, 2, 3 is "rising", and a table of equal
        // values keeps both rising and falling and comes out as "flat". The order of these tests
        // matters, as "falling" is reached only once a fall has been seen.
        if (rising && strictly) {
            std::snprintf(monotonic, sizeof monotonic, "strictly rising");
        } else if (rising && !falling) {
            std::snprintf(monotonic, sizeof monotonic, "rising");
        } else if (rising) {
            std::snprintf(monotonic, sizeof monotonic, "flat");
        } else if (falling) {
            std::snprintf(monotonic, sizeof monotonic, "falling");
        } else {
            // Both indexes have been set by this point. The values 5, 7, 6 give a rise at entry 1
            // and a fall at entry 2.
            std::snprintf(monotonic, sizeof monotonic, "not monotonic (falls at entry %lu, rises at entry %lu)",
                          static_cast<unsigned long>(firstFall), static_cast<unsigned long>(firstRise));
        }
        char name[32];
        std::snprintf(name, sizeof name, "table[%lu]", static_cast<unsigned long>(t));
        ReportField(report, at, name, "min %u (entry %lu), max %u (entry %lu), %s", v[lo],
                    static_cast<unsigned long>(lo), v[hi], static_cast<unsigned long>(hi), monotonic);
        constexpr DWORD kPerRow = 16;
        for (DWORD row = 0; row < kDatTrnsTableEntries / kPerRow; ++row) {
            // A 16-bit value has at most five digits, and one more character is for the space
            // before it. Sixteen of these and the terminator fit even if each value is 65535.
            char values[kPerRow * 6 + 1];
            size_t n = 0;
            for (DWORD i = 0; i < kPerRow; ++i) {
                n += std::snprintf(values + n, sizeof values - n, i ? " %u" : "%u", v[row * kPerRow + i]);
            }
            std::snprintf(name, sizeof name, "table[%lu][%lu..%lu]", static_cast<unsigned long>(t),
                          static_cast<unsigned long>(row * kPerRow),
                          static_cast<unsigned long>(row * kPerRow + kPerRow - 1));
            // The offset leads to the row's first value in the file. With 512-byte tables, row 2
            // of table 1 starts at 512 + 2 x 16 x 2 = 576.
            ReportField(report, at + row * kPerRow * kDatTrnsValueBytes, name, "%s", values);
        }
    }
    if (size < kDatTrnsFileBytes) {
        // The division gives the first table that is not complete: 700 bytes over 512 is 1, so
        // table 0 was shown and table 1 is named here.
        ReportProblem(report, size,
                      "the file ends inside table %lu; DatTrns.bin is exactly %lu bytes (three tables of "
                      "256 big-endian 16-bit values) and the filter engine refuses any other size",
                      static_cast<unsigned long>(size / tableBytes), static_cast<unsigned long>(kDatTrnsFileBytes));
    } else if (size > kDatTrnsFileBytes) {
        // Placed at the first surplus byte. The three tables have all been listed by then, as they
        // lie wholly inside the file.
        ReportProblem(report, kDatTrnsFileBytes,
                      "%llu bytes follow the three tables; the filter engine refuses a DatTrns.bin that is "
                      "not exactly %lu bytes",
                      static_cast<unsigned long long>(size - kDatTrnsFileBytes),
                      static_cast<unsigned long>(kDatTrnsFileBytes));
    }
}
