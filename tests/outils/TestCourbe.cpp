#include "CreteDuFichier.h"
#include "Processus.h"
#include "Rendu.h"

#include <ebur128.h>
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>

// The loudness over time, as a table and as a picture: the table read against libebur128 at the
// same instants, the picture decoded and looked into.
namespace
{
    constexpr double f = 48000.0;

    Execution lancerRendu (juce::StringArray args)
    {
        // The program path has to come first in the command. The list is taken by value, so the
        // caller's copy keeps only the options.
        args.insert (0, OSTRAL_RENDU);
        return executer (args);
    }

    // A quiet verse, a loud chorus, then two seconds of silence.
    juce::AudioBuffer<float> chanson()
    {
        const auto couplet = rendu::sonDeDemo (f, 12.0), refrain = rendu::sonDeDemo (f, 8.0);
        juce::AudioBuffer<float> b (2, couplet.getNumSamples() + refrain.getNumSamples() + (int) (2.0 * f));
        // A new AudioBuffer holds undefined samples and addFrom sums into what is there. Clearing
        // gives the sum a zero start and makes the tail, which nothing writes to, true silence.
        b.clear();
        for (int c = 0; c < 2; ++c)
        {
            // Gains of 0.1 and 0.8 set the two parts about 18 dB apart (20 log10 8), so the curve
            // has a clear step to follow.
            b.addFrom (c, 0, couplet, c, 0, couplet.getNumSamples(), 0.1f);
            b.addFrom (c, couplet.getNumSamples(), refrain, c, 0, refrain.getNumSamples(), 0.8f);
        }
        return b;
    }

    struct Ligne
    {
        double temps;
        // Empty means the cell was blank, which is how the table says there is no value; a number
        // such as 0 would be a real level.
        std::optional<double> momentanee, courtTerme, crete;
    };

    std::vector<Ligne> lireCsv (const juce::File& fichier, juce::String& entete)
    {
        // Without trimEnd, a newline at the end of the file could leave an empty last row, and
        // std::stod throws on an empty time.
        auto lignes = juce::StringArray::fromLines (fichier.loadFileAsString().trimEnd());
        entete = lignes[0];
        std::vector<Ligne> lues;
        const auto valeur = [] (const juce::String& t) { return t.isEmpty() ? std::optional<double>() : std::optional<double> (std::stod (t.toStdString())); };

        for (int i = 1; i < lignes.size(); ++i)
        {
            // Empty fields are kept as tokens: "0.1,,," gives four, the last three blank. Columns
            // therefore stay in place when a value is absent.
            const auto champs = juce::StringArray::fromTokens (lignes[i], ",", "");
            EXPECT_EQ (champs.size(), 4) << lignes[i];
            lues.push_back ({ std::stod (champs[0].toStdString()), valeur (champs[1]), valeur (champs[2]), valeur (champs[3]) });
        }
        return lues;
    }
}

