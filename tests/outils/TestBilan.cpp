/*
 * Checks the loudness and peak report that rendu::dresserBilan draws from a buffer, against
 * libebur128, against the EBU test signals and, through the OSTRAL_RENDU program, against files on
 * disk. Signals are generated in memory and go down two paths: bilan() for the code under test,
 * and interleaved frames fed to an ebur128_state for the reference. The later tests write WAV
 * files to a temporary folder, run the program on them and check its exit code, JSON and text.
 * Tests share only the helpers of the unnamed namespace, so they can run in any order.
 */
#include "Bilan.h"
#include "CreteReference.h"
#include "Processus.h"
#include "Rendu.h"

#include "../belvane/SignauxSonie.h"
#include "belvane/texte/Nombres.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
    // EBU Tech 3342's range of short-term loudness values: gated at −70 LUFS and 20 LU under
    // their mean power, then the 95th percentile less the 10th, interpolated.
    double plage3342 (const std::vector<double>& courtsTermes)
    {
        // Two gates in turn: audessus keeps what passes the fixed one, retenus what also passes
        // the relative one. At least one value must lie above −70, since both the mean and the
        // percentiles need something to work on.
        std::vector<double> audessus, retenus;
        double puissance = 0.0;
        for (double l : courtsTermes)
            if (l > -70.0)
            {
                audessus.push_back (l);
                // Powers are summed, not decibels: the mean of −20 and −30 is then about −22.6,
                // not −25, and the relative gate 20 under it falls at about −42.6.
                puissance += std::pow (10.0, l / 10.0);
            }

        const double porte = 10.0 * std::log10 (puissance / (double) audessus.size()) - 20.0;
        for (double l : audessus)
            if (l > porte)
                retenus.push_back (l);

        // The percentiles are read by rank, so the order must be ascending before centile is
        // called.
        std::sort (retenus.begin(), retenus.end());
        const auto centile = [&] (double p)
        {
            // A fractional rank among the kept values: with 11 of them, the 95th percentile is
            // rank 9.5, halfway between the last two, and the 10th is rank 1 exactly.
            const double i = p * (double) (retenus.size() - 1);
            const auto bas = (size_t) i;
            // The upper neighbour is held to the last index, so that a rank falling on the last
            // value, or a list of one, does not read past the end.
            return retenus[bas] + (i - (double) bas) * (retenus[std::min (bas + 1, retenus.size() - 1)] - retenus[bas]);
        };
        return centile (0.95) - centile (0.10);
    }

    // What libebur128 reads of a buffer: integrated, the range of its short-term values read
    // every 100 ms, the loudest momentary and short-term values read every 10 ms, the true peak
    // of each channel.
    struct Reference
    {
        // The maxima start at minus infinity so that the first reading replaces them, whatever its
        // level. They stay there when the signal is too short for a window.
        double integree = 0.0, plage = 0.0, momentanee = -HUGE_VAL, courtTerme = -HUGE_VAL;
        std::vector<double> cretes;
    };

    // libebur128 takes frames, one sample of each channel side by side: sample k of channel c goes
    // to k * canaux + c, so in stereo sample 3 of the second channel is at index 7.
    std::vector<float> entrelacer (const juce::AudioBuffer<float>& audio)
    {
        const int canaux = audio.getNumChannels();
        std::vector<float> v ((size_t) (canaux * audio.getNumSamples()));
        for (int k = 0; k < audio.getNumSamples(); ++k)
            for (int c = 0; c < canaux; ++c)
                v[(size_t) (k * canaux + c)] = audio.getSample (c, k);
        return v;
    }

    // The caller owns the state and must hand it to ebur128_destroy. The mode fixes at creation
    // which readings can be asked of it later.
    ebur128_state* etatEbur128 (const juce::AudioBuffer<float>& audio, double frequence, int mode)
    {
        return ebur128_init ((unsigned) audio.getNumChannels(), (unsigned long) frequence, mode);
    }

    Reference libebur128 (const juce::AudioBuffer<float>& audio, double frequence)
    {
        const int canaux = audio.getNumChannels();
        auto* etat = etatEbur128 (audio, frequence, EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_M
                                                    | EBUR128_MODE_S | EBUR128_MODE_TRUE_PEAK);
        const auto entrelace = entrelacer (audio);
        // 10 ms in frames: 441, 480 or 960 at the three rates used here, each a whole number, so
        // the steps do not drift.
        const int pas = (int) std::lround (frequence / 100.0);
        Reference r;
        std::vector<double> courtsTermes;

        // Its windows before 400 ms or 3 s hold the zeros it starts with: not read.
        for (int k = 0; k + pas <= audio.getNumSamples(); k += pas)
        {
            // The offset counts floats and therefore includes the channels, while the length
            // passed is in frames.
            ebur128_add_frames_float (etat, entrelace.data() + (size_t) (k * canaux), (size_t) pas);
            double v = 0.0;
            // k + pas is the number of frames fed so far. At 48 kHz the first momentary reading
            // comes once 19200 are in, after step 40.
            if (k + pas >= (int) std::lround (0.4 * frequence) && ebur128_loudness_momentary (etat, &v) == EBUR128_SUCCESS)
                r.momentanee = std::max (r.momentanee, v);
            // At 48 kHz the first short-term reading comes at 144000 frames, after step 300. That
            // is also a multiple of ten, so the first full window counts towards the range.
            if (k + pas >= (int) std::lround (3.0 * frequence) && ebur128_loudness_shortterm (etat, &v) == EBUR128_SUCCESS)
            {
                r.courtTerme = std::max (r.courtTerme, v);
                // k / pas + 1 is the number of 10 ms steps fed, so one reading in ten gives the
                // 100 ms spacing, while the maximum above takes them all.
                if ((k / pas + 1) % 10 == 0)
                    courtsTermes.push_back (v);
            }
        }

        // The loop feeds whole steps only. The tail of less than 10 ms is added here, before the
        // integrated loudness and the true peaks are read, so that both cover the whole buffer.
        const int reste = audio.getNumSamples() % pas;
        ebur128_add_frames_float (etat, entrelace.data() + (size_t) ((audio.getNumSamples() - reste) * canaux), (size_t) reste);
        ebur128_loudness_global (etat, &r.integree);
        // The range comes from the 100 ms readings gathered above, not from
        // ebur128_loudness_range, which works on its own set of values.
        r.plage = plage3342 (courtsTermes);

        for (int c = 0; c < canaux; ++c)
        {
            double crete = 0.0;
            ebur128_true_peak (etat, (unsigned) c, &crete);
            // libebur128 gives the true peak as a linear amplitude: 0.5 becomes about −6.02 dB,
            // and a silent channel minus infinity.
            r.cretes.push_back (20.0 * std::log10 (crete));
        }

        // This frees the state and clears the pointer, so every reading has to be taken before it.
        ebur128_destroy (&etat);
        return r;
    }

    // A 1 kHz sine in both channels, by pieces of (seconds, dBFS), as EBU Tech 3341 and 3342
    // describe their cases.
    juce::AudioBuffer<float> sinus (double frequence, std::vector<sonie::Morceau> morceaux)
    {
        return sonie::sinusParMorceaux (frequence, 2, morceaux);
    }

    // Tone bursts of `duree` seconds at −23 dBFS in silence, each starting a few milliseconds
    // off the 10 ms grid.
    juce::AudioBuffer<float> salves (double frequence, double duree)
    {
        const double a = std::pow (10.0, -23.0 / 20.0);
        // The starts depend on the length so that bursts never overlap: the silences between them
        // last 1.2134 s and 1.4852 s whatever duree is. With 3 s bursts they start at 0.5037,
        // 4.7171 and 9.2023 s, in a buffer of 14 s.
        const double debuts[] = { 0.5037, duree + 1.7171, 2.0 * duree + 3.2023 };
        return sonie::genere (frequence, 2, 3.0 * duree + 5.0, [&] (int, int k)
        {
            const double t = k / frequence;
            for (double d : debuts)
                if (t >= d && t < d + duree)
                    return (float) (a * std::sin (2.0 * M_PI * 1000.0 * t));
            return 0.0f;
        });
    }

    // A steady sine of amplitude a at f with phase φ (degrees) on the sample grid. It fades in
    // and out over 20 ms: an abrupt start or end would ring above a between the samples.
    juce::AudioBuffer<float> pointe (double frequence, double f, double a, double phase)
    {
        // The length in samples, needed to count the fade-out back from the last sample.
        const double n = 5.0 * frequence;
        return sonie::genere (frequence, 2, 5.0, [=] (int, int k)
        {
            // The smallest of three ratios drives the fade: the way in, the way out, or 1 between
            // them. At 48 kHz the gain is 0 at sample 0, 0.5 at sample 480 and 1 from sample 960,
            // then mirrors this down to 0 on the last sample.
            const double fondu = 0.5 - 0.5 * std::cos (M_PI * std::min ({ 1.0, k / (0.02 * frequence), (n - 1 - k) / (0.02 * frequence) }));
            // The phase decides how far the samples miss the crest. At a quarter of the rate with
            // 45° and a = 0.5, they reach only ±0.354, about −9 dBFS, while the wave between them
            // reaches −6.02.
            return (float) (fondu * a * std::sin (2.0 * M_PI * f * k / frequence + phase * M_PI / 180.0));
        });
    }

    rendu::Bilan bilan (const juce::AudioBuffer<float>& audio, double frequence)
    {
        return rendu::dresserBilan (rendu::depuisTampon (audio, frequence));
    }

    // The vector's size counts the samples of all channels; dividing by the state's channels gives
    // the frames. The buffer must have been interleaved with that same channel count.
    void nourrir (std::vector<float>& entrelace, ebur128_state* etat)
    {
        ebur128_add_frames_float (etat, entrelace.data(), entrelace.size() / etat->channels);
    }
}

