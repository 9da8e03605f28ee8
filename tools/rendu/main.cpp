#include "Chemins.h"
#include "Demande.h"
#include "EcritureAudio.h"
#include "Fichier.h"
#include "Graphique.h"
#include "ModeAlbum.h"
#include "ModeMesure.h"
#include "ModeRendu.h"
#include "RenduCible.h"

#include "belvane/texte/Langue.h"
#include "belvane/texte/Octets.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <optional>

// ostral-rendu: the plug-in's processor, offline, on an audio file.
namespace
{
    using namespace commande;
    using belvane::texte::tr;
    using belvane::texte::trf;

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
        if (d.mode() != Mode::album)
            verifierDestinations (d, ici);

        std::optional<rendu::PolicesEnAvance> polices;
        if (d.graphique.has_value())
            polices.emplace();

        switch (d.mode())
        {
            case Mode::mesure:
                if (d.cible.has_value() && d.tolerance.has_value())
                    d.cible->tolerance = *d.tolerance;
                return mesurer (d, ici);
            case Mode::album:
                return rendreAlbum (d, ici);
            case Mode::rendu:
            case Mode::decision:
            case Mode::demo:
                break;
        }

        return rendreUnFichier (d, ici);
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

    // Every failure is one of these, each with its status; nothing else escapes.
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
    catch (const rendu::ErreurFichier& e)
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
        // A library's failure (memory, chiefly): said, and the run ends as a failed one.
        std::cerr << tr ("ostral-rendu : ") << juce::String::fromUTF8 (e.what()) << "\n";
        return 1;
    }
}
