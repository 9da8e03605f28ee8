#include "Codec.h"
#include "CreteDuFichier.h"
#include "Fichier.h"
#include "LectureAnticipee.h"
#include "Processus.h"
#include "Rendu.h"

#include <gtest/gtest.h>

#include <cmath>

// The master through the listeners' codecs, encoded and decoded in the process, against
// ffmpeg's command line with the same encoder and bit rate, its decode read by the independent
// 16× meter: the report reads what a listener's player reconstructs.
namespace
{
    constexpr double f = 48000.0;

    Execution lancerRendu (juce::StringArray args)
    {
        args.insert (0, OSTRAL_RENDU);
        return executer (args);
    }

    // The command line's encode and decode of `maitre`: the decode's true peak, dBTP.
    double parLaLigneDeCommande (const juce::File& maitre, const rendu::Codec& c, const DossierTemporaire& d)
    {
        using F = rendu::Codec::Famille;
        const char* encodeur = c.famille == F::aac ? "aac" : c.famille == F::mp3 ? "libmp3lame" : c.famille == F::opus ? "libopus" : "libvorbis";
        const char* extension = c.famille == F::aac ? ".m4a" : c.famille == F::mp3 ? ".mp3" : c.famille == F::opus ? ".opus" : ".ogg";
        const auto code = d[(juce::String ("code") + extension).toRawUTF8()];
        const auto decode = d["decode.wav"];

        const auto e = executer ({ OSTRAL_FFMPEG, "-v", "error", "-y", "-threads", "1", "-i", maitre.getFullPathName(), "-c:a", encodeur,
                                   "-b:a", juce::String (c.kbps) + "k", code.getFullPathName() });
        EXPECT_EQ (e.code, 0) << e.sortie;
        const auto s = executer ({ OSTRAL_FFMPEG, "-v", "error", "-y", "-i", code.getFullPathName(), "-c:a", "pcm_f32le", decode.getFullPathName() });
        EXPECT_EQ (s.code, 0) << s.sortie;
        return creteReference (lireWav (decode));
    }

    // In the process, as the renderer does it.
    rendu::MesureCodec enProcessus (const juce::File& maitre, const rendu::Codec& c, int bits, bool flottant)
    {
        const auto fichier = rendu::ouvrir (maitre);
        rendu::EssaiCodec essai (c, bits, flottant);
        essai.preparer (fichier->source.forme());
        rendu::parcourir (fichier->source, [&] (const juce::AudioBuffer<float>& piece, int n) { essai.recevoir (piece, 0, n); });
        essai.finir();
        return essai.mesure();
    }
}

TEST (Codecs, CommeLaLigneDeCommandeDeFfmpeg)
{
    if (! rendu::codecsDisponibles())
        GTEST_SKIP() << "built without libavcodec";

    DossierTemporaire d;
    ecrireWav (d["mix.wav"], rendu::sonDeDemo (f, 12.0), f);

    // A loud master, written by the renderer in 16 bits at 44.1 kHz, and a dynamic one in 24
    // bits at 48 kHz.
    struct Maitre { const char* nom; juce::StringArray options; int bits; };
    const Maitre maitres[] = {
        { "fort.wav", { "--entree", "12", "--frequence", "44100", "--bits", "16" }, 16 },
        { "dynamique.wav", { "--plafond", "-1", "--bits", "24" }, 24 },
    };

    for (const auto& m : maitres)
    {
        auto args = m.options;
        args.addArray ({ d["mix.wav"].getFullPathName(), d[m.nom].getFullPathName() });
        ASSERT_EQ (lancerRendu (args).code, 0);

        for (const auto& c : rendu::lireCodecs ("--codec", "aac:256,aac:128,mp3:320,opus:160,vorbis:320"))
        {
            SCOPED_TRACE (juce::String (m.nom) + " " + c.nom());
            const auto ici = enProcessus (d[m.nom], c, m.bits, false);
            const double reference = parLaLigneDeCommande (d[m.nom], c, d);
            std::printf ("%-14s %-11s in the process %+.3f dBTP, command line %+.3f dBTP\n", m.nom, c.nom().toRawUTF8(), ici.crete, reference);
            EXPECT_NEAR (ici.crete, reference, 0.05);
            EXPECT_TRUE (ici.sonie.valide);
        }
    }
}

