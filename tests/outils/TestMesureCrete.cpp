#include "CreteDuFichier.h"

#include "belvane/MesureCrete.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// The reports' true-peak meter against the independent 16× one, both reconstructing the signal
// with silence before and after it, on what makes a meter err: edges, the top of the band, peaks
// far between the samples.
namespace
{
    constexpr double pi = 3.14159265358979323846;

    struct Signal
    {
        const char* nom;
        std::function<float (int k, int n)> echantillon;
        int longueur;
    };

    float bruitBlanc (int k)
    {
        // A fixed sequence: the same case every run.
        uint32_t x = (uint32_t) k * 2654435761u + 12345u;
        x ^= x >> 13;
        x *= 0x5bd1e995u;
        x ^= x >> 15;
        return (float) ((double) (x & 0xffffff) / (double) 0x800000 - 1.0);
    }

    const Signal signaux[] = {
        { "continu plein après [1, −1]", [] (int k, int) { return k == 1 ? -1.0f : 1.0f; }, 22050 },
        { "50 Hz finissant sur sa crête", [] (int k, int n) { return (float) std::cos (2.0 * pi * 50.0 * (k - (n - 1)) / 44100.0); }, 44100 },
        { "alternance pleine", [] (int k, int) { return k % 2 == 0 ? 1.0f : -1.0f; }, 4800 },
        { "alternance adoucie", [] (int k, int n) { return (float) ((k % 2 == 0 ? 1.0 : -1.0) * std::sin (pi * k / (n - 1))); }, 4800 },
        { "bruit blanc", [] (int k, int) { return 0.5f * bruitBlanc (k); }, 48000 },
        { "0,45 × la fréquence, entre les échantillons", [] (int k, int n) { return (float) (std::sin (pi * k / (n - 1)) * std::sin (2.0 * pi * 0.45 * k + 0.3)); }, 9600 },
        { "un quart de la fréquence, à π / 4", [] (int k, int n) { return (float) (std::sin (pi * k / (n - 1)) * std::sin (0.5 * pi * k + 0.25 * pi)); }, 9600 },
        { "une impulsion", [] (int k, int) { return k == 100 ? 1.0f : 0.0f; }, 200 },
        { "un seul échantillon", [] (int, int) { return 0.8f; }, 1 },
    };

    double reference (const std::vector<float>& x)
    {
        return 20.0 * std::log10 (CreteReference().mesurerEntoure (x.data(), (int) x.size()));
    }

    double mesure (const std::vector<float>& x, int morceau)
    {
        belvane::MesureCrete m;
        m.preparer (1);
        for (size_t fait = 0; fait < x.size(); fait += (size_t) morceau)
        {
            const float* p = x.data() + fait;
            m.ajouter (&p, (int) std::min<size_t> ((size_t) morceau, x.size() - fait));
        }
        m.finir();
        return 20.0 * std::log10 (m.crete (0));
    }
}

TEST (MesureCrete, CommeUnMetreSeizeFoisEntoureDeSilence)
{
    for (const auto& s : signaux)
    {
        SCOPED_TRACE (s.nom);
        std::vector<float> x ((size_t) s.longueur);
        for (int k = 0; k < s.longueur; ++k)
            x[(size_t) k] = s.echantillon (k, s.longueur);

        const double attendu = reference (x);

        // Never under the 16× meter, and over it only by what its points can miss between them
        // (a 256× meter agrees with this one within 0.001 dB on these); in one piece and in
        // small ones alike: where the pieces meet changes nothing.
        for (const int morceau : { 1 << 20, 1000, 7 })
        {
            const double lu = mesure (x, morceau);
            EXPECT_GE (lu, attendu - 0.001) << morceau;
            EXPECT_LE (lu, attendu + 0.03) << morceau;
        }
    }
}
