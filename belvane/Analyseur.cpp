#include "Analyseur.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <system_error>
#include <limits>
#include <numeric>

namespace belvane
{

namespace
{
    double sonie (double carreMoyen) { return 10.0 * std::log10 (std::max (carreMoyen, 1.0e-20)) - 0.691; }
}

void Analyseur::ponderationK (double frequence, Biquad& etage1, Biquad& etage2)
{
    if (std::abs (frequence - 48000.0) < 0.5)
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
        double K = std::tan (5284.078578647628 / frequence);
        const double Q1 = 0.7071752369554196, Vh = 1.5848647011308556, Vb = 1.2587209302325617;
        double a0 = 1.0 + K / Q1 + K * K;
        etage1.b0 = (Vh + Vb * K / Q1 + K * K) / a0;
        etage1.b1 = 2.0 * (K * K - Vh) / a0;
        etage1.b2 = (Vh - Vb * K / Q1 + K * K) / a0;
        etage1.a1 = 2.0 * (K * K - 1.0) / a0;
        etage1.a2 = (1.0 - K / Q1 + K * K) / a0;

        K = std::tan (119.8061151453059 / frequence);
        const double Q2 = 0.5003270373238773;
        a0 = 1.0 + K / Q2 + K * K;
        etage2.b0 = 1.0;
        etage2.b1 = -2.0;
        etage2.b2 = 1.0;
        etage2.a1 = 2.0 * (K * K - 1.0) / a0;
        etage2.a2 = (1.0 - K / Q2 + K * K) / a0;
    }
}

// The analysis rate: 48 kHz times the power of two nearest the input's rate (12 to 192 kHz),
// reached through the resampler where the ratio is a fraction it takes; else the input's rate.
void Analyseur::choisirFrequenceDAnalyse()
{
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
                re.preparer ((int) L, (int) M);

            reechantillonnage = true;
            r = fa;
        }
    }
}

void Analyseur::preparer (double frequence, int nombreCanaux)
{
    frequenceEntree = frequence > 0.0 ? frequence : 48000.0;
    canaux = nombreCanaux < 2 ? 1 : 2;
    choisirFrequenceDAnalyse();

    Biquad etage1, etage2;
    ponderationK (r, etage1, etage2);

    for (auto& f : filtres)
    {
        f[0] = etage1;
        f[1] = etage2;
    }

    // At least one sample each: a rate of a few hertz must not make the hop zero.
    B = std::max<int64_t> (1, (int64_t) std::floor (400.0 * r / 1000.0 + 0.5));
    H = std::max<int64_t> (1, (int64_t) std::floor (0.25 * (double) B + 0.5));
    R = std::max<int64_t> (B, (int64_t) std::floor (3000.0 * r / 1000.0 + 0.5));

    for (auto& a : anneaux)
        a.assign ((size_t) R, 0.0f);

    ecriture = 0;
    listeBlocs.clear();
    listeBlocs.reserve (40000);
    avantBloc = B;
    T = std::max<int64_t> (1, (int64_t) std::floor (r / 100.0 + 0.5));
    avantTranche = T;

    // A piece's weighted samples and the block that ends last in it fit in the ring.
    const double versEntree = reechantillonnage ? (double) reechantillonneurs[0].facteurBas() / reechantillonneurs[0].facteurHaut() : 1.0;
    morceauMax = (int) std::clamp ((double) (R - B - 2) * versEntree, 1.0, 1.0e6);
}

void Analyseur::ajouter (const float* canal0, const float* canal1, int n)
{
    const float* entrees[2] = { canal0, canal1 != nullptr ? canal1 : canal0 };

    // In pieces the rings hold whole: each channel is weighted over the piece, on a thread of
    // its own when there is enough to do, and the blocks that end in it are taken afterwards.
    for (int fait = 0; fait < n; fait += morceauMax)
    {
        const int m = std::min (morceauMax, n - fait);
        int ponderes = 0;
        const auto canal = [&] (int c)
        {
            const int k = ponderer (c, entrees[c] + fait, m);

            if (c == 0)
                ponderes = k;
        };

        if (canaux == 2 && m >= 4096)
        {
            std::future<void> second;

            try
            {
                second = std::async (std::launch::async, canal, 1);
            }
            catch (const std::system_error&)
            {
                canal (1);
            }

            canal (0);

            if (second.valid())
                second.get();
        }
        else
        {
            for (int c = 0; c < canaux; ++c)
                canal (c);
        }

        avancer (ponderes);
    }
}

void Analyseur::avancer (int n)
{
    for (int i = 0; i < n;)
    {
        // Up to the end of the next block or slice, or of what was weighted.
        const int run = (int) std::min ({ (int64_t) (n - i), avantBloc, surTranche ? avantTranche : avantBloc });
        ecriture = (ecriture + run) % R;
        avantBloc -= run;
        i += run;

        if (avantBloc == 0)
        {
            avantBloc = H;
            listeBlocs.push_back (carreMoyen (B));
        }

        if (surTranche && (avantTranche -= run) == 0)
        {
            avantTranche = T;
            surTranche (carreMoyen (T));
        }
    }
}

int Analyseur::ponderer (int c, const float* entree, int n)
{
    const float* x = entree;

    if (reechantillonnage)
    {
        reechantillonnes[c].clear();
        reechantillonneurs[c].traiter (entree, n, reechantillonnes[c]);
        x = reechantillonnes[c].data();
        n = (int) reechantillonnes[c].size();
    }

    // The filters' state in locals: through memory, every sample would wait for the last one's
    // store.
    Biquad etage1 = filtres[c][0], etage2 = filtres[c][1];
    float* anneau = anneaux[c].data();
    int64_t position = ecriture;

    for (int i = 0; i < n; ++i)
    {
        // Stage 1 keeps its own output in double; stage 2 sees it rounded to float.
        const float x1 = (float) etage1.filtrer ((double) x[i]);
        anneau[position] = (float) etage2.filtrer ((double) x1);
        position = position + 1 == R ? 0 : position + 1;
    }

    filtres[c][0] = etage1;
    filtres[c][1] = etage2;
    return n;
}

double Analyseur::carreMoyen (int64_t longueur) const noexcept
{
    const int64_t debut = ((ecriture - longueur) % R + R) % R;
    double bloc = 0.0;

    for (int c = 0; c < canaux; ++c)
    {
        const float* a = anneaux[c].data();
        // Four partial sums: the block is long and each square is exact in double.
        double s[4] = {};
        int64_t j = 0, pos = debut;

        while (j < longueur)
        {
            const int64_t run = std::min (longueur - j, R - pos);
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

        bloc += (s[0] + s[1] + s[2] + s[3]) / (double) longueur;
    }

    return bloc;
}

std::optional<double> Analyseur::moyenneAuDessusDuSeuil (const std::vector<double>& carresMoyens)
{
    double somme = 0.0;
    int nombre = 0;

    for (double z : carresMoyens)
        if (sonie (z) > -70.0)
        {
            somme += z;
            ++nombre;
        }

    if (nombre == 0)
        return std::nullopt;
    return somme / nombre;
}

double Analyseur::lufs (double carreMoyen) noexcept
{
    return sonie (carreMoyen);
}

double Analyseur::gating (const std::vector<double>& blocs, double porteRelative)
{
    const auto moyenne = moyenneAuDessusDuSeuil (blocs);

    if (! moyenne.has_value())
        return -std::numeric_limits<double>::infinity();

    const double absolue = sonie (*moyenne);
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
