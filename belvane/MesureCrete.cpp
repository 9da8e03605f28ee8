#include "MesureCrete.h"

#include "Kaiser.h"
#include "Vecteurs.h"
#include "Versions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace belvane
{

namespace
{
    using vecteurs::v8, vecteurs::i8, vecteurs::charger, vecteurs::ranger;

    // A scanned point can be this far under the peak it stands for: the scan's points are an
    // eighth of a sample from it at worst, and a tone at the Nyquist frequency loses cos (π / 8)
    // there (−0.69 dB); the scan's shorter filter loses more at the top of the band.
    constexpr float ecartBalayage = 0.85f;

    // y[i] = sum over j < taps of c[j] · h[i + j], for i < n: one phase's scanned points, 32 at a time
    // so that the sums' latencies overlap.
    constexpr int taps = 2 * MesureCrete::demiBalayage;

    BELVANE_VERSIONS
    void interpoler (const float* h, const float* c, float* y, int n) noexcept
    {
        int i = 0;

        for (; i + 32 <= n; i += 32)
        {
            v8 a0 {}, a1 {}, a2 {}, a3 {};

            for (int j = 0; j < taps; ++j)
            {
                const float* x = h + i + j;
                a0 += charger<v8> (x) * c[j];
                a1 += charger<v8> (x + 8) * c[j];
                a2 += charger<v8> (x + 16) * c[j];
                a3 += charger<v8> (x + 24) * c[j];
            }

            ranger (y + i, a0);
            ranger (y + i + 8, a1);
            ranger (y + i + 16, a2);
            ranger (y + i + 24, a3);
        }

        for (; i < n; ++i)
        {
            float a = 0.0f;

            for (int j = 0; j < taps; ++j)
                a += c[j] * h[i + j];

            y[i] = a;
        }
    }

    // The sum over j < tapsFins of c[j] · h[j], eight lanes at a time.
    BELVANE_VERSIONS
    float produit (const float* h, const float* c) noexcept
    {
        constexpr int tapsFins = 2 * MesureCrete::demiFin;
        static_assert (tapsFins % 16 == 0, "two vectors a step");
        v8 a {}, b {};

        for (int j = 0; j < tapsFins; j += 16)
        {
            a += charger<v8> (h + j) * charger<v8> (c + j);
            b += charger<v8> (h + j + 8) * charger<v8> (c + j + 8);
        }

        a += b;
        return ((a[0] + a[4]) + (a[1] + a[5])) + ((a[2] + a[6]) + (a[3] + a[7]));
    }

    // m[i] = the largest magnitude of a[i], b[i], c[i], d[i].
    BELVANE_VERSIONS
    void plusGrands (const float* a, const float* b, const float* c, const float* d, float* m, int n) noexcept
    {
        const auto magnitude = [] (v8 x) { return (v8) ((i8) x & 0x7fffffff); };
        const auto plusGrand = [] (v8 x, v8 y) { return x > y ? x : y; };
        int i = 0;

        for (; i + 8 <= n; i += 8)
            ranger (m + i, plusGrand (plusGrand (magnitude (charger<v8> (a + i)), magnitude (charger<v8> (b + i))),
                                      plusGrand (magnitude (charger<v8> (c + i)), magnitude (charger<v8> (d + i)))));

        for (; i < n; ++i)
            m[i] = std::max (std::max (std::abs (a[i]), std::abs (b[i])), std::max (std::abs (c[i]), std::abs (d[i])));
    }

    // Kaiser-windowed sincs of `demi` samples on each side, one row a phase p / 16 for each p of
    // `phases`, oldest sample first, each of unit gain at 0 Hz.
    std::vector<float> noyaux (int demi, double beta, std::initializer_list<int> phases)
    {
        const int taps = 2 * demi;
        const double i0Beta = kaiser::besselI0 (beta);
        std::vector<float> lignes;

        for (const int p : phases)
        {
            // The point at p / 16 after sample demi − 1 of the window.
            std::vector<double> c ((size_t) taps);
            double somme = 0.0;

            for (int j = 0; j < taps; ++j)
            {
                c[(size_t) j] = kaiser::point ((double) p / MesureCrete::facteur + (demi - 1) - j, demi, 1.0, beta, i0Beta);
                somme += c[(size_t) j];
            }

            for (const double v : c)
                lignes.push_back ((float) (v / somme));
        }

        return lignes;
    }
}

void MesureCrete::preparer (int canaux)
{
    nombreCanaux = std::clamp (canaux, 1, 2);

    noyauxBalayage = noyaux (demiBalayage, 6.76, { 4, 8, 12 });
    noyauxFins = noyaux (demiFin, 12.0, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 });

    for (auto& h : historiques)
        h.assign ((size_t) (historique + morceau), 0.0f);

    balayage.assign ((size_t) (phasesBalayees * morceau), 0.0f);
    bordPrecedent.assign ((size_t) nombreCanaux, 0.0f);
    pics.assign ((size_t) nombreCanaux, 0.0f);
    recus = 0;
    longueur = -1;
    pic = 0.0f;
    positionPic = 0.0;
}

