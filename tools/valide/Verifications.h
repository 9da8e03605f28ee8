#pragma once

#include "Validation.h"

// The checks ostral-valide runs. Each returns what went wrong, or nothing.
// [message thread] Each may start an audio thread of its own for its duration.
namespace verifications
{
    constexpr double frequenceDeBase = 48000.0;
    constexpr int tailleDeBase = 4096;

    // The level asked for: below 2, the audio check covers 48 kHz and three block sizes only.
    inline int niveau = 10;

    // Releases, prepares, and lets the plug-in settle (see appliquer).
    void preparer (juce::AudioPluginInstance&, double frequence, int taille);

    juce::String ouvertureAChaud (juce::AudioPluginInstance&, const Validation::Fabrique&);
    juce::String programmes (juce::AudioPluginInstance&);
    juce::String parametresDeclares (juce::AudioPluginInstance&);
    juce::String textesDesParametres (juce::AudioPluginInstance&);
    juce::String etatRestaure (juce::AudioPluginInstance&);
    juce::String etatIdentique (juce::AudioPluginInstance&);
    juce::String latenceParFrequence (juce::AudioPluginInstance&);
    juce::String audioSurToutesLesFrequences (juce::AudioPluginInstance&);
    juce::String dispositions (juce::AudioPluginInstance&);
    juce::String blocsPlusGrands (juce::AudioPluginInstance&);
    juce::String allocations (juce::AudioPluginInstance&);
    juce::String automation (juce::AudioPluginInstance&);
    juce::String fuzzParametres (juce::AudioPluginInstance&);
    juce::String parametresConcurrents (juce::AudioPluginInstance&);
    juce::String etatConcurrent (juce::AudioPluginInstance&);
    juce::String editeur (juce::AudioPluginInstance&, const Validation::Fabrique&);
}
