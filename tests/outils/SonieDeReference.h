/*
 * Turns each buffer into a libebur128 state and asks for one gated loudness over the states
 * together, so that several files are weighed as a whole and not averaged.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <ebur128.h>

#include <memory>
#include <vector>

// Loudness by libebur128, the oracle the renderer's files are judged by.
namespace reference
{
    using Etat = std::unique_ptr<ebur128_state, void (*) (ebur128_state*)>;

    inline Etat etat (const juce::AudioBuffer<float>& audio, double frequence)
    {
        auto* e = ebur128_init ((unsigned) audio.getNumChannels(), (unsigned long) frequence, EBUR128_MODE_I);
        // Channel 0 is left and any other is right, so a mono buffer counts once, as a left
        // channel alone.
        for (int c = 0; c < audio.getNumChannels(); ++c)
            ebur128_set_channel (e, (unsigned) c, c == 0 ? EBUR128_LEFT : EBUR128_RIGHT);

        std::vector<float> entrelace ((size_t) (audio.getNumChannels() * audio.getNumSamples()));
        for (int k = 0; k < audio.getNumSamples(); ++k)
            for (int c = 0; c < audio.getNumChannels(); ++c)
                entrelace[(size_t) (k * audio.getNumChannels() + c)] = audio.getSample (c, k);
        ebur128_add_frames_float (e, entrelace.data(), (size_t) audio.getNumSamples());
        // ebur128_destroy wants the address of the pointer, hence the lambda as deleter.
        return Etat (e, [] (ebur128_state* s) { ebur128_destroy (&s); });
    }
}

// Integrated loudness of one file, or of several as one programme, by libebur128.
inline double integree (const std::vector<juce::AudioBuffer<float>>& fichiers, double frequence = 48000.0)
{
    // `etats` owns the states and `bruts` borrows them: both must live until the loudness is read.
    std::vector<reference::Etat> etats;
    std::vector<ebur128_state*> bruts;
    for (const auto& a : fichiers)
    {
        etats.push_back (reference::etat (a, frequence));
        bruts.push_back (etats.back().get());
    }

    double l = 0.0;
    ebur128_loudness_global_multiple (bruts.data(), bruts.size(), &l);
    return l;
}
