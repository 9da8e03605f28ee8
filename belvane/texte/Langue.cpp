#include "Langue.h"

#include "Octets.h"

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// glibc's gettext; a C library without it (macOS's) leaves the tools in French.
#if __has_include(<libintl.h>)
 #include <libintl.h>
 #define OSTRAL_GETTEXT 1
#else
 #define OSTRAL_GETTEXT 0
#endif

namespace belvane::texte
{

namespace
{
    constexpr const char* domaine = "ostral";
    std::atomic<Langue> choisie { Langue::francais };
    thread_local int imposee = -1;   // a Langue while a LangueImposee lives on this thread

    bool estC (const char* nom)
    {
        return nom == nullptr || *nom == '\0' || std::strcmp (nom, "C") == 0 || std::strcmp (nom, "POSIX") == 0;
    }

    const char* premiereVariable (std::initializer_list<const char*> noms)
    {
        for (auto* nom : noms)
            if (const char* v = std::getenv (nom); v != nullptr && *v != '\0')
                return v;
        return nullptr;
    }

    // «fr», «fr_CA», «fr.UTF-8», «fr@euro»: French, and not every code that starts with «fr»
    // (Frisian is «fy», North Frisian «frr»).
    bool francais (const char* nom)
    {
        return std::strncmp (nom, "fr", 2) == 0 && std::strchr ("_.@:", nom[2]) != nullptr;
    }

    // The language gettext would pick from the environment, as the locale's name asks it: the
    // names are read even when setlocale could not load them (a French locale not generated).
    bool demandeLeFrancais()
    {
        const char* locale = premiereVariable ({ "LC_ALL", "LC_MESSAGES", "LANG" });

        if (estC (locale) || std::strncmp (locale, "C.", 2) == 0)
            return false;

        if (const char* choix = std::getenv ("LANGUAGE"); choix != nullptr && *choix != '\0')
            return francais (choix);

        return francais (locale);
    }

    // In one pass over the message: a value that holds «%2» itself (a file's name) stays as
    // it is.
    juce::String remplacer (const juce::String& texte, const juce::String* valeurs, size_t combien)
    {
        juce::String resultat;

        for (int i = 0; i < texte.length(); ++i)
        {
            const int k = texte[i] == '%' && i + 1 < texte.length() ? texte[i + 1] - '1' : -1;

            if (k >= 0 && k < (int) combien)
            {
                resultat << valeurs[k];
                ++i;
            }
            else
                resultat << juce::String::charToString (texte[i]);
        }

        return resultat;
    }
}

Langue choisirLangue()
{
    auto langueChoisie = demandeLeFrancais() || ! OSTRAL_GETTEXT ? Langue::francais : Langue::anglais;

   #if OSTRAL_GETTEXT
    if (langueChoisie == Langue::anglais)
    {
        // gettext reads no catalogue in the C locale, and reads LANGUAGE in any other: a locale
        // that always exists, and the English catalogue named, whatever the system has generated.
        std::setlocale (LC_MESSAGES, "C.UTF-8");
        ::setenv ("LANGUAGE", "en", 1);

        // The program's own file, however it was found (through PATH, the framework would
        // resolve its bare name against the current folder).
        char chemin[4096] = {};
        const auto n = ::readlink ("/proc/self/exe", chemin, sizeof (chemin) - 1);
        const auto programme = n > 0 ? juce::File (depuisOctets (chemin))
                                     : juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        const auto catalogues = programme.getParentDirectory().getSiblingFile ("share").getChildFile ("locale");
        ::bindtextdomain (domaine, enOctets (catalogues).c_str());
        ::bind_textdomain_codeset (domaine, "UTF-8");

        // A program copied away from its catalogue would speak French to an English user
        // without a word: it does, wholly (numbers too), and one line says why.
        const auto catalogue = catalogues.getChildFile ("en/LC_MESSAGES").getChildFile (juce::String (domaine) + ".mo");
        if (struct stat etat {}; ::stat (enOctets (catalogue).c_str(), &etat) != 0)
        {
            std::fprintf (stderr, "%s: warning: the English messages are missing (no %s): messages are in French\n",
                          enOctets (programme.getFileName()).c_str(), enOctets (catalogue).c_str());
            langueChoisie = Langue::francais;
        }
    }
   #endif

    choisie = langueChoisie;
    return langueChoisie;
}

Langue langue()
{
    return imposee >= 0 ? (Langue) imposee : choisie.load (std::memory_order_relaxed);
}

LangueImposee::LangueImposee (Langue langue) : avant (imposee)
{
    imposee = (int) langue;
}

LangueImposee::~LangueImposee()
{
    imposee = avant;
}

juce::String tr (const char* francais)
{
   #if OSTRAL_GETTEXT
    if (! enFrancais())
        return juce::String (juce::CharPointer_UTF8 (::dgettext (domaine, francais)));
   #endif
    return juce::String (juce::CharPointer_UTF8 (francais));
}

juce::String trf (const char* francais, std::initializer_list<juce::String> valeurs)
{
    return remplacer (tr (francais), valeurs.begin(), valeurs.size());
}

juce::String trn (const char* singulier, const char* pluriel, int64_t n, std::initializer_list<juce::String> autres)
{
    const auto nombre = (unsigned long) (n < 0 ? -n : n);
    const char* texte = nombre > 1 ? pluriel : singulier;
   #if OSTRAL_GETTEXT
    if (! enFrancais())
        texte = ::dngettext (domaine, singulier, pluriel, nombre);
   #endif
    std::vector<juce::String> valeurs { juce::String (n) };
    valeurs.insert (valeurs.end(), autres.begin(), autres.end());
    return remplacer (juce::String (juce::CharPointer_UTF8 (texte)), valeurs.data(), valeurs.size());
}

} // namespace belvane::texte
