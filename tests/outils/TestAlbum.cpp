/*
 * Launches the renderer program named by OSTRAL_RENDU on WAV files generated in a temporary
 * folder, and judges it by its exit code, its printed output and the files it leaves. Each test
 * builds its own inputs, and the folder goes when the test ends, so the tests share no state. A
 * run's text is matched directly or cut down to its JSON report; rendered files are compared byte
 * for byte or measured by a second run of the program.
 */
#include "Processus.h"

#include "../belvane/SignauxSonie.h"
#include "belvane/texte/Nombres.h"

#include <gtest/gtest.h>


namespace
{
    // The list is taken by value: the program's path goes in front of this copy, and a caller can
    // go on using its own arguments.
    Execution lancerRendu (juce::StringArray args)
    {
        args.insert (0, OSTRAL_RENDU);
        return executer (args);
    }

    // The JSON an album render prints, without the Auto lines or warnings around it.
    juce::var json (const Execution& e)
    {
        // Standard output and error arrive merged, so the report is cut from the first "{" to the
        // last "}", both kept. A brace in the text around it would widen the cut and spoil the
        // parse.
        return juce::JSON::parse (e.sortie.fromFirstOccurrenceOf ("{", true, false).upToLastOccurrenceOf ("}", true, false));
    }

    juce::MemoryBlock octets (const juce::File& f)
    {
        // A file that cannot be read leaves the block empty, and two empty blocks are equal: check
        // the exit codes before comparing.
        juce::MemoryBlock m;
        f.loadFileAsData (m);
        return m;
    }

    // An EP: two rates, mono and stereo, one song clearly louder than the others.
    struct Disque
    {
        DossierTemporaire d;
        // Full paths in the order un, deux, trois; the report's track indices are read against
        // this order.
        juce::StringArray morceaux;

        Disque()
        {
            ecrireWav (d["un.wav"], sonie::multiton (44100.0, 2, 9.0, 0.12f), 44100.0, 24);
            ecrireWav (d["deux.wav"], sonie::multiton (48000.0, 1, 8.0, 0.3f), 48000.0);
            ecrireWav (d["trois.wav"], sonie::bruit (48000.0, 2, 7.0, 0.02f, 5), 48000.0, 16);
            for (const char* nom : { "un.wav", "deux.wav", "trois.wav" })
                morceaux.add (d[nom].getFullPathName());
            // The renderer refuses an album folder that does not exist, so it is made here.
            d["album"].createDirectory();
        }
    };
}

// Rendering in an album must not change a single byte of a track, whatever number is given to
// --travaux.
TEST (Album, ChaqueSortieEstCelleDuRenduSeul)
{
    Disque disque;
    auto& d = disque.d;
    const juce::StringArray reglages { "--entree", "6", "--plafond", "-1,5", "--caractere", "30" };

    for (const char* travaux : { "1", "3" })
    {
        SCOPED_TRACE (travaux);
        auto args = reglages;
        args.addArray ({ "--travaux", travaux, "--album", d["album"].getFullPathName() });
        args.addArray (disque.morceaux);
        const auto e = lancerRendu (args);
        ASSERT_EQ (e.code, 0) << e.sortie;

        for (const char* nom : { "un", "deux", "trois" })
        {
            SCOPED_TRACE (nom);
            auto seul = reglages;
            // The temporary string behind toRawUTF8() lives until the end of the full expression,
            // long enough for the path to be built from it.
            seul.addArray ({ d[(juce::String (nom) + ".wav").toRawUTF8()].getFullPathName(), d["seul.wav"].getFullPathName() });
            ASSERT_EQ (lancerRendu (seul).code, 0);
            EXPECT_EQ (octets (d["album"].getChildFile (juce::String (nom) + "-ostral.wav")), octets (d["seul.wav"]));
        }

        EXPECT_TRUE (e.sortie.contains ("3 sur 3")) << e.sortie;
        // Emptied between passes, or files left by the first could hide a missing output in the
        // second.
        d["album"].deleteRecursively();
        d["album"].createDirectory();
    }
}

