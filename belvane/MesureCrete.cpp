#include "MesureCrete.h"

#include "Kaiser.h"
#include "Vecteurs.h"
#include "Versions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace belvane
{

namespace
{
    using vecteurs::v8, vecteurs::charger, vecteurs::ranger;
    constexpr int taps = 2 * MesureCrete::demiLargeur;

    // y[i] = sum over j < taps of c[j] · h[i + j], for i < n: one phase's points, 32 at a time
    // so that the sums' latencies overlap.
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

    float plusGrand (const float* x, int n) noexcept
    {
        float m = 0.0f;
        for (int i = 0; i < n; ++i)
            m = std::max (m, std::abs (x[i]));
        return m;
    }
}

void MesureCrete::preparer (int canaux)
{
    nombreCanaux = std::clamp (canaux, 1, 2);

    // Kaiser's formula for about 70 dB: the images of a tone at 0.45 times the rate stay 70 dB
    // under it.
    const double beta = 6.76;
    const double i0Beta = kaiser::besselI0 (beta);
    const double pi = 3.14159265358979323846;
    noyaux.assign ((size_t) ((facteur - 1) * taps), 0.0f);

    for (int p = 1; p < facteur; ++p)
    {
        // The point at p / facteur after sample K − 1 of the window.
        std::vector<double> c ((size_t) taps);
        double somme = 0.0;

        for (int j = 0; j < taps; ++j)
        {
            const double u = (double) p / facteur + (demiLargeur - 1) - j;   // distance to the point
            const double r = u / demiLargeur;
            const double fenetre = std::abs (r) < 1.0 ? kaiser::besselI0 (beta * std::sqrt (1.0 - r * r)) / i0Beta : 0.0;
            c[(size_t) j] = std::sin (pi * u) / (pi * u) * fenetre;
            somme += c[(size_t) j];
        }

        // Unit gain at 0 Hz for every phase.
        for (int j = 0; j < taps; ++j)
            noyaux[(size_t) ((p - 1) * taps + j)] = (float) (c[(size_t) j] / somme);
    }

    for (auto& h : historiques)
        h.assign ((size_t) (taps - 1 + morceau), 0.0f);

    interpoles.assign ((size_t) morceau, 0.0f);
    pics.assign ((size_t) nombreCanaux, 0.0f);
    recus = 0;
    pic = 0.0f;
    positionPic = 0.0;
}

void MesureCrete::mesurer (int n)
{
    for (int c = 0; c < nombreCanaux; ++c)
    {
        float* h = historiques[c].data();

        // The samples themselves, then the points between them.
        for (int p = 0; p < facteur; ++p)
        {
            const float* y = h + (taps - 1) - demiLargeur;   // sample a of point i is input i − demiLargeur

            if (p > 0)
            {
                interpoler (h, noyaux.data() + (p - 1) * taps, interpoles.data(), n);
                y = interpoles.data();
            }

            const float m = pasSuivi > 0.0 ? plusGrandParPas (y, n, recus - demiLargeur) : plusGrand (y, n);
            pics[(size_t) c] = std::max (pics[(size_t) c], m);

            // Where, only for a new highest: rare once the first seconds are through.
            if (m > pic)
            {
                pic = m;
                const int i = (int) (std::find_if (y, y + n, [m] (float v) { return std::abs (v) == m; }) - y);
                positionPic = (double) (recus + i - demiLargeur) + (double) p / facteur;
            }
        }

        std::memmove (h, h + n, sizeof (float) * (size_t) (taps - 1));
    }

    recus += n;
}

void MesureCrete::suivrePas (double pas)
{
    pasSuivi = pas;
    parPas.clear();
}

float MesureCrete::plusGrandParPas (const float* y, int n, int64_t premier)
{
    float m = 0.0f;

    // Points before the stream's start are the history's silence.
    for (int i = (int) std::clamp<int64_t> (-premier, 0, n); i < n;)
    {
        const auto k = (size_t) std::floor ((double) (premier + i) / pasSuivi);
        const int fin = (int) std::clamp<int64_t> ((int64_t) std::ceil ((double) (k + 1) * pasSuivi) - premier, i + 1, n);
        const float pic = plusGrand (y + i, fin - i);

        if (parPas.size() <= k)
            parPas.resize (k + 1, 0.0f);
        parPas[k] = std::max (parPas[k], pic);
        m = std::max (m, pic);
        i = fin;
    }

    return m;
}

void MesureCrete::ajouter (const float* const* canaux, int n)
{
    for (int fait = 0; fait < n; fait += morceau)
    {
        const int m = std::min (morceau, n - fait);

        for (int c = 0; c < nombreCanaux; ++c)
            std::memcpy (historiques[c].data() + taps - 1, canaux[c] + fait, sizeof (float) * (size_t) m);

        mesurer (m);
    }
}

void MesureCrete::finir()
{
    const int64_t longueur = recus;

    for (int c = 0; c < nombreCanaux; ++c)
        std::fill_n (historiques[c].data() + taps - 1, demiLargeur, 0.0f);

    mesurer (demiLargeur);
    positionPic = std::clamp (positionPic, 0.0, (double) std::max<int64_t> (0, longueur - 1));
}

} // namespace belvane