TEST (Bilan, CommeLibebur128)
{
    struct Materiau
    {
        const char* nom;
        // A function of the rate, since each material is generated anew at every rate instead of
        // being resampled.
        std::function<juce::AudioBuffer<float> (double)> creer;
    };

    // All last at least 25 s, far beyond the 3 s that a short-term value needs, so every figure of
    // the report exists. The rising noise is made with a single channel and so covers mono.
    const Materiau materiaux[] = {
        { "mix de démonstration", [] (double f) { return rendu::sonDeDemo (f, 25.0); } },
        { "multiton", [] (double f) { return sonie::multiton (f, 2, 30.0, 0.5f); } },
        { "paliers", [] (double f) {
            return sonie::sinusParMorceaux (f, 2, { { 8.0, -30.0 }, { 9.0, -14.0 }, { 6.0, -24.0 }, { 7.0, -18.0 } }, 440.0); } },
        { "bruit qui monte", [] (double f) {
            auto b = sonie::bruit (f, 1, 25.0, 0.2f, 11);
            b.applyGainRamp (0, b.getNumSamples(), 0.01f, 1.0f);
            return b; } },
    };

    for (double frequence : { 44100.0, 48000.0, 96000.0 })
        for (const auto& m : materiaux)
        {
            SCOPED_TRACE (juce::String (m.nom) + juce::String (" à ") + juce::String (frequence));
            const auto audio = m.creer (frequence);
            const auto b = bilan (audio, frequence);
            const auto r = libebur128 (audio, frequence);

            // Integrated loudness is the Auto decision's own, to the bit.
            ASSERT_TRUE (b.integree.valide);
            // Compared with EXPECT_EQ, without tolerance: any second way of computing this figure,
            // even one that differs by rounding, fails here.
            EXPECT_EQ (b.integree.integree, rendu::mesurer (rendu::depuisTampon (audio, frequence)).integree);
            // Asserted, not just expected, because the optional is dereferenced on the next lines.
            ASSERT_TRUE (b.plage.has_value());
            EXPECT_NEAR (b.plage->lu, r.plage, 0.2);
            // The range must be the distance between the two bounds reported with it; the
            // tolerance only covers rounding.
            EXPECT_NEAR (b.plage->hautLufs - b.plage->basLufs, b.plage->lu, 1.0e-12);
            ASSERT_TRUE (b.momentanee.has_value() && b.courtTerme.has_value());
            EXPECT_NEAR (b.momentanee->lufs, r.momentanee, 0.2);
            EXPECT_NEAR (b.courtTerme->lufs, r.courtTerme, 0.2);

            // libebur128's short 4× filter misses up to half a decibel between the samples of
            // full-band material: more than 0.3 dB above it is allowed up to what a long 16×
            // sinc finds there.
            ASSERT_EQ (b.cretesCanaux.size(), r.cretes.size());
            for (size_t c = 0; c < r.cretes.size(); ++c)
            {
                // The lower bound holds without exception: reading more than 0.1 dB under
                // libebur128 means a missed peak.
                EXPECT_GE (b.cretesCanaux[c], r.cretes[c] - 0.1) << "canal " << c;

                // The fine meter is consulted only past this margin. If libebur128 reads −1.0 and
                // the report −0.6, the 0.4 dB excess passes only when the sinc finds at least
                // −0.7.
                if (b.cretesCanaux[c] > r.cretes[c] + 0.3)
                {
                    const auto* x = audio.getReadPointer ((int) c);
                    const double fine = 20.0 * std::log10 (CreteReference().mesurer ({ x, x + audio.getNumSamples() }, 0, audio.getNumSamples()));
                    EXPECT_LE (b.cretesCanaux[c], fine + 0.1) << "canal " << c << ", libebur128 " << r.cretes[c];
                }
            }
            // The overall peak is exactly the loudest channel's, and it can never be under the
            // highest sample, since the true peak includes the samples themselves.
            EXPECT_EQ (b.crete, *std::max_element (b.cretesCanaux.begin(), b.cretesCanaux.end()));
            EXPECT_GE (b.crete, b.creteEchantillon);
            EXPECT_EQ (b.echantillons, audio.getNumSamples());
        }
}

