#include "ModeRendu.h"

#include "AffichageAlbum.h"
#include "AffichageBilan.h"
#include "AffichageCible.h"
#include "AutoHorsLigne.h"
#include "Barre.h"
#include "Chemins.h"
#include "Conversion.h"
#include "Rendu.h"

#include "belvane/texte/Langue.h"
#include "belvane/texte/Nombres.h"
#include "belvane/texte/Octets.h"

#include <cmath>
#include <iostream>
#include <unistd.h>

namespace commande
{

namespace
{
    using belvane::texte::enJson;
    using belvane::texte::minutes;
    using belvane::texte::nombre;
    using belvane::texte::tr;
    using belvane::texte::trf;
    using rendu::reglagesEnTexte;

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
        e.fichier = rendu::ouvrir (source, e.format.frequence);
        e.source = e.fichier->source;
        e.frequenceFichier = e.fichier->lecture->frequence();
        e.format.etiquettes = e.fichier->etiquettes;
        e.chemin = source;
        verifierFrequence (e.format, e.source.frequence);
        e.nom = source.getFullPathName();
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

        if (commande::visee (d))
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
            ecrireTraces (rendu::dresserBilan (rendu::ouvrir (e.destination)->source, true), e.destination, d, ici, false);

        return verdict.has_value() && ! verdict->conforme() ? 3 : 0;
    }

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

int rendreUnFichier (Demande& d, const juce::File& ici)
{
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
            ? decider (source, std::min (source.echantillons, (int64_t) std::llround (d.depuis * source.frequence)), objectif (d))
            : decider (source, rendu::partieLaPlusForte (source), objectif (d));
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

} // namespace commande
