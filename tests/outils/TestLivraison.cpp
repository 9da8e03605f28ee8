#include "CreteDuFichier.h"
#include "SonieDeReference.h"
#include "Processus.h"
#include "Rendu.h"
#include "Tramage.h"

#include "../belvane/SignauxSonie.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <regex>

// What a delivery asks for: the container the output's name says, integer depths, a dither
// applied once and last that keeps the true peak under the ceiling.
namespace
{
    constexpr double f = 48000.0;

    Execution lancerRendu (juce::StringArray args)
    {
        args.insert (0, OSTRAL_RENDU);
        return executer (args);
    }

    juce::String debut (const juce::File& fichier)
    {
        juce::MemoryBlock m;
        fichier.loadFileAsData (m);
        return m.getSize() >= 4 ? juce::String (static_cast<const char*> (m.getData()), 4) : juce::String();
    }

    // The mean power spectrum of the first channel, dB, over 2^15-point Hann frames.
    std::vector<double> spectre (const juce::AudioBuffer<float>& audio)
    {
        constexpr int ordre = 15, n = 1 << ordre;
        juce::dsp::FFT fft (ordre);
        std::vector<double> moyenne (n / 2, 0.0);
        std::vector<float> trame (2 * n);
        int trames = 0;

        for (int debut = 0; debut + n <= audio.getNumSamples(); debut += n / 2, ++trames)
        {
            std::fill (trame.begin(), trame.end(), 0.0f);
            for (int i = 0; i < n; ++i)
                trame[(size_t) i] = audio.getSample (0, debut + i) * (float) (0.5 - 0.5 * std::cos (2.0 * M_PI * i / n));
            fft.performFrequencyOnlyForwardTransform (trame.data());
            for (int k = 0; k < n / 2; ++k)
                moyenne[(size_t) k] += (double) trame[(size_t) k] * trame[(size_t) k];
        }

        for (auto& v : moyenne)
            v = 10.0 * std::log10 (v / trames + 1.0e-30);
        return moyenne;
    }

    // How far the 3rd and 5th harmonics of 1 kHz stand over the noise around them, dB.
    double harmoniques (const juce::AudioBuffer<float>& audio)
    {
        const auto s = spectre (audio);
        const double hzParCase = f / (2.0 * (double) s.size());
        double pire = -HUGE_VAL;

        for (const double h : { 3000.0, 5000.0 })
        {
            const int centre = (int) std::lround (h / hzParCase);
            std::vector<double> autour;
            double pic = -HUGE_VAL;

            for (int k = centre - 300; k <= centre + 300; ++k)
            {
                if (std::abs (k - centre) <= 3)
                    pic = std::max (pic, s[(size_t) k]);
                else
                    autour.push_back (s[(size_t) k]);
            }

            std::nth_element (autour.begin(), autour.begin() + (long) autour.size() / 2, autour.end());
            pire = std::max (pire, pic - autour[autour.size() / 2]);
        }

        return pire;
    }
}

TEST (Livraison, LeNomChoisitLeConteneur)
{
    DossierTemporaire d;
    ecrireWav (d["mix.wav"], rendu::sonDeDemo (f, 4.0), f);

    struct Cas
    {
        const char* sortie;
        std::vector<const char*> options;
        const char* magie;
        int bits;
    };

    const Cas cas[] = {
        { "a.wav", {}, "RIFF", 32 },
        { "b.WAV", { "--bits", "16" }, "RIFF", 16 },
        { "c.flac", {}, "fLaC", 24 },
        { "d.flac", { "--bits", "16", "--dither", "forme" }, "fLaC", 16 },
        { "e.aiff", {}, "FORM", 24 },
        { "f.aif", { "--24bits", "--dither", "aucun" }, "FORM", 24 },
    };

    const auto flottant = lireWav (d["mix.wav"]);

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.sortie);
        juce::StringArray args { "--entree", "6" };
        for (const char* o : c.options)
            args.add (o);
        args.addArray (juce::StringArray { d["mix.wav"].getFullPathName(), d[c.sortie].getFullPathName() });

        const auto e = lancerRendu (args);
        ASSERT_EQ (e.code, 0) << e.sortie;
        EXPECT_EQ (debut (d[c.sortie]), c.magie);

        int bits = 0;
        const auto audio = lireWav (d[c.sortie], nullptr, &bits);
        EXPECT_EQ (bits, c.bits);
        ASSERT_EQ (audio.getNumSamples(), flottant.getNumSamples());

        // Dithered or not, under the ceiling by an independent meter.
        EXPECT_LE (creteReference (audio), -1.0 + 1.0e-3);
    }
}

