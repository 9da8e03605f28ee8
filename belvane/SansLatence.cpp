/*
 * Calls lire, traiter and sortir in that order for each block over n + latence samples; a short
 * read lowers n, which also brings the loop's end forward.
 */
#include "SansLatence.h"

#include <algorithm>

namespace belvane
{

int64_t SansLatence::executer() const
{
    int64_t n = longueur;   // until the input turns out shorter
    juce::AudioBuffer<float> bloc (canaux, tailleBloc);

    for (int64_t debut = 0; debut < n + latence; debut += tailleBloc)
    {
        bloc.setSize (canaux, (int) std::min<int64_t> (tailleBloc, n + latence - debut), false, false, true);
        int lus = (int) std::clamp<int64_t> (n - debut, 0, bloc.getNumSamples());

        if (lus > 0)
        {
            const int recus = lire (bloc, debut, lus);

            if (recus < lus)
                n = debut + (lus = recus);
        }

        // A short read ends the input here: the block ends with the latency's zeros.
        const int taille = (int) std::min<int64_t> (tailleBloc, n + latence - debut);
        bloc.setSize (canaux, taille, true, false, true);

        for (int c = 0; c < canaux; ++c)
            bloc.clear (c, lus, taille - lus);

        traiter (bloc, lus);

        // The part of this block still within the latency is dropped: with latence 1500 and full
        // blocks of 1024, the first block delivers nothing and the second skips 476 samples, then
        // delivers 548.
        const int retard = (int) std::clamp<int64_t> (latence - debut, 0, taille);

        if (taille > retard)
            sortir (bloc, retard, taille - retard);

        if (progression)
            progression ((double) (debut + taille) / (double) (n + latence));
    }

    return n;
}

} // namespace belvane
