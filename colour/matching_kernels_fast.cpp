// The kernels the exports run: the vector kernels where the processor has them.
#include "colour/matching_kernels_vector.h"

MatchKernel FastMatchKernel(ColourWorldKernel kernel) {
    if (Avx2MatchKernelsSupported()) {
        if (MatchKernel k = Avx2MatchKernel(kernel)) return k;
    }
    return PlainMatchKernel(kernel);
}