// With no depth asked, the output keeps the input's, as far as its container can: what the
// report and the JSON say is what the file holds.
TEST (Livraison, LaProfondeurSuitLEntree)
{
    DossierTemporaire d;
    const auto demo = rendu::sonDeDemo (f, 3.0);

    struct Cas
    {
        int bitsEntree;        // 32: floating point
        const char* sortie;
        std::vector<const char*> options;
        int bits;              // written; 32: floating point
        const char* dit;
    };

    const Cas cas[] = {
        { 16, "a.wav", {}, 16, "WAV 16 bits" },
        { 16, "b.flac", {}, 16, "FLAC 16 bits" },
        { 8, "c.wav", {}, 16, "WAV 16 bits" },
        { 24, "d.aif", {}, 24, "AIFF 24 bits" },
        { 24, "e.wav", { "--bits", "16" }, 16, "WAV 16 bits" },
        { 32, "f.wav", {}, 32, "WAV 32 bits flottants" },
        { 32, "g.flac", {}, 24, "FLAC 24 bits" },
        { 32, "h.wav", { "--dither", "forme" }, 24, "WAV 24 bits" },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.sortie);
        ecrireWav (d["mix.wav"], demo, f, c.bitsEntree);
        juce::StringArray args { "--json" };
        for (const char* o : c.options)
            args.add (o);
        args.addArray ({ d["mix.wav"].getFullPathName(), d[c.sortie].getFullPathName() });

        const auto e = lancerRendu (args);
        ASSERT_EQ (e.code, 0) << e.sortie;
        const auto format = juce::JSON::parse (e.sortie)["format"];
        EXPECT_EQ ((int) format["bits"], c.bits) << e.sortie;
        EXPECT_EQ ((bool) format["flottant"], c.bits == 32) << e.sortie;
        EXPECT_EQ (format["dither"].isVoid(), c.bits == 32) << e.sortie;
        EXPECT_EQ ((int) format["frequence_hz"], 48000) << e.sortie;

        int bits = 0;
        lireWav (d[c.sortie], nullptr, &bits);
        EXPECT_EQ (bits, c.bits);

        args.removeString ("--json");
        EXPECT_TRUE (lancerRendu (args).sortie.contains (juce::CharPointer_UTF8 (c.dit)));
    }
}

// Digital silence is written as silence, not as dither noise: a track's silent head and its
// silent end stay zero, the music between is dithered; asked for, the dither covers them too.
TEST (Livraison, LeSilenceResteNul)
{
    DossierTemporaire d;
    const auto demo = rendu::sonDeDemo (f, 2.0);
    juce::AudioBuffer<float> morceau (2, (int) (4.0 * f));
    morceau.clear();
    for (int c = 0; c < 2; ++c)
        morceau.copyFrom (c, (int) f, demo, c, 0, demo.getNumSamples());
    ecrireWav (d["morceau.wav"], morceau, f, 24);

    const auto nonNuls = [] (const juce::AudioBuffer<float>& b, double de, double a)
    {
        int n = 0;
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int k = (int) (de * f); k < (int) (a * f); ++k)
                n += b.getSample (c, k) != 0.0f ? 1 : 0;
        return n;
    };

    for (const char* dither : { "tpdf", "forme" })
    {
        SCOPED_TRACE (dither);
        ASSERT_EQ (lancerRendu ({ "--bits", "16", "--dither", dither, d["morceau.wav"].getFullPathName(), d["nu.wav"].getFullPathName() }).code, 0);
        ASSERT_EQ (lancerRendu ({ "--bits", "16", "--dither", dither, "--dither-silence", d["morceau.wav"].getFullPathName(),
                                  d["tout.wav"].getFullPathName() }).code, 0);
        const auto nu = lireWav (d["nu.wav"]), tout = lireWav (d["tout.wav"]);

        // The oversampler's filters ring a little either side of the music: that is signal.
        EXPECT_EQ (nonNuls (nu, 0.0, 0.99), 0);
        EXPECT_EQ (nonNuls (nu, 3.05, 4.0), 0);
        EXPECT_GT (nonNuls (nu, 1.0, 3.0), (int) (3.9 * f));
        // TPDF rounds a quarter of the zeros away from zero, the shaped dither more.
        EXPECT_GT (nonNuls (tout, 0.0, 0.99), (int) (0.4 * f));
        EXPECT_GT (nonNuls (tout, 3.05, 4.0), (int) (0.37 * f));

        // The music's TPDF dither is the same either way (the shaped one feeds its errors back).
        if (juce::String (dither) == "tpdf")
        {
            for (int c = 0; c < 2; ++c)
                for (int k = (int) (1.1 * f); k < (int) (2.9 * f); k += 997)
                    EXPECT_EQ (nu.getSample (c, k), tout.getSample (c, k));
        }
    }
}

