#include "Sonometre.h"

#include "Vecteurs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace belvane
{

namespace
{
    constexpr float rien = std::numeric_limits<float>::quiet_NaN();

    // Two seconds of frames, a power of two so that positions wrap with a mask; at most 2^20
    // (over a second even at 768 kHz) so that a freak rate does not take the memory.
    uint64_t tramesDeLAnneau (double frequence)
    {
        uint64_t n = 1024;
        while (n < (uint64_t) (2.0 * frequence) && n < (uint64_t (1) << 20))
            n *= 2;
        return n;
    }
}

Sonometre::Sonometre()
    : momentanee (rien), courtTerme (rien), integree (rien), plage (rien), courtTermeMax (rien)
{
    for (auto* h : { &integration, &plageCourte })
    {
        h->energies.resize ((size_t) Histogramme::cases);
        h->nombres.resize ((size_t) Histogramme::cases);
    }
    recommencer();
}

void Sonometre::preparer (double frequence)
{
    // The timer may be in a reading step: it is short, and a preparation may wait.
    while (occupe.exchange (true, std::memory_order_acquire))
        std::this_thread::yield();

    const double f = frequence > 0.0 ? frequence : 48000.0;
    Analyseur::ponderationK (f, ponderation.etages[0], ponderation.etages[1]);
    std::fill (&ponderation.etat[0][0], &ponderation.etat[0][0] + 12, 0.0);
    longueurBloc = std::max<int64_t> (1, std::llround (f / 10.0));
    ponderation.somme = 0.0;
    ponderation.reste = longueurBloc;

    const uint64_t trames = tramesDeLAnneau (f);
    anneau.assign ((size_t) (2 * trames), 0.0f);
    masque = trames - 1;
    ecrits.store (0, std::memory_order_relaxed);
    lus.store (0, std::memory_order_relaxed);

    recommencer();
    remisesFaites = remisesDemandees.load (std::memory_order_acquire);   // nothing left to forget
    occupe.store (false, std::memory_order_release);
}

void Sonometre::recommencer() noexcept
{
    derniers.fill (0.0);
    blocs = blocsDepuisRemise = 0;
    integration.vider();
    plageCourte.vider();
    for (auto* a : { &momentanee, &courtTerme, &integree, &plage, &courtTermeMax })
        a->store (rien);
    histoire.vider();
    nouveaux = false;
}

void Sonometre::ecrire (const float* const* canaux, int nombreCanaux, int n, bool horsTempsReel) noexcept
{
    const uint64_t taille = masque + 1, w = ecrits.load (std::memory_order_relaxed);

    // A full ring drops the block: the audio thread never waits for the reader.
    if (anneau.empty() || n <= 0 || w - lus.load (std::memory_order_acquire) + (uint64_t) n > taille)
        return;

    const float* gauche = canaux[0];
    const float* droite = nombreCanaux > 1 ? canaux[1] : nullptr;

    for (int fait = 0; fait < n;)
    {
        const uint64_t debut = (w + (uint64_t) fait) & masque;
        const int m = (int) std::min<uint64_t> ((uint64_t) (n - fait), taille - debut);
        float* t = anneau.data() + 2 * debut;

        if (droite != nullptr)
            for (int i = 0; i < m; ++i)
            {
                t[2 * i] = gauche[fait + i];
                t[2 * i + 1] = droite[fait + i];
            }
        else
            for (int i = 0; i < m; ++i)
            {
                t[2 * i] = gauche[fait + i];
                t[2 * i + 1] = 0.0f;
            }

        fait += m;
    }

    ecrits.store (w + (uint64_t) n, std::memory_order_release);

    if (horsTempsReel && w + (uint64_t) n - lus.load (std::memory_order_relaxed) > taille / 2)
        avancer();
}

void Sonometre::ponderer (const float* trames, int64_t n) noexcept
{
    using namespace vecteurs;
    const auto& [e1, e2] = ponderation.etages;
    const v2d b0 = { e1.b0, e1.b0 }, b1 = { e1.b1, e1.b1 }, b2 = { e1.b2, e1.b2 }, a1 = { e1.a1, e1.a1 },
              a2 = { e1.a2, e1.a2 }, c0 = { e2.b0, e2.b0 }, c1 = { e2.b1, e2.b1 }, c2 = { e2.b2, e2.b2 },
              d1 = { e2.a1, e2.a1 }, d2 = { e2.a2, e2.a2 };

    // Both channels in the lanes of one vector, the state in locals: through memory, every frame
    // would wait for the last one's stores. The second stage's input history is the first's
    // output history.
    auto& etat = ponderation.etat;
    v2d x1 = charger<v2d> (etat[0]), x2 = charger<v2d> (etat[1]);   // input
    v2d y1 = charger<v2d> (etat[2]), y2 = charger<v2d> (etat[3]);   // high shelf
    v2d z1 = charger<v2d> (etat[4]), z2 = charger<v2d> (etat[5]);   // high-pass
    v2d somme = { ponderation.somme, 0.0 };
    int64_t reste = ponderation.reste;

    for (int64_t i = 0; i < n;)
    {
        const int64_t m = std::min (n - i, reste);

        // Each recursion's last step alone on the path from one frame to the next.
        for (const int64_t fin = i + m; i < fin; ++i)
        {
            const v2d x = { (double) trames[2 * i], (double) trames[2 * i + 1] };
            const v2d y = (b0 * x + b1 * x1 + b2 * x2 - a2 * y2) - a1 * y1;
            const v2d z = (c0 * y + c1 * y1 + c2 * y2 - d2 * z2) - d1 * z1;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            z2 = z1;
            z1 = z;
            somme += z * z;
        }

        if ((reste -= m) > 0)
            break;

        // A sample from a host that is not a number costs its block and restarts the filters.
        if (const double s = somme[0] + somme[1]; std::isfinite (s))
            prendre (s / (double) longueurBloc);
        else
            x1 = x2 = y1 = y2 = z1 = z2 = v2d {};

        somme = v2d {};
        reste = longueurBloc;
    }

    // Denormals would slow the filters down in silence.
    int k = 0;
    for (v2d v : { x1, x2, y1, y2, z1, z2 })
    {
        for (int l = 0; l < 2; ++l)
            if (std::abs (v[l]) < 1.0e-30)
                v[l] = 0.0;
        ranger (etat[k++], v);
    }

    ponderation.somme = somme[0] + somme[1];
    ponderation.reste = reste;
}

void Sonometre::Histogramme::vider()
{
    std::fill (energies.begin(), energies.end(), 0.0);
    std::fill (nombres.begin(), nombres.end(), 0);
    energie = 0.0;
    nombre = 0;
}

void Sonometre::Histogramme::ajouter (double carreMoyen)
{
    const double l = Analyseur::lufs (carreMoyen);

    if (! (l > bas) || ! std::isfinite (l))
        return;

    const int i = std::min (cases - 1, (int) ((l - bas) / pas));
    energies[(size_t) i] += carreMoyen;
    ++nombres[(size_t) i];
    energie += carreMoyen;
    ++nombre;
}

double Sonometre::Histogramme::moyenneAuDessus (double porteRelative, int* premiereCase, int64_t* auDessus) const
{
    if (nombre == 0)
        return std::numeric_limits<double>::quiet_NaN();

    // The bins whose values lie above the gate: the bin holding it is cut at its lower edge.
    const double porte = Analyseur::lufs (energie / (double) nombre) + porteRelative;
    const int debut = std::clamp ((int) std::ceil ((porte - bas) / pas), 0, cases);
    double somme = 0.0;
    int64_t n = 0;

    for (int i = debut; i < cases; ++i)
    {
        somme += energies[(size_t) i];
        n += nombres[(size_t) i];
    }

    if (premiereCase != nullptr)
        *premiereCase = debut;
    if (auDessus != nullptr)
        *auDessus = n;

    return n > 0 ? somme / (double) n : std::numeric_limits<double>::quiet_NaN();
}

double Sonometre::moyenneDesDerniers (int nombre) const noexcept
{
    double somme = 0.0;

    for (int64_t k = blocs - nombre; k < blocs; ++k)
        somme += derniers[(size_t) (k % (int64_t) derniers.size())];

    return somme / nombre;
}

void Sonometre::prendre (double carreMoyen) noexcept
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

    if (blocs < 30)
    {
        histoire.ajouter (rien);
        return;
    }

    const double s = moyenneDesDerniers (30);
    courtTerme.store ((float) Analyseur::lufs (s));
    histoire.ajouter ((float) Analyseur::lufs (s));

    if (blocsDepuisRemise >= 30)
    {
        plageCourte.ajouter (s);

        // Silence has no loudest moment: the maximum is a loudness above the gate, or nothing.
        if (const float l = (float) Analyseur::lufs (s), max = courtTermeMax.load (std::memory_order_relaxed);
            l > -70.0f && ! (max >= l))
            courtTermeMax.store (l);
    }
}