TEST (Album, UneSeuleDecisionAutoPourToutLeDisque)
{
    Disque disque;
    auto& d = disque.d;

    auto args = juce::StringArray { "--auto", "--json", "--album", d["album"].getFullPathName() };
    args.addArray (disque.morceaux);
    const auto e = lancerRendu (args);
    ASSERT_EQ (e.code, 0) << e.sortie;
    const auto rapport = json (e);

    // The loudest track decides, as the single-file Auto decides on it; every track gets it.
    const auto seul = lancerRendu ({ "--auto", d["deux.wav"].getFullPathName() });
    ASSERT_EQ (seul.code, 0) << seul.sortie;
    EXPECT_TRUE (belvane::texte::pourProgrammes (seul.sortie).startsWith (rapport["auto"]["message"].toString())) << seul.sortie << e.sortie;
    EXPECT_EQ (rapport["auto"]["piste"].toString(), d["deux.wav"].getFullPathName());
    EXPECT_TRUE (e.sortie.contains (juce::CharPointer_UTF8 ("de deux.wav, la partie la plus forte du morceau le plus fort"))) << e.sortie;

    // A missing property reads as 0, so the check above zero also catches a report without this
    // value.
    const double entree = rapport["reglages"]["entree_db"];
    EXPECT_GT (entree, 0.0);
    EXPECT_TRUE (seul.sortie.startsWith ("Input +" + belvane::texte::virgule (entree, 1) + " dB")) << seul.sortie;

    // The tracks keep their loudness apart: the quiet ones stay under the loud one.
    const auto* pistes = rapport["pistes"].getArray();
    ASSERT_NE (pistes, nullptr);
    ASSERT_EQ (pistes->size(), 3);
    // One gain for the whole disc keeps the gaps: with deux.wav at -10.0, the other two must stay
    // below -13.0. Tracks brought to the target one by one would all sit near -10.
    EXPECT_NEAR ((double) (*pistes)[1]["lufs_sortie"], -10.0, 0.3);
    EXPECT_LT ((double) (*pistes)[0]["lufs_sortie"], (double) (*pistes)[1]["lufs_sortie"] - 3.0);
    EXPECT_LT ((double) (*pistes)[2]["lufs_sortie"], (double) (*pistes)[1]["lufs_sortie"] - 3.0);
}

TEST (Album, AutoVisantUneAutreCible)
{
    DossierTemporaire d;
    ecrireWav (d["calme.wav"], sonie::sinusParMorceaux (48000.0, 2, { { 12.0, -30.0 } }, 440.0), 48000.0);

    // −14 LUFS and a −2 dBTP ceiling: the output lands there as the −10 decision lands at −10.
    for (const auto& [cible, lufs, plafond] : { std::tuple { "-14,-2", -14.0, -2.0 }, std::tuple { u8"\u221210", -10.0, -1.0 } })
    {
        SCOPED_TRACE (cible);
        // The comma parts loudness from ceiling; the second case gives loudness alone, with a
        // U+2212 minus, and keeps the -1 dBTP ceiling.
        auto e = lancerRendu ({ "--auto", "--cible", juce::String (juce::CharPointer_UTF8 (cible)), d["calme.wav"].getFullPathName(),
                                d["sortie.wav"].getFullPathName() });
        ASSERT_EQ (e.code, 0) << e.sortie;
        EXPECT_TRUE (e.sortie.contains ("plafond " + belvane::texte::signeSiNonNul (plafond, 0) + " dBTP")) << e.sortie;

        // The written file is measured by a separate run, so the result does not rest on what the
        // render announced. For "-14,-2" it must read -14.1 to -13.9 LUFS and peak at -1.95 dBTP
        // or less.
        e = lancerRendu ({ "--mesure", "--json", d["sortie.wav"].getFullPathName() });
        EXPECT_NEAR ((double) json (e)["lufs"], lufs, 0.1) << e.sortie;
        EXPECT_LE ((double) json (e)["crete_vraie_dbtp"], plafond + 0.05) << e.sortie;
    }

    // The button's own Auto is untouched: without --cible, −10 LUFS and −1 dBTP.
    const auto e = lancerRendu ({ "--auto", d["calme.wav"].getFullPathName() });
    // The literal is split after \x92 because a hex escape takes in every hex digit that follows:
    // "\x9210" would be one escape.
    EXPECT_TRUE (e.sortie.contains (juce::CharPointer_UTF8 ("\xe2\x86\x92 \xe2\x88\x92" "10,0 LUFS sur les 6 s écoutées, plafond \xe2\x88\x92" "1 dBTP"))) << e.sortie;
}