TEST (Livraison, ConvertieAvantLeLimiteur)
{
    // A mix pushed into the limiter, written at another rate: converted before the engine, the
    // written file holds the ceiling at its own rate, and sounds as loud as the render that was
    // not converted.
    struct Cas
    {
        double de;
        const char* sortie;
        const char* bits;
        const char* dit;
    };

    const Cas cas[] = {
        { 48000.0, "cd.flac", "16", "FLAC 16 bits \xc2\xb7 44\xe2\x80\xaf" "100 Hz \xc2\xb7 dither TPDF \xc2\xb7 converti depuis 48\xe2\x80\xaf" "000 Hz" },
        { 96000.0, "cd.wav", "24", "WAV 24 bits \xc2\xb7 44\xe2\x80\xaf" "100 Hz \xc2\xb7 dither TPDF \xc2\xb7 converti depuis 96\xe2\x80\xaf" "000 Hz" },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.sortie);
        DossierTemporaire d;
        ecrireWav (d["mix.wav"], rendu::sonDeDemo (c.de, 20.0), c.de);

        const auto e = lancerRendu ({ "--entree", "8", "--frequence", "44100", "--bits", c.bits,
                                      d["mix.wav"].getFullPathName(), d[c.sortie].getFullPathName() });
        ASSERT_EQ (e.code, 0) << e.sortie;
        EXPECT_TRUE (e.sortie.contains (juce::CharPointer_UTF8 (c.dit))) << e.sortie;

        double frequence = 0.0;
        const auto convertie = lireWav (d[c.sortie], &frequence);
        EXPECT_EQ (frequence, 44100.0);
        EXPECT_EQ (convertie.getNumSamples(), 20 * 44100);
        EXPECT_LE (creteReference (convertie), -1.0 + 1.0e-3);

        ASSERT_EQ (lancerRendu ({ "--entree", "8", d["mix.wav"].getFullPathName(), d["direct.wav"].getFullPathName() }).code, 0);
        EXPECT_NEAR (integree ({ convertie }, 44100.0), integree ({ lireWav (d["direct.wav"]) }, c.de), 0.05);
    }
}

