/*
 * Runs the offline renderer with --json through a table of modes and failures, and checks each
 * run's exit status, that its standard output is one line of JSON, and that the parsed document
 * has the expected shape. The shapes are themselves JSON text, glued together from string
 * fragments, then parsed and walked alongside the real document by a recursive check. The cases
 * share one temporary folder: its inputs must be written before the table is run, and the loop
 * deletes the common output file after each case.
 */
#include "Processus.h"
#include "Rendu.h"

#include <gtest/gtest.h>

// What a script reads with --json: whatever the mode and however it ends, one JSON object on
// the standard output, of the shape the mode promises.
namespace
{
    constexpr double f = 48000.0;

    // The standard output alone (the error output is for people), run in `ici`, where the demo
    // writes its files.
    Execution sortieStandard (const juce::StringArray& arguments, const juce::File& ici)
    {
        // sh takes the first word after its script as $0, so the folder goes there and the program
        // with its arguments stays whole in "$@", spaces included. exec replaces the shell, so the
        // status returned is the program's own.
        juce::StringArray commande { "sh", "-c", "cd \"$0\" && exec \"$@\" 2> /dev/null", ici.getFullPathName(), OSTRAL_RENDU };
        commande.addArray (arguments);
        return executer (commande);
    }

    // A shape written as JSON: a type's name for a value («texte», «entier», «nombre»,
    // «booleen», «nul», several joined by «|»), an object for the keys an object must have, a
    // list of one shape for a list of such values.
    void verifierForme (const juce::var& valeur, const juce::var& forme, const juce::String& ou)
    {
        // Only the keys of the shape are visited, so a key the document has in addition is
        // accepted; a shape lists just what a script may count on.
        if (auto* attendus = forme.getDynamicObject())
        {
            ASSERT_TRUE (valeur.isObject()) << ou;
            for (const auto& cle : attendus->getProperties())
            {
                // Reading an absent key gives a void value, which «nul» would accept; this check
                // is what makes a nullable key such as lufs compulsory.
                EXPECT_TRUE (valeur.getDynamicObject()->hasProperty (cle.name)) << ou << "." << cle.name.toString();
                verifierForme (valeur[cle.name], cle.value, ou + "." + cle.name.toString());
            }
            return;
        }

        if (auto* liste = forme.getArray())
        {
            // An empty list passes, whatever its shape: there is no element to compare.
            ASSERT_TRUE (valeur.isArray()) << ou;
            for (const auto& element : *valeur.getArray())
                verifierForme (element, (*liste)[0], ou + "[]");
            return;
        }

        // One matching name is enough: null against «nombre|nul» fails «nombre» and passes «nul».
        // «nombre» takes whole numbers too, while «entier» refuses 48000.0, which is parsed as a
        // double. A misspelt type name matches nothing, so the check fails.
        bool bon = false;
        for (const auto& type : juce::StringArray::fromTokens (forme.toString(), "|", ""))
            bon = bon || (type == "texte" && valeur.isString()) || (type == "entier" && (valeur.isInt() || valeur.isInt64()))
                  || (type == "nombre" && (valeur.isInt() || valeur.isInt64() || valeur.isDouble()))
                  || (type == "booleen" && valeur.isBool()) || (type == "nul" && valeur.isVoid());
        EXPECT_TRUE (bon) << ou << " : " << forme.toString() << ", pas " << juce::JSON::toString (valeur);
    }

    const char* const erreur = R"({"erreur": "texte", "statut": "entier"})";
    const char* const format = R"({"conteneur": "texte", "bits": "entier", "flottant": "booleen", "dither": "texte|nul",
                                   "frequence_hz": "entier", "frequence_source_hz": "entier", "etiquettes": ["texte"]})";
    const char* const reglages = R"({"entree_db": "nombre", "plafond_dbtp": "nombre", "caractere_pourcent": "nombre",
                                     "douceur_pourcent": "nombre", "delta": "booleen"})";
    const char* const mesure = R"({"fichier": "texte", "valide": "booleen", "lufs": "nombre|nul", "crete_vraie_dbtp": "nombre|nul",
                                   "crete_vraie_canaux_dbtp": ["nombre|nul"], "duree_s": "nombre", "frequence_hz": "entier",
                                   "canaux": "entier", "bits": "entier", "flottant": "booleen"})";

    juce::String piste()
    {
        // `format` is an object in itself and becomes the value of the last key; the final brace
        // closes the track.
        return juce::String (R"({"entree": "texte", "sortie": "texte", "rendu": "booleen", "duree_s": "nombre", "frequence_hz": "entier",
                                 "canaux": "entier", "crete_entree_dbtp": "nombre", "crete_sortie_dbtp": "nombre", "lufs_sortie": "nombre|nul",
                                 "clip_max_db": "nombre", "limit_max_db": "nombre", "depassements": "entier", "format": )") + format + "}";
    }

    // A shape with more keys: `ajouts` is the inside of an object.
    juce::String avec (const juce::String& forme, const juce::String& ajouts)
    {
        // Swaps the closing brace for a comma and the new keys: {"a": "texte"} with "b": "nul"
        // becomes {"a": "texte", "b": "nul"}. The shape must end with its brace and hold at least
        // one key, or the result is not JSON.
        return forme.trimEnd().dropLastCharacters (1) + ", " + ajouts + "}";
    }
}

