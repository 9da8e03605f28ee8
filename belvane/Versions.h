#pragma once

// Where the platform can pick a function's version by processor at load time, the hot kernels
// are also built for AVX2. Never with fused multiply-add: it would change the rounding.
// Not under the sanitizers: the loader calls the version resolvers before their runtime exists.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__) \
    && ! defined(__SANITIZE_THREAD__) && ! defined(__SANITIZE_ADDRESS__)
 #define BELVANE_VERSIONS __attribute__ ((target_clones ("avx2", "default")))
 #define BELVANE_AVX512 1
#else
 #define BELVANE_VERSIONS
 #define BELVANE_AVX512 0
#endif
