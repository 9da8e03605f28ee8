#include "ModeRendu.h"

#include "AffichageAlbum.h"
#include "AffichageBilan.h"
#include "AffichageCible.h"
#include "AutoHorsLigne.h"
#include "Barre.h"
#include "Chemins.h"
#include "Conversion.h"
#include "Echec.h"
#include "EcritureAudio.h"
#include "MesureDesCodecs.h"
#include "PlafondSurExtraits.h"
#include "Rendu.h"

#include "belvane/autoreglage/Ecrasement.h"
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
            e.format = formatPour (d, e.destination).pourEntree (32, true);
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
        e.format = e.format.pourEntree (e.fichier->lecture->bits(), e.fichier->lecture->flottant());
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
                  << "  " << rendu::hertz (frequenceFichier) << " · " << (r.canaux == 1 ? tr ("mono") : tr ("stéréo"))
                  << " · " << nombre ((double) r.echantillons / r.frequence, 2) << " s\n"
                  << trf ("  Réglages : %1", { reglagesEnTexte (reglages) }) << "\n"
                  << trf ("  Latence compensée : %1 échantillons", { juce::String (r.latence) }) << "\n"
                  << trf ("  Crête vraie : entrée %1 dBTP → sortie %2 dBTP",
                          { belvane::texte::signeSiNonNul (r.creteEntree, 2), rendu::creteFaceA (r.creteSortie, reglages.plafond) }) << "\n"
                  << trf ("  Réduction la plus forte : clip %1 dB · limit %2 dB", { nombre (r.clipMax, 2), nombre (r.limitMax, 2) }) << "\n"
                  << trf ("  Crêtes rattrapées avant le plafond : %1 · dont pics fantômes : %2",
                          { juce::String (r.depassements), juce::String (r.picsFantomes) }) << "\n"
                  << trf ("  Sortie écrite dans %1 (%2)", { destination.getFullPathName(), format.enTexte (r.frequence, frequenceFichier) }) << "\n";
    }

    // One render of the whole file into `destination`, the engine's ceiling at `plafond`: to the
    // target (its search) when there is one.
    struct UnRendu
    {
        rendu::Piste p;   // the render as one track, as the album's JSON gives each
        ostral::Reglages reglages;
        std::optional<rendu::Visee> visee;
    };

    UnRendu rendreUneFois (const Entree& e, const Demande& d, float plafond, const juce::File& destination, Barre& barre)
    {
        UnRendu u;
        u.reglages = d.reglages;
        u.reglages.plafond = plafond;
        u.p.entree = e.chemin;
        u.p.sortie = e.destination;
        u.p.frequenceFichier = e.frequenceFichier;
        u.p.ecrit = e.format;

        if (commande::visee (d))
        {
            auto v = rendu::rendreVise (e.source, u.reglages, d.cible->lufs, destination, e.format, std::ref (barre));
            u.reglages = v.visee.reglages;
            u.p.rapport = v.rapport;
            u.p.sonieSortie = v.sonie;
            u.visee = v.visee;
        }
        else
        {
            rendu::SortieMesuree sortie (destination, e.format, plafond);
            const auto rapport = rendu::rendre (e.source, u.reglages, sortie, std::ref (barre));
            sortie.terminer();
            u.p.sonieSortie = sortie.sonie();
            u.p.rapport = rendu::ecrit (rapport, u.p.sonieSortie);
        }

        return u;
    }

    // With --codec: the file as the listeners' codecs play it, held under the ceiling.
    struct Codecs
    {
        std::vector<rendu::MesureCodec> mesures;   // the decodes of the file written
        double plafond = 0.0;                      // what every decode must stay under, dBTP
        float plafondMoteur = 0.0f;                // the engine's ceiling the file was rendered at
        int rendus = 0;
        bool sauf = false;
        double coutSonie = 0.0, coutEcrasement = 0.0;   // against the first render, LU and dB
        juce::String pourquoi;                     // why it could not be made safe
    };

    constexpr int rendusMax = 4;
    constexpr double marge = 0.1;   // dB under what the last decode asked

    // One render held for the codecs' check: beside the output, under a name the next run sweeps
    // if this one dies.
    struct Essai
    {
        UnRendu rendu;
        juce::File fichier;
        std::vector<rendu::MesureCodec> mesures;
        double exces = 0.0;
        float plafond = 0.0f;
    };

    void jeter (const juce::File& f)
    {
        ::unlink (belvane::texte::enOctets (f).c_str());
    }

    Essai rendreA (float plafond, const Entree& e, const Demande& d, Barre& barre, Codecs& c)
    {
        const auto fichier = e.destination.getSiblingFile (ecriture::EcritureAudio::nomCache (e.destination));
        ++c.rendus;
        return Essai { rendreUneFois (e, d, plafond, fichier, barre), fichier, {}, 0.0, plafond };
    }

    double ecrasementDe (const Essai& x)
    {
        const auto& r = *x.rendu.p.rapport;
        return belvane::autoreglage::ecrasement (r.picEntree, (double) x.rendu.reglages.plafond, r.ecrasement);
    }

    // Where a tenth of the input, rendered as `premier` was and decoded, stays under.
    float plafondDesExtraits (const Essai& premier, const Entree& e, const Demande& d, const Codecs& c, float plancher)
    {
        rendu::Extraits extraits;
        extraits.lire (e.source);
        const auto gain = premier.rendu.visee.has_value() ? premier.rendu.visee->issue.retenu.gain : 0.0;
        return rendu::plafondSurExtraits (extraits, e.source.frequence, premier.rendu.reglages, rendu::abaissementPourGain (gain),
                                          e.format.bits, ! e.format.entier(), *d.codecs, d.travaux, c.plafond, plancher, marge);
    }

    // The checked render that went over least is kept, the other thrown away.
    void garderLeMoinsHaut (std::optional<Essai>& garde, Essai& essai)
    {
        if (! garde || essai.exces < garde->exces)
        {
            if (garde)
                jeter (garde->fichier);
            garde = std::move (essai);
        }
        else
        {
            jeter (essai.fichier);
        }
    }

    // Lower by what went over, down to the Ceiling's bottom; never more than Auto's 8 dB under
    // the ceiling asked, nor more than the renders allowed: else nothing, and why.
    std::optional<float> plafondSuivant (float plafond, double exces, Codecs& c)
    {
        const auto& p = ostral::parametres::plafond;
        float suivant = plafond - (float) (std::max (exces, 0.0) + marge);
        if (suivant < p.minimum && plafond > p.minimum)
            suivant = p.minimum;

        if (suivant < p.minimum)
            c.pourquoi = trf ("le plafond du moteur ne descend pas sous %1 dBTP", { nombre (p.minimum, 0) });
        else if (c.plafond - suivant > belvane::autoreglage::ecrasementMax)
            c.pourquoi = trf ("il faudrait écraser plus de %1 dB", { nombre (belvane::autoreglage::ecrasementMax, 0) });
        else if (c.rendus == rendusMax)
            c.pourquoi = trf ("%1 rendus n'y suffisent pas", { juce::String (rendusMax) });
        else
            return suivant;
        return std::nullopt;
    }

    // The decodes are not monotonic in the level: each render is checked whole, the ceiling
    // lowered by what the worst decode went over (and a little more) until none does, within
    // Auto's 8 dB of crush and 4 renders; the render kept is the one checked that went over
    // least, put in place of the output. The first render, at the ceiling asked, is what the
    // cost is counted against; the first one checked is where a tenth of the input, rendered
    // and decoded, stays under (the checks cost far more than the renders).
    UnRendu rendreSousLesCodecs (const Entree& e, const Demande& d, Barre& barre, Codecs& c)
    {
        c.plafond = commande::visee (d) ? reglagesVises (d).plafond : d.reglages.plafond;
        const float plancher = (float) std::max ((double) ostral::parametres::plafond.minimum,
                                                 c.plafond - belvane::autoreglage::ecrasementMax);

        auto essai = rendreA ((float) c.plafond, e, d, barre, c);
        const double sonie0 = essai.rendu.p.sonieSortie.integree.integree, ecrasement0 = ecrasementDe (essai);
        std::optional<Essai> garde;

        try
        {
            float plafond = plafondDesExtraits (essai, e, d, c, plancher);
            if (plafond < essai.plafond)
            {
                jeter (essai.fichier);
                essai = rendreA (plafond, e, d, barre, c);
            }

            for (;;)
            {
                essai.mesures = rendu::mesurerCodecs (essai.fichier, *d.codecs, d.travaux);
                essai.exces = rendu::pireCodec (essai.mesures, c.plafond).exces;
                garderLeMoinsHaut (garde, essai);
                if (garde->exces <= 0.0)
                    break;

                const auto suivant = plafondSuivant (plafond, garde->exces, c);
                if (! suivant)
                    break;
                plafond = *suivant;
                essai = rendreA (plafond, e, d, barre, c);
            }
        }
        catch (...)
        {
            jeter (essai.fichier);
            if (garde)
                jeter (garde->fichier);
            throw;
        }

        ecriture::placerFichier (garde->fichier, e.destination);
        c.mesures = std::move (garde->mesures);
        c.plafondMoteur = garde->plafond;
        c.sauf = garde->exces <= 0.0;
        c.coutSonie = sonie0 - garde->rendu.p.sonieSortie.integree.integree;
        c.coutEcrasement = ecrasementDe (*garde) - ecrasement0;
        return std::move (garde->rendu);
    }

    // What --codec did, for the user: the ceiling it took, what it cost, every decode.
    juce::String codecsEnTexte (const Codecs& c, bool vise)
    {
        juce::String t;
        if (c.sauf)
            t << "  " << trf ("Codecs : plafond du moteur à %1 dBTP (%2) pour que chaque décodé reste sous %3 dBTP",
                              { belvane::texte::signe (c.plafondMoteur, 1), belvane::texte::trn ("%1 rendu", "%1 rendus", c.rendus),
                                belvane::texte::signe (c.plafond, 1) });
        else
            t << "  " << trf ("Codecs : aucun rendu ne garde chaque décodé sous %1 dBTP (%2) : le plus proche est écrit, au plafond du moteur %3 dBTP",
                              { belvane::texte::signe (c.plafond, 1), c.pourquoi, belvane::texte::signe (c.plafondMoteur, 1) });
        t << (vise ? trf (" ; coût : %1 dB écrasés en plus", { nombre (c.coutEcrasement, 1) })
                   : trf (" ; coût : %1 LU de sonie, %2 dB écrasés en plus", { nombre (c.coutSonie, 1), nombre (c.coutEcrasement, 1) }))
          << "\n" << rendu::codecsEnTexte (c.mesures, c.plafond);
        return t;
    }

    juce::var codecsEnJson (const Codecs& c)
    {
        auto o = std::make_unique<juce::DynamicObject>();
        o->setProperty ("plafond_dbtp", c.plafond);
        o->setProperty ("plafond_moteur_dbtp", (double) c.plafondMoteur);
        o->setProperty ("rendus", c.rendus);
        o->setProperty ("sauf", c.sauf);
        o->setProperty ("cout_lu", c.coutSonie);
        o->setProperty ("cout_ecrasement_db", c.coutEcrasement);
        o->setProperty ("mesures", rendu::codecsEnJson (c.mesures, c.plafond));
        if (! c.sauf)
            o->setProperty ("raison", belvane::texte::pourProgrammes (c.pourquoi));
        return o.release();
    }

    // The render itself, then what the reading found and the report; 3 when a target is missed or
    // a codec's decode could not be kept under the ceiling.
    int rendreVers (const Entree& e, const Demande& d, bool avertirApres, const juce::File& ici, const DecisionHorsLigne* decision)
    {
        const double frequence = e.source.frequence;
        Barre barre { ! d.json && isatty (STDERR_FILENO) == 1 && (double) e.source.echantillons / frequence > 20.0 };
        std::optional<Codecs> codecs;
        UnRendu u;

        if (d.codecs.has_value())
            u = rendreSousLesCodecs (e, d, barre, codecs.emplace());
        else
            u = rendreUneFois (e, d, commande::visee (d) ? reglagesVises (d).plafond : d.reglages.plafond, e.destination, barre);

        const auto& p = u.p;
        const auto& reglages = u.reglages;
        const auto& visee = u.visee;

        if (e.fichier != nullptr && avertirApres)
            avertir (*e.fichier, e.format.conteneur);

        const auto& r = *p.rapport;
        std::optional<rendu::Verdict> verdict;
        if (visee.has_value())
            verdict = rendu::juger (cibleDuRendu (d), p.sonieSortie.integree, r.creteSortie,
                                    codecs.has_value() ? codecs->mesures : std::vector<rendu::MesureCodec>());

        // The curve is the written file's, read back as --mesure reads it; written before the
        // report, which is then the last word (with --json, the only document).
        if (d.courbe.has_value() || d.graphique.has_value())
            ecrireTraces (rendu::dresserBilan (rendu::ouvrir (e.destination)->source, true), e.destination, d, ici, false, r.reductions);

        if (d.json)
        {
            auto o = rendu::pisteEnJson (p);
            o.getDynamicObject()->setProperty ("reglages", rendu::reglagesEnJson (reglages));
            if (decision != nullptr)
                o.getDynamicObject()->setProperty ("auto", decisionEnJson (*decision));

            if (visee.has_value())
            {
                const auto cible = cibleEnJson (d, *visee, *verdict, false);
                o.getDynamicObject()->setProperty ("cible", cible);
            }
            if (codecs.has_value())
                o.getDynamicObject()->setProperty ("codecs", codecsEnJson (*codecs));

            std::cout << enJson (o) << "\n";
        }
        else
        {
            afficherRapport (e.nom, r, reglages, e.destination, e.format, e.frequenceFichier);
            if (visee.has_value())
                std::cout << "  " << rendu::viseeEnTexte (*visee, d.cible->lufs, reglagesVises (d).plafond, false) << "\n";
            if (codecs.has_value())
                std::cout << codecsEnTexte (*codecs, visee.has_value());
            std::cout << rendu::sonieEcriteEnTexte (p.sonieSortie, r.creteSortie);
            if (verdict.has_value())
                std::cout << rendu::verdictEnTexte (cibleDuRendu (d), *verdict);
        }

        const bool manque = (verdict.has_value() && ! verdict->conforme()) || (codecs.has_value() && ! codecs->sauf);
        return manque ? 3 : 0;
    }

}

