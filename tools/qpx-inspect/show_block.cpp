/*
 * Lists a filter parameter block by walking one table of its top-level fields, which also serves
 * to name the field a byte offset falls in. A field is printed only if it lies wholly inside the
 * bytes at hand, so a truncated block is shown up to the cut and the walk returns where it
 * stopped. For a block file, that result decides between a truncation report and checks of the
 * size, the signature and surplus bytes. Offsets within the block are used for reading, and a
 * separate base is added for display, so the same walk can serve an embedded block.
 */
#include "tools/qpx-inspect/show_block.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "filter/pipeline/parameter_block.h"
#include "tools/qpx-inspect/inspect_kinds.h"

namespace {

// One row of the table that ShowBlockFields walks and BlockFieldAt searches. The rows must stay in
// rising offset order, since the walk stops at the first one that does not fit, and a new row also
// needs a case in ShowBlockFields or nothing is printed for it.
struct TopField {
    DWORD offset;
    DWORD size;
    const char* name;
};

// The block's fields in order; every offset comes from the block's own module.
constexpr TopField kTopFields[] = {
    {kBlockSizeOffset, 4, "block_size"},
    {kBlockSignatureOffset, 4, "block_signature"},
    {kColorMatchingOffset, 4, "color_matching"},
    {kRenderingIntentOffset, 2, "rendering_intent"},
    {kInputProfileOffset, kBlockTextSize, "input_profile"},
    {kOutputProfileOffset, kBlockTextSize, "output_profile"},
    {kBlockReservedOffset, kBlockReservedSize, "reserved"},
    {kMtfFilterOffset, 4, "mtf_filter"},
    {kMtfKernelOffset, kMtfKernelSize, "mtf_kernel"},
    {kMtfFileOffset, kBlockTextSize, "mtf_file"},
    {kInputCurveOnOffset, 4, "input_curve_on"},
    {kInputCurveOffset, kToneCurveRecordSize, "input_curve"},
    {kOutputCurveOnOffset, 4, "output_curve_on"},
    {kOutputCurveOffset, kToneCurveRecordSize, "output_curve"},
};

const char* SwitchMeaning(LONG value) {
    if (value == 1) return "on";
    if (value == 0) return "off";
    return "off (only 1 counts as on)";
}

const char* IntentName(SHORT intent) {
    switch (intent) {
        case 0: return "Perceptual (Photographic)";
        case 1: return "Relative Colorimetric (Digital Proofing)";
        case 2: return "Saturation (CG, Logo Colors)";
        case 3: return "Digital Proofing (Absolute Colorimetric)";
    }
    return "not an intent of the colour engine";
}

const char* CurveTypeName(SHORT type) {
    switch (type) {
        case kCurveTypePoints: return "points: a spline through the points";
        case kCurveTypeFreeHand: return "free-hand or loaded table";
        case kCurveTypeGamma: return "gamma";
    }
    return "not a curve type the editor knows";
}

const char* PolarityName(SHORT polarity) {
    switch (polarity) {
        case kPolarityLight: return "light: 0 black .. 255 white, as RGB data";
        case kPolarityInk: return "ink: 0 no ink .. 255 full ink";
    }
    return "neither light (1) nor ink (2)";
}

void ShowSwitch(Report* report, const BYTE* block, ULONGLONG base, DWORD offset, const char* name) {
    LONG v = ParameterBlockGetI32(block, offset);
    ReportField(report, base + offset, name, "%ld (%s)", static_cast<long>(v), SwitchMeaning(v));
}

void ShowText(Report* report, const BYTE* block, ULONGLONG base, DWORD offset, const char* name,
              const char* emptyMeaning) {
    // Worst case, all 260 bytes are escaped to four characters: 1040, plus two quotes and the null
    // make 1043, which fits the 1048 here.
    char quoted[kBlockTextSize * 4 + 8];
    QuoteText(block + offset, kBlockTextSize, quoted, sizeof quoted);
    bool terminated = std::memchr(block + offset, 0, kBlockTextSize) != nullptr;
    const char* meaning = "";
    if (!terminated) {
        meaning = " (no terminator in its 260 bytes)";
    } else if (block[offset] == 0 && emptyMeaning != nullptr) {
        meaning = emptyMeaning;
    }
    ReportField(report, base + offset, name, "%s%s", quoted, meaning);
}

// A tone table in a few words: identity, or its range, its direction and five samples.
void DescribeLut(const BYTE* lut, char* out, size_t size) {
    // All three start true and are knocked out by a counterexample. Equal neighbours contradict
    // neither direction, so a constant table keeps both rising and falling and is called flat. An
    // inverted table, 255 - i, ends up as "falling, 0 .. 255; at 0 64 128 192 255: 255 191 127 63
    // 0".
    bool identity = true, rising = true, falling = true;
    BYTE lo = 255, hi = 0;
    for (DWORD i = 0; i < kToneTableEntries; ++i) {
        if (lut[i] != i) identity = false;
        if (i > 0 && lut[i] < lut[i - 1]) rising = false;
        if (i > 0 && lut[i] > lut[i - 1]) falling = false;
        if (lut[i] < lo) lo = lut[i];
        if (lut[i] > hi) hi = lut[i];
    }
    if (identity) {
        std::snprintf(out, size, "identity");
        return;
    }
    const char* direction = rising ? (falling ? "flat" : "rising")
                                   : (falling ? "falling" : "not monotonic");
    std::snprintf(out, size, "%s, %u .. %u; at 0 64 128 192 255: %u %u %u %u %u", direction, lo, hi,
                  lut[0], lut[64], lut[128], lut[192], lut[255]);
}

// The record is stored as one array per property, not one structure per channel, hence the steps
// of 2 * k for the 16-bit words and kToneTableEntries * k for the byte tables. The loop regroups
// them by channel, so the printed offsets jump back and forth. The whole record must be in memory;
// its length is not checked here.
void ShowToneCurve(Report* report, const BYTE* block, ULONGLONG base, DWORD recordOffset,
                   const char* prefix, const char* const channelNames[kToneChannelCount]) {
    const BYTE* record = block + recordOffset;
    ULONGLONG at = base + recordOffset;
    char name[64];
    for (DWORD k = 0; k < kToneChannelCount; ++k) {
        std::snprintf(name, sizeof name, "%s.curve_type[%lu]", prefix, static_cast<unsigned long>(k));
        SHORT type = ToneCurveType(record, k);
        ReportField(report, at + kCurveTypeOffset + 2 * k, name, "%d (%s; %s)", type,
                    channelNames[k], CurveTypeName(type));

        std::snprintf(name, sizeof name, "%s.gamma_x100[%lu]", prefix, static_cast<unsigned long>(k));
        SHORT gamma = ToneCurveGammaX100(record, k);
        // The sign is printed apart because integer division would lose it: -50 / 100 is 0, yet
        // the text must read -0.50. With 220 the result is 2.20. SHORT is widened to int before
        // the negation, so -32768 becomes 32768 without overflow.
        int magnitude = gamma < 0 ? -gamma : gamma;
        ReportField(report, at + kCurveGammaOffset + 2 * k, name, "%d (gamma %s%d.%02d%s)", gamma,
                    gamma < 0 ? "-" : "", magnitude / 100, magnitude % 100,
                    type == kCurveTypeGamma ? "" : ", not used by this curve type");

        std::snprintf(name, sizeof name, "%s.point_count[%lu]", prefix, static_cast<unsigned long>(k));
        SHORT count = ToneCurvePointCount(record, k);
        bool countValid = count >= 0 && count <= static_cast<SHORT>(kToneMaxPoints);
        ReportField(report, at + kCurvePointCountOffset + 2 * k, name, "%d%s", count,
                    countValid ? "" : " (outside 0 .. 20)");

        std::snprintf(name, sizeof name, "%s.points[%lu]", prefix, static_cast<unsigned long>(k));
        std::string points;
        // A count outside the range cannot be used as a loop limit, so all kToneMaxPoints slots
        // are listed instead; a negative one would otherwise turn into a huge DWORD.
        DWORD shown = countValid ? static_cast<DWORD>(count) : kToneMaxPoints;
        for (DWORD p = 0; p < shown; ++p) {
            char one[48];
            std::snprintf(one, sizeof one, "%s(in %d, out %d)", p ? " " : "",
                          ToneCurvePointX(record, k, p), ToneCurvePointY(record, k, p));
            points += one;
        }
        if (points.empty()) points = "none";
        ReportField(report, at + ToneCurvePointOffset(k, 0), name, "%s", points.c_str());

        std::snprintf(name, sizeof name, "%s.lut[%lu]", prefix, static_cast<unsigned long>(k));
        char lut[128];
        DescribeLut(ToneCurveLut(record, k), lut, sizeof lut);
        ReportField(report, at + kCurveLutOffset + kToneTableEntries * k, name, "%s", lut);
    }
    std::snprintf(name, sizeof name, "%s.polarity", prefix);
    SHORT polarity = ToneCurvePolarity(record);
    ReportField(report, at + kCurvePolarityOffset, name, "%d (%s)", polarity, PolarityName(polarity));
}

void ShowKernel(Report* report, const BYTE* block, ULONGLONG base) {
    char name[32];
    // Coefficients come from outside (up to 26 x 32 bits each): add them in 64 bits.
    long long sum = 0;
    // Rows are five 4-byte entries, so row 2 starts 40 bytes into the kernel and its middle value
    // is entry 5 * 2 + 2 = 12. The scale is read apart and is not part of the sum.
    for (DWORD r = 0; r < 5; ++r) {
        LONG v[5];
        for (DWORD c = 0; c < 5; ++c) {
            v[c] = ParameterBlockMtfValue(block, 5 * r + c);
            sum += v[c];
        }
        std::snprintf(name, sizeof name, "mtf_kernel.row[%lu]", static_cast<unsigned long>(r));
        ReportField(report, base + kMtfKernelOffset + 20 * r, name, "%ld %ld %ld %ld %ld%s",
                    static_cast<long>(v[0]), static_cast<long>(v[1]), static_cast<long>(v[2]),
                    static_cast<long>(v[3]), static_cast<long>(v[4]),
                    r == 2 ? " (the centre is the middle value)" : "");
    }
    LONG scale = ParameterBlockMtfValue(block, kMtfScaleEntry);
    char meaning[96];
    // Zero is handled first because it counts as 1; otherwise a kernel whose weights sum to 0
    // would match a scale of 0 and be described as keeping flat areas. A sum of 16 with a scale of
    // 16 takes the second branch, while 15 with a scale of 16 just has its sum printed.
    if (scale == 0) {
        std::snprintf(meaning, sizeof meaning, "counts as 1; weights sum to %lld", sum);
    } else if (sum == scale) {
        std::snprintf(meaning, sizeof meaning, "weights sum to the scale: flat areas stay as they are");
    } else {
        std::snprintf(meaning, sizeof meaning, "weights sum to %lld", sum);
    }
    ReportField(report, base + kMtfKernelOffset + 4 * kMtfScaleEntry, "mtf_kernel.scale",
                "%ld (%s)", static_cast<long>(scale), meaning);
}

// Adding as DWORD cannot wrap here, since the offsets and sizes come from kTopFields and not from
// the input. A field that ends exactly at length fits.
bool Fits(DWORD offset, DWORD size, size_t length) { return offset + size <= length; }

}  // namespace

