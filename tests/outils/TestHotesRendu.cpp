#include "Processus.h"
#include "Rendu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

// The built plug-in, loaded by a host, sounds exactly like the offline renderer.
class HoteRendu : public ::testing::TestWithParam<const char*> {};

TEST_P (HoteRendu, MemeSortieQueLeRenduHorsLigne)
{
    DossierTemporaire d;
    const double frequence = 44100.0;
    const int n = (int) (2.5 * frequence);
    juce::AudioBuffer<float> entree (2, n);
    juce::Random hasard (3);

    for (int k = 0; k < n; ++k)
    {
        const double t = k / frequence;
        const float fondu = (float) std::min ({ 1.0, t / 0.01, (n - 1 - k) / (0.01 * frequence) });
        const float coup = (float) std::exp (-std::fmod (t, 0.3) * 15.0) * (hasard.nextFloat() * 2.0f - 1.0f);
        entree.setSample (0, k, fondu * (0.6f * (float) std::sin (2 * juce::MathConstants<double>::pi * 110.0 * t) + coup));
        entree.setSample (1, k, fondu * (0.5f * (float) std::sin (2 * juce::MathConstants<double>::pi * 165.0 * t) + coup));
    }

    ecrireWav (d["in.wav"], entree, frequence);

    ostral::Reglages r;
    r.entree = 7.0f;
    r.plafond = -2.0f;
    r.caractere = 30.0f;
    r.douceur = 70.0f;
    juce::AudioBuffer<float> attendue;
    rendu::rendre (entree, frequence, r, attendue);

    for (int bloc : { 256, 1000 })
    {
        SCOPED_TRACE (bloc);
        const auto e = executer ({ OSTRAL_VALIDE, GetParam(), "--rendu", d["in.wav"].getFullPathName(),
                                   d["hote.wav"].getFullPathName(), "--bloc", juce::String (bloc),
                                   "--reglage", "Input=7", "--reglage", "Ceiling=-2",
                                   "--reglage", "Clip / Limit=30", "--reglage", "Soft=70" });
        ASSERT_EQ (e.code, 0) << e.sortie;
        EXPECT_TRUE (e.sortie.contains ("latency 259")) << e.sortie;

        const auto hote = lireWav (d["hote.wav"]);
        ASSERT_EQ (hote.getNumSamples(), n);
        double ecart = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < n; ++k)
                ecart = std::max (ecart, (double) std::abs (hote.getSample (c, k) - attendue.getSample (c, k)));

        std::printf ("%s, blocks of %d: largest difference from the offline render %g\n", GetParam(), bloc, ecart);
        EXPECT_EQ (ecart, 0.0) << GetParam();
        EXPECT_GT (attendue.getMagnitude (0, n), 0.5f);
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HoteRendu, ::testing::Values (OSTRAL_VST3, OSTRAL_LV2),
                          [] (const auto& info) { return juce::String (info.param).endsWith ("vst3") ? "VST3" : "LV2"; });

// A session saved by the 1.0.0 build (as JUCE's LV2 hosting keeps it) loads with every value.
TEST (HoteEtat, SessionLv2Du100)
{
    const auto fixture = juce::File (OSTRAL_FIXTURES).getChildFile ("etat-lv2-1.0.0.ttl");
    const auto e = executer ({ OSTRAL_VALIDE, OSTRAL_LV2, "--etat-charger", fixture.getFullPathName() });
    ASSERT_EQ (e.code, 0) << e.sortie;

    for (const char* ligne : { "Input: 7.3\n", "Ceiling: -2.4\n", "Clip / Limit: 15\n", "Soft: 85\n" })
        EXPECT_TRUE (e.sortie.contains (ligne)) << ligne << e.sortie;

    // The description no longer calls the switch a toggled port (parameters have no ports):
    // the framework's host writes it as a number now.
    EXPECT_TRUE (e.sortie.contains ("Delta: On\n") || e.sortie.contains ("Delta: 1\n")) << e.sortie;
}

