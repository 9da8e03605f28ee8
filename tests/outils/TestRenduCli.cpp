/*
 * Runs the command-line renderer as a separate process and checks its exit status, its printed
 * text and the WAV files it leaves. A typical test makes a temporary folder, writes a synthetic
 * signal there, launches the program on those paths and reads the result back. Expected values
 * come from the input itself, from an in-process call to the renderer, or from libebur128 as a
 * second loudness meter. Status 0 stands for success, 1 for a file or its content being refused, 2
 * for a command line that cannot be obeyed. Messages are matched as French text, so rewording the
 * program means editing these tests.
 */
#include "Processus.h"
#include "Rendu.h"

#include "belvane/texte/Nombres.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
    // Two sines whose weights add up to 1, so the peak never exceeds `niveau`. The channel number
    // shifts the phase of the 220 Hz part by one radian, which makes left and right differ and
    // lets a channel swap show up.
    juce::AudioBuffer<float> signal (int canaux, int n, double frequence, float niveau)
    {
        juce::AudioBuffer<float> b (canaux, n);
        for (int c = 0; c < canaux; ++c)
            for (int k = 0; k < n; ++k)
            {
                const double t = k / frequence;
                // A 10 ms fade at both ends: at 44100 Hz the factor climbs from 0 to 1 over 441
                // samples, and the last sample is exactly 0 again. Without it the abrupt edges
                // would add peaks of their own.
                const double fondu = std::min ({ 1.0, t / 0.01, (n - 1 - k) / (0.01 * frequence) });
                b.setSample (c, k, (float) (niveau * fondu * (0.6 * std::sin (2 * juce::MathConstants<double>::pi * 220.0 * t + c)
                                                              + 0.4 * std::sin (2 * juce::MathConstants<double>::pi * 3100.0 * t))));
            }
        return b;
    }

    // Walks the dimensions of `a` and reads `b` at the same places, so `b` needs at least as many
    // channels and samples. Callers assert the length first.
    double ecartMax (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        double e = 0.0;
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int k = 0; k < a.getNumSamples(); ++k)
                e = std::max (e, (double) std::abs (a.getSample (c, k) - b.getSample (c, k)));
        return e;
    }

    // The list is taken by value: putting the program's path in front leaves the caller's
    // arguments as they were.
    Execution lancerRendu (juce::StringArray args)
    {
        args.insert (0, OSTRAL_RENDU);
        return executer (args);
    }
}

TEST (RenduCli, LongueurEtAlignement)
{
    DossierTemporaire d;
    for (int canaux : { 1, 2 })
    {
        SCOPED_TRACE (canaux);
        // 88323 samples, which is no multiple of 1024 (86 blocks leave 259), so the render has to
        // deal with an incomplete last block at such a size.
        const auto entree = signal (canaux, 44100 * 2 + 123, 44100.0, 0.1f);
        ecrireWav (d["calme.wav"], entree, 44100.0);

        // Quiet material passes unchanged, sample for sample: the latency is removed.
        auto e = lancerRendu ({ d["calme.wav"].getFullPathName(), d["sortie.wav"].getFullPathName() });
        ASSERT_EQ (e.code, 0) << e.sortie;
        double frequence = 0.0;
        const auto sortie = lireWav (d["sortie.wav"], &frequence);
        EXPECT_EQ (frequence, 44100.0);
        // These two must stop the test on failure, since the comparison below indexes both buffers
        // with one set of dimensions.
        ASSERT_EQ (sortie.getNumChannels(), canaux);
        ASSERT_EQ (sortie.getNumSamples(), entree.getNumSamples());
        // 2.0e-4 is about -74 dBFS: room for rounding, yet far below what a shift by one sample
        // would give on a 3100 Hz tone at this level.
        EXPECT_LT (ecartMax (sortie, entree), 2.0e-4);

        // So Delta of a quiet file is close to silence.
        e = lancerRendu ({ "--delta", d["calme.wav"].getFullPathName(), d["delta.wav"].getFullPathName() });
        ASSERT_EQ (e.code, 0) << e.sortie;
        const auto delta = lireWav (d["delta.wav"]);
        ASSERT_EQ (delta.getNumSamples(), entree.getNumSamples());
        EXPECT_LT (delta.getMagnitude (0, delta.getNumSamples()), 2.0e-4f);
    }
}

