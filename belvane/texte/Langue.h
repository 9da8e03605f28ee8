#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>

// The language of the command-line tools' messages: French or English, chosen once from the
// locale. The messages are written in French in the code; English comes from the gettext
// catalogue "ostral". The plug-in's window never calls choisirLangue, and stays French.
namespace belvane::texte
{
    enum class Langue { francais, anglais };

    // Once, at the start of a tool's main, before any other thread. French when the messages'
    // locale (LC_ALL, else LC_MESSAGES, else LANG; LANGUAGE's first choice first, as gettext
    // reads it, unless the locale is C) names French, even one the system has not generated;
    // English for every other, C and POSIX included. The catalogues are looked for beside the
    // program, in ../share/locale: /usr/share/locale once installed, build/share/locale in a build.
    Langue choisirLangue();

    // The language chosen, or the one a LangueImposee holds on this thread; French until
    // choisirLangue. Any thread.
    Langue langue();

    // While it lives, this thread's messages are in `langue`: what the tests read in both
    // languages in one process.
    class LangueImposee
    {
    public:
        explicit LangueImposee (Langue langue);
        ~LangueImposee();
        LangueImposee (const LangueImposee&) = delete;
        LangueImposee& operator= (const LangueImposee&) = delete;

    private:
        int avant;
    };
    inline bool enFrancais() { return langue() == Langue::francais; }

    // The message `francais` (UTF-8) in the language chosen. Any thread but the audio thread.
    juce::String tr (const char* francais);

    // The same, with %1 … %9 replaced by `valeurs`: «%1 n'existe pas» / «%1 does not exist».
    juce::String trf (const char* francais, std::initializer_list<juce::String> valeurs);

    // The language's choice between a singular and a plural message for `n` (gettext's ngettext):
    // «1 fichier», «2 fichiers»; %1 in them is replaced by n, %2 … by `autres`.
    juce::String trn (const char* singulier, const char* pluriel, int64_t n, std::initializer_list<juce::String> autres = {});

    // Marks a message that is translated later, where it is shown (a table's help text).
    constexpr const char* aTraduire (const char* francais) { return francais; }
}