TEST (Courbe, LueCommeLibebur128)
{
    DossierTemporaire d;
    const auto son = chanson();
    ecrireWav (d["chanson.wav"], son, f);

    const auto e = lancerRendu ({ "--mesure", "--courbe", d["chanson.csv"].getFullPathName(), d["chanson.wav"].getFullPathName() });
    ASSERT_EQ (e.code, 0) << e.sortie;

    juce::String entete;
    const auto lignes = lireCsv (d["chanson.csv"], entete);
    EXPECT_EQ (entete, "temps_s,momentanee_lufs,court_terme_lufs,crete_vraie_dbtp");
    ASSERT_EQ (lignes.size(), (size_t) (son.getNumSamples() / 4800));

    // libebur128 fed 100 ms at a time, asked after each.
    auto* etat = ebur128_init (2, (unsigned long) f, EBUR128_MODE_M | EBUR128_MODE_S);
    std::vector<float> entrelace (2 * 4800);
    const std::vector<float> gauche (son.getReadPointer (0), son.getReadPointer (0) + son.getNumSamples()),
                             droite (son.getReadPointer (1), son.getReadPointer (1) + son.getNumSamples());
    int comparees = 0, vides = 0;
    double crete = -HUGE_VAL;

    for (size_t k = 0; k < lignes.size(); ++k)
    {
        SCOPED_TRACE (lignes[k].temps);
        const int debut = (int) k * 4800;
        for (int i = 0; i < 4800; ++i)
            for (int c = 0; c < 2; ++c)
                entrelace[(size_t) (2 * i + c)] = son.getSample (c, debut + i);
        ebur128_add_frames_float (etat, entrelace.data(), 4800);
        EXPECT_NEAR (lignes[k].temps, (double) (k + 1) * 0.1, 1.0e-9);

        double m = 0.0, s = 0.0;
        ebur128_loudness_momentary (etat, &m);
        ebur128_loudness_shortterm (etat, &s);

        // Empty before a window's worth of audio, and where libebur128 reads under −70 LUFS.
        const std::pair<const std::optional<double>*, std::pair<double, double>> valeurs[] = {
            { &lignes[k].momentanee, { m, 0.4 } }, { &lignes[k].courtTerme, { s, 3.0 } } };

        for (const auto& [lue, reference] : valeurs)
        {
            const bool attendue = lignes[k].temps >= reference.second - 1.0e-9 && std::isfinite (reference.first) && reference.first > -70.0;
            EXPECT_EQ (lue->has_value(), attendue);
            if (lue->has_value() && attendue)
            {
                EXPECT_NEAR (**lue, reference.first, 0.05);
                ++comparees;
            }
            vides += lue->has_value() ? 0 : 1;
        }

        // The step's own true peak, as the report's meter reads it: what the independent 16× meter
        // reads, or a hair over where the peak falls between its points; silence has none.
        const float pic = std::max (CreteReference().mesurer (gauche, debut, debut + 4800), CreteReference().mesurer (droite, debut, debut + 4800));
        if (pic > 0.01f)
        {
            ASSERT_TRUE (lignes[k].crete.has_value());
            EXPECT_LE (*lignes[k].crete, 20.0 * std::log10 (pic) + 0.03);
            EXPECT_GE (*lignes[k].crete, 20.0 * std::log10 (pic) - 0.006);   // printed to two decimals
            crete = std::max (crete, *lignes[k].crete);
        }
        else if (pic == 0.0f)
        {
            EXPECT_FALSE (lignes[k].crete.has_value());
        }
    }

    ebur128_destroy (&etat);
    EXPECT_GT (comparees, 300);

    // The highest step is the file's true peak as --mesure gives it.
    const auto json = lancerRendu ({ "--mesure", "--json", d["chanson.wav"].getFullPathName() });
    EXPECT_NEAR (crete, (double) juce::JSON::parse (json.sortie)["crete_vraie_dbtp"], 0.006);
    EXPECT_GT (vides, 30);   // the start, and the silence at the end
}

TEST (Courbe, UnRenduDonneCelleDuFichierEcrit)
{
    DossierTemporaire d;
    ecrireWav (d["chanson.wav"], chanson(), f);

    const auto rendu = lancerRendu ({ "--cible", "-14,-1", "--courbe", d["rendu.csv"].getFullPathName(), "--graphique",
                                      d["rendu.png"].getFullPathName(), d["chanson.wav"].getFullPathName(), d["master.flac"].getFullPathName() });
    ASSERT_EQ (rendu.code, 0) << rendu.sortie;
    // Measures the file that the render wrote, not its input, so the two tables agree only if the
    // render's curve describes the finished master. They are compared as text, with no tolerance.
    const auto mesure = lancerRendu ({ "--mesure", "--courbe", d["mesure.csv"].getFullPathName(), d["master.flac"].getFullPathName() });
    ASSERT_EQ (mesure.code, 0) << mesure.sortie;

    EXPECT_TRUE (d["rendu.png"].existsAsFile());
    EXPECT_EQ (d["rendu.csv"].loadFileAsString(), d["mesure.csv"].loadFileAsString());
}

