#include "AffichageAlbum.h"
#include "AffichageBilan.h"
#include "AffichageCible.h"
#include "EcritureAudio.h"
#include "Conversion.h"
#include "Destinations.h"
#include "Fichier.h"
#include "Graphique.h"
#include "RaisonSysteme.h"
#include "Rendu.h"
#include "RenduCible.h"
#include "Traitement.h"

#include "belvane/autoreglage/Mesure.h"
#include "belvane/texte/Langue.h"
#include "belvane/texte/Nombres.h"
#include "belvane/texte/Octets.h"
#include "belvane/texte/Options.h"
#include "DecisionAuto.h"
#include "PluginProcessor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <climits>
#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

// ostral-rendu: the plug-in's processor, offline, on an audio file.
namespace
{
    using belvane::texte::aTraduire;
    using belvane::texte::tr;
    using belvane::texte::trf;

    const char* const debutUsage = aTraduire (
        "usage : ostral-rendu [OPTIONS] ENTREE [SORTIE]\n"
        "        ostral-rendu --mesure FICHIER… [--cible LUFS[,DBTP]] [--tolerance LU] [--json]\n"
        "                     [--courbe CSV] [--graphique PNG]\n"
        "        ostral-rendu --auto [--cible LUFS[,DBTP]] [--depuis SECONDES] ENTREE [SORTIE]\n"
        "        ostral-rendu [OPTIONS] --album DOSSIER FICHIER…\n"
        "        ostral-rendu [OPTIONS] --demo SECONDES\n"
        "        ostral-rendu --version\n"
        "exemples :\n"
        "  ostral-rendu --cible -14,-1 mix.wav master.wav      un master à −14 LUFS pour le streaming\n"
        "  ostral-rendu --album ep --cible -14,-1 1.wav 2.wav  un EP à −14 LUFS, écarts entre morceaux gardés\n"
        "  ostral-rendu --mesure --cible -14,-1 master.wav     le vérifier\n"
        "  ostral-rendu --frequence 44100 --bits 16 mix.wav cd.flac\n"
        "                                                     pour un CD : 16 bits, 44,1 kHz, sous le plafond\n"
        "  ENTREE : fichier WAV, AIFF ou FLAC, mono ou stéréo\n"
        "  SORTIE : le conteneur suit l'extension : .wav (par défaut ENTREE-ostral.wav), .flac, .aif\n"
        "           ou .aiff ; une autre est refusée avant toute lecture\n"
        "options :\n");
    const char* const finUsage = aTraduire (
        "chaque option s'écrit aussi --nom=valeur ; les noms anglais et français marchent toujours ;\n"
        "-- termine les options : ce qui suit est un fichier, même s'il commence par un tiret\n");

    // The option reader's error is this tool's usage error too: one type, caught once.
    using ErreurUsage = belvane::texte::ErreurOption;

    // A setting's option is "--" and its parameter's id; the switch takes no value.
    const ostral::Champ* champNomme (const juce::String& option)
    {
        const auto* c = std::find_if (std::begin (ostral::champs), std::end (ostral::champs),
                                      [&option] (const ostral::Champ& c) { return option == juce::String ("--") + c.parametre.id; });
        return c != std::end (ostral::champs) ? c : nullptr;
    }

    using belvane::texte::enJson;
    using belvane::texte::enOctets;
    using belvane::texte::nombre;
    using belvane::texte::u8;

    // The folder the command runs in, as the system names it.
    juce::File dossierCourant()
    {
        char chemin[PATH_MAX];
        return ::getcwd (chemin, sizeof (chemin)) != nullptr ? juce::File (belvane::texte::depuisOctets (chemin))
                                                               : juce::File::getCurrentWorkingDirectory();
    }
    using rendu::ErreurFichier;
    using rendu::minutes;
    using rendu::ouvrir;
    using rendu::reglagesEnTexte;

    // `sortie`: the container the file's tags go to, when it is rendered.
    void avertir (const rendu::Fichier& f, std::optional<ecriture::Conteneur> sortie = std::nullopt)
    {
        std::cerr << rendu::avertissements (f, sortie);
    }

    // A value as the user typed it, cut short: a pasted page must not fill the terminal.
    juce::String cite (const juce::String& texte)
    {
        return texte.length() <= 40 ? texte : texte.substring (0, 40) + u8 ("…");
    }

    [[noreturn]] void refuserValeur (const juce::String& option, const juce::String& texte, double min, double max, const char* unite)
    {
        throw ErreurUsage { trf ("valeur invalide pour %1 : « %2 » (%3 à %4%5)",
                                 { option, cite (texte), nombre (min, 0), nombre (max, 0), (*unite != 0 ? " " : "") + juce::String (unite) }) };
    }

    float lireValeur (const juce::String& option, const juce::String& texte, float min, float max, const char* unite)
    {
        const auto v = belvane::texte::lireNombre (texte);

        if (! v.has_value() || *v < min || *v > max)
            refuserValeur (option, texte, min, max, unite);
        return (float) *v;
    }

    // A count: a whole number, nothing after a decimal point.
    int lireEntier (const juce::String& option, const juce::String& texte, int min, int max, const char* unite = "")
    {
        const auto v = belvane::texte::lireNombre (texte);

        if (! v.has_value() || *v != std::floor (*v) || *v < min || *v > max || texte.containsAnyOf (".,eE"))
            refuserValeur (option, texte, min, max, unite);
        return (int) *v;
    }

    float lireValeur (const juce::String& option, const juce::String& texte, const ostral::Parametre& p)
    {
        return lireValeur (option, texte, p.minimum, p.maximum, p.unite);
    }

