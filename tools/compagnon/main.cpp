#include "Serveur.h"

#include "belvane/texte/Nombres.h"
#include "belvane/texte/Options.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <iostream>
#include <optional>
#include <thread>

// ostral-compagnon: the other end of the companion link, for the user and for the tests.
namespace
{
    const char* const usage =
        "usage : ostral-compagnon liste [--duree SECONDES]\n"
        "        ostral-compagnon suivre [--duree SECONDES]\n"
        "        ostral-compagnon regler PREFIXE_ID PARAMETRE VALEUR [--normalise] [--duree SECONDES]\n"
        "  liste : les instances d'Ostral connectées et leurs réglages (attend 3 s par défaut)\n"
        "  suivre : affiche ce que disent les instances, jusqu'à Ctrl-C\n"
        "  regler : règle un paramètre (entree, plafond, caractere, douceur, delta) d'une instance,\n"
        "           dans son unité, ou de 0 à 1 avec --normalise\n"
        "  Ports : 47860 à 47865, ou à partir de BELVANE_PORT_ESSAI\n"
        "  noms anglais : list, follow, set ; --duration (--duree), --normalized (--normalise),\n"
        "                 --help (--aide) ; --nom=valeur marche aussi\n";

    // Every option, by its French and its English name; the commands too.
    const std::vector<belvane::texte::Option> tableOptions {
        { "--duree", "--duration", true }, { "--normalise", "--normalized" }, { "--aide", "--help", false, "-h" },
    };

    // A command by either of its names: «liste» or «list»…; empty for none.
    juce::String commandeNommee (const juce::String& nom)
    {
        const std::pair<const char*, const char*> commandes[] = { { "liste", "list" }, { "suivre", "follow" }, { "regler", "set" } };
        for (const auto& [francais, anglais] : commandes)
            if (nom == francais || nom == anglais)
                return francais;
        return {};
    }

    std::atomic<bool> interrompu { false };

    using belvane::texte::u8;

    juce::String reglagesEnTexte (const juce::var& parametres)
    {
        juce::StringArray textes;
        if (auto* liste = parametres.getArray())
            for (const auto& p : *liste)
                textes.add (p["nom"].toString() + " " + p["texte"].toString());
        return textes.joinIntoString (u8 (" \xc2\xb7 "));
    }

    void afficher (const Serveur::Instance& i)
    {
        std::cout << i.id << u8 ("  ") << (i.logiciel.isEmpty() ? "?" : i.logiciel)
                  << u8 (" \xc2\xb7 piste \xc2\xab ") << i.piste << u8 (" \xc2\xbb\n    ") << reglagesEnTexte (i.parametres) << "\n";
    }

    // A value that does not read as one number: said with the value quoted, status 2.
    int refuser (const juce::String& quoi, const juce::String& texte)
    {
        std::cerr << "ostral-compagnon : valeur invalide pour " << quoi << u8 (" : \xc2\xab ")
                  << (texte.length() <= 40 ? texte : texte.substring (0, 40) + u8 ("\xe2\x80\xa6")) << u8 (" \xc2\xbb\n");
        return 2;
    }

    void attendre (double secondes)
    {
        const auto fin = juce::Time::getMillisecondCounterHiRes() + 1000.0 * secondes;
        while (! interrompu && juce::Time::getMillisecondCounterHiRes() < fin)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}

namespace
{
    // `suivre`: one line per arrival, change of settings or of track name.
    void afficherEvenement (const Serveur::Evenement& e)
    {
        const auto type = e.message.getProperty ("type", {}).toString();
        const auto court = e.id.substring (0, 8);

        if (type == "bonjour")
            std::cout << court << u8 (" arrive : ") << e.message["logiciel"].toString() << u8 (" \xc2\xb7 piste \xc2\xab ")
                      << e.message["piste"].toString() << u8 (" \xc2\xbb \xc2\xb7 ") << reglagesEnTexte (e.message["parametres"]) << "\n";
        else if (type == "parametres")
            std::cout << court << " : " << reglagesEnTexte (e.message["parametres"]) << "\n";
        else if (type == "piste")
            std::cout << court << u8 (" : piste \xc2\xab ") << e.message["piste"].toString() << u8 (" \xc2\xbb\n");
        std::cout << std::flush;
    }

    // `liste`: the instances search every 2 s, so wait for a full round.
    int lister (Serveur& serveur, double duree)
    {
        attendre (duree > 0 ? duree : 3.0);
        const auto liste = serveur.instances();
        std::cout << liste.size() << (liste.size() > 1 ? u8 (" instances connectées\n") : u8 (" instance connectée\n"));
        for (const auto& i : liste)
            afficher (i);
        return 0;
    }