TEST (Json, ChaqueModeUnSeulObjet)
{
    DossierTemporaire d;
    ecrireWav (d["mix.wav"], rendu::sonDeDemo (f, 4.0), f, 24);
    ecrireWav (d["deux.wav"], rendu::sonDeDemo (f, 3.0), f, 16);
    juce::AudioBuffer<float> silence (2, (int) (4.0 * f));
    silence.clear();
    ecrireWav (d["silence.wav"], silence, f);
    // --album needs its folder to exist beforehand: the case that names `absent`, never created,
    // must end with 1.
    d["album"].createDirectory();
    const auto mix = d["mix.wav"].getFullPathName(), deux = d["deux.wav"].getFullPathName(), sortie = d["sortie.flac"].getFullPathName();

    const auto rendu = avec (piste(), juce::String ("\"reglages\": ") + reglages);
    const auto album = juce::String (R"({"reglages": )") + reglages + R"(, "pistes": [)" + piste() + R"(], "album": {"rendus": "entier", "lufs_sortie": "nombre|nul", "crete_sortie_dbtp": "nombre|nul"}})";
    const auto decision = R"({"message": "texte", "ecoute_debut_s": "nombre", "ecoute_fin_s": "nombre"})";

    struct Cas
    {
        const char* quoi;
        juce::StringArray arguments;
        // 0 for success, 1 when a file or folder cannot be used or Auto cannot decide, 2 for a
        // faulty command line, 3 for a measure that misses its target.
        int statut;
        juce::String forme;
    };

    const Cas cas[] = {
        { "une mesure", { "--measure", mix }, 0, mesure },
        { "une mesure jugée", { "--measure", "--target", "-14,-1", mix }, 3,
          avec (mesure, R"("cible": {"lufs": "nombre", "dbtp": "nombre|nul", "ecart_lu": "nombre|nul", "conforme": "booleen"})") },
        { "un disque mesuré", { "--measure", mix, deux }, 0,
          juce::String (R"({"fichiers": [)") + mesure + R"(], "album": {"nombre_fichiers": "entier", "lufs": "nombre|nul"}})" },
        { "un fichier absent mesuré", { "--measure", d["absent.wav"].getFullPathName() }, 1,
          R"({"fichier": "texte", "valide": "booleen", "erreur": "texte"})" },
        { "un rendu", { mix, sortie }, 0, rendu },
        { "un rendu visé", { "--target", "-16,-1", mix, sortie }, 0,
          avec (rendu, R"("cible": {"conforme": "booleen", "ecart_lu": "nombre", "recherche": {"message": "texte", "rendus": "entier"}})") },
        { "un rendu d'Auto", { "--auto", mix, sortie }, 0, avec (rendu, juce::String ("\"auto\": ") + decision) },
        { "la démonstration", { "--demo", "2" }, 0, rendu },
        { "un disque", { "--album", d["album"].getFullPathName(), mix, deux }, 0, album },
        { "la version", { "--version" }, 0, R"({"version": "texte"})" },
        { "une valeur refusée", { "--bits", "12", mix, sortie }, 2, erreur },
        { "une mesure sans fichier", { "--measure" }, 2, erreur },
        { "une entrée absente", { d["absent.wav"].getFullPathName(), sortie }, 1, erreur },
        { "une sortie impossible", { mix, mix + "/x.wav" }, 1, erreur },
        { "Auto sur du silence", { "--auto", d["silence.wav"].getFullPathName(), sortie }, 1, avec (erreur, juce::String ("\"auto\": ") + decision) },
        { "un disque sans dossier", { "--album", d["absent"].getFullPathName(), mix }, 1, erreur },
        { "un disque qu'Auto ne décide pas", { "--auto", "--album", d["album"].getFullPathName(), d["silence.wav"].getFullPathName() }, 1,
          R"({"pistes": [{"entree": "texte", "sortie": "nul", "rendu": "booleen", "erreur": "texte"}], "album": {"rendus": "entier"},
              "erreur": "texte", "statut": "entier", "auto": {"erreur": "texte"}})" },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.quoi);
        auto arguments = c.arguments;
        arguments.insert (0, "--json");
        const auto e = sortieStandard (arguments, d.dossier);
        EXPECT_EQ (e.code, c.statut) << e.sortie;

        // One object, on one line, and nothing else.
        const auto texte = e.sortie.trimEnd();
        EXPECT_FALSE (texte.containsChar ('\n')) << e.sortie;
        juce::var document;
        ASSERT_TRUE (juce::JSON::parse (texte, document).wasOk()) << e.sortie;
        verifierForme (document, juce::JSON::parse (c.forme), "");
        // An absent file under --measure ends with 1 but its shape has no statut, hence the second
        // condition; where the key exists, it must repeat the exit status.
        if (c.statut != 0 && document.hasProperty ("statut"))
        {
            EXPECT_EQ ((int) document["statut"], c.statut);
        }
        d["sortie.flac"].deleteFile();
    }
}
