#include "SignauxSonie.h"

#include "belvane/Analyseur.h"
#include "belvane/autoreglage/Mesure.h"

#include <gtest/gtest.h>

#include <cmath>

using belvane::Analyseur;
using belvane::autoreglage::mesurer;

TEST (Sonie, SilenceEtTropCourt)
{
    struct Cas { const char* nom; juce::AudioBuffer<float> audio; double taux; };
    juce::AudioBuffer<float> vide (2, 0), silence (2, 48000 * 2), court;
    silence.clear();
    court = sonie::sinusParMorceaux (48000.0, 2, { { 0.39, 0.0 } });
    const Cas cas[] = { { "vide", vide, 48000.0 }, { "silence", silence, 48000.0 }, { "0,39 s", court, 48000.0 },
                        { "0,3 s a 44,1 kHz", sonie::sinusParMorceaux (44100.0, 2, { { 0.3, 0.0 } }), 44100.0 },
                        { "-75 dBFS", sonie::sinusParMorceaux (48000.0, 2, { { 2.0, -75.0 } }), 48000.0 } };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const auto m = mesurer (c.audio, c.taux);
        EXPECT_FALSE (m.valide);
        EXPECT_TRUE (std::isinf (m.integree) && m.integree < 0);
    }

    Analyseur a;
    a.preparer (48000.0, 2);
    a.ajouter (court.getReadPointer (0), court.getReadPointer (1), court.getNumSamples());
    EXPECT_TRUE (a.blocs().empty());

    // Silence makes blocks, all at -200.691 LUFS, none past the gate.
    a.preparer (48000.0, 2);
    a.ajouter (silence.getReadPointer (0), silence.getReadPointer (1), silence.getNumSamples());
    EXPECT_EQ (a.blocs().size(), 17u);
    EXPECT_TRUE (std::isinf (Analyseur::gating (a.blocs(), -10.0)));
}

TEST (Sonie, SinusPleineEchelle)
{
    const auto stereo = sonie::sinusParMorceaux (48000.0, 2, { { 5.0, 0.0 } });
    const auto mono = sonie::sinusParMorceaux (48000.0, 1, { { 5.0, 0.0 } });
    const auto s = mesurer (stereo, 48000.0), m = mesurer (mono, 48000.0);
    EXPECT_TRUE (s.valide && m.valide);
    EXPECT_NEAR (s.integree, 0.0, 0.05);
    EXPECT_NEAR (m.integree, -3.01, 0.05);
    EXPECT_NEAR (s.integree - m.integree, 10.0 * std::log10 (2.0), 0.01);
}

TEST (Sonie, FrequencesDAnalyse)
{
    struct Cas { double taux; bool reechantillonne; double analyse; int L, M; bool tabule; };
    const Cas cas[] = {
        { 44100.0, true, 48000.0, 160, 147, true },  { 48000.0, false, 48000.0, 1, 1, true },
        { 47999.5, false, 47999.5, 1, 1, false },    { 88200.0, true, 96000.0, 160, 147, false },
        { 96000.0, false, 96000.0, 1, 1, false },    { 384000.0, true, 192000.0, 1, 2, false },
        { 22050.0, true, 24000.0, 160, 147, false }, { 0.0, false, 48000.0, 1, 1, true },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.taux);
        Analyseur a;
        a.preparer (c.taux, 2);
        EXPECT_EQ (a.reechantillonne(), c.reechantillonne);
        EXPECT_EQ (a.frequenceAnalyse(), c.analyse);
        if (c.reechantillonne)
        {
            EXPECT_EQ (a.reechantillonneur (0).facteurHaut(), c.L);
            EXPECT_EQ (a.reechantillonneur (0).facteurBas(), c.M);
        }
        EXPECT_EQ (a.etage (0, 0).b0 == 1.53512485958697, c.tabule);

        // Designed half a hertz from 48 kHz, the filters are the tabulated ones, nearly.
        if (c.analyse == 47999.5)
        {
            EXPECT_NEAR (a.etage (0, 0).b0, 1.53512485958697, 1.0e-4);
            EXPECT_NEAR (a.etage (0, 1).a1, -1.99004745483398, 1.0e-4);
        }
    }
}

TEST (Sonie, TroisCanauxMesurentLesDeuxPremiers)
{
    auto trois = sonie::multiton (48000.0, 3, 3.0, 0.3f);
    juce::AudioBuffer<float> deux (2, trois.getNumSamples());
    deux.copyFrom (0, 0, trois, 0, 0, trois.getNumSamples());
    deux.copyFrom (1, 0, trois, 1, 0, trois.getNumSamples());
    for (int k = 0; k < trois.getNumSamples(); ++k)
        trois.setSample (2, k, k % 2 ? 1.0f : -1.0f);

    EXPECT_EQ (mesurer (trois, 48000.0).integree, mesurer (deux, 48000.0).integree);
}