TEST (Bilan, CasDesNormesEbu)
{
    // EBU Tech 3341 (momentary, short-term, true peak) and Tech 3342 (range): the signals as the
    // standards describe them, at 48 kHz, and the expected values with their tolerances.
    enum Quoi { integree, plage, momentaneeMax, courtTermeMax, crete };
    struct Cas
    {
        const char* nom;
        juce::AudioBuffer<float> audio;
        Quoi quoi;
        // sous and dessus are the tolerances under and over attendu, kept apart because those for
        // true peak differ: −6.0 with 0.4 and 0.2 accepts −6.4 to −5.8.
        double attendu, sous, dessus;
    };

    const double f = 48000.0;
    std::vector<sonie::Morceau> cas9, cas12;
    // Each pair lasts exactly one window, 3 s for cas9 and 0.4 s for cas12, so a window holds the
    // same mix wherever it starts. For cas9 the mean power is (1.34 × 0.01 + 1.66 × 0.001) / 3,
    // about −23.
    for (int i = 0; i < 20; ++i)
    {
        cas9.insert (cas9.end(), { { 1.34, -20.0 }, { 1.66, -30.0 } });
        cas12.insert (cas12.end(), { { 0.18, -20.0 }, { 0.22, -30.0 } });
    }

    // Several cases turn on the gates. In 3341 n° 3 the whole averages about −24.2, so the
    // relative gate 10 LU lower, near −34.2, drops the parts at −36 and leaves −23. In n° 4 the
    // parts at −72 already fall to the absolute gate.
    const Cas cas[] = {
        { "3341 n° 1", sinus (f, { { 20.0, -23.0 } }), integree, -23.0, 0.1, 0.1 },
        { "3341 n° 1 M", sinus (f, { { 20.0, -23.0 } }), momentaneeMax, -23.0, 0.1, 0.1 },
        { "3341 n° 1 S", sinus (f, { { 20.0, -23.0 } }), courtTermeMax, -23.0, 0.1, 0.1 },
        { "3341 n° 2", sinus (f, { { 20.0, -33.0 } }), integree, -33.0, 0.1, 0.1 },
        { "3341 n° 3", sinus (f, { { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 } }), integree, -23.0, 0.1, 0.1 },
        { "3341 n° 4", sinus (f, { { 10.0, -72.0 }, { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 }, { 10.0, -72.0 } }),
          integree, -23.0, 0.1, 0.1 },
        { "3341 n° 5", sinus (f, { { 20.0, -26.0 }, { 20.1, -20.0 }, { 20.0, -26.0 } }), integree, -23.0, 0.1, 0.1 },
        { "3341 n° 9", sinus (f, cas9), courtTermeMax, -23.0, 0.1, 0.1 },
        { "3341 n° 10", salves (f, 3.0), courtTermeMax, -23.0, 0.1, 0.1 },
        { "3341 n° 12", sinus (f, cas12), momentaneeMax, -23.0, 0.1, 0.1 },
        { "3341 n° 13", salves (f, 0.4), momentaneeMax, -23.0, 0.1, 0.1 },
        { "3341 n° 15", pointe (f, f / 4.0, 0.5, 0.0), crete, -6.0, 0.4, 0.2 },
        { "3341 n° 16", pointe (f, f / 4.0, 0.5, 45.0), crete, -6.0, 0.4, 0.2 },
        { "3341 n° 17", pointe (f, f / 6.0, 0.5, 60.0), crete, -6.0, 0.4, 0.2 },
        { "3341 n° 18", pointe (f, f / 8.0, 0.5, 67.5), crete, -6.0, 0.4, 0.2 },
        { "3341 n° 19", pointe (f, f / 4.0, std::sqrt (2.0), 45.0), crete, 3.0, 0.4, 0.2 },
        { "3342 n° 1", sinus (f, { { 20.0, -20.0 }, { 20.0, -30.0 } }), plage, 10.0, 1.0, 1.0 },
        { "3342 n° 2", sinus (f, { { 20.0, -20.0 }, { 20.0, -15.0 } }), plage, 5.0, 1.0, 1.0 },
        { "3342 n° 3", sinus (f, { { 20.0, -40.0 }, { 20.0, -20.0 } }), plage, 20.0, 1.0, 1.0 },
        { "3342 n° 4", sinus (f, { { 20.0, -50.0 }, { 20.0, -35.0 }, { 20.0, -20.0 }, { 20.0, -35.0 }, { 20.0, -50.0 } }),
          plage, 15.0, 1.0, 1.0 },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const auto b = bilan (c.audio, f);
        // Indexed by Quoi, so the entries must stay in the order of that enum. A figure the report
        // does not have becomes nullopt and stops at the assertion below instead of being
        // compared.
        const std::optional<double> mesure[] = {
            b.integree.valide ? std::optional<double> (b.integree.integree) : std::nullopt,
            b.plage ? std::optional<double> (b.plage->lu) : std::nullopt,
            b.momentanee ? std::optional<double> (b.momentanee->lufs) : std::nullopt,
            b.courtTerme ? std::optional<double> (b.courtTerme->lufs) : std::nullopt,
            b.crete,
        };
        ASSERT_TRUE (mesure[c.quoi].has_value());
        EXPECT_GE (*mesure[c.quoi], c.attendu - c.sous);
        EXPECT_LE (*mesure[c.quoi], c.attendu + c.dessus);
    }
}

