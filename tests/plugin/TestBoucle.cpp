/*
 * Checks how processBlock cuts host blocks into engine chunks, by comparing the processor's output
 * sample for sample with an engine fed by hand. sortieProcesseur and sortieMoteur play the same
 * sine and make the same Input change between two blocks, so their results agree only when the
 * chunks agree. The other tests cover preparation, the untouched sound before it, surplus channels
 * and the counters that a playback start clears.
 */
#include "Aides.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    constexpr double taux = 48000.0;

    // The processor's output for a first block at the default settings, then a second block
    // after Input moved to +6 dB. The Input ramp spans exactly one engine chunk, so the output
    // shows where the processor cut the second block.
    std::vector<float> sortieProcesseur (int tailleBloc, int tailleSecond)
    {
        OstralProcessor p;
        p.prepareToPlay (taux, tailleBloc);
        juce::MidiBuffer midi;

        juce::AudioBuffer<float> premier (2, tailleBloc), second (2, tailleSecond);
        remplirSinus (premier, 440.0, taux, 0.2f);
        remplirSinus (second, 440.0, taux, 0.2f, tailleBloc);
        p.processBlock (premier, midi);
        // Changed between the two blocks, so the ramp starts on the first sample of the second.
        poserParametre (p, "entree", 6.0f);
        p.processBlock (second, midi);
        // The two pointers form a range: channel 0 is copied into the vector before the local
        // buffer goes away.
        return { second.getReadPointer (0), second.getReadPointer (0) + tailleSecond };
    }

    // The same material handed to an engine directly, in chunks of the given lengths.
    std::vector<float> sortieMoteur (int tailleBloc, const std::vector<int>& morceaux, int tailleMax)
    {
        ostral::Moteur m;
        m.preparer (taux, tailleMax, 2);
        // Default settings, which must match the processor's own defaults for the two outputs to
        // be comparable.
        ostral::Reglages r;

        int total = 0;
        for (int t : morceaux)
            total += t;

        juce::AudioBuffer<float> premier (2, tailleBloc), second (2, total);
        remplirSinus (premier, 440.0, taux, 0.2f);
        remplirSinus (second, 440.0, taux, 0.2f, tailleBloc);

        // The first block is cut at tailleMax too, with a shorter last piece if needed, so the
        // engine reaches the second block in the same state as the processor's.
        for (int debut = 0; debut < tailleBloc; debut += tailleMax)
        {
            float* c[2] = { premier.getWritePointer (0, debut), premier.getWritePointer (1, debut) };
            m.traiterMorceau (c, 2, std::min (tailleMax, tailleBloc - debut), r);
        }

        // The first chunk after this line carries the whole ramp, so its length, 512 or 4096 for
        // example, decides how fast the gain rises.
        r.entree = 6.0f;
        int debut = 0;

        for (int t : morceaux)
        {
            float* c[2] = { second.getWritePointer (0, debut), second.getWritePointer (1, debut) };
            m.traiterMorceau (c, 2, t, r);
            debut += t;
        }

        return { second.getReadPointer (0), second.getReadPointer (0) + total };
    }
}

TEST (Boucle, GrandBlocCoupeALaTaillePreparee)
{
    const auto obtenu = sortieProcesseur (512, 4096);
    // 4096 / 512 gives eight full chunks. The equality is exact, without tolerance.
    EXPECT_EQ (obtenu, sortieMoteur (512, std::vector<int> (8, 512), 512));
    // The cut matters: one 4096-sample chunk ramps the gain differently.
    EXPECT_NE (obtenu, sortieMoteur (512, { 4096 }, 4096));
}

TEST (Boucle, DernierMorceauPlusCourt)
{
    // 1000 = 512 + 488: the remainder is processed as a shorter chunk, neither padded nor held
    // back for the next block.
    EXPECT_EQ (sortieProcesseur (512, 1000), sortieMoteur (512, { 512, 488 }, 512));
}