// The result is null-terminated if outSize is not 0. A buffer that is too small loses characters
// from the end, possibly in the middle of an escape and with the closing quote gone, so callers
// should size it for four characters per byte plus three.
void QuoteText(const BYTE* text, size_t capacity, char* out, size_t outSize) {
    size_t n = 0;
    auto put = [&](char c) {
        if (n + 1 < outSize) out[n++] = c;
    };
    put('"');
    for (size_t i = 0; i < capacity && text[i] != 0; ++i) {
        BYTE b = text[i];
        if (b < 0x20 || b > 0x7E || b == '"') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            for (const char* p = hex; *p; ++p) put(*p);
        } else {
            put(static_cast<char>(b));
        }
    }
    put('"');
    if (outSize > 0) out[n] = 0;
}

// Tests run from what can be read to what must match: first enough bytes to hold both words, then
// the words, then the exact length. A 5000-byte input with the right words therefore fails on its
// length, while one with a wrong word is told about the word. The reason is written on success
// too.
bool BlockUsable(const BYTE* bytes, size_t length, char* why, size_t whySize) {
    if (length < kBlockSignatureOffset + 4) {
        std::snprintf(why, whySize, "too short (%zu bytes) to hold its size and signature words", length);
        return false;
    }
    DWORD size = ParameterBlockGetU32(bytes, kBlockSizeOffset);
    DWORD signature = ParameterBlockGetU32(bytes, kBlockSignatureOffset);
    if (size != kParameterBlockSize || signature != kParameterBlockSignature) {
        std::snprintf(why, whySize,
                      "refused by the filter engine: block_size %lu, block_signature 0x%08lX "
                      "(%lu and 0x%08lX expected)",
                      static_cast<unsigned long>(size), static_cast<unsigned long>(signature),
                      static_cast<unsigned long>(kParameterBlockSize),
                      static_cast<unsigned long>(kParameterBlockSignature));
        return false;
    }
    if (length != kParameterBlockSize) {
        std::snprintf(why, whySize, "%zu bytes; the filter engine takes only blocks of %lu bytes",
                      length, static_cast<unsigned long>(kParameterBlockSize));
        return false;
    }
    std::snprintf(why, whySize, "valid: %lu bytes, size and signature words right",
                  static_cast<unsigned long>(kParameterBlockSize));
    return true;
}

