#include "Reechantillonneur.h"

#include "Kaiser.h"
#include "Vecteurs.h"
#include "Versions.h"

#include <algorithm>
#include <cmath>

namespace belvane
{

namespace
{
    // Eight outputs at a time, each one 64-term sum in double taken in order of k.
    void sommesParLots (const double* coefficients, const double* lineaire, const int* fins, const int* phases,
                        int nombre, float* sortie) noexcept
    {
        constexpr int lot = 8;
        constexpr int taps = Reechantillonneur::tapsParPhase;
        int o = 0;

        for (; o + lot <= nombre; o += lot)
        {
            const double* c[lot];
            const double* w[lot];
            double y[lot] = {};

            for (int l = 0; l < lot; ++l)
            {
                c[l] = coefficients + phases[o + l] * taps;
                w[l] = lineaire + fins[o + l];
            }

            for (int k = 0; k < taps; ++k)
                for (int l = 0; l < lot; ++l)
                    y[l] += c[l][k] * w[l][k];

            for (int l = 0; l < lot; ++l)
                sortie[o + l] = (float) y[l];
        }

        for (; o < nombre; ++o)
        {
            const double* c = coefficients + phases[o] * taps;
            const double* w = lineaire + fins[o];
            double y = 0.0;

            for (int k = 0; k < taps; ++k)
                y += c[k] * w[k];

            sortie[o] = (float) y;
        }
    }

    using vecteurs::v4d, vecteurs::v4l, vecteurs::charger;

    // Four consecutive outputs in the lanes of one vector. Lane l's window starts at w + l, or
    // at d + l where `masque` is set: within four outputs, the windows' steps differ from one
    // input for at most one other value.
    struct Lot
    {
        const double* w;
        const double* d;
        const double* c;   // the lanes' coefficients, tap by tap
        v4l masque;
        float* sortie;
    };