TEST (Bilan, OuEtQuandRienNeSeMesure)
{
    const double f = 48000.0;

    // The loudest 3 s and 400 ms of a quiet tone with one loud second are where that second is.
    const auto b = bilan (sinus (f, { { 5.0, -40.0 }, { 1.0, -10.0 }, { 5.0, -40.0 } }), f);
    ASSERT_TRUE (b.momentanee.has_value() && b.courtTerme.has_value());
    // The loud second runs from 5 to 6 s. The 400 ms window must fit inside it, within 10 ms at
    // each end.
    EXPECT_GE (b.momentanee->debut, 5.0 - 0.01);
    EXPECT_LE (b.momentanee->debut + 0.4, 6.0 + 0.01);
    // The 3 s window is longer than the loud second and must contain all of it, so it may start
    // anywhere from 3 to 5 s.
    EXPECT_LE (b.courtTerme->debut, 5.0);
    EXPECT_GE (b.courtTerme->debut + 3.0, 6.0);
    EXPECT_GE (b.instantCrete, 5.0 - 0.01);
    EXPECT_LE (b.instantCrete, 6.0 + 0.01);

    // A peak that stands alone is placed to the sample.
    juce::AudioBuffer<float> clic (1, 96000);
    // A new juce::AudioBuffer has undefined contents; without this the click would not stand
    // alone.
    clic.clear();
    clic.setSample (0, 70000, 0.5f);
    const auto c = bilan (clic, f);
    // instantCrete is in seconds; multiplied by the rate it gives back the sample index, within
    // one sample.
    EXPECT_NEAR (c.instantCrete * f, 70000.0, 1.0);
    EXPECT_NEAR (c.creteEchantillon, 20.0 * std::log10 (0.5), 1.0e-6);

    // Under 3 s there is no short-term value and no range; silence has no loudness at all.
    const auto court = bilan (sinus (f, { { 2.0, -20.0 } }), f);
    // 2 s is enough for a 400 ms window but not for one of 3 s.
    EXPECT_TRUE (court.momentanee.has_value());
    EXPECT_FALSE (court.courtTerme.has_value());
    EXPECT_FALSE (court.plage.has_value());

    juce::AudioBuffer<float> silence (2, 5 * 48000);
    silence.clear();
    const auto rien = bilan (silence, f);
    EXPECT_FALSE (rien.integree.valide);
    EXPECT_FALSE (rien.porteRelative.has_value());
    EXPECT_FALSE (rien.plage.has_value());
    // The peak is a plain number, not an optional, so silence shows as minus infinity. The sign is
    // tested too, as isinf also accepts plus infinity.
    EXPECT_TRUE (std::isinf (rien.crete) && rien.crete < 0.0);
}

