#pragma once

#include "ostral/Reglages.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

namespace rendu
{

// What a render did, as the report prints it.
struct Rapport
{
    double frequence = 0.0;
    int canaux = 0;
    int64_t echantillons = 0;
    int latence = 0;
    double creteEntree = 0.0;   // true peak of the input, dBTP
    double creteSortie = 0.0;   // true peak of the output, dBTP
    float clipMax = 0.0f;       // largest clipper reduction, dB
    float limitMax = 0.0f;      // largest limiter reduction, dB
    int depassements = 0;       // ceiling overshoot events
    int picsFantomes = 0;       // of those, between samples only
};

// Runs `entree` (one or two channels) through the plug-in's processor with the given settings,
// in host-sized blocks, and returns the output with the latency removed: sample k of `sortie`
// lines up with sample k of `entree`, and both have the same length.
Rapport rendre (const juce::AudioBuffer<float>& entree, double frequence, const ostral::Reglages& reglages,
                juce::AudioBuffer<float>& sortie, const std::function<void (double)>& progression = {});

// Where the offline Auto listens: the start, in samples, of the `secondes`-long window of highest
// integrated loudness (BS.1770, gated), searched every half second. 0 for a shorter file or one
// where nothing passes the gates.
int64_t partieLaPlusForte (const juce::AudioBuffer<float>& audio, double frequence, double secondes = 6.0);

// True peak in dBTP, measured on a 4× oversampled copy (−inf for silence).
double cretePointe (const juce::AudioBuffer<float>& audio);

// Loud, dense demo material: drums, bass and chords with bright transients.
juce::AudioBuffer<float> sonDeDemo (double frequence, double secondes = 8.0);

// Numbers as the plug-in writes them: decimal comma, U+2212 minus.
juce::String nombre (double v, int decimales);

} // namespace rendu
