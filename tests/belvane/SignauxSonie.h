/*
 * Builds repeatable signals for the loudness tests: stepped sines, white noise and a music-like
 * mix. The sine builder fills its buffer directly, while the two noisy ones pass a per-sample
 * function to a shared fill loop. Random draws come from a generator local to each call, so
 * repeating a call gives the same samples.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

// Generated material for loudness tests.
namespace sonie
{
    // Stereo (or mono) buffer from pieces of given duration and per-channel peak level.
    struct Morceau
    {
        double secondes;
        double niveauDb;   // peak of each channel, dBFS
    };

    inline juce::AudioBuffer<float> sinusParMorceaux (double taux, int canaux, const std::vector<Morceau>& morceaux,
                                                      double frequence = 1000.0)
    {
        int total = 0;
        // Rounded piece by piece, exactly as in the writing loop, so that loop can't run past the
        // buffer.
        for (const auto& m : morceaux)
            total += (int) std::lround (m.secondes * taux);

        juce::AudioBuffer<float> b (canaux, total);
        // k runs on across pieces, so the phase stays continuous and only the amplitude steps at a
        // join.
        int k = 0;
        for (const auto& m : morceaux)
        {
            const int n = (int) std::lround (m.secondes * taux);
            // -20 dB gives 0.1, 0 dB gives 1.
            const double a = std::pow (10.0, m.niveauDb / 20.0);
            for (int i = 0; i < n; ++i, ++k)
            {
                const float v = (float) (a * std::sin (2.0 * M_PI * frequence * k / taux));
                for (int c = 0; c < canaux; ++c)
                    b.setSample (c, k, v);
            }
        }
        return b;
    }

    inline juce::AudioBuffer<float> genere (double taux, int canaux, double secondes,
                                            const std::function<float (int canal, int k)>& f)
    {
        juce::AudioBuffer<float> b (canaux, (int) std::lround (secondes * taux));
        // Channel by channel: a stateful f gives channel 1 the draws that follow all of channel
        // 0's.
        for (int c = 0; c < canaux; ++c)
            for (int k = 0; k < b.getNumSamples(); ++k)
                b.setSample (c, k, f (c, k));
        return b;
    }

    // niveau is the standard deviation, not a peak: samples can go beyond it.
    inline juce::AudioBuffer<float> bruit (double taux, int canaux, double secondes, float niveau, unsigned graine)
    {
        std::mt19937 hasard (graine);
        std::normal_distribution<float> n (0.0f, niveau);
        return genere (taux, canaux, secondes, [&] (int, int) { return n (hasard); });
    }

    // Music-like: a few partials with a slow tremolo, a bass, noise bursts, different per channel.
    inline juce::AudioBuffer<float> multiton (double taux, int canaux, double secondes, float niveau)
    {
        std::mt19937 hasard (9);
        std::uniform_real_distribution<float> u (-1.0f, 1.0f);
        return genere (taux, canaux, secondes, [&] (int c, int k)
        {
            const double t = k / taux;
            const double env = 0.6 + 0.4 * std::sin (2.0 * M_PI * 0.7 * t + c);
            // The weights add up to 0.95, so the peak stays under niveau. The noise burst restarts
            // every 0.5 s and has decayed to e^-4, about 0.018, by its end.
            const double v = 0.35 * std::sin (2.0 * M_PI * 82.4 * t) + 0.2 * env * std::sin (2.0 * M_PI * 659.3 * t + c)
                             + 0.1 * std::sin (2.0 * M_PI * 2637.0 * t) + 0.05 * std::sin (2.0 * M_PI * 9000.0 * t)
                             + 0.25 * std::exp (-std::fmod (t, 0.5) * 8.0) * u (hasard);
            return (float) (niveau * v);
        });
    }
}
