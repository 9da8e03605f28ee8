/*
 * Runs the three command-line programs as child processes under chosen locales and compares their
 * exit status and printed text with English and French fragments. Commands sit in tables and
 * usually go through a helper that sets LC_ALL and clears LANGUAGE, so the caller's own settings
 * do not choose the language. Further checks cover how numbers are written, which locale gives
 * which language, and what a program says once moved away from its catalogue. The last test runs
 * the same --json commands in both languages and requires equal data once the sentences are
 * emptied.
 */
#include "Processus.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

// The three tools in the user's language: the same command under an English and a French
// locale says the same thing in each, with the numbers the language writes; what scripts read
// (JSON, the files written) does not change.
namespace
{
    // These two pointers are also compared by address further down (locale == anglais), so a loop
    // must go through these constants, not through a literal with the same text.
    const char* const anglais = "en_US.UTF-8";
    const char* const francais = "fr_FR.UTF-8";

    Execution executerSous (const char* locale, const juce::StringArray& commande, const juce::File& ici = {})
    {
        // LANGUAGE is removed because it can take precedence over LC_ALL in choosing the messages'
        // language; LC_ALL in turn overrides LANG and the other LC_ variables.
        juce::StringArray ligne { "env", "-u", "LANGUAGE", juce::String ("LC_ALL=") + locale };
        if (ici != juce::File())
            ligne.addArray ({ "sh", "-c", "cd \"$0\" && exec \"$@\"", ici.getFullPathName() });
        ligne.addArray (commande);
        return executer (ligne);
    }

    // A verse loud enough to be measured, with negative loudness and peaks to print.
    juce::AudioBuffer<float> couplet (double frequence)
    {
        const int n = (int) (frequence * 4.0);
        juce::AudioBuffer<float> b (2, n);
        // 440 Hz on the left and 550 Hz on the right, both with an amplitude of 0.3: peaks near
        // -10.5 dBFS and a loudness of roughly -11 LUFS, so a target of -14 is missed.
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < n; ++k)
                b.setSample (c, k, (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * (440.0 + 110.0 * c) * k / frequence)));
        return b;
    }

    // The numbers of a text written the language's way: a decimal comma and U+2212 in French,
    // a point and an ASCII minus in English.
    void nombresALaFacon (const char* locale, const juce::String& texte)
    {
        // juce::String takes a plain char pointer as ASCII; bytes beyond it need CharPointer_UTF8.
        const auto moins = juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
        const bool enFrancais = juce::String (locale) == francais;
        bool decimaleVirgule = false, decimalePoint = false;

        // Only a sign between two digits counts: "11,2" sets the comma, while "a, b" or the full
        // stop of a sentence sets nothing. The bounds keep both neighbours inside the text, and a
        // text shorter than three characters has nothing to scan.
        for (int i = 1; i + 1 < texte.length(); ++i)
            if (juce::CharacterFunctions::isDigit (texte[i - 1]) && juce::CharacterFunctions::isDigit (texte[i + 1]))
            {
                decimaleVirgule = decimaleVirgule || texte[i] == ',';
                decimalePoint = decimalePoint || texte[i] == '.';
            }

        // Each check works both ways, so the text must hold at least one decimal number, and in
        // French a negative one; an empty text fails under both locales.
        EXPECT_EQ (texte.contains (moins), enFrancais) << texte;
        EXPECT_EQ (decimaleVirgule, enFrancais) << texte;
        EXPECT_EQ (decimalePoint, ! enFrancais) << texte;
    }
}

