// The kernels the exports run.
#include "colour/matching_kernels.h"

MatchKernel FastMatchKernel(ColourWorldKernel kernel) {
    return PlainMatchKernel(kernel);
}
