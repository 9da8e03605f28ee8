#pragma once

#include "Chargeur.h"

#include <functional>
#include <vector>

// Runs named checks against a loaded plug-in, as a strict validator would, and reports each.
class Validation
{
public:
    struct Verification
    {
        juce::String nom;
        int niveau;   // checks above the requested level are skipped
        std::function<juce::String (juce::AudioPluginInstance&)> executer;   // empty = passed
    };

    // The checks that need a fresh instance of their own load it through this.
    using Fabrique = std::function<std::unique_ptr<juce::AudioPluginInstance> (juce::String& erreur)>;

    Validation (juce::String cible, int niveau);

    // [message thread] Returns the number of failed checks; -1 if the plug-in did not load.
    int executer();

private:
    std::vector<Verification> verifications();

    juce::String cible;
    int niveau;
    Chargeur chargeur;
};