TEST (Bilan, AlbumCommeLibebur128SurLesFichiersALaSuite)
{
    const double f = 48000.0;
    const juce::AudioBuffer<float> pistes[] = {
        rendu::sonDeDemo (f, 20.0),
        sonie::multiton (f, 2, 15.0, 0.5f),
        sonie::sinusParMorceaux (f, 2, { { 6.0, -45.0 }, { 6.0, -35.0 } }, 440.0),
    };

    std::vector<rendu::Bilan> bilans;
    std::vector<ebur128_state*> etats;
    // This state hears the three files as one programme, in order, so some of its blocks straddle
    // two files. The states in etats each hear one file and are only combined when read.
    auto* enFile = ebur128_init (2, (unsigned long) f, EBUR128_MODE_I | EBUR128_MODE_LRA);

    for (const auto& p : pistes)
    {
        bilans.push_back (bilan (p, f));
        auto entrelace = entrelacer (p);
        etats.push_back (etatEbur128 (p, f, EBUR128_MODE_I | EBUR128_MODE_LRA));
        nourrir (entrelace, etats.back());
        nourrir (entrelace, enFile);
    }

    // Pointers to the reports are taken only once bilans is complete: a later push_back could move
    // its elements and leave these dangling.
    std::vector<const rendu::Bilan*> liste;
    for (const auto& b : bilans)
        liste.push_back (&b);
    const auto album = rendu::dresserBilanAlbum (liste);

    double ensemble = 0.0, plageEnsemble = 0.0, aLaSuite = 0.0;
    // The states are gated together here, not averaged file by file, so all of them have to stay
    // alive until both combined readings are done.
    ebur128_loudness_global_multiple (etats.data(), etats.size(), &ensemble);
    ebur128_loudness_range_multiple (etats.data(), etats.size(), &plageEnsemble);
    ebur128_loudness_global (enFile, &aLaSuite);

    ASSERT_TRUE (album.integree.valide);
    EXPECT_NEAR (album.integree.integree, ensemble, 0.05);
    EXPECT_NEAR (album.integree.integree, aLaSuite, 0.05);
    ASSERT_TRUE (album.plage.has_value());
    EXPECT_NEAR (album.plage->lu, plageEnsemble, 0.2);
    // plusForte and plusFaible are positions in the list passed in: the demo mix comes first, the
    // tone at −45 and −35 dBFS last.
    EXPECT_EQ (album.plusForte, 0);
    EXPECT_EQ (album.plusFaible, 2);
    EXPECT_EQ (album.crete, std::max ({ bilans[0].crete, bilans[1].crete, bilans[2].crete }));

    // Each e is a copy, so only the copy is cleared: the pointers left in etats must not be used
    // after this loop.
    for (auto* e : etats)
        ebur128_destroy (&e);
    ebur128_destroy (&enFile);
}

