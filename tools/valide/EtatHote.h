#pragma once

#include "Chargeur.h"

// A plug-in's saved state as a host keeps it: written by one build, read back by another, so
// that a session saved today is known to load tomorrow.
namespace etatHote
{
    // Loads the plug-in, sets `reglages` (name = value as the plug-in's text, e.g. "Input=6"),
    // processes one block and writes the host's state blob to `fichier`. An error, or empty.
    juce::String sauver (const juce::String& cible, const juce::File& fichier, const juce::StringPairArray& reglages);

    // Loads the plug-in, restores the blob from `fichier` and prints each parameter as
    // "Name: text". An error, or empty.
    juce::String charger (const juce::String& cible, const juce::File& fichier);
}