    // `regler`: wait for the instance, set, then show what it reports.
    int regler (Serveur& serveur, const juce::String& prefixe, const juce::String& parametre, double valeur, bool normalise,
                double duree)
    {
        const auto fin = juce::Time::getMillisecondCounterHiRes() + 1000.0 * (duree > 0 ? duree : 5.0);

        while (! interrompu && juce::Time::getMillisecondCounterHiRes() < fin)
        {
            int trouvees = 0;
            for (const auto& i : serveur.instances())
                trouvees += i.id.startsWith (prefixe) ? 1 : 0;

            if (trouvees > 1)
            {
                std::cerr << u8 ("ostral-compagnon : plusieurs instances commencent par ") << prefixe << "\n";
                return 1;
            }

            if (trouvees == 1)
            {
                const auto avant = serveur.nombreRecus();
                serveur.regler (prefixe, parametre, valeur, ! normalise);

                // The instance answers with its new parameters at its next turn, if anything changed.
                attendre (0.8);
                for (const auto& i : serveur.instances())
                    if (i.id.startsWith (prefixe))
                    {
                        std::cout << (serveur.nombreRecus() > avant ? u8 ("Réglé : ") : u8 ("Inchangé : "));
                        afficher (i);
                    }
                return 0;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }

        std::cerr << u8 ("ostral-compagnon : aucune instance ne commence par ") << prefixe << "\n";
        return 1;
    }
}

namespace
{
    // What the command line asks for, once its options are read.
    struct Demande
    {
        double duree = -1.0;   // none given
        bool normalise = false;
        juce::StringArray operandes;
    };

    // Reads the options into `d`; a status to end with when there is nothing more to do (the
    // usage asked for, or a line that cannot be read, said on the error stream).
    std::optional<int> lireDemande (const juce::StringArray& args, Demande& d)
    {
        belvane::texte::LigneDeCommande ligne;
        try
        {
            ligne = belvane::texte::lireLigne (args, tableOptions);
        }
        catch (const belvane::texte::ErreurOption& e)
        {
            std::cerr << "ostral-compagnon : " << e.message << "\n";
            return 2;
        }

        for (const auto& o : ligne.options)
        {
            const juce::String nom = o.option->francais;

            if (nom == "--aide")
            {
                std::cout << u8 (usage);
                return 0;
            }

            if (nom == "--normalise")
                d.normalise = true;

            if (nom == "--duree")
            {
                const auto v = belvane::texte::lireNombre (o.valeur);
                if (! v.has_value() || *v <= 0.0 || *v > 86400.0)
                    return refuser (o.nom, o.valeur);
                d.duree = *v;
            }
        }

        d.operandes = ligne.operandes;
        return std::nullopt;
    }
}

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    Demande d;
    if (const auto statut = lireDemande (args, d))
        return *statut;

    args = d.operandes;
    const auto commande = commandeNommee (args[0]);
    if (! (commande == "liste" && args.size() == 1) && ! (commande == "suivre" && args.size() == 1)
        && ! (commande == "regler" && args.size() == 4))
    {
        std::cerr << u8 (usage);
        return 2;
    }

    // The value to set reads whole as one number, or nothing is sent.
    const auto valeur = commande == "regler" ? belvane::texte::lireNombre (args[3]) : std::optional<double> (0.0);
    if (! valeur.has_value())
        return refuser (args[2], args[3]);

    std::signal (SIGINT, [] (int) { interrompu = true; });
    std::signal (SIGTERM, [] (int) { interrompu = true; });

    Serveur serveur;

    if (commande == "suivre")
        serveur.surEvenement = afficherEvenement;

    if (! serveur.ecouter())
    {
        std::cerr << u8 ("ostral-compagnon : aucun des ports ") << belvane::reseau::premierPort() << u8 (" à ")
                  << belvane::reseau::premierPort() + 5 << u8 (" n'est libre\n");
        return 1;
    }

    if (commande == "liste")
        return lister (serveur, d.duree);

    if (commande == "suivre")
    {
        std::cout << u8 ("À l'écoute sur le port ") << serveur.port() << u8 (" \xe2\x80\xa6\n") << std::flush;
        attendre (d.duree > 0 ? d.duree : 1.0e9);
        return 0;
    }

    return regler (serveur, args[1], args[2], *valeur, d.normalise, d.duree);
}