TEST (Bilan, CibleEtStatut)
{
    DossierTemporaire d;
    const double f = 48000.0;
    // At 1 kHz a sine's loudness in both channels is its peak level in dBFS.
    ecrireWav (d["juste.wav"], sinus (f, { { 10.0, -14.3 } }), f);
    // A second file of the same loudness gives an album in which both tracks and the whole
    // conform.
    ASSERT_TRUE (d["juste.wav"].copyFileTo (d["juste-bis.wav"]));
    ecrireWav (d["fort.wav"], sinus (f, { { 10.0, -10.0 } }), f);
    auto pic = sinus (f, { { 10.0, -14.0 } });
    // One sample, 5 s in and in one channel, at about −0.92 dBFS: over a −1 limit, yet too brief
    // to shift the loudness noticeably. So this file fails \"-14,-1\" and passes \"-14\".
    pic.setSample (0, 240000, 0.9f);
    ecrireWav (d["pic.wav"], pic, f);
    juce::AudioBuffer<float> silence (2, 10 * 48000);
    silence.clear();
    ecrireWav (d["silence.wav"], silence, f);

    struct Cas
    {
        std::vector<const char*> fichiers;
        const char* cible;
        int statut;
        std::vector<bool> conformes;   // per file, then the album's with several
    };

    // Status 0 means that everything conforms, 3 that something misses the target. With juste.wav
    // and fort.wav the album fails as well: the mean power of −14.3 and −10 is about −11.6, more
    // than 2 LU over.
    const Cas cas[] = {
        { { "juste.wav" }, "-14,-1", 0, { true } },
        { { "juste.wav" }, u8"\u221214,\u22121", 0, { true } },
        { { "fort.wav" }, "-14,-1", 3, { false } },
        { { "fort.wav" }, "-10,5", 0, { true } },          // a decimal comma: −10.5 LUFS, no limit
        { { "pic.wav" }, "-14,-1", 3, { false } },
        { { "pic.wav" }, "-14", 0, { true } },
        { { "silence.wav" }, "-14", 3, { false } },
        { { "juste.wav", "fort.wav" }, "-14,-1", 3, { true, false, false } },
        { { "juste.wav", "juste-bis.wav" }, "-14,-1", 0, { true, true, true } },
    };

    for (const auto& c : cas)
    {
        juce::StringArray args { OSTRAL_RENDU, "--mesure", "--cible", juce::String (juce::CharPointer_UTF8 (c.cible)), "--json" };
        for (const char* nom : c.fichiers)
            args.add (d[nom].getFullPathName());
        SCOPED_TRACE (args.joinIntoString (" "));

        const auto e = executer (args);
        EXPECT_EQ (e.code, c.statut) << e.sortie;
        const auto json = juce::JSON::parse (e.sortie);
        std::vector<bool> conformes;

        // With a single file the verdict sits at the root of the JSON. With several there is one
        // per entry of fichiers, then the album's, gathered in the order that Cas::conformes uses.
        if (c.fichiers.size() == 1)
            conformes.push_back ((bool) json["cible"]["conforme"]);
        else
        {
            for (const auto& fichier : *json["fichiers"].getArray())
                conformes.push_back ((bool) fichier["cible"]["conforme"]);
            conformes.push_back ((bool) json["album"]["cible"]["conforme"]);
        }

        EXPECT_EQ (conformes, c.conformes);
    }

    // The text says by how much and which way.
    const auto e = executer ({ OSTRAL_RENDU, "--mesure", d["fort.wav"].getFullPathName(), "--cible", "-14", "--tolerance", "0,5" });
    EXPECT_EQ (e.code, 3);
    // The literals are cut after the hexadecimal escapes because such an escape takes in every hex
    // digit that follows: joined up, the digits of 14 and of 0,5 would become part of it.
    EXPECT_TRUE (e.sortie.contains (juce::CharPointer_UTF8 ("Cible \xe2\x88\x92" "14 LUFS \xc2\xb1" "0,5 LU : trop fort de 4,0 LU"))) << e.sortie;
}

