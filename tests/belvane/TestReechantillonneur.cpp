#include "belvane/Reechantillonneur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using belvane::Reechantillonneur;

namespace
{
    struct Rapport { int L, M; };
    const Rapport rapports[] = { { 160, 147 }, { 147, 160 }, { 1, 2 }, { 2, 1 }, { 1, 4 }, { 4, 1 }, { 1, 1 }, { 441, 1024 } };

    // n samples of white noise from -1 to 1.
    std::vector<float> bruit (size_t n, std::mt19937& hasard)
    {
        std::uniform_real_distribution<float> valeur (-1.0f, 1.0f);
        std::vector<float> x (n);
        for (auto& v : x)
            v = valeur (hasard);
        return x;
    }

    std::vector<float> convertir (Reechantillonneur& r, const std::vector<float>& x)
    {
        std::vector<float> y;
        r.traiter (x.data(), (int) x.size(), y);
        return y;
    }
}

TEST (Reechantillonneur, ConstanteRestitueeSurChaquePhase)
{
    for (const auto& rp : rapports)
    {
        SCOPED_TRACE (std::to_string (rp.L) + "/" + std::to_string (rp.M));
        Reechantillonneur r;
        r.preparer (rp.L, rp.M);
        const auto y = convertir (r, std::vector<float> (3000, 0.37f));

        int verifies = 0;
        for (size_t n = 0; n < y.size(); ++n)
        {
            // Once the window holds only the constant: input floor(n M / L) - 31 and later.
            if ((int64_t) n * rp.M / rp.L >= 31)
            {
                ASSERT_NEAR (y[n], 0.37f, 2.0e-7f) << n;
                ++verifies;
            }
        }
        EXPECT_GT (verifies, 2 * rp.L);   // every phase, more than once
    }
}

TEST (Reechantillonneur, NombreDeSortiesSansVidange)
{
    for (const auto& rp : rapports)
    {
        SCOPED_TRACE (std::to_string (rp.L) + "/" + std::to_string (rp.M));
        for (int N : { 0, 1, 31, 32, 33, 100, 1000 })
        {
            Reechantillonneur r;
            r.preparer (rp.L, rp.M);
            const auto y = convertir (r, std::vector<float> ((size_t) N, 1.0f));

            // Exactly the outputs n with n M < (N - 32) L.
            int64_t attendu = 0;
            while (N > 32 && attendu * rp.M < (int64_t) (N - 32) * rp.L)
                ++attendu;
            EXPECT_EQ ((int64_t) y.size(), attendu) << N;
        }
    }
}

TEST (Reechantillonneur, EnPlusieursFoisCommeEnUne)
{
    std::mt19937 hasard (4);
    const auto x = bruit (5000, hasard);

    for (const auto& rp : rapports)
    {
        Reechantillonneur entier, morceaux;
        entier.preparer (rp.L, rp.M);
        morceaux.preparer (rp.L, rp.M);
        const auto attendu = convertir (entier, x);

        std::vector<float> y;
        std::uniform_int_distribution<int> taille (1, 200);
        for (size_t debut = 0; debut < x.size();)
        {
            const int n = std::min (debut < 100 ? 1 : taille (hasard), (int) (x.size() - debut));
            morceaux.traiter (x.data() + debut, n, y);
            debut += (size_t) n;
        }
        EXPECT_EQ (y, attendu) << rp.L << "/" << rp.M;
    }
}

// Output n by the definition: the 64 inputs ending 32 past its time, in a window padded with
// the zeros before the first input, times its phase's coefficients, summed in double in tap
// order, rounded once.
TEST (Reechantillonneur, CommeLaDefinitionAuBitPres)
{
    std::mt19937 hasard (11);
    const auto x = bruit (20000, hasard);

    // Steps between windows of 0 or 1 (up), 1 or 2 (down), several kinds within four outputs
    // (3/2, 3/4), and the rates the analyser meets.
    const Rapport cas[] = { { 160, 147 }, { 147, 160 }, { 3, 2 }, { 2, 3 }, { 3, 4 }, { 4, 3 }, { 1, 2 }, { 441, 1024 } };

    for (const auto& rp : cas)
    {
        SCOPED_TRACE (std::to_string (rp.L) + "/" + std::to_string (rp.M));
        Reechantillonneur r;
        r.preparer (rp.L, rp.M);
        const auto& h = r.coefficientsDesPhases();

        // In irregular pieces, as the analyser feeds it.
        std::vector<float> y;
        std::uniform_int_distribution<int> taille (1, 5000);
        for (size_t debut = 0; debut < x.size();)
        {
            const int n = std::min (taille (hasard), (int) (x.size() - debut));
            r.traiter (x.data() + debut, n, y);
            debut += (size_t) n;
        }

        ASSERT_GT (y.size(), 1000u);
        for (size_t n = 0; n < y.size(); ++n)
        {
            const int64_t fin = (int64_t) n * rp.M / rp.L + 32;   // newest input of the window
            const int phase = (int) ((int64_t) n * rp.M % rp.L);
            double somme = 0.0;

            for (int k = 0; k < 64; ++k)
            {
                const int64_t i = fin - 63 + k;
                somme += (double) h[(size_t) (phase * 64 + k)] * (i < 0 ? 0.0 : (double) x[(size_t) i]);
            }

            ASSERT_EQ (y[n], (float) somme) << "output " << n;
        }
    }
}

TEST (Reechantillonneur, SinusDansLaBandePassante)
{
    // 1 kHz from 44.1 to 48 kHz, and 3 kHz from 96 down to 48 kHz: same amplitude, same
    // frequency, and no delay: output n is the input at time n M / L.
    struct Cas { int L, M; double entree, f; };
    for (const auto c : { Cas { 160, 147, 44100.0, 1000.0 }, Cas { 1, 2, 96000.0, 3000.0 } })
    {
        Reechantillonneur r;
        r.preparer (c.L, c.M);
        std::vector<float> x (20000);
        for (size_t k = 0; k < x.size(); ++k)
            x[k] = (float) (0.8 * std::sin (2.0 * M_PI * c.f * (double) k / c.entree));

        const auto y = convertir (r, x);
        const double sortie = c.entree * c.L / c.M;
        double ecart = 0.0;
        for (size_t n = 200; n < y.size(); ++n)
            ecart = std::max (ecart, std::abs (y[n] - 0.8 * std::sin (2.0 * M_PI * c.f * (double) n / sortie)));
        EXPECT_LT (ecart, 1.0e-3) << c.L << "/" << c.M;
    }
}
