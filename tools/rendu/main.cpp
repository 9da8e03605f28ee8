#include "Rendu.h"

#include "belvane/autoreglage/Mesure.h"
#include "belvane/texte/Nombres.h"
#include "PluginProcessor.h"

#include <chrono>
#include <thread>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

// ostral-rendu: the plug-in's processor, offline, on an audio file.
namespace
{
    const char* const usage =
        "usage : ostral-rendu [réglages] [--24bits] [ENTREE [SORTIE]]\n"
        "        ostral-rendu --mesure FICHIER [--json]\n"
        "        ostral-rendu --auto ENTREE [SORTIE]\n"
        "  réglages : --entree DB (0 à 24)  --plafond DBTP (−6 à 0)  --caractere % (0 à 100)\n"
        "             --douceur % (0 à 100)  --delta\n"
        "  ENTREE : fichier WAV, AIFF ou FLAC, mono ou stéréo ; sans ENTREE, un son de démonstration\n"
        "           (--demo SECONDES pour en choisir la durée, 8 s par défaut)\n"
        "  SORTIE : WAV 32 bits flottants (24 bits avec --24bits) ; par défaut ENTREE-ostral.wav\n"
        "  --mesure : sonie intégrée du fichier (BS.1770, portes à −70 LUFS et −10 LU)\n"
        "  --auto : ce que ferait le bouton Auto, à l'écoute des six secondes les plus fortes\n"
        "           du fichier (--depuis SECONDES : à partir de ce point) ;\n"
        "           avec SORTIE, rend le fichier avec les réglages choisis\n";

    struct ErreurUsage { juce::String message; };
    struct ErreurFichier { juce::String message; };

    using belvane::texte::nombre;
    using belvane::texte::u8;

    float lireValeur (const juce::String& option, const juce::String& texte, float min, float max, const char* unite)
    {
        const auto t = texte.trim().replaceCharacter (',', '.').replace (u8 ("\xe2\x88\x92"), "-");
        const bool lisible = t.isNotEmpty() && t.containsOnly ("+-0123456789.") && t.getDoubleValue() == t.getDoubleValue()
                            && (t.retainCharacters ("0123456789").isNotEmpty());
        const float v = t.getFloatValue();

        if (! lisible || v < min || v > max)
            throw ErreurUsage { "valeur invalide pour " + option + u8 (" : « ") + texte + u8 (" » (")
                                + nombre (min, 0) + u8 (" à ") + nombre (max, 0) + " " + unite + ")" };
        return v;
    }

    bool memeFichier (const juce::File& a, const juce::File& b)
    {
        if (a == b || a.getLinkedTarget() == b.getLinkedTarget())
            return true;

        struct stat sa {}, sb {};
        return stat (a.getFullPathName().toRawUTF8(), &sa) == 0 && stat (b.getFullPathName().toRawUTF8(), &sb) == 0
               && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }

    // The rates a file may have: the engine's latency is known from 44.1 to 192 kHz, and below
    // 44.1 kHz it oversamples ×8 as there, down to telephone audio; a header outside says
    // nothing a render could trust.
    constexpr double frequenceMin = 8000.0, frequenceMax = 192000.0;

    std::unique_ptr<juce::AudioFormatReader> ouvrir (const juce::File& f)
    {
        if (! f.exists())
            throw ErreurFichier { "fichier introuvable : " + f.getFullPathName() };
        if (f.isDirectory())
            throw ErreurFichier { f.getFullPathName() + " est un dossier, pas un fichier audio" };

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> lecteur (formats.createReaderFor (f));

        if (lecteur == nullptr)
            throw ErreurFichier { "impossible de lire " + f.getFullPathName()
                                  + u8 (" : fichier illisible ou format non pris en charge (WAV, AIFF, FLAC)") };

        if (lecteur->numChannels < 1 || lecteur->numChannels > 2)
            throw ErreurFichier { u8 ("Ostral traite du mono ou de la stéréo : ") + f.getFileName() + " a "
                                  + juce::String (lecteur->numChannels) + " canaux" };

        if (! (lecteur->sampleRate >= frequenceMin && lecteur->sampleRate <= frequenceMax))
            throw ErreurFichier { f.getFileName() + " annonce " + nombre (lecteur->sampleRate, 0)
                                  + u8 (" Hz : Ostral traite les fichiers de 8000 à 192000 Hz") };

        return lecteur;
    }