TEST (Langues, ChaqueOutilDansLesDeux)
{
    DossierTemporaire d;
    ecrireWav (d["couplet.wav"], couplet (48000.0), 48000.0);
    const auto fichier = d["couplet.wav"].getFullPathName();

    struct Cas
    {
        const char* quoi;
        juce::StringArray commande;
        int code;
        const char* enAnglais;
        const char* enFrancais;
        bool nombres = false;   // its numbers are checked too
    };

    // Options and commands are typed in either language under both locales (--mesure, --level,
    // list): the locale changes what is printed, not what is accepted, and a suggestion keeps the
    // language of the mistyped word. The literals are cut after some escapes, as in "\xc3\xa9"
    // "e", because a hexadecimal escape would otherwise take the following e as one more digit.
    const Cas cas[] = {
        { "rendu : usage", { OSTRAL_RENDU, "--help" }, 0, "usage: ostral-rendu [OPTIONS] INPUT [OUTPUT]",
          "usage : ostral-rendu [OPTIONS] ENTREE [SORTIE]" },
        { "rendu : mesure", { OSTRAL_RENDU, "--mesure", "--cible", "-14", fichier }, 3, "Integrated",
          "Sonie int\xc3\xa9gr\xc3\xa9" "e", true },
        { "rendu : rendu", { OSTRAL_RENDU, "--entree", "6", fichier, d["rendu.wav"].getFullPathName() }, 0,
          "Crests caught before the ceiling: ", "Cr\xc3\xaates rattrap\xc3\xa9" "es avant le plafond : ", true },
        { "rendu : erreur", { OSTRAL_RENDU, d["absent.wav"].getFullPathName(), d["x.wav"].getFullPathName() }, 1,
          "ostral-rendu: file not found: ", "ostral-rendu : fichier introuvable : " },
        { "rendu : faute", { OSTRAL_RENDU, "--mesur", fichier }, 2, "unknown option: --mesur (did you mean --mesure?)",
          "option inconnue : --mesur (voulais-tu dire --mesure ?)" },
        { "compagnon : usage", { OSTRAL_COMPAGNON, "--help" }, 0, "usage: ostral-compagnon list", "usage : ostral-compagnon liste" },
        { "compagnon : liste", { OSTRAL_COMPAGNON, "list", "--duration", "0.2" }, 0, "0 instances connected",
          "0 instance connect\xc3\xa9" "e" },
        { "compagnon : erreur", { OSTRAL_COMPAGNON, "set", "abcd", "entree", "abc" }, 2, "invalid value for entree: \"abc\"",
          "valeur invalide pour entree : \xc2\xab abc \xc2\xbb" },
        { "compagnon : faute", { OSTRAL_COMPAGNON, "list", "--duratio", "1" }, 2, "unknown option: --duratio (did you mean --duration?)",
          "option inconnue : --duratio (voulais-tu dire --duration ?)" },
        { "valide : usage", { OSTRAL_VALIDE, "--help" }, 0, "usage: ostral-valide PATH", "usage : ostral-valide CHEMIN" },
        { "valide : erreur", { OSTRAL_VALIDE, OSTRAL_LV2, "--niveau", "0" }, 2, "--niveau takes a whole number from 1 to 10, not \"0\"",
          "--niveau attend un nombre entier de 1 \xc3\xa0 10, pas \xc2\xab 0 \xc2\xbb" },
        { "valide : faute", { OSTRAL_VALIDE, OSTRAL_LV2, "--levle", "3" }, 2, "unknown option: --levle (did you mean --level?)",
          "option inconnue : --levle (voulais-tu dire --level ?)" },
    };

    for (const auto& c : cas)
        for (const char* locale : { anglais, francais })
        {
            SCOPED_TRACE (juce::String (c.quoi) + " sous " + locale);
            const auto e = executerSous (locale, c.commande);
            const auto attendu = juce::String (juce::CharPointer_UTF8 (locale == anglais ? c.enAnglais : c.enFrancais));
            // The other language's fragment must be missing as well, which catches a tool that
            // prints both. The pairs therefore have to differ even where the words are alike, as
            // "usage: " and "usage : " do.
            const auto autre = juce::String (juce::CharPointer_UTF8 (locale == anglais ? c.enFrancais : c.enAnglais));
            EXPECT_EQ (e.code, c.code) << e.sortie;
            EXPECT_TRUE (e.sortie.contains (attendu)) << e.sortie;
            EXPECT_FALSE (e.sortie.contains (autre)) << e.sortie;
            // The first line is left out of the number check. An output without a line break would
            // leave an empty text, and the check would fail.
            if (c.nombres)
                nombresALaFacon (locale, e.sortie.fromFirstOccurrenceOf ("\n", false, false));
        }
}

