// The vector kernels, chosen at run time by what the processor offers.
#pragma once

#include "colour/matching_kernels.h"

bool Avx2MatchKernelsSupported();
// The AVX2 kernel of a variant (only to be run when Avx2MatchKernelsSupported()).
MatchKernel Avx2MatchKernel(ColourWorldKernel kernel);