    // Every option, by its French and its English name (both always work, and «--name=value»),
    // the name of its value and its help, in the usage's order.
    const std::vector<belvane::texte::Option> tableOptions {
        { "--entree", "--input", true, nullptr, "DB", aTraduire ("le gain d'entrée (Input), de 0 à 24 dB ; 0 par défaut") },
        { "--plafond", "--ceiling", true, nullptr, "DBTP", aTraduire ("le plafond (Ceiling), de −6 à 0 dBTP ; −1 par défaut") },
        { "--caractere", "--character", true, nullptr, "%", aTraduire ("Clip / Limit : 0 tout au clipper, 100 tout au limiteur ; 50 par défaut") },
        { "--douceur", "--softness", true, nullptr, "%", aTraduire ("le genou du clipper (Soft), de 0 (dur) à 100 ; 30 par défaut") },
        { "--delta", "--delta", false, nullptr, nullptr, aTraduire ("n'écrire que ce qu'Ostral retire (Delta)") },
        { "--frequence", "--rate", true, nullptr, "HZ", aTraduire ("la fréquence d'échantillonnage de la sortie, de 8000 à 192000 Hz ; convertie (libsoxr, très haute qualité) avant Ostral, qui tient son plafond à la fréquence écrite ; celle de l'entrée par défaut") },
        { "--bits", "--bits", true, nullptr, "N", aTraduire ("16, 24 ou 32 (flottants, WAV seulement) ; WAV 32 et FLAC ou AIFF 24 par défaut") },
        { "--24bits", "--24bits", false, nullptr, nullptr, aTraduire ("--bits 24") },
        { "--dither", "--dither", true, nullptr, "D", aTraduire ("pour 16 ou 24 bits, appliqué une fois, en dernier : tpdf (par défaut), aucun, ou forme (TPDF mis en forme, à 44 100 et 48 000 Hz) ; la crête vraie écrite reste sous le plafond") },
        { "--cible", "--target", true, nullptr, "LUFS[,DBTP]", aTraduire ("avec un rendu, la sonie intégrée du fichier écrit (BS.1770, tout le morceau ; avec --album, tout l'album) à 0,1 LU près, sous le plafond DBTP (−1 par défaut) : seul l'Input est cherché, sans jamais écraser plus de 8 dB ; un mix déjà plus fort est baissé avant Ostral ; statut 3 si la cible est hors d'atteinte (le fichier le plus proche est écrit) ; --entree et --plafond n'y vont pas") },
        { "--tolerance", "--tolerance", true, nullptr, "LU", aTraduire ("l'écart permis par le verdict de --cible : 1 LU avec --mesure, 0,1 LU pour un rendu") },
        { "--mesure", "--measure", false, nullptr, nullptr, aTraduire ("bilan de sonie de chaque fichier (BS.1770, EBU R128) : sonie intégrée, plage de sonie, momentanée et court terme max., crête vraie et crête échantillon ; avec plusieurs fichiers, celui de l'album qu'ils forment ; avec --cible, le verdict ; statut 3 si l'un n'est pas conforme") },
        { "--courbe", "--curve", true, nullptr, "CSV", aTraduire ("la sonie au fil du temps en CSV, une ligne toutes les 0,1 s (temps_s, momentanee_lufs, court_terme_lufs, crete_vraie_dbtp ; des points décimaux) ; avec plusieurs fichiers, un dossier où écrire NOM.csv ; avec un rendu, celle du fichier écrit") },
        { "--graphique", "--graph", true, nullptr, "PNG", aTraduire ("la même en image PNG (1600 × 500) : courbes momentanée et court terme, intégrée et cible, court terme max. et crête vraie marqués ; avec plusieurs fichiers, un dossier où écrire NOM.png") },
        { "--auto", "--auto", false, nullptr, nullptr, aTraduire ("ce que ferait le bouton Auto, à l'écoute des six secondes les plus fortes du fichier, visant −10 LUFS sur ces six secondes (ou la sonie de --cible) ; avec SORTIE, rend le fichier avec ces réglages ; avec --cible et SORTIE : les autres réglages d'Auto, puis la cible sur tout le morceau") },
        { "--depuis", "--from", true, nullptr, aTraduire ("SECONDES"), aTraduire ("avec --auto, écouter à partir de ce point") },
        { "--album", "--album", true, nullptr, aTraduire ("DOSSIER"), aTraduire ("rend chaque FICHIER dans DOSSIER (NOM-ostral.wav, ou .flac, .aif) avec les mêmes réglages ; avec --auto, une seule décision, prise sur la partie la plus forte du morceau le plus fort") },
        { "--conteneur", "--container", true, nullptr, "C", aTraduire ("avec --album : wav (par défaut), flac ou aiff") },
        { "--travaux", "--jobs", true, nullptr, "N", aTraduire ("avec --album, N morceaux à la fois ; le nombre de cœurs par défaut") },
        { "--json", "--json", false, nullptr, nullptr, aTraduire ("le rapport en JSON sur la sortie standard (les mêmes clés et des points décimaux dans toutes les langues)") },
        { "--demo", "--demo", true, nullptr, aTraduire ("SECONDES"), aTraduire ("sans ENTREE, rend un son de démonstration de cette durée (écrit ici ostral-demo-entree.wav et ostral-demo-sortie.wav)") },
        { "--aide", "--help", false, "-h", nullptr, aTraduire ("cette aide") },
        { "--version", "--version", false, nullptr, nullptr, aTraduire ("la version") },
    };

    // An option known by its French name, as the user's language names it.
    juce::String dansLaLangue (const juce::String& francais)
    {
        return belvane::texte::nomDansLaLangue (francais, tableOptions);
    }

    juce::String usage()
    {
        return belvane::texte::usage (debutUsage, tableOptions, finUsage);
    }

    // One of a few words, or a usage error that quotes them.
    template <typename T, size_t N>
    T lireParmi (const juce::String& option, const juce::String& texte, const std::pair<const char*, T> (&valeurs)[N])
    {
        juce::StringArray permises;
        for (const auto& [nom, valeur] : valeurs)
        {
            if (texte == nom)
                return valeur;
            permises.add (nom);
        }

        throw ErreurUsage { trf ("valeur invalide pour %1 : « %2 » (%3 ou %4)",
                                 { option, cite (texte), permises.joinIntoString (", ", 0, (int) N - 1), permises[(int) N - 1] }) };
    }

    int lireBits (const juce::String& texte)
    {
        const std::pair<const char*, int> valeurs[] = { { "16", 16 }, { "24", 24 }, { "32", 32 } };
        return lireParmi ("--bits", texte, valeurs);
    }

    rendu::Tramage::Genre lireDither (const juce::String& texte)
    {
        using G = rendu::Tramage::Genre;
        const std::pair<const char*, G> valeurs[] = { { "tpdf", G::tpdf }, { "aucun", G::aucun }, { "forme", G::forme } };
        return lireParmi ("--dither", texte, valeurs);
    }

    ecriture::Conteneur lireConteneur (const juce::String& option, const juce::String& texte)
    {
        using C = ecriture::Conteneur;
        const std::pair<const char*, C> valeurs[] = { { "wav", C::wav }, { "flac", C::flac }, { "aiff", C::aiff } };
        return lireParmi (option, texte, valeurs);
    }

    // A delivery target: «−14» or «−14,−1» (LUFS, then a true-peak limit in dBTP). A comma
    // followed by a sign starts the limit; any other is a decimal comma, as in «−14,5».
    rendu::Cible lireCible (const juce::String& option, const juce::String& texte)
    {
        const auto moins = u8 ("\xe2\x88\x92");
        int separation = -1;

        for (int i = 0; i + 1 < texte.length() && separation < 0; ++i)
            if (texte[i] == ',' && (texte[i + 1] == '-' || texte[i + 1] == '+' || texte.substring (i + 1).startsWith (moins)))
                separation = i;

        // «−14,» and «−14,,−1» are typing slips, not targets.
        if (texte.endsWith (",") || texte.contains (",,"))
            refuserValeur (option, texte, -70.0, 0.0, "LUFS");

        rendu::Cible cible;
        cible.lufs = lireValeur (option, separation < 0 ? texte : texte.substring (0, separation), -70.0f, 0.0f, "LUFS");

        if (separation >= 0)
            cible.dbtp = lireValeur (option, texte.substring (separation + 1), -20.0f, 0.0f, "dBTP");

        return cible;
    }