// fieldEnd is the last byte of the field, not one past it, to suit messages of the form "bytes a
// .. b". An offset outside the table sets both ends to the offset itself, so the outputs are set
// on either path.
const char* BlockFieldAt(DWORD offset, DWORD* fieldStart, DWORD* fieldEnd) {
    for (const TopField& f : kTopFields) {
        if (offset >= f.offset && offset < f.offset + f.size) {
            *fieldStart = f.offset;
            *fieldEnd = f.offset + f.size - 1;
            return f.name;
        }
    }
    *fieldStart = *fieldEnd = offset;
    return "nothing (past the block)";
}

DWORD ShowBlockFields(Report* report, const BYTE* block, size_t length, ULONGLONG base,
                      BlockDetail detail) {
    static const char* const kInputChannels[kToneChannelCount] = {"master", "Red(R)", "Green(G)",
                                                                  "Blue(B)", "channel 4, unused"};
    static const char* const kOutputChannels[kToneChannelCount] = {"master", "Cyan(C)", "Magenta(M)",
                                                                   "Yellow(Y)", "channel 4, unused"};
    const bool full = detail == BlockDetail::kFull;
    for (const TopField& f : kTopFields) {
        // This test precedes the choice of detail, so the returned offset is the same for a
        // summary and a full listing, even where the field would not have been printed.
        if (!Fits(f.offset, f.size, length)) return f.offset;
        switch (f.offset) {
            case kBlockSizeOffset: {
                DWORD v = ParameterBlockGetU32(block, f.offset);
                ReportField(report, base + f.offset, f.name, "%lu (%s)", static_cast<unsigned long>(v),
                            v == kParameterBlockSize ? "right" : "wrong: 4336 expected");
                break;
            }
            case kBlockSignatureOffset: {
                DWORD v = ParameterBlockGetU32(block, f.offset);
                ReportField(report, base + f.offset, f.name, "0x%08lX (%s)", static_cast<unsigned long>(v),
                            v == kParameterBlockSignature ? "right" : "wrong: 0x20000508 expected");
                break;
            }
            case kColorMatchingOffset:
            case kMtfFilterOffset:
            case kInputCurveOnOffset:
            case kOutputCurveOnOffset:
                ShowSwitch(report, block, base, f.offset, f.name);
                break;
            case kRenderingIntentOffset: {
                SHORT intent = ParameterBlockRenderingIntent(block);
                ReportField(report, base + f.offset, f.name, "%d (%s)", intent, IntentName(intent));
                break;
            }
            case kInputProfileOffset:
            case kOutputProfileOffset:
                ShowText(report, block, base, f.offset, f.name, " (empty)");
                break;
            case kMtfFileOffset:
                ShowText(report, block, base, f.offset, f.name, " (empty: a custom kernel)");
                break;
            case kBlockReservedOffset:
                if (full) {
                    WORD v = ParameterBlockGetU16(block, f.offset);
                    ReportField(report, base + f.offset, f.name, "0x%04X%s", v, v ? " (not zero)" : "");
                }
                break;
            case kMtfKernelOffset:
                if (full) ShowKernel(report, block, base);
                break;
            case kInputCurveOffset:
                if (full) ShowToneCurve(report, block, base, f.offset, f.name, kInputChannels);
                break;
            case kOutputCurveOffset:
                if (full) ShowToneCurve(report, block, base, f.offset, f.name, kOutputChannels);
                break;
        }
    }
    return kParameterBlockSize;
}

