// Marks a function whose loops over bars are built twice, for x86-64 CPUs with AVX2 and for any
// x86-64, the loader taking the one the CPU runs. The files that use it are built without
// contraction into fused multiply-adds, so both builds do the same IEEE operations on each element in
// the same order and give the same bits.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define FORMER_WIDE_LOOPS __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define FORMER_WIDE_LOOPS
#endif
