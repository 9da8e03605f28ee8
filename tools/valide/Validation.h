#pragma once

#include "Chargeur.h"

#include <functional>
#include <vector>

// Runs named checks against a loaded plug-in and reports each as it ends.
class Validation
{
public:
    struct Verification
    {
        juce::String nom;
        int niveau;   // checks above the requested level are skipped
        std::function<juce::String (juce::AudioPluginInstance&)> executer;   // empty = passed
    };

    Validation (juce::String cible, int niveau);

    // [message thread] Returns the number of failed checks; -1 if the plug-in did not load.
    int executer();

private:
    std::vector<Verification> verifications() const;

    juce::String cible;
    int niveau;
    Chargeur chargeur;
};
