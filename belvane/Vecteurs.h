#pragma once

#include <cstdint>
#include <cstring>

// The vector types the hot loops use (GCC's and Clang's vector extensions: SSE, AVX or NEON as
// the target has them), with unaligned loads and stores. Inside always-inlined helpers only, so
// that a vector never crosses a call: GCC's note on passing AVX vectors (-Wpsabi) does not apply,
// and the libraries that use them turn it off.
namespace belvane::vecteurs
{

typedef float v4 __attribute__ ((vector_size (16)));
typedef float v8 __attribute__ ((vector_size (32)));
typedef float v16 __attribute__ ((vector_size (64)));
typedef double v2d __attribute__ ((vector_size (16)));
typedef double v4d __attribute__ ((vector_size (32)));
typedef long long v4l __attribute__ ((vector_size (32)));
typedef int32_t i8 __attribute__ ((vector_size (32)));
typedef int32_t i16 __attribute__ ((vector_size (64)));

template <typename V, typename T>
inline __attribute__ ((always_inline)) V charger (const T* p) noexcept
{
    V v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

template <typename V, typename T>
inline __attribute__ ((always_inline)) void ranger (T* p, const V& v) noexcept
{
    std::memcpy (p, &v, sizeof v);
}

} // namespace belvane::vecteurs