    struct Barre
    {
        bool active;
        int dernier = -1;

        void operator() (double fraction)
        {
            const int pourcent = (int) (fraction * 100.0);

            if (! active || pourcent == dernier)
                return;

            dernier = pourcent;
            const int pleins = pourcent / 4;
            std::cerr << "\r[" << std::string ((size_t) pleins, '#') << std::string ((size_t) (25 - pleins), ' ')
                      << "] " << pourcent << " %" << std::flush;

            if (pourcent >= 100)
                std::cerr << "\n";
        }
    };

    // What the command line asks for.
    struct Demande
    {
        ostral::Reglages reglages;
        std::optional<int> bits;                        // 32: floating point
        std::optional<rendu::Tramage::Genre> dither;
        std::optional<int> frequence;                   // of the output, when it is to be converted
        std::optional<ecriture::Conteneur> conteneur;   // of an album's outputs
        bool aide = false, version = false, mesure = false, json = false, autoDemande = false;
        double depuis = -1.0;
        std::optional<double> secondesDemo;   // the demo sound, asked for by --demo
        std::optional<rendu::Cible> cible;
        std::optional<double> tolerance;
        std::optional<juce::String> album;   // the output folder
        std::optional<juce::String> courbe, graphique;   // the loudness over time: a CSV, a PNG (or folders)
        juce::StringArray options;            // those given, by name
        int travaux = (int) std::max (1u, std::thread::hardware_concurrency());
        juce::StringArray fichiers;
    };

    // Where a file's loudness over time goes: the paths given, or with several files NAME.csv
    // and NAME.png in the folders given.
    juce::File destinationTrace (const juce::String& donne, const juce::File& entree, const char* extension,
                                 const juce::File& ici, bool plusieurs)
    {
        const auto lieu = ici.getChildFile (donne);
        return plusieurs ? lieu.getChildFile (entree.getFileNameWithoutExtension() + extension) : lieu;
    }

    // Checked before any work: with several files, the folders exist and no two files would
    // write the same table or picture.
    void verifierTraces (const Demande& d, const juce::File& ici, const juce::StringArray& noms, bool plusieurs)
    {
        for (const auto* trace : { &d.courbe, &d.graphique })
        {
            if (! trace->has_value() || ! plusieurs)
                continue;

            const auto dossier = ici.getChildFile (**trace);
            if (struct stat etat {}; ::stat (enOctets (dossier).c_str(), &etat) != 0 || ! S_ISDIR (etat.st_mode))
                throw ErreurUsage { trf ("%1 attend un dossier existant avec plusieurs fichiers : %2",
                                         { dansLaLangue (trace == &d.courbe ? "--courbe" : "--graphique"), dossier.getFullPathName() }) };

            for (int i = 0; i < noms.size(); ++i)
                for (int j = 0; j < i; ++j)
                    if (ici.getChildFile (noms[i]).getFileNameWithoutExtension() == ici.getChildFile (noms[j]).getFileNameWithoutExtension())
                        throw ErreurUsage { trf ("%1 et %2 donneraient la même courbe dans %3", { noms[j], noms[i], dossier.getFullPathName() }) };
        }
    }

    // Where a render writes: the output given, ENTREE-ostral.wav beside the input, or the demo's.
    juce::File destinationDuRendu (const Demande& d, const juce::File& ici)
    {
        if (d.fichiers.isEmpty())
            return ici.getChildFile ("ostral-demo-sortie.wav");

        const auto source = ici.getChildFile (d.fichiers[0]);
        return d.fichiers.size() > 1 ? ici.getChildFile (d.fichiers[1])
                                     : source.getSiblingFile (source.getFileNameWithoutExtension() + "-ostral.wav");
    }

    // Checked before any work, an album's outputs aside (pistesDeLAlbum): nothing the run writes
    // replaces what it reads, another of its outputs, or anything but a file or a device.
    void verifierDestinations (const Demande& d, const juce::File& ici)
    {
        const bool plusieurs = d.mesure && d.fichiers.size() > 1;
        rendu::Destinations destinations;

        if (d.mesure)
        {
            verifierTraces (d, ici, d.fichiers, plusieurs);
            for (const auto& f : d.fichiers)
                destinations.lire (ici.getChildFile (f));
        }
        else if (! d.fichiers.isEmpty())
        {
            destinations.lire (ici.getChildFile (d.fichiers[0]));
            if (! d.autoDemande || d.fichiers.size() > 1)
                destinations.ecrire (destinationDuRendu (d, ici));
        }
        else
        {
            destinations.ecrire (ici.getChildFile ("ostral-demo-entree.wav"));
            destinations.ecrire (destinationDuRendu (d, ici));
        }

        const std::pair<const std::optional<juce::String>*, const char*> traces[] = { { &d.courbe, ".csv" }, { &d.graphique, ".png" } };
        for (const auto& [trace, extension] : traces)
        {
            if (! trace->has_value())
                continue;
            if (! plusieurs)
                destinations.ecrire (ici.getChildFile (**trace));
            else
                for (const auto& f : d.fichiers)
                    destinations.ecrire (destinationTrace (**trace, ici.getChildFile (f), extension, ici, true));
        }
    }

    void ecrireTraces (const rendu::Bilan& b, const juce::File& entree, const Demande& d, const juce::File& ici, bool plusieurs)
    {
        if (d.courbe.has_value())
        {
            const auto csv = rendu::courbeEnCsv (b.courbe);
            ecriture::ecrireFichier (destinationTrace (*d.courbe, entree, ".csv", ici, plusieurs), csv.data(), csv.size());
        }

        if (d.graphique.has_value())
        {
            const auto png = rendu::enPng (rendu::dessinerCourbe (b, belvane::texte::lisible (entree.getFileName()), d.cible));
            ecriture::ecrireFichier (destinationTrace (*d.graphique, entree, ".png", ici, plusieurs), png.getData(), png.getSize());
        }
    }

