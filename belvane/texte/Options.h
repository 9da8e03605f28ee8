#pragma once

#include <juce_core/juce_core.h>

#include <limits>
#include <vector>

// A command line read against a tool's table of options: every option has a French and an
// English name, both always understood. Any thread.
namespace belvane::texte
{
    // The numbers an option's value may be, and its default: what the usage says of it and what
    // the reader checks, from one place.
    struct Intervalle
    {
        double minimum = 0.0, maximum = 0.0;
        const char* unite = "";          // «dB», «Hz»: as the usage writes it after the number
        double defaut = std::numeric_limits<double>::quiet_NaN();   // none: NaN
        bool entier = false;             // a count: a whole number
        const char* defautEnMots = nullptr;   // a default that is no number («celle de l'entrée»), a message

        bool present() const noexcept { return minimum < maximum; }
    };

    struct Option
    {
        const char* francais;            // «--entree»
        const char* anglais;             // «--input»; the same word when both languages share it
        bool valeur = false;             // takes a value: «--name value» or «--name=value»
        const char* court = nullptr;     // a one-letter name, «-h»
        const char* argument = nullptr;  // its value as the usage names it, «DB» (a message)
        const char* aide = nullptr;      // its help (a message, in French: aTraduire); none: not listed
        bool repetable = false;          // may be given again, each time with a value of its own
        Intervalle intervalle {};        // for a number: its bounds, its unit, its default
        // For a value that may be left out: what can be one. The next word is the value only
        // when this says it can be (a file's name is not); «--name=value» always is. Empty alone.
        bool (*valeurPossible) (const juce::String& mot) = nullptr;
    };

    // An option as given: its row in the table, the name typed, its value.
    struct OptionDonnee
    {
        const Option* option;
        juce::String nom, valeur;
    };

    struct LigneDeCommande
    {
        std::vector<OptionDonnee> options;   // in order
        juce::StringArray operandes;          // the rest: files, folders
    };

    // Why a command line cannot be read, as a sentence for the user.
    struct ErreurOption
    {
        juce::String message;
    };

    // Reads `args`: «--name value» and «--name=value» for an option with a value; «--» ends the
    // options (what follows is an operand even if it starts with a dash); «-» alone, a number
    // («-3», «−1,5»: a value to set) and what does not start with a dash are operands. Throws ErreurOption for an unknown option (naming the
    // nearest one of the table when it looks like a typo of it), a missing value, or a value given
    // to a switch, or an option given twice (under either of its names) that is not repeatable.
    LigneDeCommande lireLigne (const juce::StringArray& args, const std::vector<Option>& table);

    // The number an option's value spells, within its row's interval (a whole number for a
    // count); throws ErreurOption, quoting the value and the bounds, for anything else.
    double lireValeur (const OptionDonnee& option);

    // The name of the table nearest to `inconnu`, when it is within a typo of it (at most a
    // quarter of its letters changed, added, removed or swapped); empty otherwise.
    juce::String plusProche (const juce::String& inconnu, const std::vector<Option>& table);

    // The option of the table whose French name is `francais`, by its name in the language
    // chosen; `francais` itself when the table has none.
    juce::String nomDansLaLangue (const juce::String& francais, const std::vector<Option>& table);

    // The usage's list of options, one row of the table after the other, in the user's
    // language: «  --input DB (--entree)      Input gain, …», the help wrapped at 94 columns and
    // followed by the row's bounds and default when it has an interval.
    juce::String aideDesOptions (const std::vector<Option>& table);

    // A tool's whole usage in the user's language: `debut` (its synopsis, a message), the rows,
    // then `fin` (a message).
    juce::String usage (const char* debut, const std::vector<Option>& table, const char* fin);
}
