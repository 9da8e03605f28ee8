#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace belvane::autoreglage
{

// What an Auto computation answers: parameter values to set and the line explaining them, or a
// failure reason (without its final full stop).
struct Resultat
{
    std::vector<std::pair<juce::String, float>> valeurs;   // parameter id, value in its own unit
    juce::String message;
    juce::String echec;
};

} // namespace belvane::autoreglage
