#include "belvane/texte/Langue.h"
#include "belvane/texte/Options.h"

#include <gtest/gtest.h>

using namespace belvane::texte;

// A command line read against a table of options in two languages.
namespace
{
    const std::vector<Option> table { { "--entree", "--input", true }, { "--mesure", "--measure" },
                                      { "--cible", "--target", true }, { "--json", "--json" },
                                      { "--aide", "--help", false, "-h" } };

    // The line as «name=value» pairs and operands, for comparing.
    juce::String resume (const LigneDeCommande& l)
    {
        juce::StringArray parties;
        for (const auto& o : l.options)
            parties.add (juce::String (o.option->francais) + "=" + o.valeur);
        return parties.joinIntoString (" ") + " | " + l.operandes.joinIntoString (" ");
    }
}

TEST (Options, Lecture)
{
    struct Cas
    {
        juce::StringArray args;
        const char* attendu;
    };

    const Cas cas[] = {
        { { "--entree", "6", "a.wav" }, "--entree=6 | a.wav" },
        { { "--input", "6", "a.wav" }, "--entree=6 | a.wav" },
        { { "--input=6", "a.wav", "b.wav" }, "--entree=6 | a.wav b.wav" },
        { { "--cible=-14,-1", "--measure" }, "--cible=-14,-1 --mesure= | " },
        { { "--entree", "-3" }, "--entree=-3 | " },                      // a value may start with a dash
        { { "--cible=" }, "--cible= | " },                                // an empty value is the reader's to refuse
        { { "--json", "--", "--mesure", "-" }, "--json= | --mesure -" },  // after «--», operands
        { { "-", "a=b.wav" }, " | - a=b.wav" },
        { { "-h" }, "--aide= | " },
        { { "regler", "ab", "plafond", "-3" }, " | regler ab plafond -3" },   // a negative number is a value
    };

    for (const auto& c : cas)
        EXPECT_EQ (resume (lireLigne (c.args, table)), juce::CharPointer_UTF8 (c.attendu)) << c.args.joinIntoString (" ");
}

TEST (Options, Erreurs)
{
    struct Cas
    {
        juce::StringArray args;
        const char* message;
    };

    const Cas cas[] = {
        { { "--mesur", "a.wav" }, "option inconnue : --mesur (voulais-tu dire --mesure ?)" },
        { { "--targte", "-14" }, "option inconnue : --targte (voulais-tu dire --target ?)" },
        { { "--inptu=6" }, "option inconnue : --inptu (voulais-tu dire --input ?)" },
        { { "--vite" }, "option inconnue : --vite" },                    // nothing near enough
        { { "a.wav", "--entree" }, "--entree attend une valeur" },
        { { "--json=oui" }, "--json ne prend pas de valeur" },
        { { "-x" }, "option inconnue : -x" },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        try
        {
            lireLigne (c.args, table);
            ADD_FAILURE() << "accepted";
        }
        catch (const ErreurOption& e)
        {
            EXPECT_EQ (e.message, juce::CharPointer_UTF8 (c.message));
        }
    }
}

// The usage's rows: the language's name first, the other's in brackets, the help under its
// column, wrapped without a French line starting on its punctuation.
TEST (Options, AideDesOptions)
{
    const std::vector<Option> lignes {
        { "--entree", "--input", true, nullptr, "DB", "le gain d'entrée (Input), de 0 à 24 dB ; 0 par défaut" },
        { "--frequence", "--rate", true, nullptr, "HZ",
          "la fréquence d'échantillonnage de la sortie, de 8000 à 192000 Hz ; convertie avant Ostral, qui tient son "
          "plafond à la fréquence écrite ; celle de l'entrée par défaut" },
        { "--json", "--json" },   // no help: not listed
        { "--aide", "--help", false, "-h", nullptr, "cette aide" },
    };

    for (const auto langue : { Langue::francais, Langue::anglais })
    {
        const LangueImposee imposee (langue);
        const auto lignesEcrites = juce::StringArray::fromLines (aideDesOptions (lignes).trimEnd());
        SCOPED_TRACE (lignesEcrites.joinIntoString ("\n"));

        const bool fr = langue == Langue::francais;
        EXPECT_TRUE (lignesEcrites[0].startsWith (fr ? "  --entree DB (--input)" : "  --input DB (--entree)"));
        EXPECT_TRUE (lignesEcrites[lignesEcrites.size() - 1].startsWith (fr ? "  --aide, -h (--help)" : "  --help, -h (--aide)"));
        EXPECT_FALSE (lignesEcrites.joinIntoString ("\n").contains ("--json"));

        for (const auto& l : lignesEcrites)
        {
            EXPECT_LE (l.length(), 94);
            // Each row's help, and its continuations, in the column.
            EXPECT_EQ (l.substring (0, 30).trim().isEmpty(), l.startsWith (juce::String::repeatedString (" ", 30)));
            EXPECT_FALSE (l.substring (30).startsWith (";")) << l;
        }
    }

    // The long help wrapped into three lines, nothing lost.
    const auto texte = aideDesOptions (lignes);
    EXPECT_TRUE (texte.replace ("\n" + juce::String::repeatedString (" ", 30), " ").contains (juce::CharPointer_UTF8 (lignes[1].aide)));
}
