#pragma once

#include "CreteReference.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// The true peak of a whole buffer by the independent meter, dBTP, silence before and after it as
// players hear it: what a file written by the renderer must hold under its ceiling.
inline double creteReference (const juce::AudioBuffer<float>& audio)
{
    float pic = 0.0f;
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const auto* x = audio.getReadPointer (c);
        pic = std::max (pic, CreteReference().mesurerEntoure (x, audio.getNumSamples()));
    }
    return 20.0 * std::log10 (pic);
}
