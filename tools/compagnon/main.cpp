/*
 * Turns the command line into one of three commands and runs it against a loopback Serveur that
 * the instances connect to. lireDemande sorts options from operands, main checks the operand count
 * and the value, and only then are the signal handlers set and the port opened. From there the
 * main thread mostly sleeps while the server's own threads collect messages; liste and regler read
 * copies of its state, and suivre prints from its callback. The exit status is 0 when the command
 * ran, 1 when no port is free or no single instance matches, 2 when the command line is refused.
 */
#include "Serveur.h"

#include "belvane/texte/Langue.h"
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
    using belvane::texte::aTraduire;
    using belvane::texte::tr;
    using belvane::texte::trf;

    const char* const debutUsage = aTraduire (
        "usage : ostral-compagnon liste [--duree SECONDES]\n"
        "        ostral-compagnon suivre [--duree SECONDES]\n"
        "        ostral-compagnon regler PREFIXE_ID PARAMETRE VALEUR [--normalise] [--duree SECONDES]\n"
        "commandes (en anglais : list, follow, set) :\n"
        "  liste : les instances d'Ostral connectées et leurs réglages (attend 3 s par défaut)\n"
        "  suivre : affiche ce que disent les instances, jusqu'à Ctrl-C\n"
        "  regler : règle un paramètre (entree, plafond, caractere, douceur, delta) d'une instance,\n"
        "           dans son unité, ou de 0 à 1 avec --normalise\n"
        "  Ports : 47860 à 47865, ou à partir de BELVANE_PORT_ESSAI\n"
        "options :\n");
    const char* const finUsage = aTraduire (
        "chaque option s'écrit aussi --nom=valeur ; les noms anglais et français marchent toujours\n");

    // Every option, by its French and its English name, and its help; the commands too.
    const std::vector<belvane::texte::Option> tableOptions {
        { "--duree", "--duration", true, nullptr, aTraduire ("SECONDES"), aTraduire ("combien de temps écouter (liste : 3 s, regler : 5 s, suivre : jusqu'à Ctrl-C)") },
        { "--normalise", "--normalized", false, nullptr, nullptr, aTraduire ("avec regler, VALEUR de 0 à 1 sur toute la course du paramètre") },
        { "--aide", "--help", false, "-h", nullptr, aTraduire ("cette aide") },
    };

    juce::String usage()
    {
        return belvane::texte::usage (debutUsage, tableOptions, finUsage);
    }

    // A command by either of its names: «liste» or «list»…; empty for none.
    juce::String commandeNommee (const juce::String& nom)
    {
        // Comparison is exact, so "list" gives "liste" but "List" gives the empty string. Callers
        // compare with the French name alone.
        const std::pair<const char*, const char*> commandes[] = { { "liste", "list" }, { "suivre", "follow" }, { "regler", "set" } };
        for (const auto& [francais, anglais] : commandes)
            if (nom == francais || nom == anglais)
                return francais;
        return {};
    }

    // Set by the signal handlers and polled by both waiting loops. Nothing sets it back to false,
    // so after a signal every later wait returns at once.
    std::atomic<bool> interrompu { false };

    using belvane::texte::u8;

    // Joins "nom texte" pairs with a middle dot, as in "entree 0 dB · plafond 1 dB". A value that
    // is not an array, such as the void var of an instance without parameters, gives an empty
    // string.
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
        std::cout << i.id << "  " << (i.logiciel.isEmpty() ? "?" : i.logiciel)
                  << trf (" · piste « %1 »", { i.piste }) << "\n    " << reglagesEnTexte (i.parametres) << "\n";
    }

    // A value that does not read as one number: said with the value quoted, status 2.
    int refuser (const juce::String& quoi, const juce::String& texte)
    {
        // Quotes 40 characters at most: a text of 41 or more is cut at 40 and gains an ellipsis,
        // so a long argument cannot flood the terminal.
        std::cerr << trf ("ostral-compagnon : valeur invalide pour %1 : « %2 »",
                          { quoi, texte.length() <= 40 ? texte : texte.substring (0, 40) + u8 ("\xe2\x80\xa6") }) << "\n";
        return 2;
    }

    // Sleeps in steps of 20 ms rather than once, so that Ctrl-C ends the wait within about one
    // step.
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
        // Runs on a connection's thread, not on main's. A message that was not JSON is void, so
        // its type reads as empty and no branch prints it.
        const auto type = e.message.getProperty ("type", {}).toString();
        const auto court = e.id.substring (0, 8);

        if (type == "bonjour")
            std::cout << trf ("%1 arrive : %2 · piste « %3 » · %4", { court, e.message["logiciel"].toString(), e.message["piste"].toString(),
                                                                     reglagesEnTexte (e.message["parametres"]) }) << "\n";
        else if (type == "parametres")
            std::cout << trf ("%1 : %2", { court, reglagesEnTexte (e.message["parametres"]) }) << "\n";
        else if (type == "piste")
            std::cout << trf ("%1 : piste « %2 »", { court, e.message["piste"].toString() }) << "\n";
        // Without the flush, lines would sit in the buffer when the output is a pipe or a file.
        std::cout << std::flush;
    }

    // `liste`: the instances search every 2 s, so wait for a full round.
    int lister (Serveur& serveur, double duree)
    {
        // The list is read once, after the wait, so an instance that left in the meantime is not
        // shown. A signal shortens the wait and still prints what is connected.
        attendre (duree > 0 ? duree : 3.0);
        const auto liste = serveur.instances();
        std::cout << belvane::texte::trn ("%1 instance connectée", "%1 instances connectées", (int64_t) liste.size()) << "\n";
        for (const auto& i : liste)
            afficher (i);
        return 0;
    }

    // `regler`: wait for the instance, set, then show what it reports.
    int regler (Serveur& serveur, const juce::String& prefixe, const juce::String& parametre, double valeur, bool normalise,
                double duree)
    {
        // This deadline bounds the search for the instance; the 0.8 s wait for its answer comes on
        // top.
        const auto fin = juce::Time::getMillisecondCounterHiRes() + 1000.0 * (duree > 0 ? duree : 5.0);

        while (! interrompu && juce::Time::getMillisecondCounterHiRes() < fin)
        {
            // Counted afresh at each turn, since instances may connect at any moment. With ids
            // a3f0 and a3c1, the prefix "a3" counts 2 and is refused, while "a3f" counts 1 and
            // goes ahead.
            int trouvees = 0;
            for (const auto& i : serveur.instances())
                trouvees += i.id.startsWith (prefixe) ? 1 : 0;

            if (trouvees > 1)
            {
                std::cerr << trf ("ostral-compagnon : plusieurs instances commencent par %1", { prefixe }) << "\n";
                return 1;
            }

            if (trouvees == 1)
            {
                // Taken before sending: an answer may arrive before the wait below begins, and it
                // must still count as new.
                const auto avant = serveur.nombreRecus();
                // The flag is inverted because the server's last argument is true for a value in
                // the parameter's own unit, and --normalise asks for the 0 to 1 scale.
                serveur.regler (prefixe, parametre, valeur, ! normalise);

                // The instance answers with its new parameters at its next turn, if anything changed.
                attendre (0.8);
                // Asked for again because the earlier list was a copy, which the answer does not
                // update.
                for (const auto& i : serveur.instances())
                    if (i.id.startsWith (prefixe))
                    {
                        std::cout << (serveur.nombreRecus() > avant ? tr ("Réglé : ") : tr ("Inchangé : "));
                        afficher (i);
                    }
                return 0;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }

        // Reached when the time runs out, and also when a signal ends the search.
        std::cerr << trf ("ostral-compagnon : aucune instance ne commence par %1", { prefixe }) << "\n";
        return 1;
    }
}