    // The loudness report of each file, then of the album they make: 0 when all are read (and
    // meet the target if there is one), 1 when one could not be read, 3 when one misses the target.
    int mesurerFichiers (const juce::StringArray& noms, const juce::File& ici, const Demande& d)
    {
        const bool json = d.json;
        const auto& cible = d.cible;
        const bool plusieurs = noms.size() > 1;

        std::vector<rendu::FichierMesure> fichiers;
        bool illisible = false;

        // A file counted twice would weigh twice in the album.
        for (int i = 0; i < noms.size(); ++i)
            for (int j = 0; j < i; ++j)
                if (rendu::memeFichier (ici.getChildFile (noms[i]), ici.getChildFile (noms[j])))
                    throw ErreurUsage { trf ("%1 est donné deux fois", { ici.getChildFile (noms[i]).getFullPathName() }) };

        for (const auto& nom : noms)
        {
            rendu::FichierMesure f;
            f.fichier = ici.getChildFile (nom);

            try
            {
                const auto fichier = ouvrir (f.fichier);
                f.bilan = rendu::dresserBilan (fichier->source, d.courbe.has_value() || d.graphique.has_value());
                avertir (*fichier);
                ecrireTraces (*f.bilan, f.fichier, d, ici, plusieurs);
            }
            catch (const ErreurFichier& e)
            {
                std::cerr << tr ("ostral-rendu : ") << e.message << "\n";
                f.erreur = e.message;
                illisible = true;
            }

            fichiers.push_back (std::move (f));
        }

        std::optional<rendu::BilanAlbum> album;
        std::vector<const rendu::Bilan*> pistes;
        for (const auto& f : fichiers)
            if (f.bilan.has_value())
                pistes.push_back (&*f.bilan);

        if (fichiers.size() > 1)
            album = rendu::dresserBilanAlbum (pistes);

        if (json)
            std::cout << enJson (rendu::bilanEnJson (fichiers, album, cible)) << "\n";
        else
            std::cout << rendu::bilanEnTexte (fichiers, album, cible);

        bool conformes = true;

        if (cible.has_value())
        {
            for (const auto* p : pistes)
                conformes = conformes && rendu::juger (*cible, p->integree, p->crete).conforme();
            if (album.has_value())
                conformes = conformes && rendu::juger (*cible, album->integree, album->crete).conforme();
        }

        return illisible ? 1 : conformes ? 0 : 3;
    }

    // What the offline Auto decided, and what it heard.
    struct DecisionHorsLigne
    {
        std::optional<ostral::Reglages> reglages;   // none when Auto could not decide
        juce::String message;                       // the line the window would show
        double de = 0.0, a = 0.0;                   // the span heard, seconds
    };

    // The Auto button's run on the file from `debut` (samples) on, as if the user had started
    // playback there and clicked, aiming at `objectif`.
    DecisionHorsLigne auto_ (const rendu::Source& entree, int64_t debutEcoute, const ObjectifAuto& objectif)
    {
        constexpr int tailleBloc = 512;
        const auto processeur = rendu::processeurHorsLigne (entree.frequence, entree.canaux, tailleBloc);

        auto& a = processeur->autoReglage();
        a.calculer = [objectif] (const juce::AudioBuffer<float>& capture, double frequence)
        {
            return calculerAuto (capture, frequence, {}, objectif);
        };
        a.demarrer();

        juce::AudioBuffer<float> bloc (entree.canaux, tailleBloc);
        juce::MidiBuffer midi;
        int64_t fin = debutEcoute;   // the end of what was heard

        for (int64_t debut = debutEcoute; debut < entree.echantillons && a.enEcoute(); debut += tailleBloc)
        {
            const int n = (int) std::min<int64_t> (tailleBloc, entree.echantillons - debut);
            bloc.setSize (entree.canaux, n, false, false, true);
            const int lus = entree.lire (bloc, debut, n);

            if (lus <= 0)
                break;

            bloc.setSize (entree.canaux, lus, true, false, true);
            processeur->processBlock (bloc, midi);
            fin = debut + lus;
        }

        // The file is over: Auto decides on what it heard.
        a.finirEcoute();
        a.avancer();

        while (a.etat() == belvane::autoreglage::Auto::calcul)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
            a.avancer();
        }

        DecisionHorsLigne d;
        d.de = (double) debutEcoute / entree.frequence;
        d.a = std::min (d.de + 6.0, (double) fin / entree.frequence);

        // Its figure is the loudness of what it heard, not of the song.
        const double ecoute = std::round ((d.a - d.de) * 10.0) / 10.0;
        // The window's own line, in its language, as the JSON carries it.
        const belvane::texte::LangueImposee commeLaFenetre (belvane::texte::Langue::francais);
        d.message = a.messageAAfficher().replaceFirstOccurrenceOf (" LUFS", u8 (" LUFS sur les ") + nombre (ecoute, ecoute == std::floor (ecoute) ? 0 : 1)
                                                              + u8 (" s écoutées"), false);

