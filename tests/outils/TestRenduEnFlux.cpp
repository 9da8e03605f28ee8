/*
 * Checks that working on a file in pieces gives the same result as having all of it in memory. The
 * renderer is compared bit for bit with one processor call over the complete signal, for several
 * rates, layouts and block sizes. The streaming measurement is compared with the in-memory one and
 * with libebur128. The read-ahead wrapper is compared with the source it wraps, including a source
 * that stops early. The test signals are generated with a fixed seed, so the runs are repeatable.
 */
#include "LectureAnticipee.h"
#include "Rendu.h"

#include "PluginProcessor.h"
#include "belvane/autoreglage/Mesure.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

// The renderer and the measurement stream a file piece by piece; what they give must be what the
// whole file in memory gives.
namespace
{
    // Decaying strokes four times a second over a steady tone. The low note is 60 Hz in the first
    // channel and 80 Hz in the second, and the noise is drawn separately for each, so swapped or
    // duplicated channels cannot match. The extra 77 samples keep the length away from round block
    // sizes.
    juce::AudioBuffer<float> musique (int canaux, double frequence, double secondes)
    {
        std::mt19937 hasard (7);
        std::uniform_real_distribution<float> u (-1.0f, 1.0f);
        juce::AudioBuffer<float> b (canaux, (int) (secondes * frequence) + 77);

        for (int k = 0; k < b.getNumSamples(); ++k)
        {
            const double t = k / frequence;
            const double coup = std::exp (-std::fmod (t, 0.25) * 20.0);
            for (int c = 0; c < canaux; ++c)
                b.setSample (c, k, (float) (0.5 * coup * std::sin (2.0 * M_PI * (60.0 + 20.0 * c) * t)
                                            + 0.25 * std::sin (2.0 * M_PI * 1250.0 * t) + 0.15 * coup * u (hasard)));
        }

        return b;
    }

    // The reference: the input and the latency's zeros through the processor in one single
    // block, the latency cut off afterwards.
    juce::AudioBuffer<float> enUnBloc (const juce::AudioBuffer<float>& entree, double frequence, const ostral::Reglages& r)
    {
        const int canaux = entree.getNumChannels(), n = entree.getNumSamples();
        OstralProcessor p;
        // The bus layout is set before prepareToPlay, so that the processor prepares for the right
        // number of channels.
        const auto disposition = canaux == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        p.setChannelLayoutOfBus (true, 0, disposition);
        p.setChannelLayoutOfBus (false, 0, disposition);

        const std::pair<const char*, float> valeurs[] = { { "entree", r.entree }, { "plafond", r.plafond },
                                                          { "caractere", r.caractere }, { "douceur", r.douceur },
                                                          { "delta", r.delta ? 1.0f : 0.0f } };
        for (const auto& [id, v] : valeurs)
        {
            auto* param = p.parametres().getParameter (id);
            // Hosts speak in 0 to 1, so the value is converted from the parameter's own unit
            // first.
            param->setValueNotifyingHost (param->convertTo0to1 (v));
        }

        // Prepared twice: the first call makes the latency known, the second announces a block
        // long enough for the input plus that latency.
        p.prepareToPlay (frequence, 1024);
        const int latence = p.getLatencySamples();
        p.prepareToPlay (frequence, n + latence);

        juce::AudioBuffer<float> tout (canaux, n + latence);
        // The cleared tail matters: those zeros push the last input samples out of the processor's
        // delay. Without them the end of the signal would be missing.
        tout.clear();
        for (int c = 0; c < canaux; ++c)
            tout.copyFrom (c, 0, entree, c, 0, n);

        juce::MidiBuffer midi;
        p.processBlock (tout, midi);

        juce::AudioBuffer<float> sortie (canaux, n);
        for (int c = 0; c < canaux; ++c)
            sortie.copyFrom (c, 0, tout, c, latence, n);
        // Sample k of the result is sample latence + k of the processed block, so the output lines
        // up with the input.
        return sortie;
    }

    // Compares bits, which is stricter than ==: 0.0 and -0.0 count as different. The dimensions
    // are checked first because memcmp reads the length of `a` from both buffers.
    bool identiques (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;

        for (int c = 0; c < a.getNumChannels(); ++c)
            if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;

        return true;
    }
}