namespace
{
    // What the command line asks for, once its options are read.
    struct Demande
    {
        // Any value not above 0 means none given; each command then takes its own default: 3 s for
        // liste, 5 s for regler, no practical limit for suivre.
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
            std::cerr << tr ("ostral-compagnon : ") << e.message << "\n";
            return 2;
        }

        for (const auto& o : ligne.options)
        {
            // The table's French name, whichever spelling was typed, so --duration and --duree
            // meet the same test below.
            const juce::String nom = o.option->francais;

            if (nom == "--aide")
            {
                std::cout << usage();
                return 0;
            }

            if (nom == "--normalise")
                d.normalise = true;

            if (nom == "--duree")
            {
                const auto v = belvane::texte::lireNombre (o.valeur);
                // Accepts more than 0 and up to 86400 s, one day: 0 is refused, which keeps it
                // apart from the "none given" value, and 86400 passes.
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
    // Comes before anything is printed, since reading the options can already show translated help
    // or errors.
    belvane::texte::choisirLangue();
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    Demande d;
    if (const auto statut = lireDemande (args, d))
        return *statut;

    // From here args holds the operands alone, command included: "regler a3 plafond 0.5" makes 4,
    // with the prefix at 1, the parameter at 2 and the value at 3. With no operand, args[0] is an
    // empty string and the usage is shown.
    args = d.operandes;
    const auto commande = commandeNommee (args[0]);
    if (! (commande == "liste" && args.size() == 1) && ! (commande == "suivre" && args.size() == 1)
        && ! (commande == "regler" && args.size() == 4))
    {
        std::cerr << usage();
        return 2;
    }

    // The value to set reads whole as one number, or nothing is sent.
    const auto valeur = commande == "regler" ? belvane::texte::lireNombre (args[3]) : std::optional<double> (0.0);
    // liste and suivre carry 0.0 and always pass, so args[2] and args[3] are read only for regler,
    // which has them.
    if (! valeur.has_value())
        return refuser (args[2], args[3]);

    // The handlers do nothing but set the flag; the loops notice it and main returns normally,
    // which lets the server's destructor run.
    std::signal (SIGINT, [] (int) { interrompu = true; });
    std::signal (SIGTERM, [] (int) { interrompu = true; });

    Serveur serveur;

    // Set before listening, because a connection's thread may call it as soon as the port is open.
    if (commande == "suivre")
        serveur.surEvenement = afficherEvenement;

    if (! serveur.ecouter())
    {
        std::cerr << trf ("ostral-compagnon : aucun des ports %1 à %2 n'est libre",
                          { juce::String (belvane::reseau::premierPort()), juce::String (belvane::reseau::premierPort() + 5) }) << "\n";
        return 1;
    }

    if (commande == "liste")
        return lister (serveur, d.duree);

    if (commande == "suivre")
    {
        std::cout << trf ("À l'écoute sur le port %1 …", { juce::String (serveur.port()) }) << "\n" << std::flush;
        // 1.0e9 s is over 31 years, which stands for "until a signal".
        attendre (d.duree > 0 ? d.duree : 1.0e9);
        return 0;
    }

    return regler (serveur, args[1], args[2], *valeur, d.normalise, d.duree);
}
