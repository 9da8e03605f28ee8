#pragma once

#include "ostral/Moteur.h"

#include <cmath>
#include <functional>
#include <vector>

// Test material and a small harness that runs an engine over whole signals.
namespace signaux
{
    using Canal = std::vector<float>;

    struct Stereo
    {
        Canal g, d;
    };

    // Fades of a few milliseconds: an abrupt start would make an inter-sample peak of its own.
    inline void fondu (Stereo& s, double taux, double secondes = 0.005)
    {
        const int n = (int) s.g.size();
        const int f = std::max (1, (int) (secondes * taux));
        for (int k = 0; k < n; ++k)
        {
            const float w = (float) std::min (1.0, std::min ((double) k / f, (double) (n - 1 - k) / f));
            s.g[(size_t) k] *= w;
            s.d[(size_t) k] *= w;
        }
    }

    inline Stereo genere (int n, const std::function<std::pair<float, float> (int)>& f)
    {
        Stereo s { Canal ((size_t) n), Canal ((size_t) n) };
        for (int k = 0; k < n; ++k)
            std::tie (s.g[(size_t) k], s.d[(size_t) k]) = f (k);
        return s;
    }

    // Music-like: a few partials, a bass line, noise bursts for transients.
    inline Stereo dense (int n, double taux, float niveau, unsigned graine = 1)
    {
        uint32_t etat = graine * 2654435761u + 1u;
        auto bruit = [&etat] { etat = etat * 1664525u + 1013904223u; return (float) ((etat >> 8) / 8388608.0 - 1.0); };
        const double deuxPi = 2.0 * std::acos (-1.0);
        auto s = genere (n, [&] (int k)
        {
            const double t = k / taux;
            const double env = std::exp (-std::fmod (t, 0.25) * 12.0);
            const double tonal = 0.3 * std::sin (deuxPi * 55.0 * t) + 0.2 * std::sin (deuxPi * 220.0 * t)
                                 + 0.15 * std::sin (deuxPi * 1318.5 * t) + 0.1 * std::sin (deuxPi * 5274.0 * t + 1.0);
            const float b1 = bruit(), b2 = bruit();
            return std::make_pair ((float) (niveau * (tonal + 0.5 * env * b1)),
                                   (float) (niveau * (0.9 * tonal + 0.5 * env * b2)));
        });
        fondu (s, taux);
        return s;
    }

    // Partials from 40 Hz to 9 kHz and nothing near the top of the band, where the engine's
    // filters are allowed to differ from a plain delay.
    inline Stereo tonal (int n, double taux, float niveau)
    {
        const double deuxPi = 2.0 * std::acos (-1.0);
        const double partiels[] = { 41.0, 110.0, 347.0, 882.0, 2205.0, 4410.0, 8820.0 };
        auto s = genere (n, [&] (int k)
        {
            double g = 0.0, d = 0.0;
            for (int i = 0; i < 7; ++i)
            {
                g += std::sin (deuxPi * partiels[i] * k / taux + i) / 7.0;
                d += std::sin (deuxPi * partiels[i] * k / taux + 2 * i) / 7.0;
            }
            return std::make_pair ((float) (niveau * g), (float) (niveau * d));
        });
        fondu (s, taux);
        return s;
    }

    // Runs `m` (prepared) over `entree` in chunks of `morceau` samples; `reglages` may change the
    // settings before each chunk (given its first sample index).
    inline Stereo traiter (ostral::Moteur& m, const Stereo& entree, int morceau, int canaux,
                           const std::function<ostral::Reglages (int)>& reglages)
    {
        Stereo s = entree;
        const int n = (int) s.g.size();
        for (int debut = 0; debut < n; debut += morceau)
        {
            const int t = std::min (morceau, n - debut);
            float* c[2] = { s.g.data() + debut, s.d.data() + debut };
            m.traiterMorceau (c, canaux, t, reglages (debut));
        }
        return s;
    }

    inline Stereo traiter (ostral::Moteur& m, const Stereo& entree, int morceau, const ostral::Reglages& r = {})
    {
        return traiter (m, entree, morceau, 2, [r] (int) { return r; });
    }
}
