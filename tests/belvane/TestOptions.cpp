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
