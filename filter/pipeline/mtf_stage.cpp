// The MTF sharpening stage: set-up, the sliding line window and the per-line kernels.
#include "filter/pipeline/mtf_stage.h"

#include <cstdint>
#include <cstring>

#include "filter/pipeline/mtf_line_kernels.h"
#include "filter/pipeline/parameter_block.h"

namespace {

// Widths whose buffer stride would not fit the 32-bit stride field cannot be windowed.
constexpr DWORD kMtfMaxWidth = (0xFFFFFFFFu - 12u) / kMtfBytesPerDot;

// Each window buffer holds two copies of the first dot, the line, two copies of the last dot,
// so the kernels read two dots to either side without bounds tests (the narrow window uses
// only one of them).
constexpr DWORD kMtfEdgeBytes = 2 * kMtfBytesPerDot;

void CopyIntoWindow(BYTE* buffer, const BYTE* line, DWORD width)
{
    const SIZE_T lineBytes = static_cast<SIZE_T>(width) * kMtfBytesPerDot;
    std::memcpy(buffer + kMtfEdgeBytes, line, lineBytes);
    const BYTE* first = line;
    const BYTE* last = line + lineBytes - kMtfBytesPerDot;
    BYTE* tail = buffer + kMtfEdgeBytes + lineBytes;
    for (DWORD copy = 0; copy < 2; ++copy) {
        std::memcpy(buffer + copy * kMtfBytesPerDot, first, kMtfBytesPerDot);
        std::memcpy(tail + copy * kMtfBytesPerDot, last, kMtfBytesPerDot);
    }
}

// Output line y from the window: its five rows are the input lines y - 2 .. y + 2 limited to
// the page, which are all still in the ring of seven (line i lives in buffer i % 7).
void ProduceLine(MTF_CONTEXT* context, DWORD y, BYTE* destination)
{
    const BYTE* rows[5];
    for (int r = 0; r < 5; ++r) {
        long long line = static_cast<long long>(y) + r - 2;
        if (line < 0) {
            line = 0;
        }
        if (line > static_cast<long long>(context->lines) - 1) {
            line = static_cast<long long>(context->lines) - 1;
        }
        rows[r] = context->windowLines[static_cast<DWORD>(line) % kMtfWindowLines] + kMtfEdgeBytes;
    }
    MtfComputeLine(context, rows, destination);
}

}  // namespace

SIZE_T MtfLineBlockBytes(DWORD width)
{
    return kMtfWindowLines * (static_cast<SIZE_T>(width) * kMtfBytesPerDot + 12);
}

void MtfSetup(MTF_CONTEXT* context, const BYTE* block, DWORD width, DWORD lines, BYTE* lineBlock)
{
    std::memset(context, 0, sizeof *context);
    for (DWORD e = 0; e < kMtfCoefficientCount; ++e) {
        context->kernel[e] = ParameterBlockMtfValue(block, e);
        if (context->kernel[e] != 0) {
            context->coefficientMask |= DWORD{1} << e;
        }
    }
    LONG scale = ParameterBlockMtfValue(block, kMtfScaleEntry);
    if (scale == 0) {
        scale = 1;
    }
    context->scale = scale;
    context->wideWindow = (context->coefficientMask & kMtfOuterRingMask) != 0 ? 1 : 0;

    context->shift = 0;
    context->divisor = scale;
    context->divide = 1;
    for (DWORD k = 0; k <= 17; ++k) {
        if (scale == (LONG{1} << k)) {
            context->shift = k;
            context->divide = 0;
            break;
        }
    }

    if (context->divide != 0 && scale != -1) {
        const MTF_DIVISION division = MtfDivisionFor(scale);
        context->divideMagic = division.magic;
        context->divideMagicShift = division.shift;
    }

    if (context->wideWindow == 0) {
        context->path = (context->coefficientMask & kMtfNarrowCornerMask) == 0 ? MTF_PATH_NARROW_CROSS
                                                                                : MTF_PATH_NARROW_FULL;
    } else {
        context->path = (context->coefficientMask & kMtfWideOffCrossMask) == 0 ? MTF_PATH_WIDE_CROSS
                                                                                : MTF_PATH_WIDE_FULL;
    }

    MtfPlanLineKernel(context);

    context->width = width;
    context->lines = lines;
    context->bytesPerDot = kMtfBytesPerDot;
    context->lineCounter = 0;
    context->linesProduced = 0;
    if (width == 0 || width > kMtfMaxWidth) {
        return;  // no usable window: the stage produces nothing
    }
    context->lineStride = width * kMtfBytesPerDot + 12;
    if (lineBlock != nullptr) {
        for (DWORD i = 0; i < kMtfWindowLines; ++i) {
            context->windowLines[i] = lineBlock + static_cast<SIZE_T>(i) * context->lineStride;
        }
    }
}

DWORD MtfRun(MTF_CONTEXT* context, const BYTE* source, DWORD lines, BYTE* destination)
{
    if (context->windowLines[0] == nullptr || context->width == 0 || context->lines == 0 ||
        source == nullptr || destination == nullptr) {
        return 0;
    }
    const SIZE_T lineBytes = static_cast<SIZE_T>(context->width) * kMtfBytesPerDot;
    // The rows below the line being computed must have arrived: one with the narrow window,
    // two with the wide one.
    const DWORD delay = context->wideWindow ? 2 : 1;
    DWORD produced = 0;
    for (DWORD n = 0; n < lines && context->lineCounter < context->lines; ++n) {
        const DWORD line = context->lineCounter;
        CopyIntoWindow(context->windowLines[line % kMtfWindowLines], source + n * lineBytes, context->width);
        if (line >= delay) {
            ProduceLine(context, context->linesProduced, destination + produced * lineBytes);
            ++context->linesProduced;
            ++produced;
        }
        ++context->lineCounter;
        if (context->lineCounter == context->lines) {
            // Page complete: the missing rows below are the last line repeated.
            while (context->linesProduced < context->lines) {
                ProduceLine(context, context->linesProduced, destination + produced * lineBytes);
                ++context->linesProduced;
                ++produced;
            }
        }
    }
    return produced;
}
