// How the engine's hot loops are built for the processor they run on: each loop is written once
// as an inline kernel and compiled into one function per vector unit (baseline, 256-bit AVX2,
// 512-bit AVX-512 with its byte, word and short-vector instructions). An engine asks the
// processor once, when it is created, which unit to use; no loader-resolved symbols are needed.
#pragma once

#define CALORIX2_KERNEL inline __attribute__((always_inline))

#if defined(__x86_64__)
#define CALORIX2_HAS_VECTOR_BUILDS 1
#define CALORIX2_AVX2 __attribute__((target("avx2")))
#define CALORIX2_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq")))
#else
#define CALORIX2_HAS_VECTOR_BUILDS 0
#endif

namespace calorix2 {

// Ordered: a processor that has a unit has every unit before it.
enum class VectorUnit { kBaseline, kAvx2, kAvx512 };

inline VectorUnit AvailableVectorUnit() {
#if CALORIX2_HAS_VECTOR_BUILDS
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq"))
        return VectorUnit::kAvx512;
    if (__builtin_cpu_supports("avx2")) return VectorUnit::kAvx2;
#endif
    return VectorUnit::kBaseline;
}

}  // namespace calorix2