void ShowBlock(Report* report, const InputFile& input) {
    const BYTE* bytes = input.head.data();
    size_t length = input.head.size();
    DWORD stopped = ShowBlockFields(report, bytes, length, 0, BlockDetail::kFull);
    // Bytes past length are missing, so the size and signature checks below must not run;
    // returning here keeps their reads in bounds. The length itself is the offset of the first
    // missing byte and thus names the field that was cut.
    if (stopped < kParameterBlockSize) {
        DWORD start = 0, end = 0;
        const char* field = BlockFieldAt(static_cast<DWORD>(length), &start, &end);
        ReportProblem(report, length,
                      "the file ends inside %s (bytes %lu .. %lu); a parameter block is %lu bytes",
                      field, static_cast<unsigned long>(start), static_cast<unsigned long>(end),
                      static_cast<unsigned long>(kParameterBlockSize));
        return;
    }
    // Surplus bytes do not end the checks: one file can collect this problem and both word
    // problems below. The comparison uses the whole file's size, not that of the head.
    if (input.size > kParameterBlockSize) {
        ReportProblem(report, kParameterBlockSize,
                      "%llu bytes follow the %lu-byte block",
                      static_cast<unsigned long long>(input.size - kParameterBlockSize),
                      static_cast<unsigned long>(kParameterBlockSize));
    }
    if (ParameterBlockGetU32(bytes, kBlockSizeOffset) != kParameterBlockSize) {
        ReportProblem(report, kBlockSizeOffset, "block_size is not %lu: the filter engine refuses the block",
                      static_cast<unsigned long>(kParameterBlockSize));
    }
    if (ParameterBlockGetU32(bytes, kBlockSignatureOffset) != kParameterBlockSignature) {
        ReportProblem(report, kBlockSignatureOffset,
                      "block_signature is not 0x%08lX: the filter engine refuses the block",
                      static_cast<unsigned long>(kParameterBlockSignature));
    }
}
