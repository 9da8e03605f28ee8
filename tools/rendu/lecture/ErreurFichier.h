#pragma once

#include <juce_core/juce_core.h>

namespace rendu
{

// Why an input cannot be read, opened or converted, as a sentence for the user.
struct ErreurFichier
{
    juce::String message;
};

} // namespace rendu
