#include "EtatHote.h"
#include "RenduHote.h"
#include "Validation.h"

#include "belvane/texte/Nombres.h"

#include <cmath>
#include <iostream>

#if JUCE_LINUX
 #include <X11/Xlib.h>
#endif

// ostral-valide PATH [--niveau N]: loads a plug-in through the framework's hosting and checks it
// as a host would drive it. Exit status 0 only when every check passed.
// ostral-valide PATH --rendu IN OUT [--reglage NAME=VALUE]... [--bloc N]: renders a file through
// the hosted plug-in, latency removed.
// ostral-valide PATH --banc IN [--reglage NAME=VALUE]... [--bloc N]: the CPU time the plug-in
// spends on a file, and its output's true peak.
// ostral-valide PATH --etat-sauver FILE [--reglage NAME=VALUE]...: the state a host would save;
// ostral-valide PATH --etat-charger FILE: restores it and prints every parameter.
namespace
{
    // What the command line asks for.
    struct Demande
    {
        juce::StringArray args;   // what remains: the plug-in's path alone when the line is valid
        int niveau = 10;
        juce::StringPairArray reglages;
        int bloc = 512;
        juce::StringArray rendu;
        juce::String banc, etat, fichierEtat;
        bool liste = false, aide = false;
    };

    struct ErreurUsage { juce::String message; };

    const char* const usage =
        "usage: ostral-valide PATH [--niveau N]\n"
        "       ostral-valide PATH --rendu IN OUT [--reglage NAME=VALUE]... [--bloc N]\n"
        "       ostral-valide PATH --banc IN [--reglage NAME=VALUE]... [--bloc N]\n"
        "       ostral-valide PATH --liste\n"
        "       ostral-valide PATH --etat-sauver FILE [--reglage NAME=VALUE]...\n"
        "       ostral-valide PATH --etat-charger FILE\n"
        "  PATH: a .vst3 bundle, an .lv2 bundle, or an installed LV2 plug-in's URI\n"
        "  --niveau N: run the checks up to level N, 1 (quick) to 10 (all, the default)\n";

    Demande lireDemande (juce::StringArray args)
    {
        Demande d;

        if (const int i = args.indexOf ("--niveau"); i >= 0)
        {
            // A level that does not read would skip every check: a run that cannot fail.
            const auto v = belvane::texte::lireNombre (args[i + 1]);

            if (i + 1 >= args.size() || ! v.has_value() || *v != std::floor (*v) || *v < 1 || *v > 10)
                throw ErreurUsage { "--niveau takes a whole number from 1 to 10, not \"" + args[i + 1].substring (0, 40) + "\"" };

            d.niveau = (int) *v;
            args.removeRange (i, 2);
        }

        for (const char* aide : { "--help", "-h", "--aide" })
            if (args.contains (aide))
            {
                d.aide = true;
                return d;
            }

        d.liste = args.contains ("--liste");
        args.removeString ("--liste");

        for (int k = args.size() - 1; k >= 0; --k)
        {
            if (args[k] == "--reglage" && k + 1 < args.size())
            {
                d.reglages.set (args[k + 1].upToFirstOccurrenceOf ("=", false, false),
                                args[k + 1].fromFirstOccurrenceOf ("=", false, false));
                args.removeRange (k, 2);
            }
            else if (args[k] == "--bloc" && k + 1 < args.size())
            {
                d.bloc = std::max (1, args[k + 1].getIntValue());
                args.removeRange (k, 2);
            }
            else if (args[k] == "--banc" && k + 1 < args.size())
            {
                d.banc = args[k + 1];
                args.removeRange (k, 2);
            }
            else if ((args[k] == "--etat-sauver" || args[k] == "--etat-charger") && k + 1 < args.size())
            {
                d.etat = args[k];
                d.fichierEtat = args[k + 1];
                args.removeRange (k, 2);
            }
            else if (args[k] == "--rendu" && k + 2 < args.size())
            {
                d.rendu.add (args[k + 1]);
                d.rendu.add (args[k + 2]);
                args.removeRange (k, 3);
            }
        }

        for (const auto& a : args)
            if (a.startsWith ("-"))
                throw ErreurUsage { "unknown option " + a.substring (0, 40) };

        d.args = args;
        return d;
    }

    // Every parameter with its range and default, as the host shows them.
    int lister (const juce::String& chemin)
    {
        Chargeur chargeur;
        juce::String erreur;
        auto p = chargeur.charger (chemin, 48000.0, 512, erreur);

        if (p == nullptr)
        {
            std::cerr << "ostral-valide: " << erreur << "\n";
            return 1;
        }

        for (auto* param : p->getParameters())
            std::cout << param->getName (100) << ": " << param->getText (0.0f, 64) << " .. " << param->getText (1.0f, 64)
                      << ", default " << param->getText (param->getDefaultValue(), 64) << " " << param->getLabel() << "\n";
        return 0;
    }

    // The status of a mode that reports an error text, empty on success.
    int terminer (const juce::String& erreur)
    {
        if (erreur.isNotEmpty())
            std::cerr << "ostral-valide: " << erreur << "\n";
        return erreur.isEmpty() ? 0 : 1;
    }
}

int main (int argc, char** argv)
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    Demande d;

    try
    {
        d = lireDemande (arguments);
    }
    catch (const ErreurUsage& e)
    {
        std::cerr << "ostral-valide: " << e.message << " (ostral-valide --help for the usage)\n";
        return 2;
    }

    if (d.aide)
    {
        std::cout << usage;
        return 0;
    }

    if (d.args.size() != 1)
    {
        std::cerr << usage;
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;

   #if JUCE_LINUX
    // A bare X server has no window manager, and a plug-in's window asks for atoms only a window
    // manager makes: Xlib's default handler would end the process on that error. A desktop
    // application installs a handler of its own; this console host does the same.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
   #endif

    const auto& chemin = d.args[0];
    const auto ici = juce::File::getCurrentWorkingDirectory();

    if (d.liste)
        return lister (chemin);

    if (d.etat.isNotEmpty())
        return terminer (d.etat == "--etat-sauver" ? etatHote::sauver (chemin, ici.getChildFile (d.fichierEtat), d.reglages)
                                                   : etatHote::charger (chemin, ici.getChildFile (d.fichierEtat)));

    if (d.banc.isNotEmpty())
        return terminer (renduHote::banc (chemin, ici.getChildFile (d.banc), d.reglages, d.bloc));

    if (! d.rendu.isEmpty())
        return terminer (renduHote::rendre (chemin, ici.getChildFile (d.rendu[0]), ici.getChildFile (d.rendu[1]),
                                            d.reglages, d.bloc));

    Validation validation (chemin, d.niveau);
    const int echecs = validation.executer();

    if (echecs != 0)
        std::cout << (echecs < 0 ? 1 : echecs) << " check(s) failed\n";

    return echecs == 0 ? 0 : 1;
}
