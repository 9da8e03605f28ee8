#include "Analyseur.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace belvane
{

namespace
{
    // One biquad step, direct form I, in double.
    inline double filtrer (Analyseur::Biquad& f, double x)
    {
        const double y = f.b0 * x + f.b1 * f.x1 + f.b2 * f.x2 - f.a1 * f.y1 - f.a2 * f.y2;
        f.x2 = f.x1;
        f.x1 = x;
        f.y2 = f.y1;
        f.y1 = y;
        return y;
    }

    double sonie (double carreMoyen) { return 10.0 * std::log10 (std::max (carreMoyen, 1.0e-20)) - 0.691; }
}

void Analyseur::preparer (double frequence, int nombreCanaux)
{
    frequenceEntree = frequence > 0.0 ? frequence : 48000.0;
    canaux = nombreCanaux < 2 ? 1 : 2;

    const double fs = frequenceEntree;
    const int k = (int) std::clamp (std::lround (std::log2 (fs / 48000.0)), -2L, 2L);
    const double fa = std::ldexp (48000.0, k);

    reechantillonnage = false;
    r = fs;

    if (std::abs (fs - fa) > 0.5 && std::abs (fs - (double) std::lround (fs)) < 1.0e-6)
    {
        const long cible = std::lround (fa), source = std::lround (fs);
        const long g = std::gcd (cible, source);
        const long L = cible / g, M = source / g;

        if (L <= 1024 && M <= 1024)
        {
            for (auto& re : reechantillonneurs)
                re.preparer ((int) L, (int) M, 64);

            reechantillonnage = true;
            r = fa;
        }
    }

    Biquad etage1, etage2;

    if (std::abs (r - 48000.0) < 0.5)
    {
        // The coefficients ITU-R BS.1770 tabulates for 48 kHz.
        etage1.b0 = 1.53512485958697;
        etage1.b1 = -2.69169618940638;
        etage1.b2 = 1.19839281085285;
        etage1.a1 = -1.69065929318241;
        etage1.a2 = 0.73248077421585;
        etage2.b0 = 1.0;
        etage2.b1 = -2.0;
        etage2.b2 = 1.0;
        etage2.a1 = -1.99004745483398;
        etage2.a2 = 0.99007225036621;
    }
    else
    {
        // The same two filters designed by the bilinear transform at this rate.
        double K = std::tan (5284.078578647628 / r);
        const double Q1 = 0.7071752369554196, Vh = 1.5848647011308556, Vb = 1.2587209302325617;
        double a0 = 1.0 + K / Q1 + K * K;
        etage1.b0 = (Vh + Vb * K / Q1 + K * K) / a0;
        etage1.b1 = 2.0 * (K * K - Vh) / a0;
        etage1.b2 = (Vh - Vb * K / Q1 + K * K) / a0;
        etage1.a1 = 2.0 * (K * K - 1.0) / a0;
        etage1.a2 = (1.0 - K / Q1 + K * K) / a0;

        K = std::tan (119.8061151453059 / r);
        const double Q2 = 0.5003270373238773;
        a0 = 1.0 + K / Q2 + K * K;
        etage2.b0 = 1.0;
        etage2.b1 = -2.0;
        etage2.b2 = 1.0;
        etage2.a1 = 2.0 * (K * K - 1.0) / a0;
        etage2.a2 = (1.0 - K / Q2 + K * K) / a0;
    }

    for (auto& f : filtres)
    {
        f[0] = etage1;
        f[1] = etage2;
    }

    B = (int64_t) std::floor (400.0 * r / 1000.0 + 0.5);
    H = (int64_t) std::floor (0.25 * (double) B + 0.5);
    R = (int64_t) std::floor (3000.0 * r / 1000.0 + 0.5);

    for (auto& a : anneaux)
        a.assign ((size_t) R, 0.0f);

    ecriture = 0;
    listeBlocs.clear();
    listeBlocs.reserve (40000);
    echantillons = 0;
}

void Analyseur::ajouter (const float* canal0, const float* canal1, int n)
{
    if (! reechantillonnage)
    {
        ajouterInterne (canal0, canal1, n);
        return;
    }

    reechantillonne0.clear();
    reechantillonne1.clear();
    reechantillonneurs[0].traiter (canal0, n, reechantillonne0);

    const bool deux = canaux == 2 && canal1 != nullptr;
    if (deux)
        reechantillonneurs[1].traiter (canal1, n, reechantillonne1);

    ajouterInterne (reechantillonne0.data(), deux ? reechantillonne1.data() : nullptr, (int) reechantillonne0.size());
}

void Analyseur::ajouterInterne (const float* canal0, const float* canal1, int n)
{
    const float* entrees[2] = { canal0, canal1 != nullptr ? canal1 : canal0 };

    for (int i = 0; i < n; ++i)
    {
        for (int c = 0; c < canaux; ++c)
        {
            // Stage 1 keeps its own output in double; stage 2 sees it rounded to float.
            const float x1 = (float) filtrer (filtres[c][0], (double) entrees[c][i]);
            anneaux[c][(size_t) ecriture] = (float) filtrer (filtres[c][1], (double) x1);
        }

        ecriture = ecriture + 1 == R ? 0 : ecriture + 1;
        ++echantillons;

        if (echantillons >= B && (echantillons - B) % H == 0)
        {
            const int64_t debut = ((ecriture - B) % R + R) % R;
            double bloc = 0.0;

            for (int c = 0; c < canaux; ++c)
            {
                const float* a = anneaux[c].data();
                // Four partial sums: the block is long and each square is exact in double.
                double s[4] = {};
                int64_t j = 0, pos = debut;

                while (j < B)
                {
                    const int64_t run = std::min (B - j, R - pos);
                    const float* p = a + pos;
                    int64_t t = 0;

                    for (; t + 4 <= run; t += 4)
                        for (int q = 0; q < 4; ++q)
                            s[q] += (double) p[t + q] * (double) p[t + q];

                    for (; t < run; ++t)
                        s[0] += (double) p[t] * (double) p[t];

                    j += run;
                    pos = 0;
                }

                bloc += (s[0] + s[1] + s[2] + s[3]) / (double) B;
            }

            listeBlocs.push_back (bloc);
        }
    }
}

double Analyseur::gating (const std::vector<double>& blocs, double porteRelative)
{
    double somme = 0.0;
    int nombre = 0;

    for (double z : blocs)
        if (sonie (z) > -70.0)
        {
            somme += z;
            ++nombre;
        }

    if (nombre == 0)
        return -std::numeric_limits<double>::infinity();

    const double absolue = sonie (somme / nombre);
    double sommeRelative = 0.0;
    int nombreRelatif = 0;

    for (double z : blocs)
    {
        const double l = sonie (z);

        if (l > -70.0 && l > absolue + porteRelative)
        {
            sommeRelative += z;
            ++nombreRelatif;
        }
    }

    return nombreRelatif > 0 ? sonie (sommeRelative / nombreRelatif) : absolue;
}

} // namespace belvane