// The verdict of a render to a target and what its search did, as JSON.
juce::var cibleEnJson (const Demande& d, const rendu::Visee& v, const rendu::Verdict& verdict, bool album)
{
    auto cible = rendu::cibleEnJson (cibleDuRendu (d), verdict);
    auto recherche = rendu::viseeEnJson (v);
    recherche.getDynamicObject()->setProperty ("message", belvane::texte::pourProgrammes (
                                                   rendu::viseeEnTexte (v, d.cible->lufs, reglagesVises (d).plafond, album)));
    cible.getDynamicObject()->setProperty ("recherche", recherche);
    return cible;
}

int rendreUnFichier (Demande& d, const juce::File& ici)
{
    Entree e;
    preparerEntree (d, ici, e);
    std::optional<DecisionHorsLigne> decision;

    if (d.autoDemande)
    {
        // A file has no one to play its loud part before the click: the loudest six seconds
        // stand for it, unless the user says where to listen.
        const auto& source = e.source;

        if (d.depuis >= 0.0 && d.depuis * source.frequence >= (double) source.echantillons)
            throw ErreurUsage { trf ("--depuis %1 s : le fichier ne dure que %2",
                                     { nombre (d.depuis, 1), minutes ((double) source.echantillons / source.frequence) }) };

        decision = d.depuis >= 0.0
            ? decider (source, std::min (source.echantillons, (int64_t) std::llround (d.depuis * source.frequence)), objectif (d))
            : decider (source, rendu::partieLaPlusForte (source), objectif (d));
        afficherDecision (*decision, d.depuis >= 0.0 ? juce::String() : tr (", la partie la plus forte"),
                          d.json ? std::cerr : std::cout);

        if (e.fichier != nullptr)
            avertir (*e.fichier, d.fichiers.size() > 1 ? std::optional (e.format.conteneur) : std::nullopt);

        if (! decision->reglages.has_value())
        {
            auto o = std::make_unique<juce::DynamicObject>();
            o->setProperty ("auto", decisionEnJson (*decision));
            return echouer ({}, "Auto : " + decision->message, 1, d.json && d.fichiers.size() > 1, o.release());
        }

        if (d.fichiers.size() < 2)
            return 0;

        d.reglages = *decision->reglages;
    }

    return rendreVers (e, d, ! d.autoDemande, ici, decision.has_value() ? &*decision : nullptr);
}

} // namespace commande
