/*
 * Checks how Auto chooses the input gain for a captured passage. Synthetic captures go through
 * `calculerAuto`, whose callback records the gains tried; then the chosen settings, the French
 * message and the failure text are compared with what the capture should lead to. Two checks do
 * not rely on the announcement: one runs the real processor with the chosen settings and measures
 * its output, the other repeats the trial at the chosen gain. The target is -10 LUFS, with gains
 * from 0 to 24 dB in tenths and a crush of at most 8 dB.
 */
#include "Aides.h"
#include "DecisionAuto.h"
#include "EssaisAuto.h"

#include "belvane/autoreglage/Mesure.h"

#include "belvane/texte/Nombres.h"

#include <gtest/gtest.h>

#include <cmath>

using belvane::autoreglage::mesurer;
using belvane::autoreglage::Resultat;

namespace
{
    constexpr double taux = 48000.0;
    using belvane::texte::u8;

    // Calls `f` once per sample, in order, with the index and the time in seconds, and stores the
    // returned pair as left and right. The order matters to callers that draw random numbers
    // inside `f`.
    juce::AudioBuffer<float> generer (double secondes, const std::function<std::pair<float, float> (int, double)>& f)
    {
        juce::AudioBuffer<float> b (2, (int) (secondes * taux));
        for (int k = 0; k < b.getNumSamples(); ++k)
        {
            const auto [g, d] = f (k, k / taux);
            b.setSample (0, k, g);
            b.setSample (1, k, d);
        }
        return b;
    }

    // Noise bursts every half second over a low tone: `decroissance` sets the crest factor.
    juce::AudioBuffer<float> rafales (double decroissance, double fond, double niveau = 0.2)
    {
        // A fixed seed gives the same noise on every call, so two captures with equal arguments
        // are equal.
        juce::Random hasard (1);
        return generer (6.0, [&] (int, double t)
        {
            // The envelope returns to 1 every half second. Just before that, a decay of 2 has left
            // about 0.37, 6 about 0.05 and 15 under 0.001: the faster the decay, the higher the
            // peaks stand over the average.
            const double env = std::exp (-std::fmod (t, 0.5) * decroissance);
            const float v = (float) (niveau * (env * (hasard.nextFloat() * 2.0f - 1.0f) + fond * std::sin (2.0 * M_PI * 80.0 * t)));
            return std::make_pair (v, 0.9f * v);
        });
    }

    struct Execution
    {
        Resultat r;
        // The gains in the order in which the search tried them, filled by the callback.
        std::vector<double> essais;
        // The input gain is the first value of the result. A failed run has no values and gives
        // -1, which lies outside the 0 to 24 range and so cannot pass for a choice.
        float gain() const { return r.valeurs.empty() ? -1.0f : r.valeurs[0].second; }
    };

    Execution calculer (const juce::AudioBuffer<float>& capture)
    {
        Execution e;
        e.r = calculerAuto (capture, taux, [&e] (double g) { e.essais.push_back (g); });
        return e;
    }

    // Within float precision: the chosen gain travels as a float parameter value.
    bool multipleDeDixieme (double g) { return std::abs (g * 10.0 - std::round (g * 10.0)) < 1.0e-4; }

    // What every run must respect, whatever its case.
    void verifierGains (const Execution& e)
    {
        // A bound on the cost: each trial reported here is a gain the user waits for.
        EXPECT_LE (e.essais.size(), 17u);
        for (double g : e.essais)
        {
            EXPECT_TRUE (multipleDeDixieme (g)) << g;
            EXPECT_GE (g, 0.0);
            EXPECT_LE (g, 24.0);
        }

        // Must hold before the entries are indexed below. An ASSERT in a helper returns from the
        // helper alone, so the calling test carries on.
        ASSERT_EQ (e.r.valeurs.size(), 5u);
        EXPECT_TRUE (multipleDeDixieme (e.gain())) << e.gain();
        // Auto decides the gain alone; the other four settings are always these, in this order.
        const std::pair<juce::String, float> reste[] = { { "plafond", -1.0f }, { "caractere", 50.0f }, { "douceur", 30.0f }, { "delta", 0.0f } };
        EXPECT_EQ (e.r.valeurs[0].first, "entree");
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ (e.r.valeurs[i + 1], reste[i]);
    }

