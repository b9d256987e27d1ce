// The per-line loops of the MTF stage: one output line from five window rows, for each tap set
// (MTF_PATH) and each way of scaling the sum (shift, exact division), compiled for any
// processor and, where available, for 256-bit integer vectors.
#pragma once

#include "platform/win_types.h"

struct MTF_CONTEXT;

// Signed division by an invariant divisor as a multiply-high, add and shift; exact (truncated
// toward zero) for every 32-bit dividend. Valid for divisors other than -1, 0 and 1.
struct MTF_DIVISION {
    LONG magic;
    DWORD shift;
};
MTF_DIVISION MtfDivisionFor(LONG divisor);
LONG MtfDivide(LONG dividend, LONG divisor, MTF_DIVISION division);

// True when the processor runs MTF_LINE_KERNEL_AVX2 and MTF_LINE_KERNEL_AVX2_GROUPED.
bool MtfVectorKernelSupported();

// True when the processor also runs MTF_LINE_KERNEL_AVX512_GROUPED.
bool MtfWideVectorKernelSupported();

// Fills context->groups from the kernel, path and scale of a set-up context, and picks the
// fastest line kernel the processor and the coefficients allow.
void MtfPlanLineKernel(MTF_CONTEXT* context);

// rows[r] points at the first dot of input line y + r - 2 (limited to the page) inside its
// window buffer, with two repeated dots before and after it. Writes width x 3 bytes.
void MtfComputeLine(const MTF_CONTEXT* context, const BYTE* const* rows, BYTE* destination);
