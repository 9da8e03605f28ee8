/*
 * Computes a buffer's loudness by feeding a temporary analyser, then reading its blocks through
 * the second overload, so both entry points reach their verdict the same way.
 */
#include "Mesure.h"

#include "belvane/Analyseur.h"

#include <cmath>
#include <limits>

namespace belvane::autoreglage
{

Mesure mesurer (const juce::AudioBuffer<float>& audio, double frequence)
{
    Mesure m;
    m.integree = -std::numeric_limits<double>::infinity();

    // With no channel the result stays not valid, at minus infinity.
    if (audio.getNumChannels() < 1)
        return m;

    Analyseur analyseur;
    analyseur.preparer (frequence > 0.0 ? frequence : 48000.0, audio.getNumChannels());
    analyseur.ajouter (audio.getReadPointer (0), audio.getNumChannels() >= 2 ? audio.getReadPointer (1) : nullptr,
                       audio.getNumSamples());

    return mesurer (analyseur);
}

Mesure mesurer (const Analyseur& analyseur)
{
    Mesure m;
    m.integree = Analyseur::gating (analyseur.blocs(), -10.0);
    m.valide = std::isfinite (m.integree) && ! analyseur.blocs().empty();
    return m;
}

} // namespace belvane::autoreglage
