#include "Sonometre.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace belvane
{

namespace
{
    constexpr float rien = std::numeric_limits<float>::quiet_NaN();
}

Sonometre::Sonometre()
    : momentanee (rien), courtTerme (rien), integree (rien), plage (rien), courtTermeMax (rien)
{
    integration.vider();
    plageCourte.vider();
}

void Sonometre::preparer (double frequence)
{
    const double f = frequence > 0.0 ? frequence : 48000.0;

    for (auto& canal : ponderation.etages)
        Analyseur::ponderationK (f, canal[0], canal[1]);

    longueurBloc = std::max<int64_t> (1, std::llround (f / 10.0));
    ponderation.somme = 0.0;
    ponderation.reste = longueurBloc;
    preparations.fetch_add (1, std::memory_order_release);
}

void Sonometre::recommencer()
{
    derniers.fill (0.0);
    blocs = blocsDepuisRemise = 0;
    integration.vider();
    plageCourte.vider();
    for (auto* a : { &momentanee, &courtTerme, &integree, &plage, &courtTermeMax })
        a->store (rien);
    nouveaux = false;
}

void Sonometre::ecrire (const float* const* canaux, int nombreCanaux, int n) noexcept
{
    const int c = std::clamp (nombreCanaux, 1, 2);

    // The state in locals: through memory, every sample would wait for the last one's store.
    Analyseur::Biquad e[2][2] = { { ponderation.etages[0][0], ponderation.etages[0][1] },
                                  { ponderation.etages[1][0], ponderation.etages[1][1] } };
    double somme = ponderation.somme;
    int64_t reste = ponderation.reste;

    for (int i = 0; i < n; ++i)
    {
        for (int k = 0; k < c; ++k)
        {
            const double y = e[k][1].filtrer (e[k][0].filtrer ((double) canaux[k][i]));
            somme += y * y;
        }

        if (--reste == 0)
        {
            // A full ring drops the block: the audio thread never waits for the reader. So does
            // a sample from a host that is not a number, which also restarts the filters.
            const uint32_t w = ecrits.load (std::memory_order_relaxed);

            if (! std::isfinite (somme))
            {
                for (auto& canal : e)
                    for (auto& f : canal)
                        f.x1 = f.x2 = f.y1 = f.y2 = 0.0;
            }
            else if (w - lus.load (std::memory_order_acquire) < (uint32_t) capaciteAnneau)
            {
                anneau[w % capaciteAnneau] = { somme / (double) longueurBloc, preparations.load (std::memory_order_relaxed) };
                ecrits.store (w + 1, std::memory_order_release);
            }

            somme = 0.0;
            reste = longueurBloc;
        }
    }

    // Denormals would slow the filters down in silence.
    for (auto& canal : e)
        for (auto& f : canal)
            for (double* v : { &f.x1, &f.x2, &f.y1, &f.y2 })
                if (std::abs (*v) < 1.0e-30)
                    *v = 0.0;

    for (int k = 0; k < 2; ++k)
        for (int s = 0; s < 2; ++s)
            ponderation.etages[k][s] = e[k][s];
    ponderation.somme = somme;
    ponderation.reste = reste;
}

void Sonometre::Histogramme::vider()
{
    energies.assign ((size_t) cases, 0.0);
    nombres.assign ((size_t) cases, 0);
}

void Sonometre::Histogramme::ajouter (double carreMoyen)
{
    const double l = Analyseur::lufs (carreMoyen);

    if (! (l > bas) || ! std::isfinite (l))
        return;

    const int i = std::min (cases - 1, (int) ((l - bas) / pas));
    energies[(size_t) i] += carreMoyen;
    ++nombres[(size_t) i];
}

double Sonometre::Histogramme::moyenneAuDessus (double porteRelative, int* premiereCase) const
{
    double somme = 0.0;
    int64_t nombre = 0;

    for (int i = 0; i < cases; ++i)
    {
        somme += energies[(size_t) i];
        nombre += nombres[(size_t) i];
    }

    if (nombre == 0)
        return std::numeric_limits<double>::quiet_NaN();

    // The bins whose values lie above the gate: the bin holding it is cut at its lower edge.
    const double porte = Analyseur::lufs (somme / (double) nombre) + porteRelative;
    const int debut = std::clamp ((int) std::ceil ((porte - bas) / pas), 0, cases);
    somme = 0.0;
    nombre = 0;

    for (int i = debut; i < cases; ++i)
    {
        somme += energies[(size_t) i];
        nombre += nombres[(size_t) i];
    }

    if (premiereCase != nullptr)
        *premiereCase = debut;

    return nombre > 0 ? somme / (double) nombre : std::numeric_limits<double>::quiet_NaN();
}

double Sonometre::moyenneDesDerniers (int nombre) const noexcept
{
    double somme = 0.0;

    for (int64_t k = blocs - nombre; k < blocs; ++k)
        somme += derniers[(size_t) (k % (int64_t) derniers.size())];

    return somme / nombre;
}

void Sonometre::prendre (double carreMoyen)
{
    derniers[(size_t) (blocs % (int64_t) derniers.size())] = carreMoyen;
    ++blocs;
    ++blocsDepuisRemise;
    nouveaux = true;

    // BS.1770's gating blocks are the 400 ms windows every 100 ms; the range's values, the 3 s
    // windows every 100 ms.
    if (blocs >= 4)
    {
        const double m = moyenneDesDerniers (4);
        momentanee.store ((float) Analyseur::lufs (m));

        if (blocsDepuisRemise >= 4)
            integration.ajouter (m);
    }

    if (blocs >= 30)
    {
        const double s = moyenneDesDerniers (30);
        courtTerme.store ((float) Analyseur::lufs (s));

        if (blocsDepuisRemise >= 30)
        {
            plageCourte.ajouter (s);

            if (const float max = courtTermeMax.load (std::memory_order_relaxed); ! (max >= (float) Analyseur::lufs (s)))
                courtTermeMax.store ((float) Analyseur::lufs (s));
        }
    }
}

void Sonometre::avancer()
{
    const uint32_t preparation = preparations.load (std::memory_order_acquire);

    if (preparation != preparationLue)
    {
        preparationLue = preparation;
        recommencer();
    }

    if (const auto demandees = remisesDemandees.load (std::memory_order_acquire); demandees != remisesFaites)
    {
        remisesFaites = demandees;
        blocsDepuisRemise = 0;
        integration.vider();
        plageCourte.vider();
        courtTermeMax.store (rien);
        nouveaux = true;
    }

    const uint32_t w = ecrits.load (std::memory_order_acquire);
    uint32_t r = lus.load (std::memory_order_relaxed);

    for (; r != w; ++r)
        if (const auto& b = anneau[r % capaciteAnneau]; b.preparation == preparation)
            prendre (b.carreMoyen);

    lus.store (r, std::memory_order_release);

    if (nouveaux)
        publier();
    nouveaux = false;
}

void Sonometre::publier()
{
    const double i = integration.moyenneAuDessus (-10.0);
    integree.store (std::isnan (i) ? rien : (float) Analyseur::lufs (i));

    // The range: the 10th and 95th percentiles of the short-term values above its gate.
    int debut = 0;

    if (std::isnan (plageCourte.moyenneAuDessus (-20.0, &debut)))
    {
        plage.store (rien);
        return;
    }

    int64_t total = 0;
    for (int k = debut; k < Histogramme::cases; ++k)
        total += plageCourte.nombres[(size_t) k];

    const auto centile = [&] (double p)
    {
        const int64_t rang = (int64_t) ((double) (total - 1) * p + 0.5);
        int64_t vus = 0;
        for (int k = debut; k < Histogramme::cases; ++k)
            if ((vus += plageCourte.nombres[(size_t) k]) > rang)
                return Histogramme::bas + (k + 0.5) * Histogramme::pas;
        return Histogramme::bas + Histogramme::cases * Histogramme::pas;
    };

    plage.store ((float) (centile (0.95) - centile (0.10)));
}

Sonometre::Lecture Sonometre::lecture() const noexcept
{
    return { momentanee.load (std::memory_order_relaxed), courtTerme.load (std::memory_order_relaxed),
             integree.load (std::memory_order_relaxed), plage.load (std::memory_order_relaxed),
             courtTermeMax.load (std::memory_order_relaxed) };
}

} // namespace belvane
