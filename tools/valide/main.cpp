#include "EtatHote.h"
#include "RenduHote.h"
#include "Validation.h"

#include "belvane/texte/Langue.h"
#include "belvane/texte/Nombres.h"
#include "belvane/texte/Options.h"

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

    // The option reader's error is this tool's usage error too: one type, caught once.
    using ErreurUsage = belvane::texte::ErreurOption;

    using belvane::texte::aTraduire;
    using belvane::texte::tr;
    using belvane::texte::trf;

    const char* const debutUsage = aTraduire (
        "usage : ostral-valide CHEMIN [--niveau N]\n"
        "        ostral-valide CHEMIN --rendu ENTREE SORTIE [--reglage NOM=VALEUR]… [--bloc N]\n"
        "        ostral-valide CHEMIN --banc ENTREE [--reglage NOM=VALEUR]… [--bloc N]\n"
        "        ostral-valide CHEMIN --liste\n"
        "        ostral-valide CHEMIN --etat-sauver FICHIER [--reglage NOM=VALEUR]…\n"
        "        ostral-valide CHEMIN --etat-charger FICHIER\n"
        "  CHEMIN : un paquet .vst3, un paquet .lv2, ou l'URI d'un plug-in LV2 installé\n"
        "  statut 0 quand tout est passé, 1 quand une vérification échoue, 2 pour une ligne illisible\n"
        "options :\n");
    const char* const finUsage = aTraduire (
        "chaque option s'écrit aussi --nom=valeur ; les noms anglais et français marchent toujours\n");

    // Every option, by its French and its English name, and its help.
    const std::vector<belvane::texte::Option> tableOptions {
        { "--niveau", "--level", true, nullptr, "N", aTraduire ("les vérifications jusqu'au niveau N, de 1 (rapide) à 10 (toutes, par défaut)") },
        { "--rendu", "--render", true, nullptr, aTraduire ("ENTREE"), aTraduire ("rend ENTREE dans SORTIE par le plug-in hébergé, sa latence retirée") },
        { "--banc", "--bench", true, nullptr, aTraduire ("ENTREE"), aTraduire ("le temps de calcul du plug-in sur ENTREE, et la crête vraie de sa sortie") },
        { "--reglage", "--set", true, nullptr, aTraduire ("NOM=VALEUR"), aTraduire ("un paramètre par son nom, dans son unité ; autant de fois qu'il faut"), true },
        { "--bloc", "--block", true, nullptr, "N", aTraduire ("la taille des blocs donnés au plug-in, de 1 à 8192 ; 512 par défaut") },
        { "--liste", "--list", false, nullptr, nullptr, aTraduire ("chaque paramètre, ses bornes et sa valeur par défaut") },
        { "--etat-sauver", "--save-state", true, nullptr, aTraduire ("FICHIER"), aTraduire ("l'état qu'un hôte sauverait") },
        { "--etat-charger", "--load-state", true, nullptr, aTraduire ("FICHIER"), aTraduire ("le rend au plug-in, puis écrit chaque paramètre") },
        { "--aide", "--help", false, "-h", nullptr, aTraduire ("cette aide") },
    };

    juce::String usage()
    {
        return belvane::texte::usage (debutUsage, tableOptions, finUsage);
    }

    // A whole number from min to max, or a usage error that quotes it.
    int lireEntier (const belvane::texte::OptionDonnee& o, int min, int max)
    {
        // A level that does not read would skip every check: a run that cannot fail.
        const auto v = belvane::texte::lireNombre (o.valeur);

        if (! v.has_value() || *v != std::floor (*v) || *v < min || *v > max || o.valeur.containsAnyOf (".,eE"))
            throw ErreurUsage { trf ("%1 attend un nombre entier de %2 à %3, pas « %4 »",
                                     { o.nom, juce::String (min), juce::String (max), o.valeur.substring (0, 40) }) };
        return (int) *v;
    }

    Demande lireDemande (const juce::StringArray& args)
    {
        Demande d;
        const auto ligne = belvane::texte::lireLigne (args, tableOptions);

        const belvane::texte::OptionDonnee* mode = nullptr;

        for (const auto& o : ligne.options)
        {
            const juce::String nom = o.option->francais;

            // One mode (the reader refuses any option given twice: a second «--rendu IN» would
            // turn the first one's output into the second input, and render over it).
            if (nom == "--rendu" || nom == "--banc" || nom == "--liste" || nom == "--etat-sauver" || nom == "--etat-charger")
            {
                if (mode != nullptr)
                    throw ErreurUsage { trf ("%1 et %2 ne vont pas ensemble", { mode->nom, o.nom }) };
                mode = &o;
            }

            if (nom == "--aide")             d.aide = true;
            else if (nom == "--niveau")      d.niveau = lireEntier (o, 1, 10);
            else if (nom == "--bloc")        d.bloc = lireEntier (o, 1, 8192);
            else if (nom == "--liste")       d.liste = true;
            else if (nom == "--rendu")       d.rendu.add (o.valeur);
            else if (nom == "--banc")        d.banc = o.valeur;
            else if (nom == "--reglage")
                d.reglages.set (o.valeur.upToFirstOccurrenceOf ("=", false, false), o.valeur.fromFirstOccurrenceOf ("=", false, false));
            else if (nom == "--etat-sauver" || nom == "--etat-charger")
            {
                d.etat = nom;
                d.fichierEtat = o.valeur;
            }
        }

        // --rendu ENTREE SORTIE: the output is the operand after the plug-in's path.
        d.args = ligne.operandes;
        if (! d.rendu.isEmpty())
        {
            if (d.args.size() != 2)
                throw ErreurUsage { tr ("--rendu attend ENTREE et SORTIE, après le CHEMIN du plug-in") };
            d.rendu.add (d.args[1]);
            d.args.remove (1);
        }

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
    belvane::texte::choisirLangue();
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
        std::cerr << trf ("ostral-valide : %1 (ostral-valide --aide pour l'usage)", { e.message }) << "\n";
        return 2;
    }

    if (d.aide)
    {
        std::cout << usage();
        return 0;
    }

    if (d.args.size() != 1)
    {
        std::cerr << usage();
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
