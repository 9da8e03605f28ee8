/*
 * Drives the two oversamplers side by side, each on its own copy of the same input, for each
 * pairing of factor, channel count and signal. Both carry filter state from one chunk to the next,
 * so a chunk is judged together with what came before it since the last reset. Within a chunk the
 * order is fixed: raise, perhaps alter the raised blocks, lower. Lowering writes into the block
 * that was handed to the raising step, which is why the second comparison reads the input buffers
 * again.
 */
#include "ostral/Surechantillonneur.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

// The engine's oversampler against the framework's, which it replaces for speed: the same
// latency and the same floats, up, down after the caller's changes, and round trip.
namespace
{
    using Juce = juce::dsp::Oversampling<float>;

    // Compares bits, not values: 0.0 and −0.0 differ here though == would call them equal. Both
    // blocks need at least `canaux` channels.
    bool memes (const juce::dsp::AudioBlock<float>& a, const juce::dsp::AudioBlock<float>& b, size_t canaux)
    {
        // Lengths first, so that memcmp cannot run past the shorter block.
        if (a.getNumSamples() != b.getNumSamples())
            return false;

        for (size_t c = 0; c < canaux; ++c)
            if (std::memcmp (a.getChannelPointer (c), b.getChannelPointer (c), sizeof (float) * a.getNumSamples()) != 0)
                return false;

        return true;
    }

    struct Signal
    {
        const char* nom;
        std::function<float (std::mt19937&, int k)> echantillon;
    };
}

TEST (Surechantillonneur, MemesEchantillonsQueLeSurechantillonneurDuCadre)
{
    constexpr int tailleMax = 300;
    const Signal signaux[] = {
        { "fort", [] (std::mt19937& h, int) { return std::uniform_real_distribution<float> (-1.0f, 1.0f) (h); } },
        { "calme", [] (std::mt19937& h, int) { return std::uniform_real_distribution<float> (-1.0e-3f, 1.0e-3f) (h); } },
        { "sous-normaux", [] (std::mt19937& h, int) { return std::uniform_real_distribution<float> (-1.0e-38f, 1.0e-38f) (h); } },
        { "pleine échelle alternée", [] (std::mt19937&, int k) { return k % 2 == 0 ? 1.0f : -1.0f; } },
    };

    // Exponent 0 is a factor of 1, exponent 3 a factor of 8.
    for (int exposant = 0; exposant <= 3; ++exposant)
        for (int canaux = 1; canaux <= 2; ++canaux)
            for (const auto& signal : signaux)
            {
                SCOPED_TRACE (juce::String ("×") + juce::String (1 << exposant) + ", " + juce::String (canaux) + " canal(aux), "
                              + juce::String::fromUTF8 (signal.nom));
                Juce cadre ((size_t) canaux, (size_t) exposant, Juce::filterHalfBandFIREquiripple, true, false);
                cadre.initProcessing (tailleMax);
                ostral::Surechantillonneur nous (canaux, exposant, tailleMax);
                ASSERT_EQ (nous.latence(), cadre.getLatencyInSamples());

                // The seed depends on the combination, 21 for exponent 2 in mono, so a failure
                // comes back the same on the next run.
                std::mt19937 hasard ((unsigned) (exposant * 10 + canaux));
                std::uniform_int_distribution<int> taille (1, tailleMax);
                juce::AudioBuffer<float> a (canaux, tailleMax), b (canaux, tailleMax);
                // k runs on across chunks, so the alternating signal does not break its pattern at
                // a boundary.
                int k = 0, differences = 0;

                for (int morceau = 0; morceau < 60; ++morceau)
                {
                    // Half-way, both start again from silence.
                    if (morceau == 30)
                    {
                        cadre.reset();
                        nous.reset();
                    }

                    // The test for 7 comes first: chunk 35 has 300 samples, chunk 10 has one,
                    // chunk 11 a drawn length.
                    const int n = morceau % 7 == 0 ? tailleMax : morceau % 5 == 0 ? 1 : taille (hasard);
                    for (int i = 0; i < n; ++i, ++k)
                        for (int c = 0; c < canaux; ++c)
                            a.setSample (c, i, signal.echantillon (hasard, k));

                    for (int c = 0; c < canaux; ++c)
                        b.copyFrom (c, 0, a, c, 0, n);

                    auto blocA = juce::dsp::AudioBlock<float> (a).getSubBlock (0, (size_t) n);
                    auto blocB = juce::dsp::AudioBlock<float> (b).getSubBlock (0, (size_t) n);
                    auto hautA = cadre.processSamplesUp (blocA);
                    auto hautB = nous.monter (blocB);
                    const bool montee = memes (hautA, hautB, (size_t) canaux);
                    EXPECT_TRUE (montee) << "up, chunk " << morceau;

                    // What the engine does in between: every other chunk, the same change to both.
                    if (morceau % 2 == 1)
                        for (size_t c = 0; c < (size_t) canaux; ++c)
                            for (size_t i = 0; i < hautA.getNumSamples(); ++i)
                            {
                                // Both blocks take the value computed from the framework's, so the
                                // two lowering filters get equal input here even if raising
                                // differed. A sample of 0.6 becomes 0.9 and is held at 0.8.
                                const float v = std::clamp (hautA.getSample ((int) c, (int) i) * 1.5f, -0.8f, 0.8f);
                                hautA.setSample ((int) c, (int) i, v);
                                hautB.setSample ((int) c, (int) i, v);
                            }

                    cadre.processSamplesDown (blocA);
                    nous.descendre (blocB);
                    const bool descente = memes (blocA, blocB, (size_t) canaux);
                    EXPECT_TRUE (descente) << "down, chunk " << morceau;

                    // Counts chunks, not samples; the third bad one ends the whole test instead of
                    // flooding the log.
                    differences += montee && descente ? 0 : 1;
                    ASSERT_LT (differences, 3);
                }
            }
}
