#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A parameter set as the user's own hand would set it: one gesture the host records, the value
// kept inside the parameter's range.
namespace belvane
{
    // [message thread] In the parameter's own unit; false when the tree has no such parameter.
    bool poserGeste (juce::AudioProcessorValueTreeState& arbre, const juce::String& id, float valeur);

    // [message thread] The same from a normalised value, 0 to 1.
    bool poserGesteNormalise (juce::AudioProcessorValueTreeState& arbre, const juce::String& id, float valeur);
}
