// The process-wide choice of the fast kernel: automatic unless a test or benchmark forces one.
#include "thermal/engine1/tank_engine.h"

namespace calorix {
namespace {

KernelChoice forced = KernelChoice::kAutomatic;

}  // namespace

void ForceKernel(KernelChoice choice) {
    forced = KernelAvailable(choice) ? choice : KernelChoice::kAutomatic;
}

bool KernelAvailable(KernelChoice choice) {
    switch (choice) {
        case KernelChoice::kAutomatic:
        case KernelChoice::kPlain:
        case KernelChoice::kScalar:
            return true;
        case KernelChoice::kAvx2:
            return Avx2KernelRuns();
    }
    return false;
}

KernelChoice ActiveKernel() {
    if (forced != KernelChoice::kAutomatic) return forced;
    static const KernelChoice best = Avx2KernelRuns() ? KernelChoice::kAvx2 : KernelChoice::kScalar;
    return best;
}

}  // namespace calorix
