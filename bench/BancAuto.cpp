#include "DecisionAuto.h"
#include "EssaisAuto.h"

#include "belvane/autoreglage/Mesure.h"

#include <benchmark/benchmark.h>

#include <cmath>

// One full Auto decision on a six-second stereo capture, as the user waits for it after the
// listening: wall time and trials. "typique" is a dense mix around -18 LUFS; "crete" has a high
// crest factor, so its run also lowers the gain for the crush limit.
namespace
{
    juce::AudioBuffer<float> capture (double taux, bool crete)
    {
        juce::AudioBuffer<float> b (2, (int) (6.0 * taux));
        juce::Random hasard (1);

        for (int k = 0; k < b.getNumSamples(); ++k)
        {
            const double t = k / taux;
            const double env = std::exp (-std::fmod (t, 0.5) * (crete ? 15.0 : 6.0));
            const double tonal = 0.3 * std::sin (2.0 * M_PI * 80.0 * t) + 0.1 * std::sin (2.0 * M_PI * 660.0 * t);
            const float v = (float) (0.2 * (env * (hasard.nextFloat() * 2.0f - 1.0f)) + 0.2 * tonal);
            b.setSample (0, k, v);
            b.setSample (1, k, 0.9f * v);
        }

        return b;
    }

    void decisionAuto (benchmark::State& etat)
    {
        const double taux = (double) etat.range (0);
        const auto b = capture (taux, etat.range (1) != 0);
        int essais = 0;

        for (auto _ : etat)
        {
            essais = 0;
            benchmark::DoNotOptimize (calculerAuto (b, taux, [&essais] (double) { ++essais; }));
        }

        etat.counters["essais"] = essais;
    }

    // The most a decision can cost: the capture measured once and 17 distinct trials.
    void dixSeptEssais (benchmark::State& etat)
    {
        const double taux = (double) etat.range (0);
        const auto b = capture (taux, false);

        for (auto _ : etat)
        {
            benchmark::DoNotOptimize (belvane::autoreglage::mesurer (b, taux));
            EssaisAuto essais (b, taux);
            for (int i = 0; i < 17; ++i)
                benchmark::DoNotOptimize (essais.essayer (0.1 * i));
        }
    }
}

BENCHMARK (dixSeptEssais)->ArgName ("taux")->Arg (44100)->Arg (48000)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);
BENCHMARK (decisionAuto)->ArgNames ({ "taux", "crete" })->ArgsProduct ({ { 44100, 48000 }, { 0, 1 } })
    ->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