TEST (RenduCli, MemeSortieEtMemeRapportQueLeProcesseur)
{
    DossierTemporaire d;
    // With a level of 1.4 and 6 dB of input gain, the peaks come close to 9 dB over full scale, so
    // both the clipper and the limiter have work to do.
    const auto entree = signal (2, 48000 * 3, 48000.0, 1.4f);
    ecrireWav (d["fort.wav"], entree, 48000.0);

    // The ceiling is written with a decimal comma here; the reference below uses -1.5f, so the
    // match also proves that the comma is understood.
    const auto e = lancerRendu ({ "--entree", "6", "--plafond", "-1,5", "--caractere", "40", "--douceur", "60",
                            d["fort.wav"].getFullPathName(), d["fort-sortie.wav"].getFullPathName() });
    ASSERT_EQ (e.code, 0) << e.sortie;

    ostral::Reglages r;
    r.entree = 6.0f;
    r.plafond = -1.5f;
    r.caractere = 40.0f;
    r.douceur = 60.0f;
    juce::AudioBuffer<float> attendue;
    // The same settings rendered in this process: `attendue` receives the samples and the returned
    // report carries the meter figures looked for in the printed text.
    const auto rapport = rendu::rendre (entree, 48000.0, r, attendue);

    const auto sortie = lireWav (d["fort-sortie.wav"]);
    ASSERT_EQ (sortie.getNumSamples(), attendue.getNumSamples());
    // Exactly zero, not a tolerance. The reference starts from the buffer in memory, so this holds
    // only if the WAV files neither clip nor round samples on the way in and out.
    EXPECT_EQ (ecartMax (sortie, attendue), 0.0);

    // The figures printed are the meters' figures.
    EXPECT_GT (rapport.clipMax, 0.5f);
    // Together with its neighbours, this makes sure the figures are not zero; a report of zeros
    // could match the printed text without showing anything.
    EXPECT_GT (rapport.limitMax, 0.1f);
    EXPECT_GT (rapport.depassements, 0);
    EXPECT_TRUE (e.sortie.contains ("clip " + belvane::texte::nombre (rapport.clipMax, 2) + " dB")) << e.sortie;
    EXPECT_TRUE (e.sortie.contains ("limit " + belvane::texte::nombre (rapport.limitMax, 2) + " dB")) << e.sortie;
    // Text with accents goes through CharPointer_UTF8 because juce::String takes a bare char
    // pointer as plain ASCII.
    EXPECT_TRUE (e.sortie.contains (juce::CharPointer_UTF8 ("Crêtes rattrapées avant le plafond : ")))
        << e.sortie;
    EXPECT_TRUE (e.sortie.contains (juce::String (rapport.depassements) + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 dont pics fantômes : "))
                                    + juce::String (rapport.picsFantomes)))
        << e.sortie;
    EXPECT_TRUE (e.sortie.contains (belvane::texte::nombre (rapport.creteSortie, 2) + " dBTP")) << e.sortie;
    // The true peak may pass the ceiling by 0.05 dB at most, so -1.45 dBTP is the highest value
    // accepted.
    EXPECT_LE (rapport.creteSortie, -1.5 + 0.05);
    // Pins the latency in samples at 48 kHz. A change in the engine's look-ahead or filters that
    // moves it has to be reflected here.
    EXPECT_EQ (rapport.latence, 265);
}

TEST (RenduCli, VingtQuatreBits)
{
    DossierTemporaire d;
    ecrireWav (d["a.wav"], signal (2, 20000, 48000.0, 0.5f), 48000.0, 16);
    // No output path is given, so the program derives one: a.wav becomes a-ostral.wav in the same
    // folder.
    const auto e = lancerRendu ({ "--24bits", d["a.wav"].getFullPathName() });
    ASSERT_EQ (e.code, 0) << e.sortie;
    int bits = 0;
    const auto sortie = lireWav (d["a-ostral.wav"], nullptr, &bits);   // the default name
    // The source was written with 16 bits, so finding 24 shows that the depth follows the option
    // and not the input file.
    EXPECT_EQ (bits, 24);
    EXPECT_EQ (sortie.getNumSamples(), 20000);
}

