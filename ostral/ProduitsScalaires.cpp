#include "ProduitsScalaires.h"

#include <cstring>

#include "Versions.h"

namespace ostral::produits
{

namespace
{
    typedef float v8 __attribute__ ((vector_size (32)));

    inline v8 charger (const float* p) noexcept
    {
        v8 v;
        std::memcpy (&v, p, sizeof v);
        return v;
    }

    inline void ranger (float* p, v8 v) noexcept { std::memcpy (p, &v, sizeof v); }
}

OSTRAL_VERSIONS
void uneLigne (const float* ligne, const float* x, float* y, int m) noexcept
{
    // Four vectors of samples in flight hide the latency of each addition.
    for (int i = 0; i < m; i += 4 * bloc)
    {
        v8 a0 {}, a1 {}, a2 {}, a3 {};

        for (int j = 0; j < taps; ++j)
        {
            const v8 c = v8 {} + ligne[j];
            const float* h = x + i - j;
            a0 += c * charger (h);
            a1 += c * charger (h + bloc);
            a2 += c * charger (h + 2 * bloc);
            a3 += c * charger (h + 3 * bloc);
        }

        ranger (y + i, a0);
        ranger (y + i + bloc, a1);
        ranger (y + i + 2 * bloc, a2);
        ranger (y + i + 3 * bloc, a3);
    }
}

namespace
{
    // Eight rows for the samples of `V`-wide vectors, V being 8 or 16 floats.
    template <typename V>
    inline __attribute__ ((always_inline)) void huitLignesPar (const float* coefs, const float* x, float* y, int pas, int m) noexcept
    {
        constexpr int largeur = (int) (sizeof (V) / sizeof (float));

        for (int i = 0; i < m; i += largeur)
        {
            V a0 {}, a1 {}, a2 {}, a3 {}, a4 {}, a5 {}, a6 {}, a7 {};

            for (int j = 0; j < taps; ++j)
            {
                V h;
                std::memcpy (&h, x + i - j, sizeof h);
                const float* c = coefs + 8 * j;
                a0 += c[0] * h;
                a1 += c[1] * h;
                a2 += c[2] * h;
                a3 += c[3] * h;
                a4 += c[4] * h;
                a5 += c[5] * h;
                a6 += c[6] * h;
                a7 += c[7] * h;
            }

            std::memcpy (y + i, &a0, sizeof a0);
            std::memcpy (y + pas + i, &a1, sizeof a1);
            std::memcpy (y + 2 * pas + i, &a2, sizeof a2);
            std::memcpy (y + 3 * pas + i, &a3, sizeof a3);
            std::memcpy (y + 4 * pas + i, &a4, sizeof a4);
            std::memcpy (y + 5 * pas + i, &a5, sizeof a5);
            std::memcpy (y + 6 * pas + i, &a6, sizeof a6);
            std::memcpy (y + 7 * pas + i, &a7, sizeof a7);
        }
    }

    typedef float v16 __attribute__ ((vector_size (64)));

   #if OSTRAL_AVX512
    __attribute__ ((target ("avx512f")))
    void huitLignes512 (const float* coefs, const float* x, float* y, int pas, int m) noexcept
    {
        huitLignesPar<v16> (coefs, x, y, pas, m);
    }
   #endif
}

OSTRAL_VERSIONS
void huitLignes (const float* coefs, const float* x, float* y, int pas, int m) noexcept
{
   #if OSTRAL_AVX512
    static const bool avx512 = __builtin_cpu_supports ("avx512f");

    if (avx512)
        return huitLignes512 (coefs, x, y, pas, m);
   #endif

    huitLignesPar<v8> (coefs, x, y, pas, m);
}

} // namespace ostral::produits
