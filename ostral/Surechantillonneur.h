#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace ostral
{

// One 2× stage of half-band equiripple FIR filters, up and down, as the framework designs them.
// Each output is the framework's sum, term by term in the same order; the outputs of a chunk
// are computed side by side from a linear history instead of one at a time from a shifted one.
class EtageDemiBande
{
public:
    // [preparation] The framework's designs for these figures; buffers for `tailleMax` input
    // samples per call.
    EtageDemiBande (int canaux, float transitionHaut, float attenuationHaut, float transitionBas,
                    float attenuationBas, int tailleMax);

    void reset() noexcept;

    // (order up + order down) / 2, in samples at this stage's input rate.
    float latence() const noexcept { return latenceEtage; }

    // [audio] n input samples per channel to 2n in `sortie`.
    void monter (const juce::dsp::AudioBlock<const float>& entree) noexcept;

    // [audio] `sortie`'s first 2 · entree.size samples (changed in place by the caller, or not)
    // back to n samples in `entree`.
    void descendre (juce::dsp::AudioBlock<float>& entree) noexcept;

    // The high-rate samples the last call to monter wrote, read and written by the next stage or
    // by the caller.
    juce::dsp::AudioBlock<float> sortieSur (size_t n) noexcept;

private:
    // One filter: the taps k = 0, 2, 4 … below the centre, and the centre tap.
    struct Filtre
    {
        std::vector<float> paires;   // fir[0], fir[2], …
        float centre = 0.0f;         // fir[N / 2]
        int longueur = 0;            // N, odd
        int demi() const { return (longueur - 1) / 2; }
    };

    static Filtre concevoir (float transition, float attenuation);

    Filtre haut, bas;
    float latenceEtage = 0.0f;
    juce::AudioBuffer<float> sortie;   // 2 · tailleMax high-rate samples per channel

    // Per channel, linear histories: the last `demi` values, then the call's new ones.
    std::vector<float> doubles[2];    // twice each input sample, for the up filter
    std::vector<float> pairs[2];      // the even high-rate samples, for the down filter
    std::vector<float> impairs[2];    // the odd ones, delayed by N / 4 + 1 through the centre tap
    std::vector<float> travail;       // one channel's sums, before interleaving
    int retardImpairs = 0;            // N / 4 + 1 of the down filter
};

// The engine's oversampler: 2^exposant times by a chain of EtageDemiBande, with the figures, the
// latency and, to the bit, the samples of the framework's oversampler with half-band
// equiripple FIR stages at maximum quality and a fractional latency.
//
// Threads: constructed and reset on the preparation thread; monter and descendre on the audio
// thread, never allocating.
class Surechantillonneur
{
public:
    Surechantillonneur (int canaux, int exposant, int tailleMax);

    void reset() noexcept;

    // In base-rate samples, with its fraction.
    float latence() const noexcept { return latenceTotale; }

    // [audio] The chunk at 2^exposant times its rate; the block stays valid until the next call
    // and may be changed in place before descendre.
    juce::dsp::AudioBlock<float> monter (const juce::dsp::AudioBlock<const float>& entree) noexcept;

    // [audio] The high-rate block back into `sortie`, which has the chunk's length.
    void descendre (juce::dsp::AudioBlock<float>& sortie) noexcept;

private:
    std::vector<std::unique_ptr<EtageDemiBande>> etages;
    juce::AudioBuffer<float> copie;   // with no stage, the chunk itself
    float latenceTotale = 0.0f;
};

} // namespace ostral
