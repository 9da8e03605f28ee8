/*
 * Drives the engine with six deliberately hard signals at three sample rates and three clip/limit
 * balances, then measures the output's true peak with a separate interpolator. cas() supplies the
 * signals as functions of length and rate, so each rate gets its own rendering. Both noise cases
 * draw from one shared generator state, so their samples depend on the order in which the cases
 * run.
 */
#include "CreteReference.h"
#include "SignauxMoteur.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace signaux;

namespace
{
    struct Cas
    {
        const char* nom;
        float entree;
        std::function<Stereo (int, double)> signal;
    };

    uint32_t graine = 5;
    // Keeps the top 24 bits: 0 maps to -1 and 16777215 to 0.99999988, so the range is [-1, 1) and
    // a float holds each value exactly.
    float bruit() { graine = graine * 1664525u + 1013904223u; return (float) ((graine >> 8) / 8388608.0 - 1.0); }

    const double pi = std::acos (-1.0);

    std::vector<Cas> cas()
    {
        return {
            { "dense +12 dB", 12.0f, [] (int n, double t) { return dense (n, t, 1.0f, 11); } },
            { "bruit blanc +6 dB", 6.0f, [] (int n, double t) {
                auto s = genere (n, [] (int) { return std::make_pair (bruit(), bruit()); }); fondu (s, t); return s; } },
            { "bruit +36 dB", 36.0f, [] (int n, double t) {
                auto s = genere (n, [] (int) { return std::make_pair (bruit(), bruit()); }); fondu (s, t); return s; } },
            { "carres pleine echelle", 0.0f, [] (int n, double t) {
                auto s = genere (n, [] (int k) { const float v = (k / 3) % 2 ? 1.0f : -1.0f; return std::make_pair (v, v); });
                fondu (s, t); return s; } },
            { "fs/4 a 45 degres", 3.0f, [] (int n, double t) {
                // The samples sit at ±0.707 while the wave crests at 1 between them, so a
                // sample-peak meter would miss 3 dB.
                auto s = genere (n, [] (int k) { const float v = (float) std::sin (pi * (0.5 * k + 0.25)); return std::make_pair (v, -v); });
                fondu (s, t); return s; } },
            { "impulsions", 6.0f, [] (int n, double) {
                // 97 is odd, so successive multiples change parity and the clicks alternate: -1 at
                // 0, +1 at 97, -1 at 194.
                return genere (n, [] (int k) { const float v = k % 97 == 0 ? (k % 2 ? 1.0f : -1.0f) : 0.0f; return std::make_pair (v, v); }); } },
        };
    }
}

// The ceiling is a true-peak ceiling: measured by an independent, finer interpolator, the
// output never rises meaningfully above it, whatever the material and the settings.
TEST (CreteVraie, SortieSousLePlafondMesureeIndependamment)
{
    const CreteReference mesure;
    double pire = -100.0;
    const char* pireCas = "";

    for (double taux : { 44100.0, 48000.0, 96000.0 })
    {
        const int n = (int) (0.5 * taux);

        for (const auto& c : cas())
        {
            for (float caractere : { 50.0f, 100.0f, 0.0f })
            {
                ostral::Moteur m;
                m.preparer (taux, 512, 2);
                ostral::Reglages r;
                r.entree = c.entree;
                r.caractere = caractere;
                r.douceur = caractere == 0.0f ? 0.0f : 30.0f;
                const auto s = traiter (m, c.signal (n, taux), 512, r);

                const int debut = m.latence.load();
                const float pic = std::max (mesure.mesurer (s.g, debut, n), mesure.mesurer (s.d, debut, n));
                // Positive means over: with a ceiling of -1 dB, a peak of 0.9 gives -0.915 + 1 =
                // +0.085 dB and fails the 0.05 dB bound.
                const double depassement = 20.0 * std::log10 (pic) - r.plafond;

                if (depassement > pire)
                {
                    pire = depassement;
                    pireCas = c.nom;
                }

                std::printf ("%6.0f Hz  %-22s  Clip/Limit %3.0f  true peak %+.3f dB from the ceiling\n",
                             taux, c.nom, caractere, depassement);
                EXPECT_LT (depassement, 0.05) << c.nom << " at " << taux << " Hz, Clip / Limit " << caractere;
            }
        }
    }

    std::printf ("Worst: %+.3f dB above the ceiling (%s)\n", pire, pireCas);
}
