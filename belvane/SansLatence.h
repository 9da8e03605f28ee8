#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <functional>

namespace belvane
{

// Runs an input through a process that delays it by `latence` samples, as an offline render
// needs it: the input, then as many zeros as the latency so that its end comes out too, block by
// block from the start; the first `latence` samples out are dropped, so that output sample k
// lines up with input sample k and both have the same length. An input that gives fewer samples
// than announced ends there.
//
// [any thread but the audio thread] Allocates its block when run.
struct SansLatence
{
    int canaux = 2;
    int tailleBloc = 1024;
    int latence = 0;
    int64_t longueur = 0;   // input samples announced

    // Fills channels 0 … canaux − 1 of `bloc` from its start with n input samples taken from
    // `debut`; returns how many it gave.
    std::function<int (juce::AudioBuffer<float>& bloc, int64_t debut, int n)> lire;

    // Processes the block in place: its first `entrees` samples are input, the rest zeros.
    std::function<void (juce::AudioBuffer<float>& bloc, int entrees)> traiter;

    // Receives the output in order: samples premier … premier + n − 1 of `bloc`.
    std::function<void (const juce::AudioBuffer<float>& bloc, int premier, int n)> sortir;

    // Optional: the fraction done after each block.
    std::function<void (double)> progression;

    // Runs it all; returns the input's real length.
    int64_t executer() const;
};

} // namespace belvane