TEST (Livraison, UnAlbumLivreAUneFrequence)
{
    // Tracks of two rates to one CD: each converted, the album's loudness measured on what is
    // written, the container asked for the outputs.
    DossierTemporaire d;
    d["album"].createDirectory();
    ecrireWav (d["un.wav"], rendu::sonDeDemo (48000.0, 12.0), 48000.0);
    auto deux = rendu::sonDeDemo (96000.0, 10.0);
    deux.applyGain (0.5f);
    ecrireWav (d["deux.wav"], deux, 96000.0);

    const auto e = lancerRendu ({ "--album", d["album"].getFullPathName(), "--cible", "-14,-1", "--frequence", "44100", "--bits", "16",
                                  "--conteneur", "flac", d["un.wav"].getFullPathName(), d["deux.wav"].getFullPathName() });
    ASSERT_EQ (e.code, 0) << e.sortie;
    EXPECT_TRUE (e.sortie.contains (juce::CharPointer_UTF8 ("Sorties : FLAC 16 bits \xc2\xb7 44\xe2\x80\xaf" "100 Hz \xc2\xb7 dither TPDF\n"))) << e.sortie;
    // Each track says the rate it was converted from, on its own line.
    for (const char* ligne : { "crête.*converti depuis 48\xe2\x80\xaf" "000 Hz", "crête.*converti depuis 96\xe2\x80\xaf" "000 Hz" })
        EXPECT_TRUE (std::regex_search (e.sortie.toStdString(), std::regex (ligne))) << e.sortie;

    std::vector<juce::AudioBuffer<float>> sorties;
    for (const char* nom : { "un-ostral.flac", "deux-ostral.flac" })
    {
        SCOPED_TRACE (nom);
        EXPECT_EQ (debut (d["album"].getChildFile (nom)), "fLaC");
        double frequence = 0.0;
        int bits = 0;
        sorties.push_back (lireWav (d["album"].getChildFile (nom), &frequence, &bits));
        EXPECT_EQ (frequence, 44100.0);
        EXPECT_EQ (bits, 16);
        EXPECT_LE (creteReference (sorties.back()), -1.0 + 1.0e-3);
    }

    EXPECT_NEAR (integree (sorties, 44100.0), -14.0, 0.1);
}

namespace
{
    // What libsndfile reads of a file's tags: «Name : …» lines, one per field asked.
    juce::StringPairArray lireParSndfile (const juce::File& fichier)
    {
        const auto e = executer ({ OSTRAL_SNDFILE_METADATA_GET, "--str-title", "--str-artist", "--str-album", "--str-date",
                                   "--str-comment", "--bext-description", "--bext-originator", fichier.getFullPathName() });
        juce::StringPairArray champs;
        for (const auto& ligne : juce::StringArray::fromLines (e.sortie))
            if (ligne.contains (":"))
                champs.set (ligne.upToFirstOccurrenceOf (":", false, false).trim(), ligne.fromFirstOccurrenceOf (":", false, false).trim());
        return champs;
    }

    // What libFLAC's metaflac reads: «NAME=value» lines.
    juce::StringPairArray lireParMetaflac (const juce::File& fichier)
    {
        const auto e = executer ({ OSTRAL_METAFLAC, "--export-tags-to=-", fichier.getFullPathName() });
        juce::StringPairArray champs;
        for (const auto& ligne : juce::StringArray::fromLines (e.sortie))
            if (ligne.contains ("="))
                champs.set (ligne.upToFirstOccurrenceOf ("=", false, false), ligne.fromFirstOccurrenceOf ("=", false, false));
        return champs;
    }
}

