#pragma once

#include "Chargeur.h"

// Runs an audio file through a plug-in loaded as a host loads it, with the latency the plug-in
// reports removed, so that its output can be compared with the offline renderer's, or its cost
// and true peak with other plug-ins'.
namespace renduHote
{
    // `reglages`: parameter name = value as the plug-in's own text, e.g. "Input=6",
    // "Ceiling=-1". Each returns an error message, empty on success.

    // Writes the output as a 32-bit float WAV file.
    juce::String rendre (const juce::String& cible, const juce::File& entree, const juce::File& sortie,
                         const juce::StringPairArray& reglages, int tailleBloc);

    // Prints the CPU seconds spent in processing and the output's true peak (dBTP).
    juce::String banc (const juce::String& cible, const juce::File& entree,
                       const juce::StringPairArray& reglages, int tailleBloc);
}