TEST (RenduEnFlux, MemeSortieQuEnUnBloc)
{
    struct Cas { double frequence; int canaux; bool delta; };
    const Cas cas[] = { { 44100.0, 2, false }, { 44100.0, 1, false }, { 96000.0, 2, false }, { 96000.0, 1, true } };

    for (const auto& c : cas)
    {
        const auto entree = musique (c.canaux, c.frequence, 1.3);
        ostral::Reglages r;
        r.entree = 9.0f;
        r.plafond = -1.0f;
        r.delta = c.delta;
        // Computed once per case, then used for all the block sizes, as the size must have no
        // influence.
        const auto attendue = enUnBloc (entree, c.frequence, r);

        // Blocks that divide neither the length nor the latency, and a block longer than both.
        for (int tailleBloc : { 1024, 333, 4096, 200000 })
        {
            SCOPED_TRACE (juce::String (c.frequence) + " Hz, " + juce::String (c.canaux) + " canal(aux), blocs de "
                          + juce::String (tailleBloc) + (c.delta ? ", Delta" : ""));
            juce::AudioBuffer<float> sortie (c.canaux, entree.getNumSamples());
            int ecrits = 0;
            // The sink receives a block, the index of the first sample to keep and how many to
            // keep. `ecrits` is the position reached in the output, so the pieces must arrive in
            // order and without gaps.
            const auto rapport = rendu::rendre (rendu::depuisTampon (entree, c.frequence), r,
                                                [&] (const juce::AudioBuffer<float>& bloc, int premier, int n)
                                                {
                                                    // An ASSERT inside the lambda leaves just the
                                                    // lambda, so the render goes on; what it prevents is
                                                    // a copy beyond the end of `sortie`.
                                                    ASSERT_LE (ecrits + n, sortie.getNumSamples());
                                                    for (int k = 0; k < c.canaux; ++k)
                                                        sortie.copyFrom (k, ecrits, bloc, k, premier, n);
                                                    ecrits += n;
                                                },
                                                {}, tailleBloc);

            EXPECT_EQ (ecrits, entree.getNumSamples());
            EXPECT_TRUE (identiques (sortie, attendue));
            // Peaks between samples can fall across a block boundary. Exact equality shows that
            // the meter carries its state from one block to the next.
            EXPECT_EQ (rapport.creteSortie, rendu::cretePointe (attendue));
            EXPECT_EQ (rapport.creteEntree, rendu::cretePointe (entree));
        }
    }
}

TEST (RenduEnFlux, MesureCommeLeTamponEntierEtLibebur128)
{
    for (int canaux : { 2, 1 })
    {
        SCOPED_TRACE (canaux);
        const double frequence = 44100.0;
        const auto audio = musique (canaux, frequence, 40.0);

        // The source is read in pieces far shorter than the file.
        const auto enFlux = rendu::mesurer (rendu::depuisTampon (audio, frequence));
        const auto entier = belvane::autoreglage::mesurer (audio, frequence);
        ASSERT_TRUE (enFlux.valide);
        // Both paths must agree exactly, since they measure the same samples; the tolerance of 0.1
        // below is for a different implementation.
        EXPECT_EQ (enFlux.integree, entier.integree);

        ebur128_state* etat = ebur128_init ((unsigned) canaux, (unsigned long) frequence, EBUR128_MODE_I);
        std::vector<float> entrelace ((size_t) (canaux * audio.getNumSamples()));
        for (int k = 0; k < audio.getNumSamples(); ++k)
            for (int c = 0; c < canaux; ++c)
                entrelace[(size_t) (k * canaux + c)] = audio.getSample (c, k);
        ebur128_add_frames_float (etat, entrelace.data(), (size_t) audio.getNumSamples());
        double reference = 0.0;
        ebur128_loudness_global (etat, &reference);
        ebur128_destroy (&etat);

        EXPECT_NEAR (enFlux.integree, reference, 0.1);
    }
}

TEST (RenduEnFlux, LaLectureAnticipeeDonneLaSource)
{
    // Reads of every size, a jump ahead, a jump back, past the end, and a source that ends
    // before it said: what the read-ahead gives is what the source gives.
    const auto audio = musique (2, 48000.0, 4.0);
    // The audio is 4 x 48000 + 77 = 192077 samples long, while the shortened source gives nothing
    // from 150001 on.
    const int longueur = audio.getNumSamples(), coupure = 150001;
    auto source = rendu::depuisTampon (audio, 48000.0);
    auto courte = source;
    courte.lire = [&] (juce::AudioBuffer<float>& bloc, int64_t debut, int n)
    {
        // A read of 121076 samples from 71001 gives 79000, and one from 180000 gives 0, the
        // negative difference being clamped.
        const int donnes = (int) std::clamp<int64_t> (coupure - debut, 0, n);
        return donnes > 0 ? source.lire (bloc, debut, donnes) : 0;
    };

    struct Lecture
    {
        int64_t debut;
        int n;
    };

    // The first four reads follow one another, the fifth jumps back to 5000, the sixth continues
    // from there, and the seventh jumps ahead to 180000. The order is part of the test, because
    // what is already buffered depends on the reads before.
    const Lecture lectures[] = { { 0, 1000 }, { 1000, 70000 }, { 71000, 1 }, { 71001, 200000 }, { 5000, 333 },
                                 { 5333, 65536 }, { 180000, 4096 }, { longueur - 10, 10 } };

    for (const bool coupee : { false, true })
    {
        SCOPED_TRACE (coupee);
        // A new reader for each source, so nothing buffered from the full one can serve the
        // shortened one.
        const auto lue = rendu::anticiper (coupee ? courte : source);
        juce::AudioBuffer<float> bloc (2, 200000);

        for (const auto& l : lectures)
        {
            SCOPED_TRACE (l.debut);
            // The request is cut to the length of the audio; the shortened source may then return
            // fewer samples, and the reader must report that smaller count.
            const int n = (int) std::min<int64_t> (l.n, longueur - l.debut);
            const int attendus = coupee ? (int) std::clamp<int64_t> (coupure - l.debut, 0, n) : n;
            ASSERT_EQ (lue.lire (bloc, l.debut, n), attendus);

            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < attendus; ++k)
                    ASSERT_EQ (bloc.getSample (c, k), audio.getSample (c, (int) l.debut + k)) << k;
        }
    }
}
