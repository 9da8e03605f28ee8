/*
 * Checks the integrated loudness from mesurer in two ways: against libebur128 on generated
 * signals, and against fixed expected values for stepped 1 kHz sines. In the first test each
 * signal is generated at the rate and channel count under test, and the same buffer goes to both
 * meters, so a difference comes from the meters alone. Both tests accept 0.1 LU.
 */
#include "SignauxSonie.h"

#include "belvane/autoreglage/Mesure.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cstdio>

using belvane::autoreglage::mesurer;

namespace
{
    // The independent meter's integrated loudness.
    double ebur128Integree (const juce::AudioBuffer<float>& audio, double taux)
    {
        const int canaux = audio.getNumChannels(), n = audio.getNumSamples();
        ebur128_state* etat = ebur128_init ((unsigned) canaux, (unsigned long) taux, EBUR128_MODE_I);
        // Interleaved frames: in stereo, the right sample of frame 3 lands at 3 * 2 + 1 = 7.
        std::vector<float> entrelace ((size_t) (canaux * n));
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < canaux; ++c)
                entrelace[(size_t) (k * canaux + c)] = audio.getSample (c, k);

        // The count is in frames, not floats: canaux * n would read past the vector in stereo.
        ebur128_add_frames_float (etat, entrelace.data(), (size_t) n);
        double l = 0.0;
        ebur128_loudness_global (etat, &l);
        ebur128_destroy (&etat);
        return l;
    }
}

TEST (SonieEbur128, MemeSonieQuUnMesureurIndependant)
{
    struct Signal
    {
        const char* nom;
        std::function<juce::AudioBuffer<float> (double, int)> creer;
    };

    const Signal signaux[] = {
        { "sinus 1 kHz -20", [] (double t, int c) { return sonie::sinusParMorceaux (t, c, { { 6.0, -20.0 } }); } },
        { "sinus 100 Hz -12", [] (double t, int c) { return sonie::sinusParMorceaux (t, c, { { 6.0, -12.0 } }, 100.0); } },
        { "sinus 8 kHz -18", [] (double t, int c) { return sonie::sinusParMorceaux (t, c, { { 6.0, -18.0 } }, 8000.0); } },
        { "paliers", [] (double t, int c) {
            // In stereo the whole averages about -18.5 LUFS, which puts the relative gate near
            // -28.5: the -40 and -60 steps drop out, the -25 one counts.
            return sonie::sinusParMorceaux (t, c, { { 3.0, -40.0 }, { 4.0, -14.0 }, { 2.0, -60.0 }, { 3.0, -25.0 } }, 440.0); } },
        { "bruit", [] (double t, int c) { return sonie::bruit (t, c, 6.0, 0.1f, 3); } },
        { "multiton", [] (double t, int c) { return sonie::multiton (t, c, 8.0, 0.5f); } },
    };

    double pire = 0.0;

    for (double taux : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int canaux : { 1, 2 })
            for (const auto& s : signaux)
            {
                const auto audio = s.creer (taux, canaux);
                const auto m = mesurer (audio, taux);
                const double reference = ebur128Integree (audio, taux);
                // Without a valid measure there is no finite loudness to compare, so the test
                // stops here.
                ASSERT_TRUE (m.valide);
                std::printf ("%6.0f Hz %s %-18s ours %8.3f  libebur128 %8.3f  diff %+.3f LU\n", taux,
                             canaux == 1 ? "mono  " : "stereo", s.nom, m.integree, reference, m.integree - reference);
                EXPECT_NEAR (m.integree, reference, 0.1) << s.nom << " " << taux << " Hz, " << canaux << " channel(s)";
                pire = std::max (pire, std::abs (m.integree - reference));
            }

    std::printf ("Largest difference: %.3f LU\n", pire);
}

// The public EBU Tech 3341 minimum-requirement cases built from 1 kHz stereo sines.
TEST (SonieEbur128, CasEbuTech3341)
{
    struct Cas { const char* nom; std::vector<sonie::Morceau> morceaux; double attendu; };
    // In case 3 the ungated mean is about -24.2, so the relative gate sits near -34.2 and the -36
    // pieces drop out. In case 4 the -72 pieces already fail the absolute gate at -70. In case 5
    // every piece counts: the power average of 40 s at -26 and 20.1 s at -20 is -23.
    const Cas cas[] = {
        { "1", { { 20.0, -23.0 } }, -23.0 },
        { "2", { { 20.0, -33.0 } }, -33.0 },
        { "3", { { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 } }, -23.0 },
        { "4", { { 10.0, -72.0 }, { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 }, { 10.0, -72.0 } }, -23.0 },
        { "5", { { 20.0, -26.0 }, { 20.1, -20.0 }, { 20.0, -26.0 } }, -23.0 },
    };

    for (double taux : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : cas)
        {
            const auto m = mesurer (sonie::sinusParMorceaux (taux, 2, c.morceaux), taux);
            EXPECT_TRUE (m.valide);
            EXPECT_NEAR (m.integree, c.attendu, 0.1) << "case " << c.nom << " at " << taux << " Hz";
        }
}
