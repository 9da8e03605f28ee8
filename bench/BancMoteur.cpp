#include "belvane/Sonometre.h"
#include "ostral/Moteur.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Realtime factor (seconds of stereo audio per CPU second) of the engine, of its oversampler on
// its own beside the framework's, which it replaces, and of the output's loudness meter beside
// it (its audio-thread part, and its reader's part).
namespace
{
    enum Matiere { calme = 0, forte = 1 };

    // Two seconds of stereo: quiet partials (the inter-sample search stays idle), or dense loud
    // material driven into the limiter (the search runs most of the time).
    std::vector<std::vector<float>> matiere (double taux, Matiere m)
    {
        const int n = (int) (2.0 * taux);
        std::vector<std::vector<float>> s (2, std::vector<float> ((size_t) n));
        uint32_t graine = 17;
        const double deuxPi = 2.0 * std::acos (-1.0);

        for (int k = 0; k < n; ++k)
        {
            const double t = k / taux;
            graine = graine * 1664525u + 1013904223u;
            const double bruit = (graine >> 8) / 8388608.0 - 1.0;
            const double tonal = 0.4 * std::sin (deuxPi * 110.0 * t) + 0.3 * std::sin (deuxPi * 440.0 * t)
                                 + 0.2 * std::sin (deuxPi * 3520.0 * t);
            const double v = m == calme ? 0.1 * tonal : tonal + 0.6 * std::exp (-std::fmod (t, 0.2) * 10.0) * bruit;
            s[0][(size_t) k] = (float) v;
            s[1][(size_t) k] = (float) (0.9 * v);
        }

        return s;
    }

    void moteur (benchmark::State& etat)
    {
        const double taux = (double) etat.range (0);
        const int bloc = (int) etat.range (1);
        const auto m = (Matiere) etat.range (2);
        const auto source = matiere (taux, m);
        auto travail = source;

        ostral::Moteur moteur;
        moteur.preparer (taux, bloc, 2);
        ostral::Reglages r;
        r.entree = m == forte ? 9.0f : 0.0f;
        const int n = (int) source[0].size();

        for (auto _ : etat)
        {
            for (int debut = 0; debut + bloc <= n; debut += bloc)
            {
                float* c[2] = { travail[0].data() + debut, travail[1].data() + debut };
                std::copy (source[0].begin() + debut, source[0].begin() + debut + bloc, c[0]);
                std::copy (source[1].begin() + debut, source[1].begin() + debut + bloc, c[1]);
                moteur.traiterMorceau (c, 2, bloc, r);
            }
            benchmark::DoNotOptimize (travail[0].data());
        }

        etat.counters["temps_reel"] = benchmark::Counter ((double) (n / bloc * bloc) / taux, benchmark::Counter::kIsIterationInvariantRate);
    }

    // The oversampler alone, up and down: the framework's (0) or the engine's own (1).
    void surechSeul (benchmark::State& etat)
    {
        const double taux = (double) etat.range (0);
        const int bloc = (int) etat.range (1);
        const auto source = matiere (taux, (Matiere) etat.range (2));
        const bool nous = etat.range (3) == 1;
        auto travail = source;
        const int exposant = taux <= 50000.0 ? 3 : taux <= 100000.0 ? 2 : taux <= 200000.0 ? 1 : 0;

        juce::dsp::Oversampling<float> cadre (2, (size_t) exposant,
                                              juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false);
        cadre.initProcessing ((size_t) bloc);
        ostral::Surechantillonneur moteur (2, exposant, bloc);
        const int n = (int) source[0].size();

        for (auto _ : etat)
        {
            for (int debut = 0; debut + bloc <= n; debut += bloc)
            {
                float* c[2] = { travail[0].data() + debut, travail[1].data() + debut };
                std::copy (source[0].begin() + debut, source[0].begin() + debut + bloc, c[0]);
                std::copy (source[1].begin() + debut, source[1].begin() + debut + bloc, c[1]);
                juce::dsp::AudioBlock<float> b (c, 2, (size_t) bloc);

                if (nous)
                {
                    moteur.monter (b);
                    moteur.descendre (b);
                }
                else
                {
                    cadre.processSamplesUp (b);
                    cadre.processSamplesDown (b);
                }
            }
            benchmark::DoNotOptimize (travail[0].data());
        }

        etat.counters["temps_reel"] = benchmark::Counter ((double) (n / bloc * bloc) / taux, benchmark::Counter::kIsIterationInvariantRate);
    }
}

namespace
{
    // The loudness meter on the same material and blocks as the engine: `lecteur` 0 times what
    // the audio thread adds to each block, 1 what the reader does ten times a second (the other
    // part runs untimed, so that the ring is drained as the timer drains it).
    void sonometre (benchmark::State& etat)
    {
        const double taux = (double) etat.range (0);
        const int bloc = (int) etat.range (1);
        const auto source = matiere (taux, (Matiere) etat.range (2));
        const bool lecteur = etat.range (3) == 1;
        const int n = (int) source[0].size();
        belvane::Sonometre s;
        s.preparer (taux);
        const int dixieme = (int) (taux / 10.0) / bloc * bloc;

        const auto ecrireUnDixieme = [&] (int debut)
        {
            for (int k = debut; k < debut + dixieme && k + bloc <= n; k += bloc)
            {
                const float* c[2] = { source[0].data() + k, source[1].data() + k };
                s.ecrire (c, 2, bloc);
            }
        };

        // One timing pause per 100 ms: a pause per block would cost more than a block.
        for (auto _ : etat)
        {
            for (int debut = 0; debut + bloc <= n; debut += dixieme)
            {
                if (lecteur)
                {
                    s.avancer();
                    etat.PauseTiming();
                    ecrireUnDixieme (debut);
                }
                else
                {
                    ecrireUnDixieme (debut);
                    etat.PauseTiming();
                    s.avancer();
                }
                etat.ResumeTiming();
            }
            benchmark::DoNotOptimize (s.lecture());
        }

        etat.counters["temps_reel"] = benchmark::Counter ((double) (n / bloc * bloc) / taux, benchmark::Counter::kIsIterationInvariantRate);
    }
}

// This machine's speed drifts from one second to the next: with repetitions, interleaved, the
// fastest run of each is the figure least disturbed by what else the host runs.
static double plusRapide (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); }

BENCHMARK (surechSeul)->ArgNames ({ "taux", "bloc", "forte", "nous" })
    ->ArgsProduct ({ { 44100, 48000, 96000, 192000 }, { 64, 512 }, { forte }, { 0, 1 } })->Unit (benchmark::kMillisecond)
    ->ComputeStatistics ("min", plusRapide);
BENCHMARK (moteur)->ArgNames ({ "taux", "bloc", "forte" })
    ->ArgsProduct ({ { 44100, 48000, 96000 }, { 64, 512 }, { calme, forte } })->Unit (benchmark::kMillisecond)
    ->ComputeStatistics ("min", plusRapide);

BENCHMARK (sonometre)->ArgNames ({ "taux", "bloc", "forte", "lecteur" })
    ->ArgsProduct ({ { 48000 }, { 64, 512 }, { calme, forte }, { 0, 1 } })->Unit (benchmark::kMillisecond)
    ->ComputeStatistics ("min", plusRapide);

BENCHMARK_MAIN();