// The C locale, and a locale of another language, give English; a French one that the system has
// not generated still gives French.
TEST (Langues, CeQueDonneChaqueLocale)
{
    // The French fragment is plain ASCII, so its bytes are the same under ISO-8859-1 and UTF-8.
    // frr begins with the letters fr, so a test on the first two letters alone would get that row
    // wrong.
    const struct { const char* locale; const char* dit; } cas[] = {
        { "C", "unknown option: --mesur" },
        { "POSIX", "unknown option: --mesur" },
        { "de_DE.UTF-8", "unknown option: --mesur" },
        { "fr_CA.UTF-8", "option inconnue : --mesur" },
        { "fr_BE.ISO-8859-1", "option inconnue : --mesur" },
        { "fr", "option inconnue : --mesur" },
        { "frr_DE.UTF-8", "unknown option: --mesur" },   // North Frisian, not French
        { "fy_NL.UTF-8", "unknown option: --mesur" },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.locale);
        const auto e = executerSous (c.locale, { OSTRAL_RENDU, "--mesur", "x.wav" });
        EXPECT_EQ (e.code, 2);
        EXPECT_TRUE (e.sortie.contains (juce::CharPointer_UTF8 (c.dit))) << e.sortie;
    }

    // LANGUAGE chooses first, as gettext reads it, but not over C.
    const auto langage = executer ({ "env", "LC_ALL=en_US.UTF-8", "LANGUAGE=fr", OSTRAL_RENDU, "--mesur", "x.wav" });
    EXPECT_TRUE (langage.sortie.contains ("option inconnue")) << langage.sortie;
    const auto c = executer ({ "env", "LC_ALL=C", "LANGUAGE=fr", OSTRAL_RENDU, "--mesur", "x.wav" });
    EXPECT_TRUE (c.sortie.contains ("unknown option")) << c.sortie;
    const auto frison = executer ({ "env", "LC_ALL=en_US.UTF-8", "LANGUAGE=frr:fr", OSTRAL_RENDU, "--mesur", "x.wav" });
    EXPECT_TRUE (frison.sortie.contains ("unknown option")) << frison.sortie;

    // A program copied away from its catalogue says so, once, and speaks French throughout.
    DossierTemporaire d;
    ASSERT_TRUE (juce::File (OSTRAL_RENDU).copyFileTo (d["ostral-rendu"]));
    ASSERT_EQ (::chmod (d["ostral-rendu"].getFullPathName().toRawUTF8(), 0755), 0);
    // English is asked for, so the French that follows shows which language the program carries in
    // itself; the warning alone is in English.
    const auto seul = executerSous ("en_US.UTF-8", { d["ostral-rendu"].getFullPathName(), "--mesur", "x.wav" });
    EXPECT_EQ (seul.code, 2);
    EXPECT_TRUE (seul.sortie.contains ("ostral-rendu: warning: the English messages are missing")) << seul.sortie;
    EXPECT_TRUE (seul.sortie.contains ("option inconnue : --mesur")) << seul.sortie;

    // Found through PATH and run from elsewhere, as once installed: the catalogue is still found.
    const auto dossier = juce::File (OSTRAL_RENDU).getParentDirectory().getFullPathName();
    // The shell moves to / and finds the program by its bare name through the folder put first in
    // PATH, so neither the working directory nor argv[0] tells where the catalogue is. The folder
    // is passed as $0.
    const auto parPath = executer ({ "env", "LC_ALL=C", "sh", "-c", "cd / && PATH=\"$0:$PATH\" exec ostral-rendu --mesur x.wav", dossier });
    EXPECT_TRUE (parPath.sortie.contains ("unknown option")) << parPath.sortie;
}