TEST (Courbe, LeGraphique)
{
    DossierTemporaire d;
    ecrireWav (d["chanson.wav"], chanson(), f);

    struct Cas
    {
        std::vector<const char*> cible;
        bool ligneRouge;
    };

    for (const auto& c : { Cas { {}, false }, Cas { { "--cible", "-14" }, true } })
    {
        SCOPED_TRACE (c.ligneRouge);
        // Both cases write to the same picture, so the second run has to replace the first one's.
        juce::StringArray args { "--mesure", "--graphique", d["chanson.png"].getFullPathName() };
        for (const char* a : c.cible)
            args.add (a);
        args.add (d["chanson.wav"].getFullPathName());
        const auto e = lancerRendu (args);
        ASSERT_EQ (e.code, 0) << e.sortie;

        const auto image = juce::ImageFileFormat::loadFrom (d["chanson.png"]);
        ASSERT_TRUE (image.isValid());
        EXPECT_GE (image.getWidth(), 1600);
        EXPECT_GE (image.getHeight(), 500);

        // The window's dark background, the curves drawn over the screen, the target in red.
        const auto coin = image.getPixelAt (2, 2);
        EXPECT_LT (coin.getPerceivedBrightness(), 0.1f);
        int clairs = 0, rouges = 0;
        // Only columns from 10% to 80% of the width count: 160 to 1279 in a picture 1600 wide.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = image.getWidth() / 10; x < image.getWidth() * 8 / 10; ++x)
            {
                const auto p = image.getPixelAt (x, y);
                clairs += p.getPerceivedBrightness() > 0.8f ? 1 : 0;
                // The low green and blue limits keep white strokes out of the red count, though
                // they do count as bright.
                rouges += p.getRed() > 200 && p.getGreen() < 90 && p.getBlue() < 90 ? 1 : 0;
            }
        EXPECT_GT (clairs, 2000);
        // Works both ways: with a target there must be more than 1000 red pixels, without one at
        // most 1000.
        EXPECT_EQ (rouges > 1000, c.ligneRouge) << rouges;
    }
}

namespace
{
    // Pixels of a colour close to `teinte` in a part of the picture.
    int pixelsDe (const juce::Image& image, juce::Rectangle<int> zone, juce::Colour teinte)
    {
        int n = 0;
        for (int y = zone.getY(); y < zone.getBottom(); ++y)
            for (int x = zone.getX(); x < zone.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                n += std::abs (p.getRed() - teinte.getRed()) + std::abs (p.getGreen() - teinte.getGreen())
                     + std::abs (p.getBlue() - teinte.getBlue()) < 40 ? 1 : 0;
            }
        return n;
    }

    const juce::Colour ambre { 0xFFFFB020 }, azur { 0xFF7DD3FC };
}