    // The processor itself, set as the result says, over the capture: its output's loudness.
    double sonieRendue (const juce::AudioBuffer<float>& capture, const Resultat& r)
    {
        // A new processor, so no state from an earlier run colours the reading.
        OstralProcessor p;
        for (const auto& [id, v] : r.valeurs)
            poserParametre (p, id, v);
        p.prepareToPlay (taux, 512);
        const int lat = p.getLatencySamples(), n = capture.getNumSamples();
        juce::AudioBuffer<float> travail (2, n + lat);
        travail.clear();
        for (int c = 0; c < 2; ++c)
            travail.copyFrom (c, 0, capture, c, 0, n);
        juce::MidiBuffer midi;
        for (int debut = 0; debut < n + lat; debut += 512)
        {
            // Refers to the memory of `travail` without copying, so the processing happens in
            // place. The last block is shorter when n + lat is no multiple of 512.
            juce::AudioBuffer<float> bloc (travail.getArrayOfWritePointers(), 2, debut, std::min (512, n + lat - debut));
            p.processBlock (bloc, midi);
        }
        // Skips the latency and keeps n samples, so the measurement covers the capture itself and
        // not the silence ahead of it.
        const juce::AudioBuffer<float> sortie (travail.getArrayOfWritePointers(), 2, lat, n);
        return mesurer (sortie, taux).integree;
    }
}

TEST (DecisionAuto, DejaPlusFortQueLaCible)
{
    auto capture = rafales (6.0, 0.3, 0.2);
    // Brings the capture to -8 LUFS whatever it measured: one at -20 needs +12 dB, a factor of
    // about 3.98.
    capture.applyGain ((float) std::pow (10.0, (-8.0 - mesurer (capture, taux).integree) / 20.0));
    const auto e = calculer (capture);
    verifierGains (e);
    EXPECT_EQ (e.gain(), 0.0f);
    EXPECT_TRUE (e.r.message.startsWith (u8 ("Déjà à \xe2\x88\x92" "8,0 LUFS, plus fort que \xe2\x88\x92" "10 : Input laissé à 0 dB, plafond \xe2\x88\x92" "1 dBTP, ")))
        << e.r.message;
    EXPECT_TRUE (e.r.echec.isEmpty());
}

TEST (DecisionAuto, AssezFortADeroMaisMesurePlusBas)
{
    // A 1 kHz tone at -9.5 LUFS, then a tone near the top of the band that the engine's filters
    // remove: measured as captured, the second half keeps the loudness under -10.05; through
    // the engine at 0 dB, only the first half remains and reads -9.5.
    const auto capture = generer (6.0, [] (int, double t)
    {
        const double a = t < 3.0 ? std::pow (10.0, -9.5 / 20.0) * std::sin (2.0 * M_PI * 1000.0 * t)
                                 : 0.12 * std::sin (2.0 * M_PI * 23600.0 * t);
        return std::make_pair ((float) a, (float) a);
    });
    // The capture has to read under the target as it stands; otherwise this would repeat the
    // preceding case, whose message begins with "Déjà".
    ASSERT_LT (mesurer (capture, taux).integree, -10.05);

    const auto e = calculer (capture);
    verifierGains (e);
    EXPECT_EQ (e.gain(), 0.0f);
    // The gain is 0 dB as in the preceding test, but it comes from a trial through the engine, so
    // the message has the form of a normal result.
    EXPECT_TRUE (e.r.message.startsWith (u8 ("Input +0,0 dB \xe2\x86\x92 "))) << e.r.message;
    EXPECT_TRUE (e.r.message.endsWith (u8 ("LUFS, plafond \xe2\x88\x92" "1 dBTP, aucune crête écrasée"))) << e.r.message;
}

TEST (DecisionAuto, TresCalmeAuMaximum)
{
    const auto capture = generer (6.0, [] (int, double t)
    {
        // The main tone peaks near -46 dBFS. Even 24 dB more leaves it around -22, far from -10
        // LUFS, so the search has to end at its upper limit.
        const float v = (float) (0.005 * std::sin (2.0 * M_PI * 220.0 * t) + 0.0025 * std::sin (2.0 * M_PI * 1500.0 * t));
        return std::make_pair (v, v);
    });
    const auto e = calculer (capture);
    verifierGains (e);
    EXPECT_EQ (e.gain(), 24.0f);
    EXPECT_TRUE (e.r.message.startsWith (u8 ("Input +24 dB (au maximum) \xe2\x86\x92 "))) << e.r.message;
    EXPECT_TRUE (e.r.message.contains (u8 (" LUFS : ton mix arrive très bas, monte-le avant Ostral, plafond "))) << e.r.message;
}