// A render with --codec: every decode of what is written, by the command line, under the
// ceiling; to a target, the loudness kept; the report says what it took.
TEST (Codecs, LeRenduTientSousLePlafondApresLeCodec)
{
    if (! rendu::codecsDisponibles())
        GTEST_SKIP() << "built without libavcodec";

    // Long enough for the first ceiling to be searched on excerpts before the whole checks.
    DossierTemporaire d;
    ecrireWav (d["mix.wav"], rendu::sonDeDemo (f, 40.0), f);
    const auto codecs = rendu::lireCodecs ("--codec", "aac:256,opus:160,mp3:320");

    struct Cas { const char* nom; juce::StringArray options; double plafond; std::optional<double> lufs; };
    const Cas cas[] = {
        { "sur.wav", { "--entree", "2", "--plafond", "-1" }, -1.0, std::nullopt },
        { "vise.wav", { "--cible", "-13,-1.5" }, -1.5, -13.0 },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        auto args = c.options;
        args.addArray ({ "--codec", "aac:256,opus:160,mp3:320", "--json", d["mix.wav"].getFullPathName(), d[c.nom].getFullPathName() });
        const auto e = lancerRendu (args);
        ASSERT_EQ (e.code, 0) << e.sortie;

        const auto json = juce::JSON::parse (e.sortie.fromFirstOccurrenceOf ("{", true, false));
        const auto rapport = json["codecs"];
        EXPECT_TRUE ((bool) rapport["sauf"]) << e.sortie;
        EXPECT_LE ((double) rapport["plafond_moteur_dbtp"], c.plafond);
        EXPECT_EQ (rapport["mesures"].size(), 3);

        for (int i = 0; i < (int) codecs.size(); ++i)
        {
            const double independant = parLaLigneDeCommande (d[c.nom], codecs[(size_t) i], d);
            EXPECT_LE (independant, c.plafond + 0.05) << codecs[(size_t) i].nom();
            EXPECT_NEAR ((double) rapport["mesures"][i]["crete_vraie_dbtp"], independant, 0.05) << codecs[(size_t) i].nom();
        }

        if (c.lufs.has_value())
        {
            EXPECT_TRUE ((bool) json["cible"]["conforme"]);
            EXPECT_NEAR ((double) json["lufs_sortie"], *c.lufs, 0.1);
        }
    }
}

// What --codec takes, and what it says otherwise.
TEST (Codecs, CeQuiSeRefuse)
{
    DossierTemporaire d;
    ecrireWav (d["mix.wav"], rendu::sonDeDemo (f, 2.0), f);

    const struct { juce::StringArray arguments; const char* dit; } cas[] = {
        { { "--mesure", "--codec", "flac:900", d["mix.wav"].getFullPathName() }, "aac, mp3, opus, vorbis" },
        { { "--mesure", "--codec=aac", d["mix.wav"].getFullPathName() }, "kb/s" },
        { { "--mesure", "--codec", "aac:5000", d["mix.wav"].getFullPathName() }, "de 32 à 512 kb/s" },
        { { "--mesure", "--codec", "aac:256,aac:256", d["mix.wav"].getFullPathName() }, "aac:256 est donné deux fois" },
        { { "--codec", d["mix.wav"].getFullPathName(), "/dev/null" }, "pas avec une sortie vers un périphérique" },
        { { "--auto", "--codec", d["mix.wav"].getFullPathName() }, "--auto sans SORTIE ne rend rien" },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto e = lancerRendu (c.arguments);
        EXPECT_EQ (e.code, 2) << e.sortie;
        EXPECT_TRUE (e.sortie.contains (c.dit)) << e.sortie;
    }

    // --codec alone: the services' set, in the report and the JSON; a decode over the target's
    // limit fails the verdict.
    const auto e = lancerRendu ({ "--mesure", "--codec", "--cible", "-11,-3", "--json", d["mix.wav"].getFullPathName() });
    EXPECT_EQ (e.code, 3) << e.sortie;
    const auto json = juce::JSON::parse (e.sortie.fromFirstOccurrenceOf ("{", true, false));
    EXPECT_EQ (json["codecs"].size(), (int) rendu::codecsParDefaut().size());
    EXPECT_FALSE ((bool) json["cible"]["codecs_conformes"]);
}

// An album with --codec: each track held under the ceiling after the codec, as a single render is.
TEST (Codecs, UnAlbumTientChaquePiste)
{
    if (! rendu::codecsDisponibles())
        GTEST_SKIP() << "built without libavcodec";

    DossierTemporaire d;
    ecrireWav (d["un.wav"], rendu::sonDeDemo (f, 6.0), f);
    ecrireWav (d["deux.wav"], rendu::sonDeDemo (44100.0, 5.0), 44100.0);
    ASSERT_TRUE (d["album"].createDirectory());

    const auto e = lancerRendu ({ "--entree", "3", "--codec", "opus:160", "--json", "--album", d["album"].getFullPathName(),
                                  d["un.wav"].getFullPathName(), d["deux.wav"].getFullPathName() });
    ASSERT_EQ (e.code, 0) << e.sortie;
    const auto pistes = juce::JSON::parse (e.sortie.fromFirstOccurrenceOf ("{", true, false))["pistes"];
    ASSERT_EQ (pistes.size(), 2);

    for (int i = 0; i < 2; ++i)
    {
        const auto sortie = juce::File (pistes[i]["sortie"].toString());
        SCOPED_TRACE (sortie.getFileName());
        EXPECT_TRUE ((bool) pistes[i]["codecs"]["sauf"]);
        EXPECT_LE (parLaLigneDeCommande (sortie, rendu::lireCodecs ("--codec", "opus:160")[0], d), -1.0 + 0.05);
    }
}
