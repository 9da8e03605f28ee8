/*
 * Wraps a buffer in memory as a Source whose reader copies the requested range.
 */
#include "Source.h"

namespace rendu
{

Source depuisTampon (const juce::AudioBuffer<float>& tampon, double frequence)
{
    Source s;
    s.frequence = frequence;
    s.canaux = Forme::canauxPris (tampon.getNumChannels());
    s.echantillons = tampon.getNumSamples();
    // The buffer is captured by reference: it must outlive the source and its copies.
    s.lire = [&tampon] (juce::AudioBuffer<float>& bloc, int64_t debut, int n)
    {
        for (int c = 0; c < std::min (bloc.getNumChannels(), tampon.getNumChannels()); ++c)
            bloc.copyFrom (c, 0, tampon, c, (int) debut, n);
        return n;
    };
    return s;
}

} // namespace rendu