TEST (RenduCli, NomsAnglaisEtEgal)
{
    // The same render asked in French, in English, and with «=»: the same file.
    DossierTemporaire d;
    ecrireWav (d["a.wav"], signal (2, 20000, 48000.0, 0.5f), 48000.0);
    const juce::StringArray demandes[] = {
        { "--entree", "6", "--plafond", "-1.5", "--douceur", "80", "--bits", "24" },
        { "--input", "6", "--ceiling", "-1.5", "--softness", "80", "--bits", "24" },
        { "--input=6", "--plafond=-1.5", "--softness=80", "--bits=24" },
    };

    // Holds the bytes of the first render. The first pass fills it and thus compares it with
    // itself; the next two passes are the real checks.
    juce::MemoryBlock premier;
    for (const auto& demande : demandes)
    {
        SCOPED_TRACE (demande.joinIntoString (" "));
        // A copy, because the table is const and the two paths must follow the options.
        auto args = demande;
        args.addArray (juce::StringArray { d["a.wav"].getFullPathName(), d["b.wav"].getFullPathName() });
        const auto e = lancerRendu (args);
        ASSERT_EQ (e.code, 0) << e.sortie;
        // Declared inside the loop, since loadFileAsData appends to the block it is given.
        // Comparing whole files also covers the header, not just the samples. b.wav is overwritten
        // by each run.
        juce::MemoryBlock octets;
        d["b.wav"].loadFileAsData (octets);
        if (premier.isEmpty())
            premier = octets;
        EXPECT_EQ (octets, premier);
    }
}

TEST (RenduCli, SansRienLUsage)
{
    DossierTemporaire d;
    ecrireWav (d["a.wav"], signal (2, 5000, 48000.0, 0.5f), 48000.0);

    struct Cas
    {
        juce::StringArray args;
        // A fragment that the output must contain, kept as UTF-8 bytes and decoded when it is
        // compared.
        const char* dit;
    };

    // Nothing asked: the usage, not a demo written into the current folder.
    const Cas cas[] = {
        { {}, "usage : ostral-rendu" },
        { { "--entree", "6" }, "rien \xc3\xa0 rendre" },
        { { "--demo", "2", d["a.wav"].getFullPathName() }, "--demo rend le son de d\xc3\xa9monstration" },
        { { "--mesur", d["a.wav"].getFullPathName() }, "voulais-tu dire --mesure ?" },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        // A fresh, empty current folder for each case, so a demo file found there can only come
        // from that run.
        DossierTemporaire ici;
        juce::ChildProcess p;
        // The shell receives the folder as $0 and the program with its arguments as $@. Because
        // the paths travel as separate arguments, spaces or quotes in them need no escaping.
        // ChildProcess has no setting for the working directory, hence the cd.
        juce::StringArray commande { "/bin/sh", "-c", "cd \"$0\" && \"$@\"", ici.dossier.getFullPathName(), OSTRAL_RENDU };
        commande.addArray (c.args);
        ASSERT_TRUE (p.start (commande));
        // Reading comes before waiting: a child that fills the pipe would block forever if nobody
        // drained it. The exit code is asked for once the process has ended.
        const auto sortie = p.readAllProcessOutput();
        p.waitForProcessToFinish (60000);
        EXPECT_EQ (p.getExitCode(), 2u) << sortie;
        EXPECT_TRUE (sortie.contains (juce::CharPointer_UTF8 (c.dit))) << sortie;
        EXPECT_FALSE (ici["ostral-demo-entree.wav"].exists());
    }
}

