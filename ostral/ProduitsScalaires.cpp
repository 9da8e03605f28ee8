/*
 * Computes runs of 129-tap convolutions in vector lanes, each lane accumulating one output sample.
 * Each dot-product kernel is a template inlined into two functions: an AVX-512 wrapper with
 * 16-float vectors, chosen at run time where it is built, and the public function with 8-float
 * ones. huitLignes leaves eight rows in y, meilleureLigne reduces such rows to a peak and a row
 * number per sample, and lignesVoisines takes row numbers of that form. The kernels have no scalar
 * tail, so they run past m and rely on the callers' padding.
 */
#include "ProduitsScalaires.h"

#include <cmath>

#include "belvane/Vecteurs.h"
#include "belvane/Versions.h"

namespace ostral::produits
{

namespace
{
    using belvane::vecteurs::v8, belvane::vecteurs::v16, belvane::vecteurs::i8, belvane::vecteurs::i16;
    using belvane::vecteurs::charger, belvane::vecteurs::ranger;

    // One row for four `V`-wide vectors of samples at a time: four sums in flight hide the
    // latency of each addition.
    template <typename V>
    inline __attribute__ ((always_inline)) void uneLignePar (const float* ligne, const float* x, float* y, int m) noexcept
    {
        constexpr int largeur = (int) (sizeof (V) / sizeof (float));

        // m is rounded up to a multiple of four vectors. With 16 lanes and m = 65, two passes of
        // 64 write y[0] to y[127], so the excess must fall in memory the caller can lose.
        for (int i = 0; i < m; i += 4 * largeur)
        {
            V a0 {}, a1 {}, a2 {}, a3 {};

            for (int j = 0; j < taps; ++j)
            {
                const float c = ligne[j];
                const float* h = x + i - j;
                const V h0 = charger<V> (h), h1 = charger<V> (h + largeur), h2 = charger<V> (h + 2 * largeur),
                        h3 = charger<V> (h + 3 * largeur);
                // Each lane adds its taps in order into its own sum; splitting one output's sum
                // over several lanes would change the rounding.
                a0 += c * h0;
                a1 += c * h1;
                a2 += c * h2;
                a3 += c * h3;
            }

            ranger (y + i, a0);
            ranger (y + i + largeur, a1);
            ranger (y + i + 2 * largeur, a2);
            ranger (y + i + 3 * largeur, a3);
        }
    }

   #if BELVANE_AVX512
    // The attribute allows AVX-512 instructions in this function alone, inlined kernel included. A
    // CPU without them would fault here, hence the test in uneLigne before the call.
    __attribute__ ((target ("avx512f")))
    void uneLigne512 (const float* ligne, const float* x, float* y, int m) noexcept
    {
        uneLignePar<v16> (ligne, x, y, m);
    }
   #endif
}

BELVANE_VERSIONS
void uneLigne (const float* ligne, const float* x, float* y, int m) noexcept
{
   #if BELVANE_AVX512
    static const bool avx512 = __builtin_cpu_supports ("avx512f");

    if (avx512)
        return uneLigne512 (ligne, x, y, m);
   #endif

    uneLignePar<v8> (ligne, x, y, m);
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
                const V h = charger<V> (x + i - j);
                // Transposed storage keeps a tap's eight coefficients together: tap 2 is at
                // coefs[16] to coefs[23], and one load of samples serves all eight rows.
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

            ranger (y + i, a0);
            // With 16 lanes and m = 20, each row fills 32 floats. pas must be at least that
            // rounded length, or a row's tail would overwrite the start of the next.
            ranger (y + pas + i, a1);
            ranger (y + 2 * pas + i, a2);
            ranger (y + 3 * pas + i, a3);
            ranger (y + 4 * pas + i, a4);
            ranger (y + 5 * pas + i, a5);
            ranger (y + 6 * pas + i, a6);
            ranger (y + 7 * pas + i, a7);
        }
    }

   #if BELVANE_AVX512
    __attribute__ ((target ("avx512f")))
    void huitLignes512 (const float* coefs, const float* x, float* y, int pas, int m) noexcept
    {
        huitLignesPar<v16> (coefs, x, y, pas, m);
    }
   #endif
}