TEST (Livraison, LesEtiquettesSuivent)
{
    // Inputs tagged by other programs, outputs read by other programs: each container keeps what
    // it has a place for, through a conversion too.
    DossierTemporaire d;
    const auto son = rendu::sonDeDemo (f, 3.0);
    ecrireWav (d["brut.wav"], son, f, 24);
    const juce::String titre = juce::CharPointer_UTF8 ("Chanson d\xe2\x80\x99\xc3\xa9t\xc3\xa9"), artiste = juce::CharPointer_UTF8 ("Zo\xc3\xa9");

    ASSERT_EQ (executer ({ OSTRAL_SNDFILE_METADATA_SET, "--str-title", titre, "--str-artist", artiste, "--str-album", "Ostral",
                           "--str-date", "2026", "--str-comment", "mix 3", "--bext-description", "prise 2", "--bext-originator", "studio",
                           d["brut.wav"].getFullPathName(), d["tag.wav"].getFullPathName() }).code, 0);

    ASSERT_EQ (lancerRendu ({ "--bits", "24", d["brut.wav"].getFullPathName(), d["tag.flac"].getFullPathName() }).code, 0);
    ASSERT_EQ (executer ({ OSTRAL_METAFLAC, "--set-tag=TITLE=" + titre, "--set-tag=ARTIST=" + artiste, "--set-tag=ALBUM=Ostral",
                           "--set-tag=DATE=2026", "--set-tag=GENRE=Electronic", "--set-tag=TRACKNUMBER=3",
                           "--set-tag=ISRC=FRZ032600001", "--set-tag=COMMENT=mix 3", d["tag.flac"].getFullPathName() }).code, 0);

    struct Cas
    {
        const char* entree;
        const char* sortie;
        std::vector<const char*> options;
        bool album, bext;   // whether the output has a place for the album (AIFF has not), and the input a «bext»
    };

    const Cas cas[] = {
        { "tag.wav", "a.wav", {}, true, true },
        { "tag.wav", "b.flac", { "--frequence", "44100" }, true, false },
        { "tag.wav", "c.aif", {}, false, false },
        { "tag.flac", "d.wav", { "--bits", "16" }, true, false },
        { "tag.flac", "e.flac", { "--frequence", "96000" }, true, false },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.sortie);
        juce::StringArray args;
        for (const char* o : c.options)
            args.add (o);
        args.addArray (juce::StringArray { d[c.entree].getFullPathName(), d[c.sortie].getFullPathName() });
        const auto e = lancerRendu (args);
        ASSERT_EQ (e.code, 0) << e.sortie;

        const auto lu = lireParSndfile (d[c.sortie]);
        EXPECT_EQ (lu["Name"], titre);
        EXPECT_EQ (lu["Artist"], artiste);
        EXPECT_EQ (lu["Comment"], "mix 3");
        EXPECT_EQ (lu["Album"], c.album ? "Ostral" : "");
        EXPECT_EQ (lu["Create date"], c.album ? "2026" : "");
        EXPECT_EQ (lu["Description"], c.bext ? "prise 2" : "");
        EXPECT_EQ (lu["Originator"], c.bext ? "studio" : "");

        // The audio is the render's, tags or not.
        EXPECT_LE (creteReference (lireWav (d[c.sortie])), -1.0 + 1.0e-3);
    }

    // The fields libsndfile does not show, through a WAV and back to FLAC: our readers and
    // writers carry them, and metaflac finds them.
    ASSERT_EQ (lancerRendu ({ d["d.wav"].getFullPathName(), d["f.flac"].getFullPathName() }).code, 0);
    for (const auto* fichier : { "e.flac", "f.flac" })
    {
        SCOPED_TRACE (fichier);
        const auto v = lireParMetaflac (d[fichier]);
        EXPECT_EQ (v["TITLE"], titre);
        EXPECT_EQ (v["GENRE"], "Electronic");
        EXPECT_EQ (v["TRACKNUMBER"], "3");
        EXPECT_EQ (v["ISRC"], "FRZ032600001");
        EXPECT_EQ (v["DATE"], "2026");
    }
}

TEST (Livraison, LeDitherEffaceLaDistorsion)
{
    // A 1 kHz tone at −90 dBFS, about one step of 16 bits: rounded plainly it becomes a square
    // wave, whose odd harmonics stand far over the silence between them; dithered they are gone
    // into a steady noise. The shaped dither too, its noise moved up the band.
    DossierTemporaire d;
    ecrireWav (d["ton.wav"], sonie::sinusParMorceaux (f, 2, { { 6.0, -90.0 } }, 1000.0), f);

    struct Cas
    {
        const char* dither;
        bool harmoniques;
    };

    for (const auto& c : { Cas { "aucun", true }, Cas { "tpdf", false }, Cas { "forme", false } })
    {
        SCOPED_TRACE (c.dither);
        const auto e = lancerRendu ({ "--bits", "16", "--dither", c.dither, d["ton.wav"].getFullPathName(), d["sortie.wav"].getFullPathName() });
        ASSERT_EQ (e.code, 0) << e.sortie;
        const double au_dessus = harmoniques (lireWav (d["sortie.wav"]));

        if (c.harmoniques)
        {
            EXPECT_GT (au_dessus, 30.0);
        }
        else
        {
            EXPECT_LT (au_dessus, 6.0);
        }
    }
}

