#pragma once

#include "Chargeur.h"

#include <functional>
#include <vector>

// Runs named checks against a loaded plug-in, as a strict validator would, and reports each.
class Validation
{
public:
    // The checks that need a fresh instance of their own load it through this.
    using Fabrique = std::function<std::unique_ptr<juce::AudioPluginInstance> (juce::String& erreur)>;

    // What every check may ask: the level asked for (below 2, the audio check covers 48 kHz and
    // three block sizes only), fresh instances, the format (an LV2 host fixes its ports, reads
    // parameter texts itself and may hand larger blocks than prepared).
    struct Contexte
    {
        int niveau = 10;
        Fabrique fabrique;
        bool lv2 = false;
    };

    struct Verification
    {
        juce::String nom;
        int niveau;   // checks above the requested level are skipped
        std::function<juce::String (juce::AudioPluginInstance&, const Contexte&)> executer;   // empty = passed
    };

    Validation (juce::String cible, int niveau);

    // [message thread] Returns the number of failed checks; -1 if the plug-in did not load.
    int executer();

private:
    std::vector<Verification> verifications();

    juce::String cible;
    int niveau;
    Chargeur chargeur;
};