TEST (RenduCli, Erreurs)
{
    DossierTemporaire d;
    ecrireWav (d["bon.wav"], signal (2, 5000, 48000.0, 0.5f), 48000.0);
    d["texte.wav"].replaceWithText ("ceci n'est pas du son");
    const auto octetsAvant = d["bon.wav"].loadFileAsString();

    struct Cas { const char* nom; juce::StringArray args; int code; const char* message; };
    // Status 1 goes with files: missing, unreadable as audio, a folder, or an output that cannot
    // be created. Status 2 goes with the command itself: bad value, missing value, unknown option,
    // or an output that is the input. The last is tried twice, the second time through
    // "../folder/bon.wav", so comparing the two paths as plain text would not be enough to catch
    // it.
    const Cas cas[] = {
        { "introuvable", { d["absent.wav"].getFullPathName(), d["x.wav"].getFullPathName() }, 1, "introuvable" },
        { "format", { d["texte.wav"].getFullPathName(), d["x.wav"].getFullPathName() }, 1, "format non pris en charge" },
        { "dossier", { d.dossier.getFullPathName(), d["x.wav"].getFullPathName() }, 1, "dossier" },
        { "entree hors bornes", { "--entree", "30", d["bon.wav"].getFullPathName() }, 2, "valeur invalide pour --entree" },
        { "plafond pas un nombre", { "--plafond", "abc", d["bon.wav"].getFullPathName() }, 2, "valeur invalide pour --plafond" },
        { "valeur manquante", { d["bon.wav"].getFullPathName(), "--douceur" }, 2, "attend une valeur" },
        { "option inconnue", { "--vite", d["bon.wav"].getFullPathName() }, 2, "option inconnue" },
        { "sortie = entree", { d["bon.wav"].getFullPathName(), d["bon.wav"].getFullPathName() }, 2, "craserait" },
        { "sortie = entree par un autre chemin", { d["bon.wav"].getFullPathName(),
                                                   d.dossier.getChildFile ("../" + d.dossier.getFileName() + "/bon.wav").getFullPathName() },
          2, "craserait" },
        { "dossier de sortie absent", { d["bon.wav"].getFullPathName(), d["nulle/part/x.wav"].getFullPathName() }, 1, "crire" },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const auto e = lancerRendu (c.args);
        EXPECT_EQ (e.code, c.code) << e.sortie;
        // The expected texts are fragments, some cut inside a word such as "crire", which keeps
        // them independent of the accented letter in front.
        EXPECT_TRUE (e.sortie.contains (juce::CharPointer_UTF8 (c.message))) << e.sortie;
    }

    // The input is untouched, and nothing half-written is left behind.
    EXPECT_EQ (d["bon.wav"].loadFileAsString(), octetsAvant);
    EXPECT_FALSE (d["x.wav"].exists());
    juce::Array<juce::File> restes;
    // The pattern ".*" takes names beginning with a dot, directly in the folder and not below it,
    // which is how a leftover hidden temporary file would appear.
    d.dossier.findChildFiles (restes, juce::File::findFiles, false, ".*");
    EXPECT_TRUE (restes.isEmpty()) << restes[0].getFullPathName();
}

// A header may claim any rate: each mode says which rates it takes and ends with status 1.
TEST (RenduCli, FrequencesRefusees)
{
    DossierTemporaire d;

    struct Cas { uint32_t frequence; const char* message; };
    // 7999 and 192001 sit one step outside the accepted range at either end; 0 and 2 stand for
    // headers that make no sense at all. The first case checks the full sentence, the others just
    // the announced rate.
    const Cas cas[] = { { 2, "faux.wav annonce 2 Hz : Ostral traite les fichiers de 8000 à 192000 Hz" },
                        { 7999, "annonce 7999 Hz" }, { 192001, "annonce 192001 Hz" }, { 0, "annonce 0 Hz" } };

    for (auto [frequence, message] : cas)
    {
        // A good file whose header is changed afterwards, as a damaged or hand-made one would be.
        const auto f = d["faux.wav"];
        // Written anew for each case, so the patch below starts from a valid header. With 16 bits
        // and two channels, one frame takes 4 bytes.
        ecrireWav (f, signal (2, 48000, 48000.0, 0.5f), 48000.0, 16);
        juce::MemoryBlock octets;
        ASSERT_TRUE (f.loadFileAsData (octets));
        const auto* debut = static_cast<const char*> (octets.getData());
        const auto* fmt = std::search (debut, debut + octets.getSize(), "fmt ", "fmt " + 4);
        // The last byte patched is at fmt + 19, so the block must reach past it before anything is
        // written.
        ASSERT_LT (fmt + 20, debut + octets.getSize());
        // The byte rate must agree with the sample rate, so that the rate is the one thing wrong:
        // 7999 Hz gives 31996 bytes per second.
        const uint32_t parSeconde = frequence * 4;
        // Counted from the chunk's name: 4 bytes of name, 4 of size, 2 of format and 2 of channel
        // count put the sample rate at offset 12 and the byte rate at 16.
        octets.copyFrom (&frequence, (int) (fmt - debut) + 12, 4);
        octets.copyFrom (&parSeconde, (int) (fmt - debut) + 16, 4);
        ASSERT_TRUE (f.replaceWithData (octets.getData(), octets.getSize()));

        // Measuring, Auto and a plain render are tried in turn, as each has to refuse the rate by
        // itself.
        for (const auto& mode : { juce::StringArray { "--mesure", f.getFullPathName() },
                                  juce::StringArray { "--auto", f.getFullPathName() },
                                  juce::StringArray { f.getFullPathName(), d["sortie.wav"].getFullPathName() } })
        {
            SCOPED_TRACE (juce::String (frequence) + " Hz, " + mode.joinIntoString (" "));
            const auto e = lancerRendu (mode);
            EXPECT_EQ (e.code, 1) << e.sortie;
            EXPECT_TRUE (e.sortie.contains (juce::CharPointer_UTF8 (message))) << e.sortie;
            EXPECT_FALSE (d["sortie.wav"].exists());
        }
    }
}