        if (a.etat() == belvane::autoreglage::Auto::applique)
            d.reglages = processeur->lireReglages();
        return d;
    }

    void afficherDecision (const DecisionHorsLigne& d, const juce::String& pourquoi, std::ostream& flux = std::cout)
    {
        flux << d.message << "\n" << trf ("  écouté de %1 à %2", { minutes (d.de), minutes (d.a) }) << pourquoi << "\n";
    }

    // What the render did, for the user.
    void afficherRapport (const juce::String& nomSource, const rendu::Rapport& r, const ostral::Reglages& reglages,
                          const juce::File& destination, const rendu::FormatSortie& format, double frequenceFichier)
    {
        std::cout << trf ("Ostral — rendu de %1", { nomSource }) << "\n"
                  << "  " << juce::String ((int) r.frequence) << " Hz · " << (r.canaux == 1 ? tr ("mono") : tr ("stéréo"))
                  << " · " << nombre ((double) r.echantillons / r.frequence, 2) << " s\n"
                  << trf ("  Réglages : %1", { reglagesEnTexte (reglages) }) << "\n"
                  << trf ("  Latence compensée : %1 échantillons", { juce::String (r.latence) }) << "\n"
                  << trf ("  Crête vraie : entrée %1 dBTP → sortie %2 dBTP", { nombre (r.creteEntree, 2), nombre (r.creteSortie, 2) }) << "\n"
                  << trf ("  Réduction la plus forte : clip %1 dB · limit %2 dB", { nombre (r.clipMax, 2), nombre (r.limitMax, 2) }) << "\n"
                  << trf ("  Crêtes rattrapées avant le plafond : %1 · dont pics fantômes : %2",
                          { juce::String (r.depassements), juce::String (r.picsFantomes) }) << "\n"
                  << trf ("  Sortie écrite dans %1 (%2)", { destination.getFullPathName(), format.enTexte (r.frequence, frequenceFichier) }) << "\n";
    }

    Demande lireDemande (const juce::StringArray& args)
    {
        Demande d;
        const auto ligne = belvane::texte::lireLigne (args, tableOptions);

        d.fichiers = ligne.operandes;

        for (const auto& o : ligne.options)
        {
            // Known by its French name; messages quote the name as typed.
            const juce::String nom = o.option->francais;
            const auto& a = o.nom;
            const auto& valeur = o.valeur;
            d.options.addIfNotAlreadyThere (nom);

            if (const auto* champ = champNomme (nom))
                champ->poser (d.reglages, champ->continu != nullptr ? lireValeur (a, valeur, champ->parametre) : 1.0f);
            else if (nom == "--24bits")     d.bits = 24;
            else if (nom == "--bits")       d.bits = lireBits (valeur);
            else if (nom == "--dither")     d.dither = lireDither (valeur);
            else if (nom == "--frequence")  d.frequence = lireEntier (a, valeur, (int) rendu::frequenceMin, (int) rendu::frequenceMax, "Hz");
            else if (nom == "--conteneur")  d.conteneur = lireConteneur (a, valeur);
            else if (nom == "--mesure")     d.mesure = true;
            else if (nom == "--auto")       d.autoDemande = true;
            else if (nom == "--depuis")     d.depuis = lireValeur (a, valeur, 0.0f, 86400.0f, "s");
            else if (nom == "--demo")       d.secondesDemo = lireValeur (a, valeur, 1.0f, 600.0f, "s");
            else if (nom == "--json")       d.json = true;
            else if (nom == "--cible")      d.cible = lireCible (a, valeur);
            else if (nom == "--tolerance")  d.tolerance = lireValeur (a, valeur, 0.0f, 10.0f, "LU");
            else if (nom == "--album")      d.album = valeur;
            else if (nom == "--courbe")     d.courbe = valeur;
            else if (nom == "--graphique")  d.graphique = valeur;
            else if (nom == "--travaux")    d.travaux = lireEntier (a, valeur, 1, 64);
            else if (nom == "--aide")       d.aide = true;
            else if (nom == "--version")    d.version = true;
        }

        return d;
    }

    // A render aimed at the target's loudness over the whole file (or album), not a measure nor
    // Auto's decision alone.
    bool visee (const Demande& d)
    {
        return d.cible.has_value() && ! d.mesure && (! d.autoDemande || d.fichiers.size() > 1 || d.album.has_value());
    }

    // Options that go only with others, checked before any work.
    void verifierDemande (const Demande& d, const juce::File& ici)
    {
        if (d.fichiers.size() > 2 && ! d.mesure && ! d.album.has_value())
            throw ErreurUsage { tr ("trop de fichiers") };
        if (d.json && d.autoDemande && d.fichiers.size() < 2 && ! d.album.has_value())
            throw ErreurUsage { tr ("--json va avec --mesure ou un rendu ; --auto sans SORTIE ne rend rien") };
        if (d.secondesDemo.has_value() && ! d.fichiers.isEmpty())
            throw ErreurUsage { tr ("--demo rend le son de démonstration : pas de fichier avec lui") };
        if (! d.secondesDemo.has_value() && d.fichiers.isEmpty() && ! d.mesure && ! d.album.has_value() && ! d.autoDemande)
            throw ErreurUsage { tr ("rien à rendre : donne un fichier ENTREE, ou --demo SECONDES pour le son de démonstration") };
        if (d.mesure && d.fichiers.isEmpty())
            throw ErreurUsage { tr ("--mesure attend au moins un fichier") };
        if (d.mesure)
            for (const auto& o : d.options)
                if (o != "--mesure" && o != "--cible" && o != "--tolerance" && o != "--json" && o != "--courbe" && o != "--graphique")
                    throw ErreurUsage { trf ("%1 ne va pas avec --mesure, qui mesure sans rendre", { dansLaLangue (o) }) };
        if (d.album.has_value() && d.album->isEmpty())
            throw ErreurUsage { tr ("--album attend un dossier de sortie, pas un nom vide") };
        for (const auto* trace : { &d.courbe, &d.graphique })
        {
            const auto option = dansLaLangue (trace == &d.courbe ? "--courbe" : "--graphique");

            if (trace->has_value() && (*trace)->isEmpty())
                throw ErreurUsage { trf ("%1 attend un fichier (ou un dossier, avec plusieurs fichiers)", { option }) };
            if (trace->has_value() && (d.album.has_value() || (d.autoDemande && d.fichiers.size() < 2)))
                throw ErreurUsage { trf ("%1 va avec --mesure ou le rendu d'un fichier", { option }) };
            if (trace->has_value() && ! d.mesure && d.fichiers.size() > 1
                && ecriture::EcritureAudio::versPeripherique (ici.getChildFile (d.fichiers[1])))
                throw ErreurUsage { trf ("%1 lit le fichier écrit : pas avec une sortie vers un périphérique", { option }) };
        }
        if (d.conteneur.has_value() && ! d.album.has_value())
            throw ErreurUsage { tr ("--conteneur va avec --album ; un rendu prend le conteneur du nom de sa sortie (.wav, .flac, .aif)") };
        if (d.album.has_value() && d.fichiers.isEmpty())
            throw ErreurUsage { tr ("--album attend un dossier de sortie puis les fichiers du disque") };
        if (d.autoDemande && d.fichiers.isEmpty())
            throw ErreurUsage { tr ("--auto attend un fichier") };
        if (d.depuis >= 0.0 && (! d.autoDemande || d.album.has_value()))
            throw ErreurUsage { tr ("--depuis va avec --auto, pour un seul fichier") };
        if (d.tolerance.has_value() && ! d.cible.has_value())
            throw ErreurUsage { tr ("--tolerance va avec --cible") };
        if (d.options.contains ("--travaux") && ! d.album.has_value())
            throw ErreurUsage { trf ("%1 va avec --album, qui rend plusieurs morceaux à la fois", { dansLaLangue ("--travaux") }) };

        // Auto sets every knob itself; without SORTIE nothing is rendered, in no format.
        if (d.autoDemande)
            for (const auto& c : ostral::champs)
                if (d.options.contains (juce::String ("--") + c.parametre.id))
                    throw ErreurUsage { trf ("%1 ne va pas avec --auto, qui choisit lui-même les réglages",
                                             { dansLaLangue (juce::String ("--") + c.parametre.id) }) };
        if (d.autoDemande && d.fichiers.size() < 2 && ! d.album.has_value())
            for (const char* o : { "--frequence", "--bits", "--24bits", "--dither" })
                if (d.options.contains (o))
                    throw ErreurUsage { trf ("%1 va avec un rendu : --auto sans SORTIE ne rend rien", { dansLaLangue (o) }) };
        if (d.tolerance.has_value() && d.autoDemande && ! visee (d))
            throw ErreurUsage { tr ("--tolerance va avec --mesure --cible ou un rendu avec --cible") };

        // A render to a target searches the Input itself, and takes its ceiling from the target.
        if (visee (d))
            for (const auto* p : { &ostral::parametres::entree, &ostral::parametres::plafond })
                if (d.options.contains (juce::String ("--") + p->id))
                    throw ErreurUsage { trf ("%1 ne va pas avec --cible, qui cherche lui-même l'%2 et prend son plafond de la cible (−14,−1)",
                                             { dansLaLangue (juce::String ("--") + p->id), ostral::parametres::entree.nom }) };

        if (const auto& p = ostral::parametres::plafond;
            (d.autoDemande || visee (d)) && d.cible.has_value() && d.cible->dbtp.has_value() && *d.cible->dbtp < p.minimum)
            throw ErreurUsage { trf ("pour un rendu, le plafond de --cible va de %1 à %2 %3, comme %4",
                                     { nombre (p.minimum, 0), nombre (p.maximum, 0), p.unite, p.nom }) };
    }

    // The container, depth and dither of an output, checked as soon as its name is known.
    rendu::FormatSortie formatPour (const Demande& d, const juce::File& destination)
    {
        using ecriture::Conteneur;
        const auto conteneur = ecriture::EcritureAudio::conteneurPour (destination);

        if (! conteneur.has_value())
            throw ErreurUsage { trf ("extension de sortie inconnue : « %1 » (.wav, .flac, .aif ou .aiff)", { cite (destination.getFileExtension()) }) };

        rendu::FormatSortie f;
        f.conteneur = *conteneur;
        f.bits = d.bits.value_or (*conteneur == Conteneur::wav ? 32 : 24);

        if (f.bits == 32 && *conteneur != Conteneur::wav)
            throw ErreurUsage { trf ("%1 : 16 ou 24 bits, pas de flottants", { ecriture::EcritureAudio::nom (*conteneur) }) };
        if (d.dither.has_value() && ! f.entier())
            throw ErreurUsage { tr ("--dither va avec une sortie en entiers : --bits 16 ou 24") };

        f.dither = d.dither.value_or (rendu::Tramage::Genre::tpdf);
        f.frequence = d.frequence.value_or (0);
        return f;
    }

    // The shaped dither's filter is made for 44.1 kHz and close at 48: refused elsewhere, once
    // the input's rate is known and before any work.
    void verifierFrequence (const rendu::FormatSortie& f, double frequence)
    {
        if (f.entier() && f.dither == rendu::Tramage::Genre::forme && frequence != 44100.0 && frequence != 48000.0)
            throw ErreurUsage { trf ("--dither forme est fait pour 44 100 et 48 000 Hz, pas pour %1 : tpdf ou aucun", { rendu::hertz (frequence) }) };
    }

    ObjectifAuto objectif (const Demande& d)
    {
        ObjectifAuto o;

        if (d.cible.has_value())
        {
            o.lufs = d.cible->lufs;
            o.plafond = d.cible->dbtp.value_or (o.plafond);
        }

        return o;
    }

    // What is rendered, and where to: a file, or the demo sound written beside its output.
    // Filled in place: the demo's source reads the buffer held here.
    struct Entree
    {
        juce::AudioBuffer<float> demo;
        std::unique_ptr<rendu::Fichier> fichier;
        rendu::Source source;
        juce::File chemin, destination;   // chemin: the input's file (the demo's, written beside)
        juce::String nom;
        rendu::FormatSortie format;
        double frequenceFichier = 0.0;    // the input's own rate, before any conversion
    };

    void preparerEntree (const Demande& d, const juce::File& ici, Entree& e)
    {
        if (d.fichiers.isEmpty())
        {
            constexpr double frequenceDemo = 48000.0;
            e.demo = rendu::sonDeDemo (frequenceDemo, *d.secondesDemo);
            e.source = rendu::depuisTampon (e.demo, frequenceDemo);
            e.frequenceFichier = frequenceDemo;
            const auto demo = ici.getChildFile ("ostral-demo-entree.wav");
            e.destination = destinationDuRendu (d, ici);
            e.format = formatPour (d, e.destination);
            if (e.format.frequence > 0.0 && e.format.frequence != frequenceDemo)
                e.source = rendu::convertir (e.source, e.format.frequence);
            verifierFrequence (e.format, e.source.frequence);
            ecriture::EcritureAudio ecriture (demo, frequenceDemo, e.demo.getNumChannels(), 32);
            ecriture.ecrire (e.demo, 0, e.demo.getNumSamples());
            ecriture.terminer();
            e.chemin = demo;
            e.nom = trf ("son de démonstration, écrit dans %1", { demo.getFullPathName() });
            return;
        }

        const auto source = ici.getChildFile (d.fichiers[0]);
        e.destination = destinationDuRendu (d, ici);
        e.format = formatPour (d, e.destination);
        e.fichier = ouvrir (source, e.format.frequence);
        e.source = e.fichier->source;
        e.frequenceFichier = e.fichier->lecture->frequence();
        e.format.etiquettes = e.fichier->etiquettes;
        e.chemin = source;
        verifierFrequence (e.format, e.source.frequence);
        e.nom = source.getFullPathName();
    }

    // The render itself, then what the reading found and the report.
    // The target a render is judged on: the loudness asked, its ceiling, and the tolerance of the
    // search (0,1 LU) unless the user gives another.
    rendu::Cible cibleDuRendu (const Demande& d)
    {
        auto c = *d.cible;
        c.tolerance = d.tolerance.value_or (rendu::RechercheCible {}.tolerance);
        return c;
    }

    // The settings a render to a target starts from: those given (or Auto's), at its ceiling.
    ostral::Reglages reglagesVises (const Demande& d)
    {
        auto r = d.reglages;
        r.plafond = (float) d.cible->dbtp.value_or (ostral::parametres::plafond.defaut);
        return r;
    }

    // The verdict of a render to a target and what its search did, as JSON.
    juce::var cibleEnJson (const Demande& d, const rendu::Visee& v, const rendu::Verdict& verdict, bool album)
    {
        // The same document whatever the user's language.
        const belvane::texte::LangueImposee memeDocument (belvane::texte::Langue::francais);
        auto cible = rendu::cibleEnJson (cibleDuRendu (d), verdict);
        auto recherche = rendu::viseeEnJson (v);
        recherche.getDynamicObject()->setProperty ("message", rendu::viseeEnTexte (v, d.cible->lufs, reglagesVises (d).plafond, album));
        cible.getDynamicObject()->setProperty ("recherche", recherche);
        return cible;
    }

    // The render itself, then what the reading found and the report; 3 when a target is missed.
    int rendreVers (const Entree& e, const Demande& d, bool avertirApres, const juce::File& ici)
    {
        const double frequence = e.source.frequence;
        Barre barre { ! d.json && isatty (STDERR_FILENO) == 1 && (double) e.source.echantillons / frequence > 20.0 };
        auto reglages = d.reglages;
        rendu::Piste p;   // the render as one track, as the album's JSON gives each
        p.entree = e.chemin;
        p.sortie = e.destination;
        std::optional<rendu::Visee> visee;

        if (::visee (d))
        {
            auto v = rendu::rendreVise (e.source, reglagesVises (d), d.cible->lufs, e.destination, e.format, std::ref (barre));
            reglages = v.visee.reglages;
            p.rapport = v.rapport;
            p.sonieSortie = v.sonie;
            visee = v.visee;
        }
        else
        {
            rendu::SortieMesuree sortie (e.destination, e.format, reglages.plafond);
            const auto rapport = rendu::rendre (e.source, reglages, sortie, std::ref (barre));
            sortie.terminer();
            p.sonieSortie = sortie.sonie();
            p.rapport = rendu::ecrit (rapport, p.sonieSortie);
        }

        if (e.fichier != nullptr && avertirApres)
            avertir (*e.fichier, e.format.conteneur);

        const auto& r = *p.rapport;
        std::optional<rendu::Verdict> verdict;
        if (visee.has_value())
            verdict = rendu::juger (cibleDuRendu (d), p.sonieSortie.integree, r.creteSortie);

        if (d.json)
        {
            auto o = rendu::pisteEnJson (p);
            o.getDynamicObject()->setProperty ("reglages", rendu::reglagesEnJson (reglages));

            if (visee.has_value())
            {
                const auto cible = cibleEnJson (d, *visee, *verdict, false);
                o.getDynamicObject()->setProperty ("cible", cible);
            }

            std::cout << enJson (o) << "\n";
        }
        else
        {
            afficherRapport (e.nom, r, reglages, e.destination, e.format, e.frequenceFichier);
            if (visee.has_value())
                std::cout << "  " << rendu::viseeEnTexte (*visee, d.cible->lufs, reglagesVises (d).plafond, false) << "\n";
            std::cout << rendu::sonieEcriteEnTexte (p.sonieSortie, r.creteSortie);
            if (verdict.has_value())
                std::cout << rendu::verdictEnTexte (cibleDuRendu (d), *verdict);
        }

        // The curve is the written file's, read back as --mesure reads it.
        if (d.courbe.has_value() || d.graphique.has_value())
            ecrireTraces (rendu::dresserBilan (ouvrir (e.destination)->source, true), e.destination, d, ici, false);

        return verdict.has_value() && ! verdict->conforme() ? 3 : 0;
    }

    // The tracks of an album render, checked before anything starts: the folder is there and
    // writable, no input is given twice, no output would overwrite an input or another output.
    std::vector<rendu::Piste> pistesDeLAlbum (const Demande& d, const rendu::FormatSortie& format, const juce::File& ici,
                                              juce::File& dossier)
    {
        dossier = ici.getChildFile (*d.album);

        struct stat etat {};
        if (::stat (enOctets (dossier).c_str(), &etat) != 0)
            throw ErreurFichier { trf ("le dossier de sortie n'existe pas : %1", { dossier.getFullPathName() }) };
        if (! S_ISDIR (etat.st_mode))
            throw ErreurFichier { trf ("%1 n'est pas un dossier : --album attend le dossier où écrire", { dossier.getFullPathName() }) };
        if (::access (enOctets (dossier).c_str(), W_OK | X_OK) != 0)
            throw ErreurFichier { trf ("impossible d'écrire dans %1 : %2", { dossier.getFullPathName(), ecriture::raisonSysteme (errno) }) };

        std::vector<rendu::Piste> pistes;

        for (const auto& nom : d.fichiers)
        {
            rendu::Piste p;
            p.entree = ici.getChildFile (nom);
            p.sortie = dossier.getChildFile (p.entree.getFileNameWithoutExtension() + "-ostral"
                                             + ecriture::EcritureAudio::extension (format.conteneur));
            p.frequenceDemandee = format.frequence;

            for (const auto& autre : pistes)
            {
                if (rendu::memeFichier (autre.entree, p.entree))
                    throw ErreurUsage { trf ("%1 est donné deux fois", { p.entree.getFullPathName() }) };
                if (autre.sortie == p.sortie)
                    throw ErreurUsage { trf ("%1 et %2 donneraient la même sortie %3",
                                             { autre.entree.getFileName(), p.entree.getFileName(), p.sortie.getFullPathName() }) };
            }

            pistes.push_back (std::move (p));
        }

        rendu::Destinations destinations;
        for (const auto& p : pistes)
            destinations.lire (p.entree);
        for (const auto& p : pistes)
            destinations.ecrire (p.sortie);

        for (auto& p : pistes)
        {
            rendu::verifier (p);

            if (! p.lisible)
                std::cerr << tr ("ostral-rendu : ") << p.erreur << "\n";
        }

        return pistes;
    }

    // What an album render that Auto (or the target) could not set says with --json: every track
    // unrendered, and why, under `cle`.
    int albumSansDecision (std::vector<rendu::Piste>& pistes, const Demande& d, juce::DynamicObject::Ptr rapportAuto,
                           const juce::String& pourquoi, const char* cle = "auto", int code = 1)
    {
        std::cerr << tr ("ostral-rendu : ") << pourquoi << "\n";

        if (d.json)
        {
            for (auto& p : pistes)
                if (p.erreur.isEmpty())
                    p.erreur = pourquoi;

            auto racine = rendu::albumEnJson (pistes, d.reglages);
            rapportAuto->setProperty ("erreur", pourquoi);
            racine.getDynamicObject()->setProperty (cle, rapportAuto.get());
            std::cout << enJson (racine) << "\n";
        }

        return code;
    }

    // Auto's decision for the whole record, on the loudest part of its loudest track: the
    // settings, or nothing when it could not decide (then the answer is given).
    std::optional<int> deciderPourLAlbum (std::vector<rendu::Piste>& pistes, Demande& d, juce::DynamicObject::Ptr rapportAuto)
    {
        const int i = rendu::pisteLaPlusForte (pistes);

        if (i < 0)
            return albumSansDecision (pistes, d, rapportAuto, tr ("Auto : aucun morceau n'a un volume mesurable : rien n'est rendu"));

        const auto& piste = pistes[(size_t) i];
        std::unique_ptr<rendu::Fichier> fichier;

        try
        {
            fichier = rendu::ouvrirEntree (piste);
        }
        catch (const ErreurFichier& e)
        {
            return albumSansDecision (pistes, d, rapportAuto, e.message);
        }

        const auto& source = fichier->source;
        const auto decision = auto_ (source, rendu::partieLaPlusForte (source), objectif (d));
        const auto pourquoi = trf (" de %1, la partie la plus forte du morceau le plus fort", { piste.entree.getFileName() });

        // With --json, standard output holds the document alone.
        afficherDecision (decision, pourquoi, d.json ? std::cerr : std::cout);
        rapportAuto->setProperty ("message", decision.message);
        rapportAuto->setProperty ("piste", piste.entree.getFullPathName());
        rapportAuto->setProperty ("ecoute_debut_s", decision.de);
        rapportAuto->setProperty ("ecoute_fin_s", decision.a);

        if (! decision.reglages.has_value())
            return albumSansDecision (pistes, d, rapportAuto, "Auto : " + decision.message);

        d.reglages = *decision.reglages;
        return std::nullopt;
    }

    // An album render's report, as text or JSON, with Auto's decision and the target's verdict
    // when there are.
    void afficherAlbum (const std::vector<rendu::Piste>& pistes, const Demande& d, const ostral::Reglages& reglages,
                        const rendu::FormatSortie& format, const juce::File& dossier, juce::DynamicObject::Ptr rapportAuto,
                        const std::optional<rendu::Visee>& v, const std::optional<rendu::Verdict>& verdict)
    {
        if (d.json)
        {
            auto racine = rendu::albumEnJson (pistes, reglages);
            if (d.autoDemande)
                racine.getDynamicObject()->setProperty ("auto", rapportAuto.get());
            if (v.has_value())
                racine.getDynamicObject()->setProperty ("cible", cibleEnJson (d, *v, *verdict, true));
            std::cout << enJson (racine) << "\n";
            return;
        }

        std::cout << rendu::albumEnTexte (pistes, reglages, format, dossier);
        if (v.has_value())
            std::cout << "  " << rendu::viseeEnTexte (*v, d.cible->lufs, reglagesVises (d).plafond, true) << "\n"
                      << rendu::verdictEnTexte (cibleDuRendu (d), *verdict);
    }

    // Every track with the same settings, or with one Auto decision made where the record is
    // loudest; the report; 1 when a track has no output.
    int rendreAlbum (Demande& d, const juce::File& ici)
    {
        juce::File dossier = ici.getChildFile (*d.album);

        // The outputs are «NOM-ostral.wav», or the container asked.
        const auto conteneur = d.conteneur.value_or (ecriture::Conteneur::wav);
        const auto format = formatPour (d, dossier.getChildFile (juce::String ("album") + ecriture::EcritureAudio::extension (conteneur)));
        auto pistes = pistesDeLAlbum (d, format, ici, dossier);

        for (const auto& p : pistes)
            if (p.lisible)
                verifierFrequence (format, p.frequence);
        juce::DynamicObject::Ptr rapportAuto = new juce::DynamicObject();

        if (d.autoDemande || visee (d))
            rendu::mesurerEntrees (pistes, d.travaux, visee (d));

        if (d.autoDemande)
            if (const auto fin = deciderPourLAlbum (pistes, d, rapportAuto))
                return *fin;

        double secondes = 0.0;
        for (const auto& p : pistes)
            if (p.lisible)
                secondes += (double) p.echantillons / p.frequence;

        Barre barre { ! d.json && isatty (STDERR_FILENO) == 1 && secondes > 20.0 };
        auto reglages = d.reglages;
        std::optional<rendu::Visee> v;

        if (visee (d))
        {
            try
            {
                v = rendu::rendreAlbumVise (pistes, reglagesVises (d), d.cible->lufs, format, d.travaux, std::ref (barre));
            }
            catch (const rendu::CibleSansSonie& e)
            {
                return albumSansDecision (pistes, d, new juce::DynamicObject(), e.message, "cible", 3);
            }

            reglages = v->reglages;
        }
        else
        {
            rendu::rendreAlbum (pistes, rendu::Passe { d.reglages }, format, d.travaux, std::ref (barre));
        }

        bool manque = false;
        double crete = -HUGE_VAL;

        for (const auto& p : pistes)
        {
            std::cerr << p.avertissements;
            manque = manque || ! p.rapport.has_value();
            if (p.rapport.has_value())
                crete = std::max (crete, p.rapport->creteSortie);
        }

        std::optional<rendu::Verdict> verdict;
        if (v.has_value())
            verdict = rendu::juger (cibleDuRendu (d), rendu::sonieDeLAlbum (pistes), crete);

        afficherAlbum (pistes, d, reglages, format, dossier, rapportAuto, v, verdict);
        return manque ? 1 : verdict.has_value() && ! verdict->conforme() ? 3 : 0;
    }

    int executer (const juce::StringArray& args)
    {
        // Nothing asked: what can be asked.
        if (args.isEmpty())
        {
            std::cerr << usage();
            return 2;
        }

        auto d = lireDemande (args);

        if (d.aide || d.version)
        {
            std::cout << (d.aide ? usage() : juce::String ("ostral-rendu " OSTRAL_VERSION "\n"));
            return 0;
        }

        const auto ici = dossierCourant();
        verifierDemande (d, ici);
        if (! d.album.has_value())
            verifierDestinations (d, ici);

        std::optional<rendu::PolicesEnAvance> polices;
        if (d.graphique.has_value())
            polices.emplace();

        if (d.mesure)
        {
            if (d.cible.has_value() && d.tolerance.has_value())
                d.cible->tolerance = *d.tolerance;
            return mesurerFichiers (d.fichiers, ici, d);
        }

        if (d.album.has_value())
            return rendreAlbum (d, ici);

        Entree e;
        preparerEntree (d, ici, e);

        if (d.autoDemande)
        {
            // A file has no one to play its loud part before the click: the loudest six seconds
            // stand for it, unless the user says where to listen.
            const auto& source = e.source;

            if (d.depuis >= 0.0 && d.depuis * source.frequence >= (double) source.echantillons)
                throw ErreurUsage { trf ("--depuis %1 s : le fichier ne dure que %2",
                                         { nombre (d.depuis, 1), minutes ((double) source.echantillons / source.frequence) }) };

            const auto decision = d.depuis >= 0.0
                ? auto_ (source, std::min (source.echantillons, (int64_t) std::llround (d.depuis * source.frequence)), objectif (d))
                : auto_ (source, rendu::partieLaPlusForte (source), objectif (d));
            afficherDecision (decision, d.depuis >= 0.0 ? juce::String() : tr (", la partie la plus forte"),
                              d.json ? std::cerr : std::cout);

            if (e.fichier != nullptr)
                avertir (*e.fichier, d.fichiers.size() > 1 ? std::optional (e.format.conteneur) : std::nullopt);

            if (! decision.reglages.has_value())
                return 1;

            if (d.fichiers.size() < 2)
                return 0;

            d.reglages = *decision.reglages;
        }

        return rendreVers (e, d, ! d.autoDemande, ici);
    }
}

