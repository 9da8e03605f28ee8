#include "Bords.h"

#include "belvane/MesureCrete.h"

#include <algorithm>
#include <cmath>

namespace rendu
{

namespace
{
    // The true peak of span k of `pas` samples of the n samples of `x` (one or two channels),
    // silence before and after them: a span in the middle sees real samples on both sides.
    float creteDuPas (const std::vector<float>* x, int canaux, int n, int pas, int k)
    {
        belvane::MesureCrete mesure;
        mesure.preparer (canaux);
        mesure.suivrePas (pas);
        const float* pointeurs[canauxMax] = { x[0].data(), x[canaux - 1].data() };
        mesure.ajouter (pointeurs, n);
        mesure.finir();
        const auto& pics = mesure.picsParPas();
        return (size_t) k < pics.size() ? pics[(size_t) k] : 0.0f;
    }

    // The gain at sample m of n when the region of `taille` samples at one end is lowered to g:
    // g over the region, back to 1 along a raised cosine over `rampe` samples inside it.
    float gainA (int m, int n, int taille, int rampe, bool auDebut, double g)
    {
        const int depuisLeBord = auDebut ? m : n - 1 - m;
        if (depuisLeBord < taille)
            return (float) g;
        if (depuisLeBord >= taille + rampe)
            return 1.0f;

        const double t = (depuisLeBord - taille + 0.5) / rampe;
        return (float) (g + (1.0 - g) * 0.5 * (1.0 - std::cos (juce::MathConstants<double>::pi * t)));
    }
}

Bords::Bords (double plafond)
    : cible (plafond * 0.99989)   // 0.001 dB under
{
}

Forme Bords::preparer (const Forme& forme)
{
    canaux = forme.canaux;
    for (auto& c : enAttente)
        c.clear();
    debutFait = false;
    return forme;
}

void Bords::recevoir (const juce::AudioBuffer<float>& bloc, int premier, int n)
{
    for (int c = 0; c < canaux; ++c)
    {
        const float* x = bloc.getReadPointer (std::min (c, bloc.getNumChannels() - 1), premier);
        enAttente[c].insert (enAttente[c].end(), x, x + n);
    }

    const int tenus = (int) enAttente[0].size();

    // The first region, once what follows it is known to be the file's middle, not its end.
    if (! debutFait && tenus > 2 * attente)
    {
        tenir (2 * attente, region, true);
        debutFait = true;
    }

    // The last `attente` samples may be the end: held.
    if (debutFait && tenus > attente)
        passerTenus (tenus - attente);
}

void Bords::finir()
{
    const int tenus = (int) enAttente[0].size();

    if (tenus > 0)
    {
        if (debutFait)
            tenir (tenus, region, false);
        else
            tenir (tenus, tenus, true);   // a short file: both ends are the whole of it

        passerTenus (tenus);
    }

    finirLaSuite();
}

void Bords::tenir (int n, int taille, bool auDebut)
{
    std::vector<float> essai[canauxMax];
    for (int c = 0; c < canaux; ++c)
        essai[c].assign (enAttente[c].begin(), enAttente[c].begin() + n);

    // The region is the first span of `taille` samples, or the last when n is two of them.
    const int pas = std::min (taille, n);
    const int k = auDebut ? 0 : (n - 1) / pas;
    const bool entier = taille >= n;
    double g = 1.0;

    for (int tentative = 0;; ++tentative)
    {
        const float pic = creteDuPas (essai, canaux, n, pas, k);
        if (pic <= cible)
            break;

        // Peaks fall about as the region does; a little more each time, and at the last resort
        // the region goes silent, which no edge can ring over.
        g = tentative < 12 ? g * cible / pic * 0.9995 : 0.0;

        for (int c = 0; c < canaux; ++c)
            for (int m = 0; m < n; ++m)
                essai[c][(size_t) m] = enAttente[c][(size_t) m] * (entier ? (float) g : gainA (m, n, taille, rampe, auDebut, g));
    }

    if (g < 1.0)
    {
        for (int c = 0; c < canaux; ++c)
            std::copy (essai[c].begin(), essai[c].end(), enAttente[c].begin());
        ++nombreAbaisses;
        abaissement = std::min (abaissement, juce::Decibels::gainToDecibels (g, -120.0));
    }
}

void Bords::passerTenus (int n)
{
    sortie.setSize (canaux, n, false, false, true);
    for (int c = 0; c < canaux; ++c)
    {
        sortie.copyFrom (c, 0, enAttente[c].data(), n);
        enAttente[c].erase (enAttente[c].begin(), enAttente[c].begin() + n);
    }

    passer (sortie, 0, n);
}

} // namespace rendu