// What a new user trips over, in both languages: the figures a verdict turns on, the words an
// option takes, the hints, the lines that must not mislead.
TEST (Langues, CeQueLitUnUtilisateur)
{
    DossierTemporaire d;
    ecrireWav (d["couplet.wav"], couplet (48000.0), 48000.0);
    const auto fichier = d["couplet.wav"].getFullPathName();

    // A master just over its ceiling: a slow sine at −0,997 dBFS, whose true peak is its
    // sample peak to a ten-thousandth of a dB.
    juce::AudioBuffer<float> tendu (2, 48000 * 4);
    // At 50 Hz a period is 960 samples and sample 240 falls on the crest, so the peak is the
    // amplitude, 10^(-0.997/20), about 0.8916. Against a ceiling of -1 dBTP the excess is 0.003
    // dB; printed with two decimals the peak would read -1.00 and the verdict would seem to
    // contradict it.
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < tendu.getNumSamples(); ++k)
            tendu.setSample (c, k, (float) (std::pow (10.0, -0.997 / 20.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 50.0 * k / 48000.0)));
    ecrireWav (d["tendu.wav"], tendu, 48000.0);

    // Clicks over a quiet tone: loudness cannot come without crushing them.
    juce::AudioBuffer<float> pointu (2, 48000 * 4);
    // The click adds 0.7 for 20 samples out of 2400, that is 0.4 ms every 50 ms, over a tone of
    // 0.25. 2400 samples hold exactly 11 periods of 220 Hz, so each click starts on a zero
    // crossing and the sum peaks near 0.83.
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < pointu.getNumSamples(); ++k)
            pointu.setSample (c, k, (float) (0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * k / 48000.0)
                                             + (k % 2400 < 20 ? 0.7 : 0.0)));
    ecrireWav (d["pointu.wav"], pointu, 48000.0);
    const auto sortie = d["sortie.wav"].getFullPathName();

    struct Cas
    {
        const char* quoi;
        juce::StringArray arguments;
        int code;
        const char* enAnglais;
        const char* enFrancais;
    };

    // The runs of spaces in the first row belong to the fragments and pin the column where the
    // figure starts. The row with "-14", "-1" has a space in place of the comma, so -1 arrives as
    // an argument of its own. `fichier + "/x.wav"` uses a file as a folder, which cannot be
    // written to.
    const Cas cas[] = {
        { "la crête d'une mesure", { "--measure", "--target", "-14,-1", d["tendu.wav"].getFullPathName() }, 3,
          "True peak           -0.997 dBTP", "Cr\xc3\xaate vraie         \xe2\x88\x92" "0,997 dBTP" },
        { "le verdict sur la crête", { "--measure", "--target", "-14,-1", d["tendu.wav"].getFullPathName() }, 3,
          "true peak above by 0.003 dB", "cr\xc3\xaate vraie au-dessus de 0,003 dB" },
        { "un dither dit en anglais", { "--bits", "16", "--dither", "none", fichier, sortie }, 0, "no dither", "sans dither" },
        { "un dither dit en fran\xc3\xa7" "ais", { "--bits", "16", "--dither", "forme", fichier, sortie }, 0,
          "shaped TPDF dither", "dither TPDF mis en forme" },
        { "un mot inconnu", { "--dither", "rose", fichier, sortie }, 2, "(tpdf, none or shaped)", "(tpdf, aucun ou forme)" },
        { "la ligne d'Auto", { "--auto", fichier }, 0, "LUFS over the 4 s heard, ceiling -1 dBTP",
          "LUFS sur les 4 s \xc3\xa9" "cout\xc3\xa9" "es, plafond \xe2\x88\x92" "1 dBTP" },
        { "une cible hors d'atteinte", { "--target", "-3,-1", d["pointu.wav"].getFullPathName(), sortie }, 3,
          "aim at a lower loudness or a higher ceiling", "vise une sonie plus basse ou un plafond plus haut" },
        { "une limite s\xc3\xa9par\xc3\xa9" "e par une espace", { "--target", "-14", "-1", fichier, sortie }, 2,
          "\"-1\" is a number, not a file", "\xc2\xab -1 \xc2\xbb est un nombre, pas un fichier" },
        { "un graphique qui n'est pas un PNG", { "--graph", d["x.jpg"].getFullPathName(), fichier, sortie }, 2,
          "\"x.jpg\" does not end in .png", "\xc2\xab x.jpg \xc2\xbb n'a pas l'extension .png" },
        { "une option sans nom", { "--=x", fichier }, 2, "an option without a name", "une option sans nom" },
        { "une sortie impossible", { fichier, fichier + "/x.wav" }, 1, "x.wav: a part of the path is not a folder",
          "x.wav : un \xc3\xa9l\xc3\xa9ment du chemin n'est pas un dossier" },
        { "l'usage d'un album", { "--help" }, 0, "the tracks' level differences kept", "\xc3\xa9" "carts entre morceaux gard\xc3\xa9s" },
    };

    for (const auto& c : cas)
        for (const char* locale : { anglais, francais })
        {
            SCOPED_TRACE (juce::String (juce::CharPointer_UTF8 (c.quoi)) + " sous " + locale);
            juce::StringArray commande { OSTRAL_RENDU };
            commande.addArray (c.arguments);
            const auto e = executerSous (locale, commande);
            EXPECT_EQ (e.code, c.code) << e.sortie;
            EXPECT_TRUE (e.sortie.contains (juce::CharPointer_UTF8 (locale == anglais ? c.enAnglais : c.enFrancais))) << e.sortie;
            EXPECT_FALSE (e.sortie.contains ("Dorvinca")) << e.sortie;
            if (locale == anglais)
            {
                // French puts a space before a colon and English does not, so " : " in an English
                // run betrays a sentence left untranslated.
                EXPECT_FALSE (e.sortie.contains (" : ")) << e.sortie;
            }
        }
}

