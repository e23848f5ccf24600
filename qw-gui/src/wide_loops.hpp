#pragma once

// Marks a pixel loop to be built twice, the second time for processors with AVX2, the copy
// chosen when the program starts: the same operations on wider vectors, so the same pixels. Not
// under ThreadSanitizer, whose instrumented choosing code would run before its runtime is set up.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__)
#define QW_WIDE __attribute__((target_clones("avx2", "default")))
#else
#define QW_WIDE
#endif