namespace
{
    // The mean square whose block loudness is exactly `cible` in double, if one exists.
    double carrePour (double cible)
    {
        double z = std::pow (10.0, (cible + 0.691) / 10.0);
        for (int pas = 0; pas < 400; ++pas)
        {
            const double l = 10.0 * std::log10 (z) - 0.691;
            if (l == cible)
                return z;
            z = std::nextafter (z, l < cible ? INFINITY : 0.0);
        }
        return NAN;
    }

    // The next mean square up whose loudness is strictly greater.
    double justeAuDessus (double z)
    {
        const double l = 10.0 * std::log10 (z);
        while (10.0 * std::log10 (z) == l)
            z = std::nextafter (z, INFINITY);
        return z;
    }
}

TEST (Sonie, BornesDesPortes)
{
    // A block at exactly -70 LUFS fails the absolute gate.
    const double z70 = carrePour (-70.0);
    ASSERT_FALSE (std::isnan (z70));
    EXPECT_TRUE (std::isinf (Analyseur::gating ({ z70, z70 }, -10.0)));
    EXPECT_FALSE (std::isinf (Analyseur::gating ({ justeAuDessus (z70) }, -10.0)));

    // With one loud block at -20 and one at exactly L_abs - 10, the second fails the relative
    // gate: the result is the first block's loudness alone.
    const double zFort = carrePour (-20.0);
    double zFaible = carrePour (-30.5);

    // L_abs depends on the quiet block too: look for a fixed point.
    for (int essai = 0; essai < 50; ++essai)
    {
        const double lAbs = 10.0 * std::log10 ((zFort + zFaible) / 2.0) - 0.691;
        const double z = carrePour (lAbs - 10.0);
        if (z == zFaible)
        {
            EXPECT_DOUBLE_EQ (Analyseur::gating ({ zFort, zFaible }, -10.0), -20.0);
            EXPECT_LT (Analyseur::gating ({ zFort, justeAuDessus (zFaible) }, -10.0), -20.0);
            return;
        }
        if (std::isnan (z))
            break;
        zFaible = z;
    }
    GTEST_SKIP() << "no block lands exactly on the relative gate in double";
}

// However the input is cut, the blocks are the same to the bit: a file measured piece by piece
// gives the loudness of the whole buffer. Pieces from one sample to longer than the rings,
// through the resampled and the direct path, one and two channels.
TEST (Sonie, EnMorceauxCommeEnUneFois)
{
    struct Cas { double taux; int canaux; };
    const Cas cas[] = { { 44100.0, 2 }, { 44100.0, 1 }, { 48000.0, 2 }, { 96000.0, 2 }, { 32000.0, 2 } };
    const int tailles[] = { 1, 3, 100, 4095, 4096, 65536, 200000, 17 };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (std::to_string (c.taux) + " Hz, " + std::to_string (c.canaux) + " canaux");
        const auto audio = sonie::bruit (c.taux, c.canaux, 12.0, 0.3f, 5);
        const float* droite = c.canaux > 1 ? audio.getReadPointer (1) : nullptr;

        Analyseur entier;
        entier.preparer (c.taux, c.canaux);
        entier.ajouter (audio.getReadPointer (0), droite, audio.getNumSamples());

        Analyseur morceaux;
        morceaux.preparer (c.taux, c.canaux);
        int debut = 0;
        for (int i = 0; debut < audio.getNumSamples(); ++i)
        {
            const int n = std::min (tailles[i % 8], audio.getNumSamples() - debut);
            morceaux.ajouter (audio.getReadPointer (0) + debut, droite != nullptr ? droite + debut : nullptr, n);
            debut += n;
        }

        ASSERT_GT (entier.blocs().size(), 100u);
        EXPECT_EQ (morceaux.blocs(), entier.blocs());
    }
}

// A header may claim any rate: a few hertz must give one block per sample, not a division by
// zero.
TEST (Sonie, FrequenceDeQuelquesHertz)
{
    for (double taux : { 2.0, 0.5 })
    {
        SCOPED_TRACE (taux);
        const auto audio = sonie::genere (taux, 2, 100.0 / taux, [] (int, int k) { return k % 2 == 0 ? 0.5f : -0.5f; });
        Analyseur a;
        a.preparer (taux, 2);
        a.ajouter (audio.getReadPointer (0), audio.getReadPointer (1), audio.getNumSamples());
        EXPECT_EQ (a.blocs().size(), 100u);
    }
}