    // The file as a source read piece by piece: nothing but the piece in hand is in memory.
    rendu::Source sourceDe (juce::AudioFormatReader& lecteur, const juce::File& f)
    {
        rendu::Source s;
        s.frequence = lecteur.sampleRate;
        s.canaux = (int) lecteur.numChannels;
        s.echantillons = lecteur.lengthInSamples;
        s.lire = [&lecteur, f] (juce::AudioBuffer<float>& bloc, int64_t debut, int n)
        {
            if (! lecteur.read (&bloc, 0, n, debut, true, true))
                throw ErreurFichier { "lecture interrompue de " + f.getFullPathName() };
        };
        return s;
    }

    // A WAV file written piece by piece beside its destination, then renamed: a failure leaves
    // no half-written file.
    class EcritureWav
    {
    public:
        EcritureWav (const juce::File& destination_, double frequence, int canaux, int bits)
            : destination (destination_),
              temporaire (destination.getSiblingFile ("." + destination.getFileName() + ".partiel-"
                                                      + juce::String::toHexString (juce::Random::getSystemRandom().nextInt())))
        {
            auto flux = std::make_unique<juce::FileOutputStream> (temporaire);

            if (! flux->openedOk())
                throw ErreurFichier { u8 ("impossible d'écrire dans ") + destination.getParentDirectory().getFullPathName() };

            juce::WavAudioFormat wav;
            ecrivain.reset (wav.createWriterFor (flux.get(), frequence, (unsigned) canaux, bits, {}, 0));

            if (ecrivain == nullptr)
            {
                flux.reset();
                temporaire.deleteFile();
                throw ErreurFichier { u8 ("format de sortie impossible à cette fréquence") };
            }

            flux.release();   // the writer owns it now
        }

        ~EcritureWav()
        {
            if (ecrivain != nullptr)
            {
                ecrivain.reset();
                temporaire.deleteFile();
            }
        }

        void ecrire (const juce::AudioBuffer<float>& bloc, int premier, int n)
        {
            if (! ecrivain->writeFromAudioSampleBuffer (bloc, premier, n))
                throw ErreurFichier { u8 ("écriture interrompue de ") + destination.getFullPathName() };
        }

        void terminer()
        {
            const bool ecrit = ecrivain->flush();
            ecrivain.reset();

            if (! ecrit)
            {
                temporaire.deleteFile();
                throw ErreurFichier { u8 ("écriture interrompue de ") + destination.getFullPathName() };
            }

            if (! temporaire.moveFileTo (destination))
            {
                temporaire.deleteFile();
                throw ErreurFichier { u8 ("impossible de créer ") + destination.getFullPathName() };
            }
        }

    private:
        juce::File destination, temporaire;
        std::unique_ptr<juce::AudioFormatWriter> ecrivain;
    };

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

    juce::String reglagesEnTexte (const ostral::Reglages& r)
    {
        const auto point = u8 (" \xc2\xb7 ");
        return "Input " + juce::String (r.entree > 0 ? "+" : "") + nombre (r.entree, 1) + " dB" + point
               + "Ceiling " + nombre (r.plafond, 1) + " dBTP" + point
               + "Clip / Limit " + nombre (r.caractere, 0) + " %" + point
               + "Soft " + nombre (r.douceur, 0) + " %" + point
               + "Delta " + (r.delta ? "on" : "off");
    }

    int mesurerFichier (const juce::File& f, bool json)
    {
        const auto lecteur = ouvrir (f);
        const auto m = rendu::mesurer (sourceDe (*lecteur, f));

        if (json)
        {
            auto objet = std::make_unique<juce::DynamicObject>();
            objet->setProperty ("fichier", f.getFullPathName());
            objet->setProperty ("valide", m.valide);
            objet->setProperty ("lufs", m.valide ? juce::var (m.integree) : juce::var());
            std::cout << juce::JSON::toString (juce::var (objet.release()), true) << "\n";
        }
        else if (m.valide)
        {
            std::cout << u8 ("Sonie intégrée de ") << f.getFileName() << " : " << nombre (m.integree, 1) << " LUFS\n";
        }
        else
        {
            std::cout << u8 ("Sonie intégrée de ") << f.getFileName()
                      << u8 (" : non mesurable (silence, moins de 0,4 s ou sous −70 LUFS)\n");
        }

        return 0;
    }

    // Auto as the plug-in runs it: the processor's own tap listens to the file block by block,
    // the controller computes on its worker; returns the settings it applied, if it did.
    // A time in the file as the report writes it: «1:12,5».
    juce::String minutes (double secondes)
    {
        const double dixiemes = std::round (secondes * 10.0);
        const int m = (int) (dixiemes / 600.0);
        const double s = (dixiemes - 600.0 * m) / 10.0;
        return juce::String (m) + ":" + (s < 10.0 ? "0" : "") + nombre (s, 1);
    }

