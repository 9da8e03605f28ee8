#include "CreteDuFichier.h"
#include "SonieDeReference.h"
#include "Processus.h"
#include "Rendu.h"

#include "../belvane/SignauxSonie.h"
#include "belvane/texte/Nombres.h"
#include "ostral/Reglages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// Renders to a delivery target, checked as a distributor would: the written file measured by
// libebur128 and by an independent true-peak meter, and by the renderer's own --mesure.
namespace
{
    constexpr double f = 48000.0;

    Execution lancerRendu (juce::StringArray args)
    {
        args.insert (0, OSTRAL_RENDU);
        return executer (args);
    }

    // The JSON document, without the lines on standard error around it.
    juce::var json (const Execution& e)
    {
        return juce::JSON::parse (e.sortie.fromFirstOccurrenceOf ("{", true, false).upToLastOccurrenceOf ("}", true, false));
    }

    juce::AudioBuffer<float> enchainer (const std::vector<std::pair<juce::AudioBuffer<float>, float>>& parties)
    {
        int n = 0;
        for (const auto& p : parties)
            n += p.first.getNumSamples();

        juce::AudioBuffer<float> b (2, n);
        int k = 0;
        for (const auto& [audio, gain] : parties)
        {
            for (int c = 0; c < 2; ++c)
                b.copyFromWithRamp (c, k, audio.getReadPointer (c), audio.getNumSamples(), gain, gain);
            k += audio.getNumSamples();
        }
        return b;
    }

    // The material: the demo's dense mix; a song whose chorus is 8,5 dB over its verse, so that
    // its loudest six seconds read far above the whole; a master already pushed to about −8
    // LUFS; clicks over quiet noise, which no gain within the rule brings near −6 LUFS.
    struct Materiel
    {
        DossierTemporaire d;

        Materiel()
        {
            ecrireWav (d["mix.wav"], rendu::sonDeDemo (f, 40.0), f);
            ecrireWav (d["chanson.wav"], enchainer ({ { rendu::sonDeDemo (f, 30.0), 0.15f }, { rendu::sonDeDemo (f, 15.0), 0.4f },
                                                      { rendu::sonDeDemo (f, 15.0), 0.15f } }), f);

            ostral::Reglages fort;
            fort.entree = 6.0f;
            fort.plafond = -0.3f;
            juce::AudioBuffer<float> master;
            rendu::rendre (rendu::sonDeDemo (f, 40.0), f, fort, master);
            ecrireWav (d["master.wav"], master, f);

            auto clics = sonie::bruit (f, 2, 40.0, 0.0005f, 3);
            for (int k = 0; k < clics.getNumSamples(); k += (int) f / 2)
                for (int c = 0; c < 2; ++c)
                    clics.setSample (c, k, 0.9f);
            ecrireWav (d["clics.wav"], clics, f);
        }
    };

    const Materiel& materiel()
    {
        static const Materiel m;
        return m;
    }
}

TEST (Cible, LeFichierEcritMesureLaCible)
{
    const auto& d = materiel().d;

    // The material is what it claims: the song's chorus far above its whole, the master loud.
    {
        const auto chanson = lireWav (d["chanson.wav"]);
        juce::AudioBuffer<float> refrain (2, (int) (15.0 * f));
        for (int c = 0; c < 2; ++c)
            refrain.copyFrom (c, 0, chanson, c, (int) (30.0 * f), refrain.getNumSamples());
        EXPECT_GT (integree ({ refrain }) - integree ({ chanson }), 4.0);
        EXPECT_GT (integree ({ lireWav (d["master.wav"]) }), -9.0);
    }

    struct Cas
    {
        const char* entree;
        const char* cible;
        double lufs, dbtp;
        int statut;
        const char* dit;   // what the target line says, in part
    };

    const Cas cas[] = {
        { "mix.wav", "-14,-1", -14.0, -1.0, 0, "sur tout le morceau" },
        { "mix.wav", "-10", -10.0, -1.0, 0, "Input +" },   // louder, still within the rule
        { "chanson.wav", "-16,-2", -16.0, -2.0, 0, "Input +" },
        { "chanson.wav", "-14,-1", -14.0, -1.0, 0, "Input +" },
        { "master.wav", "-14,-1", -14.0, -1.0, 0, "le mix est plus fort que la cible" },
        { "clics.wav", "-6", -6.0, -1.0, 3, "il faudrait écraser plus de 8 dB" },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (juce::String (c.entree) + " " + c.cible);
        const auto sortie = d["sortie.wav"];
        sortie.deleteFile();

        const auto e = lancerRendu ({ "--cible", c.cible, "--json", d[c.entree].getFullPathName(), sortie.getFullPathName() });
        ASSERT_EQ (e.code, c.statut) << e.sortie;
        const auto rapport = json (e);
        EXPECT_TRUE (rapport["cible"]["recherche"]["message"].toString().contains (juce::CharPointer_UTF8 (c.dit))) << e.sortie;

        // Written, the closest file even when the target is out of reach; under the ceiling by
        // an independent meter; never more than 8 dB removed.
        const auto audio = lireWav (sortie);
        ASSERT_GT (audio.getNumSamples(), 0);
        EXPECT_LE (creteReference (audio), c.dbtp + 1.0e-3);
        EXPECT_LE ((double) rapport["cible"]["recherche"]["ecrasement_db"], 8.05) << e.sortie;
        EXPECT_NEAR ((double) rapport["lufs_sortie"], integree ({ audio }), 0.02);

        if (c.statut == 0)
            EXPECT_NEAR (integree ({ audio }), c.lufs, 0.1);
        else
            EXPECT_LT (integree ({ audio }), c.lufs - 1.0);

        // --mesure says of the file what the render said, at the render's tolerance and at its own.
        const auto mesure = lancerRendu ({ "--mesure", "--cible", c.cible, "--tolerance", "0.1", "--json", sortie.getFullPathName() });
        EXPECT_EQ (mesure.code, c.statut) << mesure.sortie;
        EXPECT_EQ ((bool) json (mesure)["cible"]["conforme"], (bool) rapport["cible"]["conforme"]);
        EXPECT_EQ (lancerRendu ({ "--mesure", "--cible", c.cible, sortie.getFullPathName() }).code, c.statut);
    }
}

