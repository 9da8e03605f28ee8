#include "ostral/ProduitsScalaires.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

// The vector kernels against the plain definitions they stand for: each sum taken tap by tap
// from tap 0 in single precision, one sample after the other. The results must be the same to
// the bit, for run lengths that do and do not fill whole vectors.
namespace
{
    using ostral::produits::taps;
    constexpr int avant = 130;   // history samples before the run
    constexpr int marge = 64;    // room the kernels may use past the run

    struct Donnees
    {
        std::vector<float> ligne, coefs, x;

        explicit Donnees (unsigned graine)
        {
            std::mt19937 hasard (graine);
            std::uniform_real_distribution<float> u (-1.0f, 1.0f);
            ligne.resize (taps);
            coefs.resize (8 * taps + 8);
            x.resize (avant + 600 + marge);

            for (auto& v : ligne)
                v = u (hasard) * 0.1f;
            for (auto& v : coefs)
                v = u (hasard) * 0.1f;
            for (auto& v : x)
                v = u (hasard);

            // Repeated values make equal magnitudes between rows, so ties are exercised.
            for (size_t k = avant; k < x.size(); k += 7)
                x[k] = 0.0f;
        }

        const float* debut() const { return x.data() + avant; }
    };

    float sommeSequentielle (const float* coefs, int pas, const float* x, int i, int decale = 0)
    {
        float s = 0.0f;

        for (int j = 0; j < taps; ++j)
            s += coefs[j * pas] * x[i - j - decale];

        return s;
    }

    bool memesBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }
}

class ProduitsScalaires : public ::testing::TestWithParam<int> {};

TEST_P (ProduitsScalaires, IdentiquesALaSommeSequentielle)
{
    const int m = GetParam();
    const Donnees d (17u + (unsigned) m);
    const int pas = m + marge;

    std::vector<float> y ((size_t) (m + marge));
    ostral::produits::uneLigne (d.ligne.data(), d.debut(), y.data(), m);

    for (int i = 0; i < m; ++i)
        ASSERT_TRUE (memesBits (y[(size_t) i], sommeSequentielle (d.ligne.data(), 1, d.debut(), i))) << "uneLigne, sample " << i;

    std::vector<float> lignes ((size_t) (8 * pas));
    ostral::produits::huitLignes (d.coefs.data(), d.debut(), lignes.data(), pas, m);

    for (int q = 0; q < 8; ++q)
        for (int i = 0; i < m; ++i)
            ASSERT_TRUE (memesBits (lignes[(size_t) (q * pas + i)], sommeSequentielle (d.coefs.data() + q, 8, d.debut(), i)))
                << "huitLignes, row " << q << ", sample " << i;

    // Equal magnitudes of opposite signs in two rows: the first row must win.
    if (m > 3)
    {
        lignes[(size_t) (2 * pas + 3)] = 0.75f;
        lignes[(size_t) (5 * pas + 3)] = -0.75f;
        for (int q : { 0, 1, 3, 4, 6, 7 })
            lignes[(size_t) (q * pas + 3)] = 0.5f;
    }

    std::vector<float> meilleur ((size_t) (m + marge));
    std::vector<int32_t> phase ((size_t) (m + marge), 0);
    ostral::produits::meilleureLigne (lignes.data(), pas, meilleur.data(), phase.data(), m);

    for (int i = 0; i < m; ++i)
    {
        int b = 0;

        for (int q = 1; q < 8; ++q)
            if (std::abs (lignes[(size_t) (q * pas + i)]) > std::abs (lignes[(size_t) (b * pas + i)]))
                b = q;

        ASSERT_EQ (phase[(size_t) i], b) << "meilleureLigne, sample " << i;
        ASSERT_EQ (meilleur[(size_t) i], std::abs (lignes[(size_t) (b * pas + i)]));
    }

    if (m > 3)
    {
        EXPECT_EQ (phase[3], 2);
    }

    // Every row as a choice, phase 0 (whose neighbour before is row 7 one sample back) included.
    for (int i = 0; i < m; ++i)
        phase[(size_t) i] = (i * 5) % 8;

    std::vector<float> apres ((size_t) (m + marge)), avantVoisine ((size_t) (m + marge));
    ostral::produits::lignesVoisines (d.coefs.data(), d.debut(), phase.data(), apres.data(), avantVoisine.data(), m);

    for (int i = 0; i < m; ++i)
    {
        const int q = phase[(size_t) i];
        const float attenduApres = sommeSequentielle (d.coefs.data() + q, 8, d.debut(), i);
        const float attenduAvant = q > 0 ? sommeSequentielle (d.coefs.data() + q - 1, 8, d.debut(), i)
                                         : sommeSequentielle (d.coefs.data() + 7, 8, d.debut(), i, 1);
        ASSERT_TRUE (memesBits (apres[(size_t) i], attenduApres)) << "lignesVoisines after, sample " << i;
        ASSERT_TRUE (memesBits (avantVoisine[(size_t) i], attenduAvant)) << "lignesVoisines before, sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Longueurs, ProduitsScalaires, ::testing::Values (1, 5, 16, 31, 33, 64, 100, 512));
