#include "ModeAlbum.h"

#include "AffichageAlbum.h"
#include "AffichageBilan.h"
#include "AffichageCible.h"
#include "Album.h"
#include "AutoHorsLigne.h"
#include "Barre.h"
#include "Destinations.h"
#include "ModeRendu.h"
#include "RaisonSysteme.h"
#include "RenduCible.h"

#include "belvane/texte/Langue.h"
#include "belvane/texte/Octets.h"

#include <cerrno>
#include <cmath>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace commande
{

namespace
{
    using belvane::texte::enJson;
    using belvane::texte::enOctets;
    using belvane::texte::tr;
    using belvane::texte::trf;

    // The tracks of an album render, checked before anything starts: the folder is there and
    // writable, no input is given twice, no output would overwrite an input or another output.
    std::vector<rendu::Piste> pistesDeLAlbum (const Demande& d, const rendu::FormatSortie& format, const juce::File& ici,
                                              juce::File& dossier)
    {
        dossier = ici.getChildFile (*d.album);

        struct stat etat {};
        if (::stat (enOctets (dossier).c_str(), &etat) != 0)
            throw rendu::ErreurFichier { trf ("le dossier de sortie n'existe pas : %1", { dossier.getFullPathName() }) };
        if (! S_ISDIR (etat.st_mode))
            throw rendu::ErreurFichier { trf ("%1 n'est pas un dossier : --album attend le dossier où écrire", { dossier.getFullPathName() }) };
        if (::access (enOctets (dossier).c_str(), W_OK | X_OK) != 0)
            throw rendu::ErreurFichier { trf ("impossible d'écrire dans %1 : %2", { dossier.getFullPathName(), ecriture::raisonSysteme (errno) }) };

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
        catch (const rendu::ErreurFichier& e)
        {
            return albumSansDecision (pistes, d, rapportAuto, e.message);
        }

        const auto& source = fichier->source;
        const auto decision = decider (source, rendu::partieLaPlusForte (source), objectif (d));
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


}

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

} // namespace commande