TEST (RenduCli, DemonstrationSansFichier)
{
    DossierTemporaire d;
    juce::ChildProcess p;
    // Here the command is a single string, so the single quotes keep a path with spaces in one
    // piece. The demo writes into the current folder, which is why the shell moves there first.
    ASSERT_TRUE (p.start (juce::StringArray { "/bin/sh", "-c", "cd '" + d.dossier.getFullPathName() + "' && '" + OSTRAL_RENDU + "' --demo 2" }));
    const auto sortie = p.readAllProcessOutput();
    p.waitForProcessToFinish (60000);
    EXPECT_EQ (p.getExitCode(), 0u) << sortie;
    const auto demo = lireWav (d["ostral-demo-sortie.wav"]);
    EXPECT_EQ (demo.getNumSamples(), lireWav (d["ostral-demo-entree.wav"]).getNumSamples());
    EXPECT_GT (demo.getNumSamples(), 48000);
    EXPECT_TRUE (sortie.contains (d["ostral-demo-sortie.wav"].getFullPathName())) << sortie;
}

TEST (RenduCli, Mesure)
{
    DossierTemporaire d;
    // EBU Tech 3341 case 1: 20 s of 1 kHz at -23 dBFS in both channels, -23.0 LUFS.
    juce::AudioBuffer<float> cas1 (2, 20 * 48000);
    // Each channel peaks at 10^(-23/20), about 0.071. A sine's mean power is 3.01 dB under its
    // peak and two equal channels add 3.01 dB back, so the reading is -23 LUFS.
    for (int k = 0; k < cas1.getNumSamples(); ++k)
        for (int c = 0; c < 2; ++c)
            cas1.setSample (c, k, (float) (std::pow (10.0, -23.0 / 20.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * k / 48000.0)));
    ecrireWav (d["cas1.wav"], cas1, 48000.0);
    juce::AudioBuffer<float> silence (1, 48000);
    // A new AudioBuffer holds undefined samples until it is cleared.
    silence.clear();
    ecrireWav (d["silence.wav"], silence, 48000.0);

    auto e = lancerRendu ({ "--mesure", d["cas1.wav"].getFullPathName() });
    EXPECT_EQ (e.code, 0) << e.sortie;
    // The program prints a true minus sign, U+2212, and a decimal comma. The literal is split
    // because a hex escape swallows any hex digits after it: "\x92" followed directly by 23 would
    // be read as one number.
    EXPECT_TRUE (e.sortie.contains (juce::CharPointer_UTF8 ("\xe2\x88\x92" "23,0 LUFS"))) << e.sortie;

    e = lancerRendu ({ "--mesure", d["cas1.wav"].getFullPathName(), "--json" });
    ASSERT_EQ (e.code, 0) << e.sortie;
    // The whole output is parsed, so with --json nothing else may be printed around the object.
    const auto json = juce::JSON::parse (e.sortie);
    EXPECT_TRUE ((bool) json["valide"]);
    EXPECT_NEAR ((double) json["lufs"], -23.0, 0.1);

    // Silence is a successful run without a reading: status 0, `valide` false and no number under
    // `lufs`, so a script cannot mistake it for a loudness.
    e = lancerRendu ({ "--mesure", d["silence.wav"].getFullPathName(), "--json" });
    ASSERT_EQ (e.code, 0) << e.sortie;
    EXPECT_FALSE ((bool) juce::JSON::parse (e.sortie)["valide"]);
    EXPECT_TRUE (juce::JSON::parse (e.sortie)["lufs"].isVoid());

    d["texte.wav"].replaceWithText ("pas du son");
    for (const auto& f : { d["absent.wav"], d["texte.wav"] })
    {
        e = lancerRendu ({ "--mesure", f.getFullPathName() });
        EXPECT_EQ (e.code, 1) << e.sortie;
        EXPECT_TRUE (e.sortie.contains (f.getFullPathName())) << e.sortie;
    }

    e = lancerRendu ({ "--mesure" });
    EXPECT_EQ (e.code, 2) << e.sortie;
}