TEST (Album, CeQuiNePeutPasSeFaire)
{
    Disque disque;
    auto& d = disque.d;
    d["texte.wav"].replaceWithText ("pas du son");

    // One unreadable track among good ones: its line, the others rendered, status 1.
    auto args = juce::StringArray { "--album", d["album"].getFullPathName(), disque.morceaux[0], d["texte.wav"].getFullPathName(),
                                    disque.morceaux[1] };
    auto e = lancerRendu (args);
    EXPECT_EQ (e.code, 1) << e.sortie;
    EXPECT_TRUE (e.sortie.contains ("impossible de lire " + d["texte.wav"].getFullPathName())) << e.sortie;
    EXPECT_TRUE (e.sortie.contains ("2 sur 3")) << e.sortie;
    juce::StringArray sorties;
    for (const auto& f : d["album"].findChildFiles (juce::File::findFiles, false, "*"))
        sorties.add (f.getFileName());
    // A folder search promises no order, so the names are sorted before the exact comparison,
    // which also shows that the unreadable track left no file.
    sorties.sort (false);
    EXPECT_EQ (sorties, juce::StringArray ({ "deux-ostral.wav", "un-ostral.wav" }));

    // Nothing starts when the folder or the inputs are wrong. /proc takes no new file, even
    // from root: refused at once, or track by track, never a partial file.
    struct Cas { const char* nom; juce::StringArray args; int code; const char* message; };
    // Status 2 marks a command that contradicts itself or is incomplete, status 1 a folder that
    // cannot be used. In the third case un.wav would be rendered to un-ostral.wav, itself one of
    // the inputs.
    const Cas cas[] = {
        { "dossier absent", { "--album", d["nulle-part"].getFullPathName(), disque.morceaux[0] }, 1, "n'existe pas" },
        { "donné deux fois", { "--album", d["album"].getFullPathName(), disque.morceaux[0], disque.morceaux[1], disque.morceaux[0] },
          2, "est donné deux fois" },
        { "sortie sur une entrée", { "--album", d.dossier.getFullPathName(), disque.morceaux[0], d["un-ostral.wav"].getFullPathName() },
          2, "craserait" },
        { "sans fichier", { "--album", d["album"].getFullPathName() }, 2, "--album attend" },
        { "dossier sans écriture", { "--album", "/proc", disque.morceaux[0] }, 1, "impossible d'\xc3\xa9" "crire dans /proc" },
    };

    // The table above holds only paths, so this input can be written after it, but it must exist
    // before the loop. It lies beside the album folder, which stays empty.
    ecrireWav (d["un-ostral.wav"], sonie::bruit (48000.0, 1, 1.0, 0.1f, 1), 48000.0);

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        // A fresh folder for each case makes the final count of zero speak for that case alone;
        // the first round also clears the two tracks rendered above.
        d["album"].deleteRecursively();
        d["album"].createDirectory();
        e = lancerRendu (c.args);
        EXPECT_EQ (e.code, c.code) << e.sortie;
        EXPECT_TRUE (e.sortie.contains (juce::CharPointer_UTF8 (c.message))) << e.sortie;
        EXPECT_EQ (d["album"].getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    }
}