float MesureCrete::point (const float* h, int phase) const noexcept
{
    if (phase == 0)
        return h[demiFin - 1];

    return produit (h, noyauxFins.data() + (phase - 1) * tapsFins);
}

float MesureCrete::affiner (const float* h, int i, int q, double& ou) const noexcept
{
    // Points q − 3 … q + 3; those before the sample belong to the one before it, whose window
    // starts a sample earlier.
    float v[7];
    for (int k = 0; k < 7; ++k)
    {
        const int r = q - 3 + k;
        v[k] = std::abs (r < 0 ? point (h + i + 1, r + facteur) : point (h + i + 2, r));
    }

    const int m = (int) (std::max_element (v, v + 7) - v);
    double decalage = 0.0, hauteur = v[m];

    if (m > 0 && m < 6)
    {
        const double a = v[m - 1], b = v[m], c = v[m + 1], courbure = a - 2.0 * b + c;

        if (courbure < 0.0)
        {
            decalage = std::clamp (0.5 * (a - c) / courbure, -0.5, 0.5);
            hauteur = std::max (b, b - 0.25 * (a - c) * decalage);
        }
    }

    ou = (q - 3 + m + decalage) / facteur;
    return (float) hauteur;
}

size_t MesureCrete::pas (int64_t echantillon) const noexcept
{
    // The silence around the stream belongs to its first and last spans.
    double ou = (double) std::max<int64_t> (0, echantillon);
    if (longueur > 0)
        ou = std::min (ou, (double) (longueur - 1));
    return (size_t) std::floor (ou / pasSuivi);
}

float MesureCrete::seuil (int canal, int64_t echantillon) const noexcept
{
    float s = pics[(size_t) canal];

    if (pasSuivi > 0.0)
    {
        const auto k = pas (echantillon);
        s = std::min (s, k < parPas.size() ? parPas[k] : 0.0f);
    }

    return s * ecartBalayage;
}

int64_t MesureCrete::finDuPas (int64_t echantillon) const noexcept
{
    if (pasSuivi <= 0.0)
        return INT64_MAX;

    const double k = std::floor ((double) std::max<int64_t> (0, echantillon) / pasSuivi);
    if (longueur > 0 && (k + 1.0) * pasSuivi >= (double) longueur)
        return INT64_MAX;   // the last span holds the silence after the end
    return std::max (echantillon + 1, (int64_t) std::ceil ((k + 1.0) * pasSuivi));
}

void MesureCrete::compter (int canal, float m, double position)
{
    auto& p = pics[(size_t) canal];
    p = std::max (p, m);

    if (m > pic)
    {
        pic = m;
        positionPic = position;
    }

    if (pasSuivi > 0.0)
    {
        const auto k = pas ((int64_t) std::floor (position));
        if (parPas.size() <= k)
            parPas.resize (k + 1, 0.0f);
        parPas[k] = std::max (parPas[k], m);
    }
}

