#pragma once

#include <algorithm>
#include <cstdint>

// The limiter's two running windows. Each is a few words of state over a ring its owner
// allocates once, so that a hot loop can copy it into a local and back without allocating.
namespace ostral
{

// The smallest value pushed over the last `fenetre` indices, by a monotonic queue: a value
// leaves the back as soon as a newer one is as small, and the front once it is out of the
// window, so the front is always the minimum. The queue runs in a ring of fenetre + 2 slots.
struct MinimumGlissant
{
    int64_t* indices = nullptr;   // ring: each queued value's index
    float* valeurs = nullptr;     // ring: the queued values
    int taille = 1;               // ring length, fenetre + 2
    int64_t fenetre = 1;          // window length, in indices
    int64_t debut = 0;            // values ever dropped from the front
    int64_t fin = 0;              // values ever queued, minus those dropped from the back
    int caseDebut = 0;            // debut's slot in the ring
    int caseFin = 0;              // fin's slot in the ring

    // `anneauIndices` and `anneauValeurs` hold longueurFenetre + 2 entries each.
    void preparer (int64_t* anneauIndices, float* anneauValeurs, int longueurFenetre) noexcept
    {
        indices = anneauIndices;
        valeurs = anneauValeurs;
        fenetre = longueurFenetre;
        taille = longueurFenetre + 2;
        std::fill (indices, indices + taille, -1);
        std::fill (valeurs, valeurs + taille, 1.0f);
        debut = fin = 0;
        caseDebut = caseFin = 0;
    }

    // Queues `valeur` at `indice` (one more than the last) and returns the window's minimum.
    float pousser (int64_t indice, float valeur) noexcept
    {
        while (fin > debut && valeurs[precedente (caseFin)] >= valeur)
        {
            --fin;
            caseFin = precedente (caseFin);
        }

        indices[caseFin] = indice;
        valeurs[caseFin] = valeur;
        ++fin;
        caseFin = suivante (caseFin);

        while (indices[caseDebut] <= indice - fenetre)
        {
            ++debut;
            caseDebut = suivante (caseDebut);
        }

        return valeurs[caseDebut];
    }

private:
    int suivante (int c) const noexcept { return c + 1 == taille ? 0 : c + 1; }
    int precedente (int c) const noexcept { return c == 0 ? taille - 1 : c - 1; }
};

// The mean of the last `longueur` values pushed, capped at 1: a running sum in double over a
// ring of floats, each difference taken in float and added in double. Starts full of ones.
struct MoyenneGlissante
{
    float* anneau = nullptr;   // the last `longueur` values
    int longueur = 1;
    double somme = 1.0;        // their running sum
    int position = 0;          // the oldest value's slot, written next

    // `anneauValeurs` holds `n` entries.
    void preparer (float* anneauValeurs, int n) noexcept
    {
        anneau = anneauValeurs;
        longueur = n;
        std::fill (anneau, anneau + n, 1.0f);
        somme = n;
        position = 0;
    }

    float pousser (float valeur) noexcept
    {
        somme += (double) (valeur - anneau[position]);
        anneau[position] = valeur;
        position = position + 1 == longueur ? 0 : position + 1;
        // From `longueur` up the quotient is at least 1: the division can only be skipped there.
        return somme >= longueur ? 1.0f : (float) std::min (1.0, somme / longueur);
    }

    // Every value is 1 and the sum reads as the length: pushing a 1 changes nothing.
    bool auRepos() const noexcept
    {
        return somme >= longueur && std::all_of (anneau, anneau + longueur, [] (float v) { return v == 1.0f; });
    }
};

} // namespace ostral