    template <int nombre>
    inline __attribute__ ((always_inline)) void ecrire (const Lot* lots, const v4d* y) noexcept
    {
        for (int q = 0; q < nombre; ++q)
            for (int l = 0; l < 4; ++l)
                lots[q].sortie[l] = (float) y[q][l];
    }
}

// Each output's sum still runs tap by tap from tap 0 in double, as the plain definition, so
// the floats are the same to the bit; several lots in flight hide the additions' latency.
BELVANE_VERSIONS
static void huitLotsSimples (const Lot* lots) noexcept
{
    v4d y[8] = {};

    for (int k = 0; k < Reechantillonneur::tapsParPhase; ++k)
        for (int q = 0; q < 8; ++q)
            y[q] += charger<v4d> (lots[q].c + 4 * k) * charger<v4d> (lots[q].w + k);

    ecrire<8> (lots, y);
}

BELVANE_VERSIONS
static void quatreLotsDecales (const Lot* lots) noexcept
{
    v4d y[4] = {};

    for (int k = 0; k < Reechantillonneur::tapsParPhase; ++k)
        for (int q = 0; q < 4; ++q)
        {
            const v4d w = lots[q].masque ? charger<v4d> (lots[q].d + k) : charger<v4d> (lots[q].w + k);
            y[q] += charger<v4d> (lots[q].c + 4 * k) * w;
        }

    ecrire<4> (lots, y);
}

void Reechantillonneur::preparer (int haut, int bas)
{
    L = haut;
    M = bas;

    constexpr double beta = 7.85726;   // Kaiser's formula for 80 dB of stop-band attenuation
    const double i0Beta = kaiser::besselI0 (beta);
    const int longueur = tapsParPhase * L + 1;
    const int centre = 32 * L;
    const double coupure = std::min ((double) L / M, 1.0);   // of the lower Nyquist frequency

    // One sinc at the high rate, 32 input samples on each side; each phase normalised below.
    std::vector<double> prototype ((size_t) longueur);
    for (int i = 0; i < longueur; ++i)
        prototype[(size_t) i] = kaiser::point ((double) (i - centre) / L, tapsParPhase / 2, coupure, beta, i0Beta);

    coefficients.assign ((size_t) (L * tapsParPhase), 0.0f);

    for (int j = 0; j < L; ++j)
    {
        double somme = 0.0;

        for (int k = 0; k < tapsParPhase; ++k)
            somme += prototype[(size_t) (j + L * k)];

        for (int k = 0; k < tapsParPhase; ++k)
            coefficients[(size_t) (j * tapsParPhase + k)] = (float) (prototype[(size_t) (j + L * (tapsParPhase - 1 - k))] / somme);
    }

    coefficientsDoubles.assign (coefficients.begin(), coefficients.end());

    // For four outputs from output n on, their 64 taps in lanes, tap-major, at n mod L: a lot's
    // coefficients are read in one sequential run.
    coefficientsParLot.assign ((size_t) (L * tapsParPhase * 4), 0.0);

    for (int n = 0; n < L; ++n)
        for (int k = 0; k < tapsParPhase; ++k)
            for (int l = 0; l < 4; ++l)
                coefficientsParLot[(size_t) ((n * tapsParPhase + k) * 4 + l)]
                    = coefficientsDoubles[(size_t) ((n + l) % L * M % L * tapsParPhase + k)];

    historique.assign (2 * tapsParPhase, 0.0f);
    position = 0;
    consommes = 0;
    produits = 0;
}

void Reechantillonneur::traiter (const float* entree, int n, std::vector<float>& sortie)
{
    if (n <= 0)
        return;

    // The window of input i is lineaire[i .. i + 63], oldest first.
    lineaire.resize ((size_t) (tapsParPhase - 1 + n));
    for (int t = 0; t < tapsParPhase - 1; ++t)
        lineaire[(size_t) t] = historique[(size_t) (position + 1 + t)];
    for (int i = 0; i < n; ++i)
        lineaire[(size_t) (tapsParPhase - 1 + i)] = entree[i];

    // Which outputs become computable, and when: output n waits for input floor(n·M/L) + 32,
    // and uses phase n·M mod L. Quotient and remainder advance by M with each output.
    // Outputs n with floor(n·M/L) <= D, D being the newest input index minus 32: n·M < (D + 1)·L.
    const int64_t D = consommes + n - 1 - 32;
    const int64_t possibles = D < 0 ? 0 : ((D + 1) * L + M - 1) / M;
    const int nouveaux = (int) std::max<int64_t> (0, possibles - produits);
    finFenetre.resize ((size_t) nouveaux);
    phases.resize ((size_t) nouveaux);

    int64_t quotient = (produits * M) / L;
    int reste = (int) ((produits * M) % L);

    for (int o = 0; o < nouveaux; ++o)
    {
        finFenetre[(size_t) o] = (int) (quotient + 32 - consommes);
        phases[(size_t) o] = reste;
        reste += M;

        while (reste >= L)
        {
            reste -= L;
            ++quotient;
        }
    }

    produits += nouveaux;

    const size_t premier = sortie.size();
    sortie.resize (premier + (size_t) nouveaux);
    sommer (nouveaux, produits - nouveaux, sortie.data() + premier);

    // The history keeps the last 64 samples, each written twice.
    for (int i = std::max (0, n - tapsParPhase); i < n; ++i)
    {
        historique[(size_t) position] = entree[i];
        historique[(size_t) (position + tapsParPhase)] = entree[i];
        position = position + 1 == tapsParPhase ? 0 : position + 1;
    }

    consommes += n;
}

void Reechantillonneur::sommer (int nombre, int64_t premiereSortie, float* sortie) const noexcept
{
    const int* fins = finFenetre.data();
    const int taille = (int) lineaire.size();
    const int colonne = (int) (premiereSortie % L);

    // Sums of one lot the plain way, for lots no vector kernel takes.
    const auto unParUn = [&] (int o, int n)
    {
        sommesParLots (coefficientsDoubles.data(), lineaire.data(), fins + o, phases.data() + o, n, sortie + o);
    };

    Lot simples[8], decales[4];
    int nombreSimples = 0, nombreDecales = 0;
    int o = 0;

    for (; o + 4 <= nombre; o += 4)
    {
        const int* f = fins + o;
        int ecart = 0;
        v4l masque {};
        bool vectoriel = true;

        for (int l = 1; l < 4; ++l)
        {
            const int e = f[l] - f[0] - l;

            if (e != 0 && ecart != 0 && e != ecart)
                vectoriel = false;
            else if (e != 0)
            {
                ecart = e;
                masque[l] = -1;
            }
        }

        // Every lane's loads stay inside the window array.
        if (! vectoriel || f[0] + std::min (ecart, 0) < 0 || f[0] + 3 + std::max (ecart, 0) + tapsParPhase > taille)
        {
            unParUn (o, 4);
            continue;
        }

        const Lot lot { lineaire.data() + f[0], lineaire.data() + f[0] + ecart,
                        coefficientsParLot.data() + (size_t) ((colonne + o) % L * tapsParPhase * 4), masque, sortie + o };

        if (ecart == 0)
        {
            simples[nombreSimples++] = lot;

            if (nombreSimples == 8)
            {
                huitLotsSimples (simples);
                nombreSimples = 0;
            }
        }
        else
        {
            decales[nombreDecales++] = lot;

            if (nombreDecales == 4)
            {
                quatreLotsDecales (decales);
                nombreDecales = 0;
            }
        }
    }

    // What no full kernel took.
    for (int q = 0; q < nombreSimples; ++q)
        unParUn ((int) (simples[q].sortie - sortie), 4);

    for (int q = 0; q < nombreDecales; ++q)
        unParUn ((int) (decales[q].sortie - sortie), 4);

    unParUn (o, nombre - o);
}

} // namespace belvane
