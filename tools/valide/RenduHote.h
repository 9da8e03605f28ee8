#pragma once

#include "Chargeur.h"

// Renders an audio file through a plug-in loaded as a host loads it, with the latency the
// plug-in reports removed, so that its output can be compared with the offline renderer's.
namespace renduHote
{
    // `reglages`: parameter name = value in the parameter's own unit, for Ostral's parameters
    // ("Input=6", "Ceiling=-1", ...). Returns an error message, empty on success.
    juce::String rendre (const juce::String& cible, const juce::File& entree, const juce::File& sortie,
                         const juce::StringPairArray& reglages, int tailleBloc);
}