int main (int argc, char** argv)
{
    // File names go out as the bytes they came in.
    const belvane::texte::FluxEnOctets sortie (std::cout), erreurs (std::cerr);
    belvane::texte::choisirLangue();
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (belvane::texte::depuisOctets (argv[i]));

    try
    {
        return executer (args);
    }
    catch (const ErreurUsage& e)
    {
        // One line: the whole usage would bury the error.
        std::cerr << trf ("ostral-rendu : %1 (ostral-rendu --aide pour l'usage)", { e.message }) << "\n";
        return 2;
    }
    catch (const ecriture::ErreurEcriture& e)
    {
        std::cerr << tr ("ostral-rendu : ") << e.message << "\n";
        return 1;
    }
    catch (const ErreurFichier& e)
    {
        std::cerr << tr ("ostral-rendu : ") << e.message << "\n";
        return 1;
    }
    catch (const rendu::CibleSansSonie& e)
    {
        // A target out of reach, as the search says it of a loud one.
        std::cerr << tr ("ostral-rendu : ") << e.message << "\n";
        return 3;
    }
    catch (const std::exception& e)
    {
        // A library's failure (memory, libsoxr): said, and the run ends as a failed one.
        std::cerr << tr ("ostral-rendu : ") << juce::String::fromUTF8 (e.what()) << "\n";
        return 1;
    }
}
