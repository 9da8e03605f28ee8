#include "SignauxSonie.h"

#include "belvane/Sonometre.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // libebur128 fed the same audio 100 ms at a time: its momentary and short-term readings at
    // each 100 ms boundary, and its integrated loudness at the end.
    struct Reference
    {
        std::vector<double> momentanees, courtsTermes;
        double integree = 0.0;
    };

    Reference libebur128 (const juce::AudioBuffer<float>& audio, double frequence)
    {
        const int canaux = audio.getNumChannels(), pas = (int) std::lround (frequence / 10.0);
        auto* etat = ebur128_init ((unsigned) canaux, (unsigned long) frequence, EBUR128_MODE_I | EBUR128_MODE_S);
        std::vector<float> entrelace ((size_t) (pas * canaux));
        Reference r;

        for (int k = 0; k + pas <= audio.getNumSamples(); k += pas)
        {
            for (int i = 0; i < pas; ++i)
                for (int c = 0; c < canaux; ++c)
                    entrelace[(size_t) (i * canaux + c)] = audio.getSample (c, k + i);

            ebur128_add_frames_float (etat, entrelace.data(), (size_t) pas);
            double m = 0.0, s = 0.0;
            ebur128_loudness_momentary (etat, &m);
            ebur128_loudness_shortterm (etat, &s);
            r.momentanees.push_back (m);
            r.courtsTermes.push_back (s);
        }

        ebur128_loudness_global (etat, &r.integree);
        ebur128_destroy (&etat);
        return r;
    }
}

TEST (Sonometre, CommeLibebur128QuelQueSoitLeBloc)
{
    struct Materiau
    {
        const char* nom;
        std::function<juce::AudioBuffer<float> (double)> creer;
    };

    const Materiau materiaux[] = {
        { "multiton", [] (double f) { return sonie::multiton (f, 2, 12.0, 0.5f); } },
        { "paliers", [] (double f) { return sonie::sinusParMorceaux (f, 2, { { 4.0, -30.0 }, { 5.0, -14.0 }, { 3.0, -24.0 } }, 440.0); } },
        { "bruit mono", [] (double f) { return sonie::bruit (f, 1, 8.0, 0.1f, 4); } },
    };

    for (double frequence : { 44100.0, 48000.0, 96000.0 })
        for (const auto& m : materiaux)
        {
            const auto audio = m.creer (frequence);
            const auto r = libebur128 (audio, frequence);
            const int pas = (int) std::lround (frequence / 10.0);

            for (int bloc : { 1, 37, 512, 4096 })
            {
                SCOPED_TRACE (juce::String (m.nom) + ", " + juce::String (frequence) + " Hz, blocs de " + juce::String (bloc));
                belvane::Sonometre s;
                s.preparer (frequence);
                s.avancer();

                int compares = 0;
                for (int debut = 0; debut < audio.getNumSamples(); debut += bloc)
                {
                    const int n = std::min (bloc, audio.getNumSamples() - debut);
                    const float* canaux[2] = { audio.getReadPointer (0, debut), audio.getReadPointer (audio.getNumChannels() - 1, debut) };
                    s.ecrire (canaux, audio.getNumChannels(), n);

                    // Read where a 100 ms boundary was just passed: the reading belongs to it.
                    const int k = (debut + n) / pas - 1;

                    if (k >= 3 && (debut + n) % pas < bloc && k < (int) r.momentanees.size())
                    {
                        s.avancer();
                        const auto l = s.lecture();
                        EXPECT_NEAR (l.momentanee, r.momentanees[(size_t) k], 0.1) << "à " << k;
                        if (k >= 29)
                        {
                            EXPECT_NEAR (l.courtTerme, r.courtsTermes[(size_t) k], 0.1) << "à " << k;
                        }
                        ++compares;
                    }
                }

                s.avancer();
                EXPECT_GT (compares, 50);
                EXPECT_NEAR (s.lecture().integree, r.integree, 0.1);
            }
        }
}

TEST (Sonometre, RemiseSilenceEtAvantPreparation)
{
    belvane::Sonometre s;
    const auto rien = [] (float v) { return std::isnan (v); };

    // Before preparation, and before 400 ms, nothing to show.
    EXPECT_TRUE (rien (s.lecture().momentanee) && rien (s.lecture().integree));
    s.preparer (48000.0);
    s.avancer();

    const auto fort = sonie::sinusParMorceaux (48000.0, 2, { { 5.0, -20.0 } });
    const auto faible = sonie::sinusParMorceaux (48000.0, 2, { { 5.0, -40.0 } });
    const auto jouer = [&s] (const juce::AudioBuffer<float>& b)
    {
        for (int debut = 0; debut < b.getNumSamples(); debut += 480)
        {
            const float* canaux[2] = { b.getReadPointer (0, debut), b.getReadPointer (1, debut) };
            s.ecrire (canaux, 2, std::min (480, b.getNumSamples() - debut));
            s.avancer();
        }
    };

    const float* court[2] = { fort.getReadPointer (0), fort.getReadPointer (1) };
    s.ecrire (court, 2, 14400);
    s.avancer();
    EXPECT_TRUE (rien (s.lecture().momentanee));
    s.ecrire (court, 2, 4800);
    s.avancer();
    EXPECT_NEAR (s.lecture().momentanee, -20.0, 0.1);
    EXPECT_TRUE (rien (s.lecture().courtTerme));

    jouer (fort);
    EXPECT_NEAR (s.lecture().integree, -20.0, 0.1);

    // A reset forgets the loud part, windows that straddle it included; without one, the
    // integration would stay near −20.
    s.remettre();
    jouer (faible);
    EXPECT_NEAR (s.lecture().integree, -40.0, 0.1);
    EXPECT_NEAR (s.lecture().plage, 0.0, 0.1);

    // Silence: momentary and short-term go to the floor; the integration gains only the few
    // windows that straddle the end of the sound.
    juce::AudioBuffer<float> silence (2, 48000 * 4);
    silence.clear();
    jouer (silence);
    EXPECT_LT (s.lecture().courtTerme, -100.0f);
    EXPECT_NEAR (s.lecture().integree, -40.0, 0.2);

    // Only silence since a reset: no integrated loudness and no range.
    s.remettre();
    jouer (silence);
    EXPECT_TRUE (rien (s.lecture().integree) && rien (s.lecture().plage));

    // A new preparation starts afresh, even blocks the reader had not taken yet.
    jouer (fort);
    s.preparer (44100.0);
    s.avancer();
    EXPECT_TRUE (rien (s.lecture().momentanee) && rien (s.lecture().integree));
}

