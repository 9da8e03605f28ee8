#pragma once

#include "Forme.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

namespace rendu
{

// The input of a render: its shape, and a reader that fills channels 0 … canaux − 1 of `bloc`
// with n samples taken from position `debut` and says how many it gave. `echantillons` is the
// length the input claims; a damaged one may end sooner, where a read gives fewer than asked,
// and everything stops there. Any position may be read, in any order.
struct Source
{
    double frequence = 48000.0;
    int canaux = 2;            // 1 or 2 (Forme::canauxPris)
    int64_t echantillons = 0;
    std::function<int (juce::AudioBuffer<float>& bloc, int64_t debut, int n)> lire;

    Forme forme() const noexcept { return { frequence, canaux, echantillons }; }
};

// A buffer in memory as a source (its first two channels).
Source depuisTampon (const juce::AudioBuffer<float>& tampon, double frequence);

} // namespace rendu
