// Marks a function whose loops over bars are built twice, for x86-64 CPUs with AVX2 and for any
// x86-64, the loader taking the one the CPU runs. The files that use it are built without
// contraction into fused multiply-adds, so both builds do the same IEEE operations on each element in
// the same order and give the same bits. A ThreadSanitizer build has the plain build only: the loader
// runs the choice before the sanitizer's runtime is up.
#pragma once

#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define FORMER_WIDE_LOOPS __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define FORMER_WIDE_LOOPS
#endif

// The loops of a kernel are inlined into the kernel, which is built once per CPU level.
#define KERNEL_LOOP inline __attribute__((always_inline))
#define KERNEL_LAMBDA __attribute__((always_inline))

// W bars or W lanes per vector: 4 (one AVX2 register) on a CPU with AVX2, else 2 (one SSE register),
// since the plain build keeps a 4-wide vector that lives across a loop in memory. Both widths do the
// same operations on each element. The functions that take or give one are all inlined, so the plain
// build's calling convention for them never applies.
#pragma GCC diagnostic ignored "-Wpsabi"
template <int W>
struct Wide {
  typedef double V __attribute__((vector_size(8 * W)));
  typedef int64_t I __attribute__((vector_size(8 * W)));
};
inline bool HasWideVectors() { return __builtin_cpu_supports("avx2"); }