BELVANE_VERSIONS
void huitLignes (const float* coefs, const float* x, float* y, int pas, int m) noexcept
{
   #if BELVANE_AVX512
    static const bool avx512 = __builtin_cpu_supports ("avx512f");

    if (avx512)
        return huitLignes512 (coefs, x, y, pas, m);
   #endif

    huitLignesPar<v8> (coefs, x, y, pas, m);
}

BELVANE_VERSIONS
void meilleureLigne (const float* y, int pas, float* meilleur, int32_t* phase, int m) noexcept
{
    for (int i = 0; i < m; ++i)
    {
        meilleur[i] = std::abs (y[i]);
        phase[i] = 0;
    }

    for (int q = 1; q < 8; ++q)
        for (int i = 0; i < m; ++i)
        {
            const float v = std::abs (y[q * pas + i]);
            // The comparison is strict, so equal peaks of 0.5 in rows 2 and 5 leave phase at 2.
            const bool plus = v > meilleur[i];
            meilleur[i] = plus ? v : meilleur[i];
            phase[i] = plus ? q : phase[i];
        }
}

namespace
{
    // Each lane takes its own row: the tap's eight coefficients are permuted by the lane's row
    // number, so two sums per sample replace the eight of a full set of rows.
    template <typename V, typename I>
    inline __attribute__ ((always_inline)) void lignesVoisinesPar (const float* coefs, const float* x, const int32_t* phase,
                                                                   float* apres, float* avant, int m) noexcept
    {
        constexpr int largeur = (int) (sizeof (V) / sizeof (float));

        for (int i = 0; i < m; i += 2 * largeur)
        {
            const I q0 = charger<I> (phase + i), q1 = charger<I> (phase + i + largeur);
            const I zero0 = q0 == 0, zero1 = q1 == 0;
            // The row before row 0 is row 7: phases 0 and 3 give 7 and 2.
            const I avant0 = zero0 ? I {} + 7 : q0 - 1;
            const I avant1 = zero1 ? I {} + 7 : q1 - 1;
            V a0 {}, a1 {}, b0 {}, b1 {};

            for (int j = 0; j < taps; ++j)
            {
                // With 16 lanes this load also takes the coefficients of tap j + 1, which row
                // numbers 0 to 7 never select. At tap 128 it reads on to coefs[1039], hence the
                // padding after the 1032 coefficients.
                const V c = charger<V> (coefs + 8 * j), h0 = charger<V> (x + i - j), h1 = charger<V> (x + i + largeur - j),
                        p0 = charger<V> (x + i - j - 1), p1 = charger<V> (x + i + largeur - j - 1);
                // Shuffle indices wrap at the lane count, so phase must stay within 0 to 7: an 8
                // would pick row 0 of this tap with 8 lanes, but of the next tap with 16.
                a0 += __builtin_shuffle (c, q0) * h0;
                a1 += __builtin_shuffle (c, q1) * h1;
                // Lanes that wrapped to row 7 take the sample one step older, chosen lane by lane
                // without a branch.
                b0 += __builtin_shuffle (c, avant0) * (zero0 ? p0 : h0);
                b1 += __builtin_shuffle (c, avant1) * (zero1 ? p1 : h1);
            }

            ranger (apres + i, a0);
            ranger (apres + i + largeur, a1);
            ranger (avant + i, b0);
            ranger (avant + i + largeur, b1);
        }
    }

   #if BELVANE_AVX512
    __attribute__ ((target ("avx512f")))
    void lignesVoisines512 (const float* coefs, const float* x, const int32_t* phase, float* apres, float* avant, int m) noexcept
    {
        lignesVoisinesPar<v16, i16> (coefs, x, phase, apres, avant, m);
    }
   #endif
}

BELVANE_VERSIONS
void lignesVoisines (const float* coefs, const float* x, const int32_t* phase, float* apres, float* avant, int m) noexcept
{
   #if BELVANE_AVX512
    static const bool avx512 = __builtin_cpu_supports ("avx512f");

    if (avx512)
        return lignesVoisines512 (coefs, x, phase, apres, avant, m);
   #endif

    lignesVoisinesPar<v8, i8> (coefs, x, phase, apres, avant, m);
}

} // namespace ostral::produits