    // The Auto button's run on the file from `debut` (samples) on, as if the user had started
    // playback there and clicked; the line that says what was heard follows its message.
    std::optional<ostral::Reglages> auto_ (const rendu::Source& entree, int64_t debutEcoute, const juce::String& pourquoi)
    {
        constexpr int tailleBloc = 512;
        OstralProcessor processeur;
        const auto disposition = entree.canaux == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        processeur.setChannelLayoutOfBus (true, 0, disposition);
        processeur.setChannelLayoutOfBus (false, 0, disposition);
        processeur.prepareToPlay (entree.frequence, tailleBloc);

        auto& a = processeur.autoReglage();
        a.demarrer();

        juce::AudioBuffer<float> bloc (entree.canaux, tailleBloc);
        juce::MidiBuffer midi;

        for (int64_t debut = debutEcoute; debut < entree.echantillons && a.enEcoute(); debut += tailleBloc)
        {
            const int n = (int) std::min<int64_t> (tailleBloc, entree.echantillons - debut);
            bloc.setSize (entree.canaux, n, false, false, true);
            entree.lire (bloc, debut, n);
            processeur.processBlock (bloc, midi);
        }

        // The file is over: Auto decides on what it heard.
        a.finirEcoute();
        a.avancer();

        while (a.etat() == belvane::autoreglage::Auto::calcul)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
            a.avancer();
        }

        const double de = (double) debutEcoute / entree.frequence;
        const double a6 = std::min (de + 6.0, (double) entree.echantillons / entree.frequence);
        std::cout << a.messageAAfficher() << "\n"
                  << u8 ("  écouté de ") << minutes (de) << u8 (" à ") << minutes (a6) << pourquoi << "\n";

        if (a.etat() != belvane::autoreglage::Auto::applique)
            return std::nullopt;