TEST (Bilan, FichiersIllisiblesParmiLesBons)
{
    DossierTemporaire d;
    ecrireWav (d["bon.wav"], sinus (48000.0, { { 4.0, -20.0 } }), 48000.0);
    d["texte.wav"].replaceWithText ("pas du son");

    const auto e = executer ({ OSTRAL_RENDU, "--mesure", d["bon.wav"].getFullPathName(), d["texte.wav"].getFullPathName(),
                               d["absent.wav"].getFullPathName(), "--json" });
    // One unreadable file is enough for status 1, although the good one is still measured and
    // reported.
    EXPECT_EQ (e.code, 1);
    // The captured output also holds the error messages, so only the part from the first brace to
    // the last is parsed.
    const auto json = juce::JSON::parse (e.sortie.fromFirstOccurrenceOf ("{", true, false).upToLastOccurrenceOf ("}", true, false));
    const auto* fichiers = json["fichiers"].getArray();
    ASSERT_NE (fichiers, nullptr) << e.sortie;
    ASSERT_EQ (fichiers->size(), 3);
    EXPECT_NEAR ((double) (*fichiers)[0]["lufs"], -20.0, 0.1);
    // The entries keep the order of the arguments. A file that cannot be decoded has its entry but
    // no lufs, and only the readable one counts in the album.
    EXPECT_TRUE ((*fichiers)[1]["lufs"].isVoid());
    EXPECT_TRUE ((*fichiers)[2]["erreur"].toString().contains ("introuvable"));
    EXPECT_EQ ((int) json["album"]["nombre_fichiers"], 1);
    EXPECT_TRUE (e.sortie.contains ("impossible de lire " + d["texte.wav"].getFullPathName())) << e.sortie;
}