TEST (Boucle, PetitsBlocsPreparentTrenteDeux)
{
    OstralProcessor p;
    // A host block of 16 is below the smallest size the engine is prepared for, which is 32.
    p.prepareToPlay (44100.0, 16);
    EXPECT_EQ (p.moteur().tailleMaximale(), 32);
    EXPECT_EQ (p.getLatencySamples(), p.moteur().latence.load());
    EXPECT_GT (p.getLatencySamples(), 0);
}

TEST (Boucle, SansPreparationLeSonPasseIntact)
{
    OstralProcessor p;
    juce::AudioBuffer<float> b (2, 300), original;
    remplirSinus (b, 1000.0, taux, 0.9f);
    original.makeCopyOf (b);
    juce::MidiBuffer midi;
    p.processBlock (b, midi);

    // Exact equality rules out any gain, rounding or delay before preparation.
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 300; ++k)
            ASSERT_EQ (b.getSample (c, k), original.getSample (c, k));
}

TEST (Boucle, CanauxEnTropEffaces)
{
    // premierEfface equals the channel count of the bus: a stereo layout in a buffer of 4 must
    // clear channels 2 and 3, a mono one in a buffer of 2 must clear channel 1.
    struct Cas { juce::AudioChannelSet disposition; int canauxTampon, premierEfface; };
    const Cas cas[] = {
        { juce::AudioChannelSet::stereo(), 4, 2 },
        { juce::AudioChannelSet::mono(), 2, 1 },
    };

    for (const auto& c : cas)
    {
        // Clearing must not depend on the engine being ready, so both paths are run.
        for (bool prepare : { false, true })
        {
            SCOPED_TRACE (c.canauxTampon);
            OstralProcessor p;
            // The layout is set before prepareToPlay, since the engine takes its channel count
            // from it.
            ASSERT_TRUE (p.setChannelLayoutOfBus (true, 0, c.disposition));
            ASSERT_TRUE (p.setChannelLayoutOfBus (false, 0, c.disposition));

            if (prepare)
                p.prepareToPlay (taux, 256);

            juce::AudioBuffer<float> b (c.canauxTampon, 256);
            remplirSinus (b, 500.0, taux, 0.25f);
            juce::MidiBuffer midi;
            p.processBlock (b, midi);

            for (int canal = c.premierEfface; canal < c.canauxTampon; ++canal)
                EXPECT_EQ (b.getMagnitude (canal, 0, 256), 0.0f);

            if (prepare)
            {
                EXPECT_EQ (p.moteur().nombreCanaux(), c.disposition.size());
            }
        }
    }
}

TEST (Boucle, CompteursRemisAZeroUneFoisParDepartDeLecture)
{
    OstralProcessor p;
    p.prepareToPlay (taux, 64);
    TeteDeLecture tete;
    p.setPlayHead (&tete);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> b (2, 64);

    // Presets both counters, plays one silent block, which adds no event of its own, and returns
    // what is left: the preset value, or 0 if the block counted as a start.
    auto bloc = [&] (int compteurs)
    {
        p.moteur().depassements = compteurs;
        p.moteur().picsFantomes = compteurs;
        b.clear();
        p.processBlock (b, midi);
        return std::make_pair (p.moteur().depassements.load(), p.moteur().picsFantomes.load());
    };

    using Paire = std::pair<int, int>;
    EXPECT_EQ (bloc (5), Paire (5, 5));   // stopped
    tete.enLecture = true;
    // Only the change from stopped to playing clears the counters; the same call on the next block
    // leaves them at 5.
    EXPECT_EQ (bloc (5), Paire (0, 0));   // start
    EXPECT_EQ (bloc (5), Paire (5, 5));   // still playing
    tete.enLecture = false;
    EXPECT_EQ (bloc (5), Paire (5, 5));
    tete.enLecture = true;
    EXPECT_EQ (bloc (5), Paire (0, 0));   // a new start
    tete.positionDisponible = false;
    EXPECT_EQ (bloc (5), Paire (5, 5));   // no position: not playing
    tete.positionDisponible = true;
    EXPECT_EQ (bloc (5), Paire (0, 0));   // so this is a start again

    // tete is destroyed before p, so it is detached here. Without a play head no block counts as a
    // start, and 7 survives three times.
    p.setPlayHead (nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (bloc (7), Paire (7, 7));
}