TEST (Sonometre, UnEchantillonQuiNEstPasUnNombre)
{
    // A host's NaN or infinity is lost in its block, and the meter reads on after it.
    belvane::Sonometre s;
    s.preparer (48000.0);
    const auto son = sonie::sinusParMorceaux (48000.0, 1, { { 5.0, -20.0 } });

    for (float mauvais : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        juce::AudioBuffer<float> b (son);
        b.setSample (0, 1000, mauvais);

        for (int debut = 0; debut < b.getNumSamples(); debut += 4800)
        {
            const float* canaux[1] = { b.getReadPointer (0, debut) };
            s.ecrire (canaux, 1, std::min (4800, b.getNumSamples() - debut));
            s.avancer();
        }

        EXPECT_NEAR (s.lecture().momentanee, -23.0, 0.1);
        EXPECT_NEAR (s.lecture().courtTerme, -23.0, 0.1);
    }
}

TEST (Sonometre, LecteurEnRetard)
{
    // Ten seconds in host blocks and no reader step until the end: in real time the ring keeps
    // what it can hold and drops the rest rather than wait; offline, the audio thread reads it
    // itself and nothing is lost.
    const auto audio = sonie::sinusParMorceaux (48000.0, 2, { { 2.0, -30.0 }, { 8.0, -14.0 } }, 440.0);
    const auto r = libebur128 (audio, 48000.0);

    for (bool horsTempsReel : { false, true })
    {
        SCOPED_TRACE (horsTempsReel ? "hors temps réel" : "temps réel");
        belvane::Sonometre s;
        s.preparer (48000.0);

        for (int debut = 0; debut < audio.getNumSamples(); debut += 512)
        {
            const float* canaux[2] = { audio.getReadPointer (0, debut), audio.getReadPointer (1, debut) };
            s.ecrire (canaux, 2, std::min (512, audio.getNumSamples() - debut), horsTempsReel);
        }

        s.avancer();

        if (horsTempsReel)
            EXPECT_NEAR (s.lecture().integree, r.integree, 0.1);
        else
            EXPECT_LT (s.lecture().integree, r.integree - 5.0);   // mostly the quiet start

        // Either way the last window read is whole and in the steady loud part: a drop never
        // tears a block.
        EXPECT_NEAR (s.lecture().momentanee, r.momentanees.back(), 0.1);
    }
}

TEST (Sonometre, HistoireBorneeSurUneHeure)
{
    // An hour of a steady tone at 8 kHz, read every 100 ms: the history keeps the last ten
    // minutes, never more, and starts again on a reset.
    constexpr double frequence = 8000.0;
    belvane::Sonometre s;
    s.preparer (frequence);
    const auto ton = sonie::sinusParMorceaux (frequence, 2, { { 0.1, -20.0 } });
    const float* canaux[2] = { ton.getReadPointer (0), ton.getReadPointer (1) };
    std::vector<float> copie;

    for (int k = 0; k < 36000; ++k)
    {
        s.ecrire (canaux, 2, ton.getNumSamples());
        s.avancer();

        if (k == 10)
        {
            // Nothing before three seconds.
            s.historique().copier (copie);
            ASSERT_EQ (copie.size(), 11u);
            EXPECT_TRUE (std::isnan (copie.back()));
        }
    }

    EXPECT_EQ (s.historique().nombre(), 36000u);
    s.historique().copier (copie);
    EXPECT_EQ (copie.size(), (size_t) belvane::HistoriqueSonie::places - 1);
    EXPECT_EQ (copie.back(), s.lecture().courtTerme);
    for (const float v : copie)
        EXPECT_NEAR (v, s.lecture().courtTerme, 0.01f);
    EXPECT_LT (sizeof (belvane::HistoriqueSonie), 32u * 1024u);

    s.remettre();
    s.avancer();
    EXPECT_EQ (s.historique().nombre(), 0u);
    s.ecrire (canaux, 2, ton.getNumSamples());
    s.avancer();
    s.historique().copier (copie);
    ASSERT_EQ (copie.size(), 1u);
    EXPECT_NEAR (copie[0], s.lecture().courtTerme, 0.01f);
}