TEST (RenduCli, Auto)
{
    DossierTemporaire d;
    // Six seconds is exactly the span Auto says it heard, so measuring the complete output below
    // is a fair check of its announcement.
    ecrireWav (d["mix.wav"], signal (2, 6 * 48000, 48000.0, 0.1f), 48000.0);
    juce::AudioBuffer<float> silence (2, 3 * 48000);
    silence.clear();
    ecrireWav (d["silence.wav"], silence, 48000.0);

    auto e = lancerRendu ({ "--auto", d["mix.wav"].getFullPathName(), d["mix-auto.wav"].getFullPathName() });
    ASSERT_EQ (e.code, 0) << e.sortie;
    EXPECT_TRUE (e.sortie.startsWith ("Input +")) << e.sortie;
    // Its figure is that of what it heard, not of the whole file.
    EXPECT_TRUE (e.sortie.contains (juce::CharPointer_UTF8 ("\xe2\x86\x92 \xe2\x88\x92" "10,0 LUFS sur les 6 s écoutées, plafond"))) << e.sortie;

    // The file rendered with what Auto chose measures what Auto said.
    e = lancerRendu ({ "--mesure", d["mix-auto.wav"].getFullPathName(), "--json" });
    EXPECT_NEAR ((double) juce::JSON::parse (e.sortie)["lufs"], -10.0, 0.1) << e.sortie;

    e = lancerRendu ({ "--auto", d["silence.wav"].getFullPathName() });
    EXPECT_EQ (e.code, 1) << e.sortie;
    EXPECT_TRUE (e.sortie.contains (juce::CharPointer_UTF8 ("Auto : je n'ai rien entendu : lance la lecture d'un passage où ta piste joue, puis clique sur Auto.")))
        << e.sortie;
}

namespace
{
    // A stereo mix whose level changes by sections: (seconds, level) in order.
    juce::AudioBuffer<float> sections (std::initializer_list<std::pair<double, float>> parties, double frequence)
    {
        // The total is summed with the same truncation per section as the loop below, so the
        // writing ends exactly at n.
        int n = 0;
        for (const auto& [secondes, niveau] : parties)
            n += (int) (secondes * frequence);

        // Generated once at full level and scaled afterwards, so the tones keep their phase from
        // one section to the next and the fades stay at the two ends of the file.
        auto b = signal (2, n, frequence, 1.0f);
        int k = 0;
        for (const auto& [secondes, niveau] : parties)
        {
            const int fin = k + (int) (secondes * frequence);
            for (; k < fin; ++k)
                for (int c = 0; c < 2; ++c)
                    b.setSample (c, k, b.getSample (c, k) * niveau);
        }
        return b;
    }

