#pragma once

#include "Membre.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace belvane::reseau
{
    // Ties the member to the parameter tree: the snapshot of every parameter, and the two ways
    // the companion sets one (normalised, or in its own unit), each a complete host gesture.
    // The tree must outlive the member.
    void brancher (Membre& membre, juce::AudioProcessorValueTreeState& arbre);
}
