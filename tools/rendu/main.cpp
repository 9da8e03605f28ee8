#include "Chemins.h"
#include "Demande.h"
#include "Echec.h"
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

    // Whether the command asks for JSON, read before the rest: a command that cannot be read
    // still answers a script in JSON.
    bool demandeJson (const juce::StringArray& args)
    {
        for (const auto& a : args)
        {
            if (a == "--")
                return false;
            if (a == "--json")
                return true;
        }
        return false;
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

        if (d.aide)
        {
            std::cout << usage();
            return 0;
        }
        if (d.version)
        {
            std::cout << (d.json ? juce::String ("{\"version\": \"" OSTRAL_VERSION "\"}\n") : juce::String ("ostral-rendu " OSTRAL_VERSION "\n"));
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
    const bool json = demandeJson (args);
    try
    {
        return executer (args);
    }
    catch (const ErreurUsage& e)
    {
        // One line: the whole usage would bury the error.
        return echouer (trf ("ostral-rendu : %1 (ostral-rendu --aide pour l'usage)", { e.message }), e.message, 2, json);
    }
    catch (const ecriture::ErreurEcriture& e)
    {
        return echouer (tr ("ostral-rendu : ") + e.message, e.message, 1, json);
    }
    catch (const rendu::ErreurFichier& e)
    {
        return echouer (tr ("ostral-rendu : ") + e.message, e.message, 1, json);
    }
    catch (const rendu::CibleSansSonie& e)
    {
        // A target out of reach, as the search says it of a loud one.
        return echouer (tr ("ostral-rendu : ") + e.message, e.message, 3, json);
    }
    catch (const std::exception& e)
    {
        // A library's failure (memory, chiefly): said, and the run ends as a failed one.
        const auto message = juce::String::fromUTF8 (e.what());
        return echouer (tr ("ostral-rendu : ") + message, message, 1, json);
    }
}