void MesureCrete::mesurer (int n)
{
    // Point i of a piece lies after sample recus − demiFin + i: at h + i + demiFin + 1, its fine
    // window starting at h + i + 2, its scan's window where it is as wide on both sides.
    constexpr int debutBalayage = 2 + demiFin - demiBalayage;

    for (int c = 0; c < nombreCanaux; ++c)
    {
        const float* h = historiques[c].data();
        float* lignes[phasesBalayees] = {};

        for (int p = 1; p < phasesBalayees; ++p)
        {
            lignes[p] = balayage.data() + p * morceau;
            interpoler (h + debutBalayage, noyauxBalayage.data() + (p - 1) * tapsBalayage, lignes[p], n);
        }

        // Each sample's highest scanned point: most are under what they must beat.
        float* plusHauts = balayage.data();
        plusGrands (h + demiFin + 1, lignes[1], lignes[2], lignes[3], plusHauts, n);

        for (int i = 0; i < n;)
        {
            // A run of samples in one span (all of them without spans): one value to beat.
            const int64_t premier = recus - demiFin + i;
            const int64_t suivant = finDuPas (premier);
            const int fin = suivant == INT64_MAX || suivant - premier >= n - i ? n : i + (int) (suivant - premier);
            float aBattre = seuil (c, premier);

            for (; i < fin; ++i)
            {
                if (plusHauts[i] <= aBattre)
                    continue;

                const int64_t echantillon = recus - demiFin + i;
                float v[phasesBalayees + 2];   // the last point before, the sample and its points, the next sample
                v[0] = i > 0 ? std::abs (lignes[phasesBalayees - 1][i - 1]) : bordPrecedent[(size_t) c];
                v[1] = std::abs (h[i + demiFin + 1]);
                for (int p = 1; p < phasesBalayees; ++p)
                    v[p + 1] = std::abs (lignes[p][i]);
                v[phasesBalayees + 1] = std::abs (h[i + demiFin + 2]);

                // A local maximum of the scan that could beat what it must: the peak lies near it,
                // and is counted as the finer points find it (the scan's filter is the rougher).
                for (int p = 0; p < phasesBalayees; ++p)
                    if (v[p + 1] > aBattre && v[p + 1] >= v[p] && v[p + 1] >= v[p + 2])
                    {
                        double decalage = 0.0;
                        const float m = affiner (h, i, p * pasBalayage, decalage);
                        compter (c, m, (double) echantillon + decalage);
                    }

                aBattre = seuil (c, echantillon);
            }
        }

        bordPrecedent[(size_t) c] = n > 0 ? std::abs (lignes[phasesBalayees - 1][n - 1]) : bordPrecedent[(size_t) c];
        std::memmove (historiques[c].data(), historiques[c].data() + n, sizeof (float) * (size_t) historique);
    }

    recus += n;
}

void MesureCrete::suivrePas (double pas)
{
    pasSuivi = pas;
    parPas.clear();
}

void MesureCrete::ajouter (const float* const* canaux, int n)
{
    for (int fait = 0; fait < n; fait += morceau)
    {
        const int m = std::min (morceau, n - fait);

        for (int c = 0; c < nombreCanaux; ++c)
            std::memcpy (historiques[c].data() + historique, canaux[c] + fait, sizeof (float) * (size_t) m);

        mesurer (m);
    }
}

void MesureCrete::finir()
{
    longueur = recus;

    // Silence after the end, until the last sample is out of every window: the reconstruction
    // rings on there, and a player plays it.
    for (int c = 0; c < nombreCanaux; ++c)
        std::fill_n (historiques[c].data() + historique, historique, 0.0f);

    mesurer (historique);

    if (pasSuivi > 0.0 && longueur > 0)
        parPas.resize (pas (longueur - 1) + 1, 0.0f);
    positionPic = std::clamp (positionPic, 0.0, (double) std::max<int64_t> (0, longueur - 1));
}

} // namespace belvane
