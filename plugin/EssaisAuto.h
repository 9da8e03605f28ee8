#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <functional>
#include <map>

// The Auto decision's auditions: the captured audio through a fresh engine at a trial input
// gain, measured. Trials whose gains round to the same milli-decibel are run once.
//
// [Auto worker thread] Private to one decision; shares nothing with the audio thread.
class EssaisAuto
{
public:
    struct Essai
    {
        double sonie = 0.0;        // integrated loudness of the output, LUFS (-inf: unmeasurable)
        double crete = 0.0;        // largest oversampled input peak after the gain, dB
        double ecrasement = 0.0;   // largest combined clipper and limiter reduction, dB
    };

    EssaisAuto (const juce::AudioBuffer<float>& capture, double frequence);

    const Essai& essayer (double gainDb);

    // Called with the gain of each trial actually run (not for cached ones).
    std::function<void (double)> surEssai;

    int nombreLances() const noexcept { return lances; }

private:
    const juce::AudioBuffer<float>& capture;
    const double frequence;
    const int canaux;
    std::map<int64_t, Essai> cache;
    juce::AudioBuffer<float> sortie;   // the trial's output, latency removed
    int lances = 0;
};