    // Integrated loudness of [debut, debut + secondes) by libebur128, an independent meter.
    double sonieEbur128 (const juce::AudioBuffer<float>& b, double frequence, double debut, double secondes)
    {
        auto* etat = ebur128_init ((unsigned) b.getNumChannels(), (unsigned long) frequence, EBUR128_MODE_I);
        const int premier = (int) (debut * frequence);
        // Limited to what is left of the file, in case the span runs past its end.
        const int n = std::min (b.getNumSamples() - premier, (int) (secondes * frequence));
        std::vector<float> entrelace ((size_t) (n * b.getNumChannels()));
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < b.getNumChannels(); ++c)
                entrelace[(size_t) (k * b.getNumChannels() + c)] = b.getSample (c, premier + k);
        // The count is in frames, not in single samples: n, whatever the number of channels.
        ebur128_add_frames_float (etat, entrelace.data(), (size_t) n);
        double sonie = 0.0;
        ebur128_loudness_global (etat, &sonie);
        ebur128_destroy (&etat);
        return sonie;
    }

    // «0:08,5» in seconds.
    double secondesDe (const juce::String& t)
    {
        // Minutes before the colon, seconds after it: "1:02,5" gives 60 + 2.5 = 62.5. The comma
        // becomes a point because getDoubleValue reads no other decimal mark. A text without a
        // colon would count entirely as minutes.
        return t.upToFirstOccurrenceOf (":", false, false).getIntValue() * 60.0
             + t.fromFirstOccurrenceOf (":", false, false).replaceCharacter (',', '.').getDoubleValue();
    }
}

TEST (RenduCli, AutoEcouteLaPartieLaPlusForte)
{
    DossierTemporaire d;
    const double f = 48000.0;
    ecrireWav (d["intro.wav"], sections ({ { 8.0, 0.03f }, { 8.0, 0.25f }, { 8.0, 0.05f } }, f), f);

    auto e = lancerRendu ({ "--auto", d["intro.wav"].getFullPathName(), d["intro-auto.wav"].getFullPathName() });
    ASSERT_EQ (e.code, 0) << e.sortie;
    const auto ligne = e.sortie.fromFirstOccurrenceOf (juce::CharPointer_UTF8 ("écouté de "), false, false);
    ASSERT_TRUE (ligne.contains ("la partie la plus forte")) << e.sortie;
    const double debut = secondesDe (ligne.upToFirstOccurrenceOf (" ", false, false));
    // The loud section runs from 8 to 16 s and Auto listens for 6 s, so a start between 8 and 10
    // keeps the whole span inside it.
    EXPECT_GE (debut, 8.0) << e.sortie;
    EXPECT_LE (debut, 10.0) << e.sortie;

    // What the message promises is what the output measures over the span heard.
    const auto annonce = e.sortie.fromFirstOccurrenceOf (juce::CharPointer_UTF8 ("\xe2\x86\x92 \xe2\x88\x92"), false, false);
    // The arrow and the U+2212 sign are cut off with the prefix, so the number read is positive
    // and gets its sign back here: "10,0" gives -10.
    const double promise = -annonce.upToFirstOccurrenceOf (" LUFS", false, false).replaceCharacter (',', '.').getDoubleValue();
    // A text that could not be found reads as 0, which this line stops before it is used as a
    // promise.
    ASSERT_LT (promise, -5.0) << e.sortie;
    EXPECT_NEAR (sonieEbur128 (lireWav (d["intro-auto.wav"]), f, debut, 6.0), promise, 0.1) << e.sortie;

    // From a point the user gives, the intro is what it hears.
    e = lancerRendu ({ "--auto", "--depuis", "1", d["intro.wav"].getFullPathName() });
    // The line break right after the end time shows that no remark about the loudest part follows
    // when the user chose the start.
    EXPECT_TRUE (e.sortie.contains (juce::CharPointer_UTF8 ("écouté de 0:01,0 à 0:07,0\n"))) << e.sortie;
    // A starting point has no meaning without --auto, so it is refused as a usage error.
    e = lancerRendu ({ "--depuis", "1", d["intro.wav"].getFullPathName() });
    EXPECT_EQ (e.code, 2) << e.sortie;
}

TEST (RenduCli, AutoSurUnMasterDejaFortAvecUneIntroCalme)
{
    DossierTemporaire d;
    const double f = 44100.0;
    // The quiet opening comes first and the loud part is already above the target. Listening from
    // the start would hide that, hence the check that 0:00,0 is not in the text.
    ecrireWav (d["master.wav"], sections ({ { 5.0, 0.05f }, { 12.0, 1.0f } }, f), f);

    const auto e = lancerRendu ({ "--auto", d["master.wav"].getFullPathName() });
    EXPECT_TRUE (e.sortie.contains (juce::CharPointer_UTF8 ("Déjà à"))) << e.sortie;
    EXPECT_FALSE (e.sortie.contains ("0:00,0")) << e.sortie;
}
