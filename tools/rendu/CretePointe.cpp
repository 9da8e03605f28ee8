#include "CretePointe.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rendu
{

namespace
{
    double decibels (float magnitude)
    {
        return magnitude > 0.0f ? 20.0 * std::log10 ((double) magnitude) : -std::numeric_limits<double>::infinity();
    }
}

CretePointe::CretePointe (int canaux)
    : surech (canaux, 2, tailleBloc),
      zeros (canaux, tailleBloc),
      pics ((size_t) canaux, 0.0f)
{
    zeros.clear();

    // The delay of the way up alone, found where an impulse comes out: the filters are linear
    // phase, so its highest point is their centre.
    zeros.setSample (0, 0, 1.0f);
    const auto reponse = surech.monter (juce::dsp::AudioBlock<const float> (zeros));
    const float* x = reponse.getChannelPointer (0);
    const int n = (int) reponse.getNumSamples();
    retardHaut = (double) (std::max_element (x, x + n, [] (float a, float b) { return std::abs (a) < std::abs (b); }) - x) / facteur;
    zeros.clear();
    surech.reset();
}

void CretePointe::traiter (const juce::dsp::AudioBlock<const float>& morceau)
{
    const auto haut = surech.monter (morceau);
    const int n = (int) haut.getNumSamples();

    for (size_t c = 0; c < haut.getNumChannels(); ++c)
    {
        const float* x = haut.getChannelPointer (c);
        const auto plage = juce::FloatVectorOperations::findMinAndMax (x, n);
        const float max = std::max (plage.getEnd(), -plage.getStart());
        pics[c] = std::max (pics[c], max);

        // Where it is matters only for a new highest, which is rare past the first seconds.
        if (max > pic)
        {
            pic = max;
            const int i = (int) (std::find_if (x, x + n, [max] (float v) { return std::abs (v) == max; }) - x);
            positionPic = (double) (hauts + i) / facteur - retardHaut;
        }
    }

    hauts += n;
}

void CretePointe::ajouter (const juce::AudioBuffer<float>& bloc, int premier, int n)
{
    const auto tout = juce::dsp::AudioBlock<const float> (bloc).getSubsetChannelBlock (0, zeros.getNumChannels());

    for (int fait = 0; fait < n; fait += tailleBloc)
        traiter (tout.getSubBlock ((size_t) (premier + fait), (size_t) std::min (tailleBloc, n - fait)));

    recus += n;
}

double CretePointe::finir()
{
    if (recus == 0)
        return -std::numeric_limits<double>::infinity();

    // Silence up to a whole number of blocks past the filters' delay, so that the last samples'
    // peaks come out whatever the length.
    const int64_t retard = (int64_t) std::ceil (surech.latence());
    const int64_t fin = (recus + retard + tailleBloc - 1) / tailleBloc * tailleBloc;

    for (int64_t position = recus; position < fin; position += tailleBloc)
        traiter (juce::dsp::AudioBlock<const float> (zeros).getSubBlock (0, (size_t) std::min<int64_t> (tailleBloc, fin - position)));

    positionPic = std::clamp (positionPic, 0.0, (double) (recus - 1));
    recus = 0;
    return decibels (pic);
}

double CretePointe::canal (int c) const
{
    return decibels (pics[(size_t) c]);
}

} // namespace rendu