namespace
{
    // A JSON document with its sentences (the fields for a reader: "message", "erreur",
    // "raison") taken out, each checked to write its numbers as programs read them.
    juce::var sansPhrases (const juce::var& v)
    {
        if (auto* liste = v.getArray())
        {
            juce::Array<juce::var> copie;
            for (const auto& x : *liste)
                copie.add (sansPhrases (x));
            return copie;
        }

        auto* o = v.getDynamicObject();
        // Numbers, booleans, null and strings outside the named fields come back as they are, so a
        // difference in them reaches the comparison.
        if (o == nullptr)
            return v;

        auto copie = std::make_unique<juce::DynamicObject>();
        for (const auto& champ : o->getProperties())
        {
            if (champ.name.toString() == "message" || champ.name.toString() == "erreur" || champ.name.toString() == "raison")
            {
                const auto phrase = champ.value.toString();
                EXPECT_FALSE (phrase.contains (juce::CharPointer_UTF8 ("\xe2\x88\x92"))) << phrase;
                // A comma between two digits is a decimal comma: "0,5" fails, while "-16, -1.5"
                // passes, its comma being followed by a space.
                for (int i = 1; i + 1 < phrase.length(); ++i)
                    EXPECT_FALSE (phrase[i] == ',' && juce::CharacterFunctions::isDigit (phrase[i - 1])
                                  && juce::CharacterFunctions::isDigit (phrase[i + 1])) << phrase;
                // The key stays, with its text emptied, so a sentence present in one language only
                // still shows as a difference.
                copie->setProperty (champ.name, "");
            }
            else
                copie->setProperty (champ.name, sansPhrases (champ.value));
        }
        return copie.release();
    }
}

// What scripts read is the same in every language: the JSON's keys and numbers, byte for byte
// (its sentences are the user's language, with decimal points), and the files written; «--» ends
// the options in both.
TEST (Langues, CeQueLisentLesScriptsNeChangePas)
{
    DossierTemporaire d;
    // The leading dash makes the name look like an option, which is why both commands put it after
    // «--».
    ecrireWav (d["-couplet.wav"], couplet (44100.0), 44100.0);

    // The names are relative, so every run has to start in the temporary folder. Only the second
    // command asks for a sound file and a curve; for the first, the blocks compared are empty.
    const juce::StringArray commandes[] = {
        { OSTRAL_RENDU, "--measure", "--json", "--", "-couplet.wav" },
        { OSTRAL_RENDU, "--target=-16,-1.5", "--json", "--curve", "courbe.csv", "--", "-couplet.wav", "sortie.flac" },
    };

    for (const auto& commande : commandes)
    {
        SCOPED_TRACE (commande.joinIntoString (" "));
        juce::String sorties[2];
        juce::MemoryBlock fichiers[2], courbes[2];

        for (int i = 0; i < 2; ++i)
        {
            d["sortie.flac"].deleteFile();
            const auto e = executerSous (i == 0 ? anglais : francais, commande, d.dossier);
            ASSERT_EQ (e.code, 0) << e.sortie;
            sorties[i] = e.sortie;
            d["sortie.flac"].loadFileAsData (fichiers[i]);
            d["courbe.csv"].loadFileAsData (courbes[i]);
        }

        // Two unreadable outputs would both parse to void and compare equal; this check excludes
        // that.
        EXPECT_TRUE (juce::JSON::parse (sorties[0]).isObject()) << sorties[0];
        EXPECT_EQ (juce::JSON::toString (sansPhrases (juce::JSON::parse (sorties[0]))),
                   juce::JSON::toString (sansPhrases (juce::JSON::parse (sorties[1]))));
        EXPECT_EQ (fichiers[0], fichiers[1]);
        EXPECT_EQ (courbes[0], courbes[1]);
    }

    // The file left by the loop is the French render; its size shows that the equality above was
    // not between two empty blocks.
    EXPECT_GT (d["sortie.flac"].getSize(), 1000);

    // The sentence a render's JSON carries is the user's.
    const juce::StringArray rendu { OSTRAL_RENDU, "--target=-16,-1.5", "--json", "--", "-couplet.wav", "sortie.flac" };
    EXPECT_TRUE (executerSous (anglais, rendu, d.dossier).sortie.contains ("\"message\": \"Target: Input 0.0 dB"));
    EXPECT_TRUE (executerSous (francais, rendu, d.dossier).sortie.contains ("\"message\": \"Cible : Input 0.0 dB"));
}
