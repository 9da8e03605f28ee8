#include "belvane/autoreglage/Mesure.h"

#include <benchmark/benchmark.h>

#include <cmath>

// One loudness measurement of a six-second stereo capture, as the Auto decision makes up to 18
// times per run: at 44.1 kHz (resampled to 48 kHz) and at 48 kHz.
namespace
{
    void mesurer (benchmark::State& etat)
    {
        const double taux = (double) etat.range (0);
        juce::AudioBuffer<float> capture (2, (int) (6.0 * taux));
        uint32_t graine = 3;

        for (int k = 0; k < capture.getNumSamples(); ++k)
        {
            const double t = k / taux;
            graine = graine * 1664525u + 1013904223u;
            const double v = 0.3 * std::sin (2.0 * M_PI * 110.0 * t) + 0.2 * std::sin (2.0 * M_PI * 1760.0 * t)
                             + 0.2 * std::exp (-std::fmod (t, 0.25) * 10.0) * ((graine >> 8) / 8388608.0 - 1.0);
            capture.setSample (0, k, (float) v);
            capture.setSample (1, k, (float) (0.8 * v));
        }

        for (auto _ : etat)
            benchmark::DoNotOptimize (belvane::autoreglage::mesurer (capture, taux).integree);

        etat.counters["temps_reel"] = benchmark::Counter (6.0, benchmark::Counter::kIsIterationInvariantRate);
    }
}

BENCHMARK (mesurer)->ArgName ("taux")->Arg (44100)->Arg (48000)->Unit (benchmark::kMillisecond);