// The pictures of one record share their LUFS scale: songs of different loudness have the same
// axis, pixel for pixel, and only a song that lives under it gets a wider one. A verdict that
// fails is written in the warning colour; a render shows what the processor removed.
TEST (Courbe, LesImagesDUnDisque)
{
    DossierTemporaire d;
    d["images"].createDirectory();
    const auto demo = rendu::sonDeDemo (f, 10.0);
    const std::pair<const char*, float> morceaux[] = { { "fort.wav", 1.0f }, { "doux.wav", 0.3f }, { "chanson.wav", 0.0f }, { "loin.wav", 0.01f } };
    juce::StringArray args { "--mesure", "--cible", "-14,-1", "--graphique", d["images"].getFullPathName() };
    for (const auto& [nom, gain] : morceaux)
    {
        auto b = gain > 0.0f ? demo : chanson();
        b.applyGain (gain > 0.0f ? gain : 1.0f);
        ecrireWav (d[nom], b, f);
        args.add (d[nom].getFullPathName());
    }
    ASSERT_EQ (lancerRendu (args).code, 3);

    const auto image = [&] (const char* nom) { return juce::ImageFileFormat::loadFrom (d["images"].getChildFile (nom)); };
    const auto axe = [] (const juce::Image& i) { return i.getClippedImage ({ 0, 90, 80, 370 }); };
    const auto memes = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    const auto fort = image ("fort.png"), doux = image ("doux.png"), chanson = image ("chanson.png"), loin = image ("loin.png");
    EXPECT_TRUE (memes (axe (fort), axe (doux)));
    EXPECT_TRUE (memes (axe (fort), axe (chanson)));
    EXPECT_FALSE (memes (axe (fort), axe (loin)));

    // The demo at full level peaks over −1 dBTP: its verdict and its peak mark in amber; the
    // quiet one's passes on the peak, fails on loudness, and says so in amber too; none of the
    // title is amber on a compliant file.
    const juce::Rectangle<int> titre { 800, 0, 800, 56 };
    EXPECT_GT (pixelsDe (fort, titre, ambre), 200);
    EXPECT_GT (pixelsDe (fort, { 0, 100, 1600, 40 }, ambre), 20);
    EXPECT_EQ (pixelsDe (doux, { 0, 100, 1600, 40 }, ambre), 0);

    // Raised to −9 LUFS, the quiet one keeps the limiter busy.
    const auto conforme = lancerRendu ({ "--cible", "-9,-1", "--graphique", d["rendu.png"].getFullPathName(), d["doux.wav"].getFullPathName(),
                                         d["rendu.wav"].getFullPathName() });
    ASSERT_EQ (conforme.code, 0) << conforme.sortie;
    const auto rendu = juce::ImageFileFormat::loadFrom (d["rendu.png"]);
    EXPECT_EQ (rendu.getHeight(), 640);
    EXPECT_EQ (pixelsDe (rendu, titre, ambre), 0);
    EXPECT_TRUE (memes (axe (fort), axe (rendu)));
    EXPECT_GT (pixelsDe (rendu, { 90, 510, 1200, 110 }, azur), 500);   // the limiter's reduction
    EXPECT_EQ (fort.getHeight(), 500);                                  // and no strip for a measure
}

TEST (Courbe, PlusieursFichiers)
{
    DossierTemporaire d;
    ecrireWav (d["un.wav"], rendu::sonDeDemo (f, 4.0), f);
    ecrireWav (d["deux.wav"], chanson(), f);
    d["courbes"].createDirectory();
    d["autre"].createDirectory();
    ecrireWav (d["autre"].getChildFile ("un.wav"), rendu::sonDeDemo (f, 2.0), f);

    const auto e = lancerRendu ({ "--mesure", "--courbe", d["courbes"].getFullPathName(), "--graphique", d["courbes"].getFullPathName(),
                                  d["un.wav"].getFullPathName(), d["deux.wav"].getFullPathName() });
    ASSERT_EQ (e.code, 0) << e.sortie;
    for (const char* nom : { "un.csv", "deux.csv", "un.png", "deux.png" })
        EXPECT_TRUE (d["courbes"].getChildFile (nom).existsAsFile()) << nom;

    // Refused before any work, nothing written.
    struct Cas
    {
        juce::StringArray args;
        const char* dit;
    };

    const Cas cas[] = {
        { { "--mesure", "--courbe", d["absent"].getFullPathName(), d["un.wav"].getFullPathName(), d["deux.wav"].getFullPathName() },
          "attend un dossier existant" },
        { { "--mesure", "--courbe", d["autre"].getFullPathName(), d["un.wav"].getFullPathName(), d["autre"].getChildFile ("un.wav").getFullPathName() },
          "la m\xc3\xaame courbe" },
        { { "--album", d["autre"].getFullPathName(), "--courbe", d["x.csv"].getFullPathName(), d["un.wav"].getFullPathName() },
          "attend un dossier existant" },
        { { "--courbe", d["x.csv"].getFullPathName(), d["un.wav"].getFullPathName(), "/dev/null" }, "p\xc3\xa9riph\xc3\xa9rique" },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto refus = lancerRendu (c.args);
        EXPECT_EQ (refus.code, 2);
        EXPECT_TRUE (refus.sortie.contains (juce::CharPointer_UTF8 (c.dit))) << refus.sortie;
        EXPECT_FALSE (d["x.csv"].exists() || d["autre"].getChildFile ("un.csv").exists());
    }
}
