#pragma once

#include "ostral/Surechantillonneur.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace rendu
{

// True peak of a stream, in dBTP, measured on a 4× oversampled copy (the engine's oversampler,
// the framework's half-band filters): overall, per channel, and where the highest is.
class CretePointe
{
public:
    explicit CretePointe (int canaux);

    // Samples premier … premier + n − 1 of each channel of `bloc`; blocks of any length, in order.
    void ajouter (const juce::AudioBuffer<float>& bloc, int premier, int n);

    // Lets the filters' delay through, then gives the peak (−inf for silence); once.
    double finir();

    // After finir: the peak of channel c in dBTP (−inf for silence), and where in the stream
    // the highest peak lies, in samples from its start (with its fraction).
    double canal (int c) const;
    double position() const noexcept { return positionPic; }

private:
    static constexpr int tailleBloc = 4096;   // the most the oversampler takes at once
    static constexpr int facteur = 4;
    ostral::Surechantillonneur surech;
    juce::AudioBuffer<float> zeros;            // what follows the end
    int64_t recus = 0;                         // samples per channel so far
    int64_t hauts = 0;                         // oversampled samples per channel so far
    float pic = 0.0f;                          // largest oversampled magnitude so far
    std::vector<float> pics;                   // the same per channel
    double positionPic = 0.0;                  // in input samples
    double retardHaut = 0.0;                   // of the oversampled copy, in input samples

    void traiter (const juce::dsp::AudioBlock<const float>& morceau);
};

} // namespace rendu