TEST (Cible, UnAlbumAUneSeuleSonie)
{
    const auto& m = materiel().d;
    DossierTemporaire d;
    ecrireWav (d["calme.wav"], sonie::multiton (f, 2, 40.0, 0.03f), f);
    const juce::StringArray pistes { m["mix.wav"].getFullPathName(), m["chanson.wav"].getFullPathName(), d["calme.wav"].getFullPathName() };
    const juce::StringArray sorties { d["mix-ostral.wav"].getFullPathName(), d["chanson-ostral.wav"].getFullPathName(),
                                      d["calme-ostral.wav"].getFullPathName() };

    auto args = juce::StringArray { "--album", d.dossier.getFullPathName(), "--cible", "-14,-1", "--json" };
    args.addArray (pistes);
    const auto e = lancerRendu (args);
    ASSERT_EQ (e.code, 0) << e.sortie;
    const auto rapport = json (e);

    // The record, all outputs as one programme, at the target; each under the ceiling.
    std::vector<juce::AudioBuffer<float>> audio;
    for (const auto& s : sorties)
    {
        audio.push_back (lireWav (juce::File (s)));
        EXPECT_LE (creteReference (audio.back()), -1.0 + 1.0e-3) << s;
    }
    EXPECT_NEAR (integree (audio), -14.0, 0.1);
    EXPECT_NEAR ((double) rapport["album"]["lufs_sortie"], integree (audio), 0.02);

    // One gain for all: the quiet track, which nothing limits, moved by exactly that gain, and
    // stays the quietest.
    const double gain = rapport["cible"]["recherche"]["gain_db"];
    EXPECT_NEAR (integree ({ audio[2] }) - integree ({ lireWav (d["calme.wav"]) }), gain, 0.05);
    const auto* lignes = rapport["pistes"].getArray();
    ASSERT_NE (lignes, nullptr);
    EXPECT_LT ((double) (*lignes)[2]["lufs_sortie"], (double) (*lignes)[0]["lufs_sortie"] - 3.0);

    // --mesure finds the album at the target too (its tracks, apart, are not: status 3).
    auto mesure = juce::StringArray { "--mesure", "--cible", "-14,-1", "--json" };
    mesure.addArray (sorties);
    const auto verdict = lancerRendu (mesure);
    EXPECT_EQ (verdict.code, 3) << verdict.sortie;
    EXPECT_TRUE ((bool) json (verdict)["album"]["cible"]["conforme"]) << verdict.sortie;
    EXPECT_TRUE ((bool) rapport["cible"]["conforme"]) << e.sortie;
}

TEST (Cible, CeQuiNeVaPasAvec)
{
    const auto& d = materiel().d;
    const auto entree = d["mix.wav"].getFullPathName(), sortie = d["refus.wav"].getFullPathName();

    // The Input is what is searched, the ceiling is the target's: both refused, nothing written.
    for (const auto& args : { juce::StringArray { "--cible", "-14", "--entree", "3", entree, sortie },
                              juce::StringArray { "--cible", "-14,-1", "--plafond", "-2", entree, sortie },
                              juce::StringArray { "--cible", "-14,-9", entree, sortie } })
    {
        SCOPED_TRACE (args.joinIntoString (" "));
        const auto e = lancerRendu (args);
        EXPECT_EQ (e.code, 2) << e.sortie;
        EXPECT_FALSE (d["refus.wav"].exists());
    }

    // Silence, and a file shorter than a loudness block, have no loudness to bring anywhere: a
    // target out of reach (3, as --mesure --cible says of them), saying why; nothing written.
    DossierTemporaire t;
    juce::AudioBuffer<float> silence (2, (int) (5.0 * f));
    silence.clear();
    ecrireWav (t["silence.wav"], silence, f);
    ecrireWav (t["court.wav"], rendu::sonDeDemo (f, 0.1), f);

    const std::pair<const char*, const char*> sansSonie[] = { { "silence.wav", "le fichier est silencieux" },
                                                              { "court.wav", "trop court pour mesurer sa sonie" } };
    for (const auto& [nom, raison] : sansSonie)
    {
        SCOPED_TRACE (nom);
        const auto e = lancerRendu ({ "--cible", "-14", t[nom].getFullPathName(), t["sortie.wav"].getFullPathName() });
        EXPECT_EQ (e.code, 3) << e.sortie;
        EXPECT_TRUE (e.sortie.contains (raison)) << e.sortie;
        EXPECT_FALSE (t["sortie.wav"].exists());
        EXPECT_EQ (lancerRendu ({ "--mesure", "--cible", "-14", t[nom].getFullPathName() }).code, 3);
    }
}