// States that used to bring a host down, through the real wrappers: XML nested 100 000 deep in
// either format; in VST3, a private-data size larger than the state and a private value tree
// nested 100 000 deep; in LV2, a saved string whose size prefix reads -1 or 4294967295. Each is
// ignored: the instance keeps its settings, and the host lives on.
TEST (HoteEtat, EtatsHostilesIgnores)
{
    DossierTemporaire d;
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <OSTRAL><PARAM id=\"entree\" value=\"9\"/>";
    for (int i = 0; i < 100000; ++i)
        xml += "<a>";
    for (int i = 0; i < 100000; ++i)
        xml += "</a>";
    xml += "</OSTRAL>";

    juce::MemoryBlock profond;
    {
        juce::MemoryOutputStream sortie (profond, false);
        sortie.writeInt (0x21324356);
        sortie.writeInt ((int) xml.size());
        sortie.write (xml.data(), xml.size());
        sortie.writeByte (0);
    }
    ASSERT_TRUE (d["profond.bin"].replaceWithData (profond.getData(), profond.getSize()));

    // A good state with the framework's VST3 trailer (its private data, the data's size, the
    // word "JUCEPrivateData"), first claiming more than the state holds, then holding a value
    // tree nested 100 000 deep.
    const std::string bon = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <OSTRAL><PARAM id=\"entree\" value=\"9\"/></OSTRAL>";
    const auto avecPrive = [&bon] (const juce::MemoryBlock& prive, int64_t tailleAnnoncee)
    {
        juce::MemoryBlock b;
        juce::MemoryOutputStream sortie (b, false);
        sortie.writeInt (0x21324356);
        sortie.writeInt ((int) bon.size());
        sortie.write (bon.data(), bon.size());
        sortie.writeByte (0);
        sortie.writeInt64 (0);
        sortie.write (prive.getData(), prive.getSize());
        sortie.writeInt64 (tailleAnnoncee);
        sortie << "JUCEPrivateData";
        return b;
    };
    juce::MemoryBlock arbre;
    for (int i = 0; i < 100000; ++i)
        arbre.append ("a\0\0\1\1", 5);   // a tree named "a", no property, one child
    const auto enorme = avecPrive (juce::MemoryBlock (16, true), (int64_t) 1 << 40);
    const auto niche = avecPrive (arbre, (int64_t) arbre.getSize());
    ASSERT_TRUE (d["prive-enorme.bin"].replaceWithData (enorme.getData(), enorme.getSize()));
    ASSERT_TRUE (d["prive-profond.bin"].replaceWithData (niche.getData(), niche.getSize()));

    // The 1.0.0 session with its state string replaced.
    const auto session = juce::File (OSTRAL_FIXTURES).getChildFile ("etat-lv2-1.0.0.ttl").loadFileAsString();
    const auto avecChaine = [&] (const juce::String& chaine)
    {
        const auto debut = session.indexOf ("StateString> \"") + 14;
        return session.substring (0, debut) + chaine + session.substring (session.indexOf (debut, "\""));
    };
    ASSERT_TRUE (d["moins-un.ttl"].replaceWithText (avecChaine ("-1.AAAA")));
    ASSERT_TRUE (d["quatre-milliards.ttl"].replaceWithText (avecChaine ("4294967295.AAAA")));
    ASSERT_TRUE (d["profond.ttl"].replaceWithText (avecChaine (profond.toBase64Encoding())));

    struct Cas { const char* format; const char* fichier; };
    const Cas cas[] = { { OSTRAL_VST3, "profond.bin" }, { OSTRAL_VST3, "prive-enorme.bin" }, { OSTRAL_VST3, "prive-profond.bin" },
                        { OSTRAL_LV2, "profond.ttl" },
                        { OSTRAL_LV2, "moins-un.ttl" }, { OSTRAL_LV2, "quatre-milliards.ttl" } };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (juce::String (c.format) + " " + c.fichier);
        const auto e = executer ({ "timeout", "60", OSTRAL_VALIDE, c.format, "--etat-charger", d[c.fichier].getFullPathName() });
        EXPECT_EQ (e.code, 0) << e.sortie;

        for (const char* ligne : { "Input: 0", "Ceiling: -1", "Clip / Limit: 50", "Soft: 30" })
            EXPECT_TRUE (e.sortie.contains (ligne)) << ligne << e.sortie;
    }
}

// The validator checks the bundle it is given: a broken copy of the same plug-in in the user's
// ~/.lv2 is not loaded instead; and its render never writes over its input.
TEST (HoteValide, LeBundleDonneEtSonEntreeIntacte)
{
    DossierTemporaire d;
    const auto copie = d["maison/.lv2/Ostral.lv2"];
    ASSERT_TRUE (juce::File (OSTRAL_LV2).copyDirectoryTo (copie));
    for (const auto& so : copie.findChildFiles (juce::File::findFiles, false, "*.so"))
        ASSERT_TRUE (so.replaceWithText ("pas un binaire"));

    const auto fixture = juce::File (OSTRAL_FIXTURES).getChildFile ("etat-lv2-1.0.0.ttl");
    auto e = executer ({ "env", "HOME=" + d["maison"].getFullPathName(), OSTRAL_VALIDE, OSTRAL_LV2, "--etat-charger",
                         fixture.getFullPathName() });
    EXPECT_EQ (e.code, 0) << e.sortie;
    EXPECT_TRUE (e.sortie.contains ("Input: 7.3\n")) << e.sortie;

    juce::AudioBuffer<float> son (2, 4800);
    son.clear();
    ecrireWav (d["in.wav"], son, 48000.0);
    const auto avant = d["in.wav"].getSize();
    e = executer ({ OSTRAL_VALIDE, OSTRAL_VST3, "--rendu", d["in.wav"].getFullPathName(), d["in.wav"].getFullPathName() });
    EXPECT_EQ (e.code, 1) << e.sortie;
    EXPECT_TRUE (e.sortie.contains ("would overwrite the input")) << e.sortie;
    EXPECT_EQ (d["in.wav"].getSize(), avant);
}
