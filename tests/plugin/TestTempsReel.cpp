#include "Aides.h"
#include "CompteurAllocations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (TempsReel, ProcessBlockNAllouePas)
{
    // In real time, and offline, where the audio thread also reads the loudness meter's ring
    // itself (a reset on every start of playback among it).
    for (const bool horsTempsReel : { false, true })
    {
        SCOPED_TRACE (horsTempsReel ? "hors temps réel" : "temps réel");
        OstralProcessor p;
        p.setNonRealtime (horsTempsReel);
        p.prepareToPlay (44100.0, 512);
        TeteDeLecture tete;
        tete.enLecture = true;
        p.setPlayHead (&tete);
        juce::MidiBuffer midi;

        const int tailles[] = { 1, 16, 31, 512, 1000, 4096, 7, 64, 513, 2 };
        std::vector<juce::AudioBuffer<float>> blocs;

        for (int t : tailles)
        {
            blocs.emplace_back (2, t);
            remplirSinus (blocs.back(), 3000.0, 44100.0, 1.5f);
        }

        std::size_t allocations = 0, liberations = 0;

        // Auto listens all along: the capture copies blocks too.
        p.autoReglage().demarrer();
        ASSERT_TRUE (p.autoReglage().enEcoute());

        for (int tour = 0; tour < 20; ++tour)
        {
            // Settings move between blocks, from the test's thread, as a host's automation would.
            poserParametre (p, "entree", (float) (tour % 13));
            poserParametre (p, "caractere", tour % 2 == 0 ? 100.0f : 20.0f);
            poserParametre (p, "delta", (float) (tour % 3 == 0));
            tete.enLecture = tour % 4 != 0;

            for (auto& b : blocs)
            {
                const SurveillanceAllocations surveillance;
                p.processBlock (b, midi);
                allocations += surveillance.allocations();
                liberations += surveillance.liberations();
            }
        }

        EXPECT_GT (p.autoReglage().captures(), 100000);
        p.autoReglage().annuler();
        EXPECT_EQ (allocations, 0u);
        EXPECT_EQ (liberations, 0u);

        // Offline, the meter was read on the audio thread: no timer ran here.
        EXPECT_EQ (std::isnan (p.sonometre().lecture().momentanee), ! horsTempsReel);
    }
}

TEST (TempsReel, LaSurveillanceVoitUneAllocation)
{
    // The watch itself must see what processBlock would do wrong.
    [[maybe_unused]] static void* volatile temoin = nullptr;
    const SurveillanceAllocations surveillance;
    auto* v = new std::vector<float> (100);
    temoin = v;
    delete v;
    juce::HeapBlock<float> bloc (64);
    temoin = bloc.get();
    EXPECT_GE (surveillance.allocations(), 3u);
    EXPECT_GE (surveillance.liberations(), 2u);
}