TEST (DecisionAuto, CreteTropHauteEtEcrasementLimite)
{
    const auto e = calculer (rafales (15.0, 0.3));
    verifierGains (e);
    EXPECT_TRUE (e.r.message.contains (u8 (" il faudrait écraser plus de 8 dB \xe2\x80\x94 monte plutôt la colle de Dorvinca ou baisse les crêtes de la batterie")))
        << e.r.message;
    EXPECT_FALSE (e.r.message.contains ("plafond")) << e.r.message;

    // The bound was tried, then lowered at most four times by whole tenths of a dB.
    ASSERT_GE (e.essais.size(), 3u);
    // The second trial is the bound; it is the reference for the count below, which looks at the
    // trials after it and keeps those with a lower gain.
    const double borne = e.essais[1];
    EXPECT_LT (e.gain(), borne);
    EXPECT_GE (e.gain(), 0.0f);
    int reductions = 0;
    for (size_t i = 2; i < e.essais.size(); ++i)
        if (e.essais[i] < borne)
            ++reductions;
    EXPECT_GE (reductions, 1);
    EXPECT_LE (reductions, 4);
}

TEST (DecisionAuto, ReussiteEtSonieRendue)
{
    const auto capture = rafales (6.0, 0.3);
    const auto e = calculer (capture);
    verifierGains (e);
    EXPECT_GT (e.gain(), 0.0f);

    // "Input +G dB → L LUFS, plafond −1 dBTP, X dB écrasés au plus"
    const auto& m = e.r.message;
    ASSERT_TRUE (m.startsWith ("Input +" + juce::String (e.gain(), 1).replaceCharacter ('.', ',') + " dB")) << m;
    ASSERT_TRUE (m.contains (u8 (" dB écrasés au plus")) || m.contains (u8 ("aucune crête écrasée"))) << m;
    const auto annonce = m.fromFirstOccurrenceOf (u8 ("\xe2\x86\x92 "), false, false).upToFirstOccurrenceOf (" LUFS", false, false);
    // The printed number has a U+2212 minus and a decimal comma, neither of which getDoubleValue
    // understands, so both are replaced first.
    const double annoncee = annonce.replace (u8 ("\xe2\x88\x92"), "-").replaceCharacter (',', '.').getDoubleValue();

    // The real processor, set as Auto says, lands where the message says.
    EXPECT_NEAR (sonieRendue (capture, e.r), annoncee, 0.05) << m;
}

TEST (DecisionAuto, Echecs)
{
    // 0.49 s is just under the half second that Auto needs, and the last buffer has a length but
    // no channels.
    juce::AudioBuffer<float> court (2, (int) (0.49 * taux)), silence (2, (int) (3 * taux)), sansCanal (0, 48000);
    court.clear();
    silence.clear();
    // A peak of 1.0e-4 is -80 dBFS, under the absolute gate of -70 LUFS: there is sound, but no
    // block of it counts in the measurement.
    auto faible = generer (3.0, [] (int, double t) { const float v = (float) (1.0e-4 * std::sin (2.0 * M_PI * 440.0 * t)); return std::make_pair (v, v); });

    const auto presqueRien = u8 ("je n'ai presque rien entendu : lance la lecture d'un passage où ça joue, puis clique sur Auto");
    const auto pasAssez = u8 ("je n'ai pas entendu assez de son pour mesurer le volume : lance la lecture d'un passage où ça joue, puis clique sur Auto");

    // The table holds pointers, so the buffers above must outlive it.
    struct Cas { const char* nom; const juce::AudioBuffer<float>* capture; double taux; juce::String raison; };
    const Cas cas[] = { { "sous une demi-seconde", &court, taux, presqueRien }, { "sans canal", &sansCanal, taux, presqueRien },
                        { "frequence nulle", &silence, 0.0, presqueRien }, { "silence", &silence, taux, pasAssez },
                        { "sous -70 LUFS", &faible, taux, pasAssez } };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        // Called without a progress callback, which is optional.
        const auto r = calculerAuto (*c.capture, c.taux);
        EXPECT_EQ (r.echec, c.raison);
        // Failure and success exclude each other: with a reason given, there is neither a setting
        // to apply nor a message to show.
        EXPECT_TRUE (r.valeurs.empty());
        EXPECT_TRUE (r.message.isEmpty());
    }
}

