#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace belvane
{
class Analyseur;
}

namespace belvane::autoreglage
{

// The integrated loudness of a buffer, as the Auto decision rests on it.
struct Mesure
{
    bool valide = false;        // finite, and at least one 400 ms block measured
    double integree = 0.0;      // LUFS, gated at -70 LUFS and -10 LU; -inf when nothing passes
};

// [worker thread] Measures the first two channels of `audio` at `frequence` (0 or less: 48000).
Mesure mesurer (const juce::AudioBuffer<float>& audio, double frequence);

// The measurement of everything a prepared analyser has been fed, whole or piece by piece.
Mesure mesurer (const Analyseur& analyseur);

} // namespace belvane::autoreglage