TEST (Livraison, LeDitherNeDependPasDesBlocs)
{
    // The render hands its output on in pieces whose size is its own business: the same file,
    // dithered in blocks of any size, is the same file.
    const auto son = rendu::sonDeDemo (f, 2.0);

    const auto quantifie = [&son] (rendu::Tramage::Genre genre, int bloc)
    {
        rendu::Tramage t (16, genre, 2, juce::Decibels::decibelsToGain (-1.0));
        std::vector<std::vector<float>> tout (2);
        juce::AudioBuffer<float> ecrits;
        for (int debut = 0; debut < son.getNumSamples(); debut += bloc)
        {
            const int n = std::min (bloc, son.getNumSamples() - debut);
            t.quantifier (son, debut, n, ecrits);
            for (int c = 0; c < 2; ++c)
                tout[(size_t) c].insert (tout[(size_t) c].end(), ecrits.getReadPointer (c), ecrits.getReadPointer (c) + n);
        }
        return tout;
    };

    for (const auto genre : { rendu::Tramage::Genre::tpdf, rendu::Tramage::Genre::forme })
    {
        const auto reference = quantifie (genre, 1024);
        EXPECT_NE (reference[0], reference[1]);   // each channel its own noise
        for (const int bloc : { 333, 65536 })
            EXPECT_EQ (quantifie (genre, bloc), reference) << bloc;
    }
}

TEST (Livraison, CeQuiNeSeLivrePas)
{
    DossierTemporaire d;
    ecrireWav (d["mix96.wav"], rendu::sonDeDemo (96000.0, 2.0), 96000.0);
    const auto absent = d["absent.wav"].getFullPathName();

    struct Cas
    {
        juce::StringArray args;
        const char* dit;
    };

    // Refused before anything is read (the input does not even exist), each with what is allowed.
    const Cas cas[] = {
        { { "--bits", "12", absent, d["o.wav"].getFullPathName() }, "(16, 24 ou 32)" },
        { { "--bits", "16", "--dither", "rose", absent, d["o.wav"].getFullPathName() }, "(tpdf, aucun ou forme)" },
        { { absent, d["o.mp3"].getFullPathName() }, "(.wav, .flac, .aif ou .aiff)" },
        { { "--bits", "32", absent, d["o.flac"].getFullPathName() }, "FLAC : 16 ou 24 bits" },
        { { "--bits", "32", "--dither", "tpdf", absent, d["o.wav"].getFullPathName() }, "--bits 16 ou 24" },
        { { "--bits", "16", "--dither", "forme", d["mix96.wav"].getFullPathName(), d["o.wav"].getFullPathName() }, "44 100 et 48 000 Hz" },
        { { "--frequence", "1000", absent, d["o.wav"].getFullPathName() }, "(8000 \xc3\xa0 192000 Hz)" },
        { { "--frequence", "44100x", absent, d["o.wav"].getFullPathName() }, "(8000 \xc3\xa0 192000 Hz)" },
        { { "--frequence", "44100.5", absent, d["o.wav"].getFullPathName() }, "(8000 \xc3\xa0 192000 Hz)" },
        { { "--conteneur", "flac", absent, d["o.wav"].getFullPathName() }, "--conteneur va avec --album" },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto e = lancerRendu (c.args);
        EXPECT_EQ (e.code, 2) << e.sortie;
        EXPECT_TRUE (e.sortie.contains (juce::CharPointer_UTF8 (c.dit))) << e.sortie;
        EXPECT_FALSE (d["o.wav"].exists() || d["o.mp3"].exists() || d["o.flac"].exists());
    }
}

TEST (Livraison, UneCibleEnFlac16Bits)
{
    // The whole chain of a delivery: the target searched on what is written (dithered 16-bit
    // FLAC), the verdict and --mesure agreeing on the file.
    DossierTemporaire d;
    ecrireWav (d["mix.wav"], rendu::sonDeDemo (f, 35.0), f);

    const auto e = lancerRendu ({ "--cible", "-14,-1", "--bits", "16", d["mix.wav"].getFullPathName(), d["master.flac"].getFullPathName() });
    ASSERT_EQ (e.code, 0) << e.sortie;
    EXPECT_TRUE (e.sortie.contains (juce::CharPointer_UTF8 ("FLAC 16 bits \xc2\xb7 48\xe2\x80\xaf" "000 Hz \xc2\xb7 dither TPDF"))) << e.sortie;
    EXPECT_EQ (debut (d["master.flac"]), "fLaC");
    EXPECT_LE (creteReference (lireWav (d["master.flac"])), -1.0 + 1.0e-3);

    const auto mesure = lancerRendu ({ "--mesure", "--cible", "-14,-1", "--tolerance", "0.1", d["master.flac"].getFullPathName() });
    EXPECT_EQ (mesure.code, 0) << mesure.sortie;
}