TEST (Bilan, LeRenduLitCommeLaMesureDeSaSortie)
{
    DossierTemporaire d;
    for (double f : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (f);
        ecrireWav (d["mix.wav"], rendu::sonDeDemo (f, 20.0), f);

        // What the report says of the file it wrote, as its report ends; 24 bits, so that what
        // was weighed on the way is not quite what was written.
        const auto rendu = executer ({ OSTRAL_RENDU, "--entree", "4", "--24bits", d["mix.wav"].getFullPathName(),
                                       d["sortie.wav"].getFullPathName() });
        ASSERT_EQ (rendu.code, 0) << rendu.sortie;
        // Labels are looked up only after this heading, so that the same words earlier in the
        // report cannot be picked up instead.
        const auto ligne = rendu.sortie.fromFirstOccurrenceOf (juce::CharPointer_UTF8 ("Fichier écrit"), false, false);
        // Takes the word after a label, up to the next space: of \"plage 5,3 LU\" it keeps
        // \"5,3\". The label must therefore end with its own space, or the word would come out
        // empty.
        const auto valeur = [&ligne] (const char* apres)
        {
            const auto texte = ligne.fromFirstOccurrenceOf (juce::CharPointer_UTF8 (apres), false, false).upToFirstOccurrenceOf (" ", false, false);
            // Text that does not read as a number becomes infinity, which no EXPECT_NEAR below
            // accepts, so a missing figure fails the test instead of throwing.
            return belvane::texte::lireNombre (texte).value_or (HUGE_VAL);
        };

        // A second run measures the written file from scratch, so the report is compared with what
        // is really on disk.
        const auto mesure = juce::JSON::parse (executer ({ OSTRAL_RENDU, "--mesure", "--json", d["sortie.wav"].getFullPathName() }).sortie);
        EXPECT_NEAR (valeur ("intégrée "), (double) mesure["lufs"], 0.05) << rendu.sortie;
        EXPECT_NEAR (valeur ("court terme max. "), (double) mesure["court_terme_max_lufs"], 0.05) << rendu.sortie;
        EXPECT_NEAR (valeur ("plage "), (double) mesure["lra_lu"], 0.05) << rendu.sortie;
        EXPECT_NEAR (valeur ("crête vraie "), (double) mesure["crete_vraie_dbtp"], 0.01) << rendu.sortie;
    }
}