void Sonometre::avancer() noexcept
{
    if (occupe.exchange (true, std::memory_order_acquire))
        return;

    pas();
    occupe.store (false, std::memory_order_release);
}

void Sonometre::avancerApresLesAutres() noexcept
{
    while (occupe.exchange (true, std::memory_order_acquire))
        std::this_thread::yield();

    pas();
    occupe.store (false, std::memory_order_release);
}

void Sonometre::pas() noexcept
{
    if (const auto demandees = remisesDemandees.load (std::memory_order_acquire); demandees != remisesFaites)
    {
        remisesFaites = demandees;
        blocsDepuisRemise = 0;
        integration.vider();
        plageCourte.vider();
        courtTermeMax.store (rien);
        histoire.vider();
        nouveaux = true;
    }

    const uint64_t w = ecrits.load (std::memory_order_acquire);

    for (uint64_t r = lus.load (std::memory_order_relaxed); r != w;)
    {
        const uint64_t debut = r & masque, m = std::min (w - r, masque + 1 - debut);
        ponderer (anneau.data() + 2 * debut, (int64_t) m);
        lus.store (r += m, std::memory_order_release);
    }

    if (nouveaux)
        publier();
    nouveaux = false;
}

void Sonometre::publier() noexcept
{
    const double i = integration.moyenneAuDessus (-10.0);
    integree.store (std::isnan (i) ? rien : (float) Analyseur::lufs (i));

    // The range: the 10th and 95th percentiles of the short-term values above its gate.
    int debut = 0;
    int64_t total = 0;

    if (std::isnan (plageCourte.moyenneAuDessus (-20.0, &debut, &total)))
    {
        plage.store (rien);
        return;
    }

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