TEST (DecisionAuto, EssaisMisEnCacheAuMilliDecibel)
{
    const auto capture = rafales (6.0, 0.3);
    EssaisAuto essais (capture, taux);
    const auto a = essais.essayer (5.0);
    // Gains are told apart to a thousandth of a dB: 5.0004 falls on 5.000 and reuses the first
    // trial, while 5.001 is a new one. The counter shows the renders really launched.
    const auto b = essais.essayer (5.0004);
    EXPECT_EQ (essais.nombreLances(), 1);
    EXPECT_EQ (a.sonie, b.sonie);
    essais.essayer (5.001);
    EXPECT_EQ (essais.nombreLances(), 2);
    // A louder gain gives a louder output.
    EXPECT_GT (essais.essayer (8.0).sonie, a.sonie);
}

// Over captures of every kind the search reaches: each announced loudness within the search's
// resolution of −10 LUFS unless a limit says why not, and a chosen gain never crushing more than
// 8 dB.
TEST (DecisionAuto, SurUnEnsembleDeCaptures)
{
    // Reads the number between two fragments of a message, after turning the typographic minus and
    // the comma into what getDoubleValue accepts.
    const auto nombreApres = [] (const juce::String& m, const char* avant, const char* apres)
    {
        return m.fromFirstOccurrenceOf (u8 (avant), false, false).upToFirstOccurrenceOf (u8 (apres), false, false)
            .replace (u8 ("\xe2\x88\x92"), "-").replaceCharacter (',', '.').getDoubleValue();
    };

    struct Cas { const char* nom; juce::AudioBuffer<float> capture; };
    const Cas cas[] = {
        { "rafales calmes", rafales (6.0, 0.3, 0.05) },
        { "rafales moyennes", rafales (6.0, 0.3, 0.1) },
        { "rafales fortes", rafales (6.0, 0.3, 0.4) },
        { "peu de crête", rafales (2.0, 0.6, 0.15) },
        { "crêtes hautes", rafales (15.0, 0.3) },
        { "ton et souffle", generer (6.0, [] (int k, double t)
          {
              const float v = (float) (0.1 * std::sin (2.0 * M_PI * 330.0 * t) + 0.02 * std::sin (k * 12.9898));
              // The second channel is the first with its sign reversed. The two would cancel in a
              // mono sum, yet loudness adds their powers, so this capture must still reach the
              // target.
              return std::make_pair (v, -v);
          }) },
    };

    int annoncesALaCible = 0;

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const auto e = calculer (c.capture);
        verifierGains (e);
        const auto& m = e.r.message;

        // The crush at the chosen gain, by a trial of its own: the peak over the ceiling or the
        // reduction, whichever is larger.
        if (e.gain() > 0.0f)
        {
            EssaisAuto essais (c.capture, taux);
            const auto& choisi = essais.essayer (e.gain());
            // The ceiling is -1 dBTP, so crete + 1 is how far the peak passes it: a peak of 6.5
            // gives 7.5 dB. The 0.05 over the limit of 8 is tolerance. At 0 dB the check is
            // skipped, since Auto then added nothing.
            EXPECT_LE (std::max (choisi.crete + 1.0, choisi.ecrasement), 8.05) << m;
        }

        // The three messages that explain a result away from the target: gain at its maximum, too
        // much crush needed, or a capture already louder.
        const bool limite = m.contains ("au maximum") || m.contains (u8 ("il faudrait écraser")) || m.startsWith (u8 ("Déjà"));

        if (! limite)
        {
            EXPECT_NEAR (nombreApres (m, "\xe2\x86\x92 ", " LUFS"), -10.0, 0.1) << m;
            ++annoncesALaCible;
        }
    }

    // Without this count the loop could pass with all six captures stopped by a limit and the
    // target never checked.
    EXPECT_GE (annoncesALaCible, 3);
}
