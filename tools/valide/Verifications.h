/*
 * Declares the checks as free functions with one common signature, so a single function-pointer
 * type fits them all. The plug-in comes in by non-const reference, the context is read-only, and
 * the outcome goes back to the caller as text.
 */
#pragma once

#include "Validation.h"

// The checks ostral-valide runs. Each returns what went wrong, or nothing.
// [message thread] Each may start an audio thread of its own for its duration.
namespace verifications
{
    // A namespace-scope constexpr has internal linkage, so several source files can include this
    // header without a duplicate definition at link time.
    constexpr double frequenceDeBase = 48000.0;
    // Separate from --bloc, whose default is 512: main hands Validation only the path and the
    // level.
    constexpr int tailleDeBase = 4096;

    using Contexte = Validation::Contexte;

    // What a check changes in the instance stays changed after it returns unless the check
    // restores it, so reusing one instance makes call order matter.
    juce::String ouvertureAChaud (juce::AudioPluginInstance&, const Contexte&);
    juce::String programmes (juce::AudioPluginInstance&, const Contexte&);
    juce::String parametresDeclares (juce::AudioPluginInstance&, const Contexte&);
    juce::String textesDesParametres (juce::AudioPluginInstance&, const Contexte&);
    juce::String etatRestaure (juce::AudioPluginInstance&, const Contexte&);
    juce::String etatIdentique (juce::AudioPluginInstance&, const Contexte&);
    juce::String latenceParFrequence (juce::AudioPluginInstance&, const Contexte&);
    juce::String audioSurToutesLesFrequences (juce::AudioPluginInstance&, const Contexte&);
    juce::String dispositions (juce::AudioPluginInstance&, const Contexte&);
    juce::String blocsPlusGrands (juce::AudioPluginInstance&, const Contexte&);
    juce::String allocations (juce::AudioPluginInstance&, const Contexte&);
    juce::String automation (juce::AudioPluginInstance&, const Contexte&);
    juce::String fuzzParametres (juce::AudioPluginInstance&, const Contexte&);
    juce::String parametresConcurrents (juce::AudioPluginInstance&, const Contexte&);
    juce::String etatConcurrent (juce::AudioPluginInstance&, const Contexte&);
    juce::String editeur (juce::AudioPluginInstance&, const Contexte&);
}