        return processeur.lireReglages();
    }

    // What the render did, for the user.
    void afficherRapport (const juce::String& nomSource, const rendu::Rapport& r, double secondes,
                          const ostral::Reglages& reglages, const juce::File& destination, int bits)
    {
        const auto point = u8 (" \xc2\xb7 ");
        std::cout << u8 ("Ostral \xe2\x80\x94 rendu de ") << nomSource << "\n"
                  << "  " << juce::String ((int) r.frequence) << " Hz" << point << (r.canaux == 1 ? "mono" : u8 ("stéréo"))
                  << point << nombre (secondes, 2) << " s\n"
                  << u8 ("  Réglages : ") << reglagesEnTexte (reglages) << "\n"
                  << u8 ("  Latence compensée : ") << r.latence << u8 (" échantillons\n")
                  << u8 ("  Crête vraie : entrée ") << nombre (r.creteEntree, 2) << u8 (" dBTP \xe2\x86\x92 sortie ")
                  << nombre (r.creteSortie, 2) << " dBTP\n"
                  << u8 ("  Réduction la plus forte : clip ") << nombre (r.clipMax, 2) << " dB" << point
                  << "limit " << nombre (r.limitMax, 2) << " dB\n"
                  << u8 ("  Dépassements du plafond : ") << r.depassements << point
                  << u8 ("pics fantômes attrapés : ") << r.picsFantomes << "\n"
                  << u8 ("  Sortie écrite dans ") << destination.getFullPathName()
                  << (bits == 24 ? " (WAV 24 bits)" : " (WAV 32 bits flottants)") << "\n";
    }

    // What the command line asks for.
    struct Demande
    {
        ostral::Reglages reglages;
        int bits = 32;
        bool aide = false, mesure = false, json = false, autoDemande = false;
        double depuis = -1.0;
        double secondesDemo = 8.0;
        juce::StringArray fichiers;
    };

    Demande lireDemande (const juce::StringArray& args)
    {
        Demande d;

        for (int i = 0; i < args.size(); ++i)
        {
            const auto& a = args[i];
            auto valeur = [&] () -> juce::String
            {
                if (i + 1 >= args.size())
                    throw ErreurUsage { a + " attend une valeur" };
                return args[++i];
            };

            if (a == "--entree")          d.reglages.entree = lireValeur (a, valeur(), 0.0f, 24.0f, "dB");
            else if (a == "--plafond")    d.reglages.plafond = lireValeur (a, valeur(), -6.0f, 0.0f, "dBTP");
            else if (a == "--caractere")  d.reglages.caractere = lireValeur (a, valeur(), 0.0f, 100.0f, "%");
            else if (a == "--douceur")    d.reglages.douceur = lireValeur (a, valeur(), 0.0f, 100.0f, "%");
            else if (a == "--delta")      d.reglages.delta = true;
            else if (a == "--24bits")     d.bits = 24;
            else if (a == "--mesure")     d.mesure = true;
            else if (a == "--auto")       d.autoDemande = true;
            else if (a == "--depuis")     d.depuis = lireValeur (a, valeur(), 0.0f, 86400.0f, "s");
            else if (a == "--demo")       d.secondesDemo = lireValeur (a, valeur(), 1.0f, 600.0f, "s");
            else if (a == "--json")       d.json = true;
            else if (a == "-h" || a == "--aide" || a == "--help") { d.aide = true; return d; }
            else if (a.startsWith ("-") && a.length() > 1)
                throw ErreurUsage { "option inconnue : " + a };
            else
                d.fichiers.add (a);
        }

        return d;
    }

    int executer (const juce::StringArray& args)
    {
        auto [reglages, bits, aide, mesure, json, autoDemande, depuis, secondesDemo, fichiers] = lireDemande (args);

        if (aide)
        {
            std::cout << usage;
            return 0;
        }

        if (fichiers.size() > 2)
            throw ErreurUsage { "trop de fichiers" };

        const auto ici = juce::File::getCurrentWorkingDirectory();

        if (json && ! mesure)
            throw ErreurUsage { "--json va avec --mesure" };

        if (mesure)
        {
            if (fichiers.size() != 1)
                throw ErreurUsage { "--mesure attend un fichier" };

            return mesurerFichier (ici.getChildFile (fichiers[0]), json);
        }
        juce::AudioBuffer<float> demo;
        std::unique_ptr<juce::AudioFormatReader> lecteur;
        rendu::Source entree;
        juce::File source, destination;
        juce::String nomSource;

        if (autoDemande && fichiers.isEmpty())
            throw ErreurUsage { "--auto attend un fichier" };

        if (depuis >= 0.0 && ! autoDemande)
            throw ErreurUsage { "--depuis va avec --auto" };

        if (fichiers.isEmpty())
        {
            constexpr double frequenceDemo = 48000.0;
            demo = rendu::sonDeDemo (frequenceDemo, secondesDemo);
            entree = rendu::depuisTampon (demo, frequenceDemo);
            source = ici.getChildFile ("ostral-demo-entree.wav");
            destination = ici.getChildFile ("ostral-demo-sortie.wav");
            EcritureWav ecriture (source, frequenceDemo, demo.getNumChannels(), 32);
            ecriture.ecrire (demo, 0, demo.getNumSamples());
            ecriture.terminer();
            nomSource = u8 ("son de démonstration, écrit dans ") + source.getFullPathName();
        }
        else
        {
            source = ici.getChildFile (fichiers[0]);
            destination = fichiers.size() > 1 ? ici.getChildFile (fichiers[1])
                                              : source.getSiblingFile (source.getFileNameWithoutExtension() + "-ostral.wav");

            if (memeFichier (source, destination))
                throw ErreurUsage { u8 ("la sortie écraserait l'entrée : ") + destination.getFullPathName() };

            lecteur = ouvrir (source);
            entree = sourceDe (*lecteur, source);
            nomSource = source.getFullPathName();
        }

        if (autoDemande)
        {
            // A file has no one to play its loud part before the click: the loudest six seconds
            // stand for it, unless the user says where to listen.
            const auto choisis = depuis >= 0.0
                ? auto_ (entree, std::min (entree.echantillons, (int64_t) std::llround (depuis * entree.frequence)), {})
                : auto_ (entree, rendu::partieLaPlusForte (entree), ", la partie la plus forte");

            if (! choisis.has_value())
                return 1;

            if (fichiers.size() < 2)
                return 0;

            reglages = *choisis;
        }

        const double frequence = entree.frequence;
        const double secondes = (double) entree.echantillons / frequence;
        Barre barre { isatty (STDERR_FILENO) == 1 && secondes > 20.0 };
        EcritureWav ecriture (destination, frequence, std::clamp (entree.canaux, 1, 2), bits);
        const auto r = rendu::rendre (entree, reglages,
                                      [&ecriture] (const juce::AudioBuffer<float>& bloc, int premier, int n)
                                      { ecriture.ecrire (bloc, premier, n); },
                                      std::ref (barre));
        ecriture.terminer();

        afficherRapport (nomSource, r, secondes, reglages, destination, bits);
        return 0;
    }
}

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        return executer (args);
    }
    catch (const ErreurUsage& e)
    {
        // One line: the whole usage would bury the error.
        std::cerr << "ostral-rendu : " << e.message << u8 (" (ostral-rendu --aide pour l'usage)\n");
        return 2;
    }
    catch (const ErreurFichier& e)
    {
        std::cerr << "ostral-rendu : " << e.message << "\n";
        return 1;
    }
}
