/*
 * Renders a whole record into one folder with shared settings. The tracks are listed and checked
 * first, then measured when Auto or a target needs it; Auto may then replace the settings held in
 * the request. One pass renders the tracks, either plainly or with the gain found for the target,
 * and with --codec a second pass retries those whose decodes go over. The vector of tracks carries
 * everything from step to step: paths, errors, reports. Verdict, curves, report and exit code come
 * last, because they read the reports the retries may have replaced.
 */
#include "ModeAlbum.h"

#include "AffichageAlbum.h"
#include "AffichageBilan.h"
#include "AffichageCible.h"
#include "Album.h"
#include "AutoHorsLigne.h"
#include "Chemins.h"
#include "Echec.h"
#include "MesureDesCodecs.h"
#include "Barre.h"
#include "Destinations.h"
#include "ModeRendu.h"
#include "RaisonSysteme.h"
#include "RenduCible.h"

#include "belvane/texte/Langue.h"
#include "ostral/Parametres.h"
#include "belvane/texte/Octets.h"

#include <algorithm>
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

    // With --codec, for one track: what its decodes measure and what it took.
    struct CodecsPiste
    {
        std::vector<rendu::MesureCodec> mesures;
        float plafondMoteur = 0.0f;
        // Counts the album's own render, so it starts at one; retries that are thrown away count
        // too.
        int rendus = 1;
        // Stays false for a track with no output, whose `mesures` is then empty; the exit code
        // tells the two cases apart by that.
        bool sauf = false;
    };

    // Each track as the listeners' codecs play it, held under the ceiling as a single render is:
    // a track whose decode goes over is rendered again alone, the same gain, the engine's
    // ceiling lowered by what went over (at most four renders, the Ceiling's −6 dBTP at the
    // lowest), each retry held hidden and put in place only when it goes over less.
    std::vector<CodecsPiste> tenirSousLesCodecs (std::vector<rendu::Piste>& pistes, const rendu::Passe& passe,
                                                 const rendu::FormatSortie& format, const Demande& d, double plafond)
    {
        constexpr int rendusMax = 4;
        const auto& p = ostral::parametres::plafond;
        std::vector<CodecsPiste> resultats (pistes.size());

        for (size_t i = 0; i < pistes.size(); ++i)
        {
            auto& piste = pistes[i];
            auto& r = resultats[i];
            // Set before the skip below, so that a track without a report still shows the ceiling
            // it was meant for.
            r.plafondMoteur = passe.reglages.plafond;
            if (! piste.rapport.has_value())
                continue;

            r.mesures = rendu::mesurerCodecs (piste.sortie, *d.codecs, d.travaux);
            double exces = rendu::pireCodec (r.mesures, plafond).exces;
            float plafondEssai = r.plafondMoteur;

            // The first render is already counted, so at most three retries follow. `exces` is
            // that of the render in place, not of the last try.
            for (; exces > 0.0 && r.rendus < rendusMax; ++r.rendus)
            {
                // Each try goes down from the last one tried, kept or not. From -1.0 with 0.4 dB
                // over, the next ceiling is -1.5; if that one is refused, `exces` is still 0.4 and
                // the next is -2.0. The extra 0.1 dB leaves a little room, and the clamp holds the
                // Ceiling's bottom.
                plafondEssai = std::max ((float) p.minimum, plafondEssai - (float) (exces + 0.1));
                // A copy goes into the retry, so the track keeps its report and its output if the
                // retry comes to nothing.
                std::vector<rendu::Piste> seule { piste };
                auto essai = passe;
                essai.reglages.plafond = plafondEssai;
                essai.enAttente = true;
                rendu::rendreAlbum (seule, essai, format, 1);
                auto& nouvelle = seule.front();
                // Without a held file there is nothing to decode: the render already in place
                // stays, and this try is not counted.
                if (nouvelle.enAttente == nullptr)
                    break;

                const auto mesures = rendu::mesurerCodecs (nouvelle.enAttente->fichierCache(), *d.codecs, d.travaux);
                const double excesEssai = rendu::pireCodec (mesures, plafond).exces;
                // A lower ceiling doesn't ensure a lower decode, so a try has to prove strictly
                // better before it replaces the output. Otherwise the held file is not placed.
                if (excesEssai < exces)
                {
                    nouvelle.enAttente->placer();
                    nouvelle.enAttente.reset();
                    // The new report comes along with the new file, since the peak, the verdict
                    // and the curves are read from it later.
                    piste = nouvelle;
                    r.mesures = mesures;
                    r.plafondMoteur = plafondEssai;
                    exces = excesEssai;
                }

                if (plafondEssai <= p.minimum)
                {
                    // The break skips the loop's own increment, so this try is counted here.
                    // Another one would use the same ceiling again.
                    ++r.rendus;
                    break;
                }
            }

            r.sauf = exces <= 0.0;
        }

        return resultats;
    }

    void afficherCodecs (const std::vector<rendu::Piste>& pistes, const std::vector<CodecsPiste>& codecs, double plafond)
    {
        std::cout << "  " << trf ("Codecs, chaque décodé sous %1 dBTP :", { belvane::texte::signe (plafond, 1) }) << "\n";
        for (size_t i = 0; i < pistes.size(); ++i)
        {
            const auto& c = codecs[i];
            const auto pire = rendu::pireCodec (c.mesures, plafond);
            // No measure means no decode to speak of, as for a track that has no output.
            if (pire.mesure == nullptr)
                continue;
            // Both sentences draw on this one list by number, so its order is part of the
            // translations: the second one uses %2 before %1.
            const std::initializer_list<juce::String> valeurs { belvane::texte::signe (c.plafondMoteur, 1),
                                                                belvane::texte::trn ("%1 rendu", "%1 rendus", c.rendus),
                                                                pire.mesure->codec.enTexte(), belvane::texte::signe (pire.mesure->crete, 2) };
            std::cout << "    " << trf ("%1 : %2", { pistes[i].sortie.getFileName(),
                                                     c.sauf ? trf ("plafond du moteur %1 dBTP (%2), le plus haut décodé %3 à %4 dBTP", valeurs)
                                                            : trf ("aucun rendu ne tient (%2, plafond du moteur %1 dBTP) : %3 à %4 dBTP", valeurs) })
                      << "\n";
        }
    }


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
        // Creating a file in a folder takes the right to enter it as well as the right to write.
        if (::access (enOctets (dossier).c_str(), W_OK | X_OK) != 0)
            throw rendu::ErreurFichier { trf ("impossible d'écrire dans %1 : %2", { dossier.getFullPathName(), ecriture::raisonSysteme (errno) }) };

        std::vector<rendu::Piste> pistes;

        for (const auto& nom : d.fichiers)
        {
            rendu::Piste p;
            p.entree = ici.getChildFile (nom);
            // Just the input's name is kept, not its folder or extension: a/intro.wav and
            // b/intro.flac both lead to intro-ostral.wav, which the loop below refuses.
            p.sortie = dossier.getChildFile (p.entree.getFileNameWithoutExtension() + "-ostral"
                                             + ecriture::EcritureAudio::extension (format.conteneur));
            p.frequenceDemandee = format.frequence;

            for (const auto& autre : pistes)
            {
                // Compared with the tracks already accepted, so each pair is looked at once and
                // the message can name both files.
                if (rendu::memeFichier (autre.entree, p.entree))
                    throw ErreurUsage { trf ("%1 est donné deux fois", { p.entree.getFullPathName() }) };
                if (autre.sortie == p.sortie)
                    throw ErreurUsage { trf ("%1 et %2 donneraient la même sortie %3",
                                             { autre.entree.getFileName(), p.entree.getFileName(), p.sortie.getFullPathName() }) };
            }

            pistes.push_back (std::move (p));
        }

        // Each output's curve and picture, named after it, in the folders given.
        juce::StringArray sorties;
        for (const auto& p : pistes)
            sorties.add (p.sortie.getFullPathName());
        verifierTraces (d, ici, sorties);

        // All the inputs are declared before the first output, so that an output is held against
        // the inputs of later tracks as well as its own.
        rendu::Destinations destinations;
        for (const auto& p : pistes)
            destinations.lire (p.entree);
        for (const auto& p : pistes)
        {
            destinations.ecrire (p.sortie);
            if (d.courbe.has_value())
                destinations.ecrire (destinationTrace (*d.courbe, p.sortie, ".csv", ici, true));
            if (d.graphique.has_value())
                destinations.ecrire (destinationTrace (*d.graphique, p.sortie, ".png", ici, true));
        }

        // An unreadable track doesn't stop the album. It is announced here and stays in the list
        // with its error, so the others are rendered and the report still has its place.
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
        // A track that already has its own error keeps it; the common reason goes to the others.
        for (auto& p : pistes)
            if (p.erreur.isEmpty())
                p.erreur = pourquoi;

        auto racine = rendu::albumEnJson (pistes, d.reglages);
        // The reason appears twice in the document: here inside the object under `cle`, and at the
        // root, where echouer adds it with the status.
        rapportAuto->setProperty ("erreur", belvane::texte::pourProgrammes (pourquoi));
        racine.getDynamicObject()->setProperty (cle, rapportAuto.get());
        return echouer (tr ("ostral-rendu : ") + pourquoi, pourquoi, code, d.json, racine);
    }

    // Auto's decision for the whole record, on the loudest part of its loudest track: the
    // settings, or nothing when it could not decide (then the answer is given).
    std::optional<int> deciderPourLAlbum (std::vector<rendu::Piste>& pistes, Demande& d, juce::DynamicObject::Ptr rapportAuto)
    {
        // A negative index means that no track has a loudness to compare. The inputs must have
        // been measured before this, which rendreAlbum does when Auto is asked.
        const int i = rendu::pisteLaPlusForte (pistes);

        if (i < 0)
            return albumSansDecision (pistes, d, rapportAuto, tr ("Auto : aucun morceau n'a un volume mesurable : rien n'est rendu"));

        const auto& piste = pistes[(size_t) i];
        // Declared outside the try because `source` below refers into it: the file has to stay
        // open through the decision.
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
        const auto decisionJson = decisionEnJson (decision);
        // Copied before the decision is tested, so a refusal carries the same fields as a success,
        // along with the track it was made on.
        for (const auto& champ : decisionJson.getDynamicObject()->getProperties())
            rapportAuto->setProperty (champ.name, champ.value);
        rapportAuto->setProperty ("piste", piste.entree.getFullPathName());

        if (! decision.reglages.has_value())
            return albumSansDecision (pistes, d, rapportAuto, "Auto : " + decision.message);

        // The caller's request is changed here; what follows renders and reports with these
        // settings.
        d.reglages = *decision.reglages;
        return std::nullopt;
    }

    // An album render's report, as text or JSON, with Auto's decision and the target's verdict
    // when there are.
    void afficherAlbum (const std::vector<rendu::Piste>& pistes, const Demande& d, const ostral::Reglages& reglages,
                        const rendu::FormatSortie& format, const juce::File& dossier, juce::DynamicObject::Ptr rapportAuto,
                        const std::optional<rendu::Visee>& v, const std::optional<rendu::Verdict>& verdict,
                        const std::vector<CodecsPiste>& codecs, double plafondCodecs)
    {
        if (d.json)
        {
            auto racine = rendu::albumEnJson (pistes, reglages);
            // Tracks and codec results are paired by position, so both must keep the order of
            // `pistes`. The list is empty without --codec, and the fields are then left out.
            if (! codecs.empty())
                if (auto* liste = racine["pistes"].getArray())
                    for (int i = 0; i < liste->size() && i < (int) codecs.size(); ++i)
                    {
                        const auto& c = codecs[(size_t) i];
                        auto o = std::make_unique<juce::DynamicObject>();
                        o->setProperty ("plafond_dbtp", plafondCodecs);
                        o->setProperty ("plafond_moteur_dbtp", (double) c.plafondMoteur);
                        o->setProperty ("rendus", c.rendus);
                        o->setProperty ("sauf", c.sauf);
                        o->setProperty ("mesures", rendu::codecsEnJson (c.mesures, plafondCodecs));
                        // Ownership passes to the track's JSON here; if the entry is no object,
                        // the unique_ptr frees what was built.
                        if (auto* piste = (*liste)[i].getDynamicObject())
                            piste->setProperty ("codecs", o.release());
                    }
            if (d.autoDemande)
                racine.getDynamicObject()->setProperty ("auto", rapportAuto.get());
            // `verdict` may be dereferenced because the caller sets it whenever `v` has a value.
            if (v.has_value())
                racine.getDynamicObject()->setProperty ("cible", cibleEnJson (d, *v, *verdict, true));
            std::cout << enJson (racine) << "\n";
            return;
        }

        std::cout << rendu::albumEnTexte (pistes, reglages, format, dossier);
        if (! codecs.empty())
            afficherCodecs (pistes, codecs, plafondCodecs);
        if (v.has_value())
            std::cout << "  " << rendu::viseeEnTexte (*v, d.cible->lufs, reglagesVises (d).plafond, true) << "\n"
                      << rendu::verdictEnTexte (cibleDuRendu (d), *verdict);
    }

    // The tracks that can be read, in seconds.
    double duree (const std::vector<rendu::Piste>& pistes)
    {
        double secondes = 0.0;
        for (const auto& p : pistes)
            if (p.lisible)
                secondes += (double) p.echantillons / p.frequence;
        return secondes;
    }

    // The highest true peak among the outputs written.
    double creteDesSorties (const std::vector<rendu::Piste>& pistes)
    {
        // Starts at minus infinity, since true peaks are usually negative in dBTP and a zero would
        // beat them. It is also the answer when no output was written.
        double crete = -HUGE_VAL;
        for (const auto& p : pistes)
            if (p.rapport.has_value())
                crete = std::max (crete, p.rapport->creteSortie);
        return crete;
    }

    // Each output's curves, read back as --mesure reads it, before the report has the last word.
    void ecrireLesTraces (const std::vector<rendu::Piste>& pistes, const Demande& d, const juce::File& ici)
    {
        if (d.courbe.has_value() || d.graphique.has_value())
            for (const auto& p : pistes)
                if (p.rapport.has_value())
                    ecrireTraces (rendu::dresserBilan (rendu::ouvrir (p.sortie)->source, true), p.sortie, d, ici, true, p.rapport->reductions);
    }
}

int rendreAlbum (Demande& d, const juce::File& ici)
{
    juce::File dossier = ici.getChildFile (*d.album);

    // The outputs are «NOM-ostral.wav», or the container asked.
    const auto conteneur = d.conteneur.value_or (ecriture::Conteneur::wav);
    const auto format = formatPour (d, dossier.getChildFile (juce::String ("album") + ecriture::EcritureAudio::extension (conteneur)));
    auto pistes = pistesDeLAlbum (d, format, ici, dossier);

    // Checked track by track, as each may have its own rate, and before the first render so that a
    // refusal leaves no partial album.
    for (const auto& p : pistes)
        if (p.lisible)
            verifierFrequence (rendu::formatDe (p, format), p.frequence);
    juce::DynamicObject::Ptr rapportAuto = new juce::DynamicObject();

    if (d.autoDemande || visee (d))
        rendu::mesurerEntrees (pistes, d.travaux, visee (d));

    if (d.autoDemande)
        if (const auto fin = deciderPourLAlbum (pistes, d, rapportAuto))
            return *fin;

    // The bar goes to a terminal, never beside --json, and is not worth showing for twenty seconds
    // of music or less.
    Barre barre { ! d.json && isatty (STDERR_FILENO) == 1 && duree (pistes) > 20.0 };
    // Copied after Auto has had its say. A render to a target replaces it with the settings its
    // search settled on, which the report must show.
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
            // A target that can't be aimed at, for want of loudness, answers under "cible" with
            // the status of a missed target.
            return albumSansDecision (pistes, d, new juce::DynamicObject(), e.message, "cible", 3);
        }

        reglages = v->reglages;
    }
    else
    {
        rendu::rendreAlbum (pistes, rendu::Passe { d.reglages }, format, d.travaux, std::ref (barre));
    }

    std::vector<CodecsPiste> codecs;
    const double plafondCodecs = visee (d) ? (double) reglagesVises (d).plafond : (double) d.reglages.plafond;
    if (d.codecs.has_value())
    {
        // A retry has to repeat the album's pass: with a target, that means the settings found and
        // the lowering that goes with the gain retained, or one track would leave the record's
        // common level.
        const auto passe = v.has_value() ? rendu::Passe { v->reglages, rendu::abaissementPourGain (v->issue.retenu.gain) }
                                         : rendu::Passe { d.reglages };
        codecs = tenirSousLesCodecs (pistes, passe, format, d, plafondCodecs);
    }

    for (const auto& p : pistes)
        std::cerr << p.avertissements;
    const bool manque = std::any_of (pistes.begin(), pistes.end(), [] (const rendu::Piste& p) { return ! p.rapport.has_value(); });

    std::optional<rendu::Verdict> verdict;
    // Judged on the whole record, its loudness and its highest peak, after the codec retries so
    // that the figures are those of the files in place.
    if (v.has_value())
        verdict = rendu::juger (cibleDuRendu (d), rendu::sonieDeLAlbum (pistes), creteDesSorties (pistes));

    ecrireLesTraces (pistes, d, ici);
    afficherAlbum (pistes, d, reglages, format, dossier, rapportAuto, v, verdict, codecs, plafondCodecs);
    // A track without measures is left out here, since its missing report already counts in
    // `manque`.
    const bool nonSauf = std::any_of (codecs.begin(), codecs.end(), [] (const CodecsPiste& c) { return ! c.sauf && ! c.mesures.empty(); });
    // A missing output outranks the rest and gives 1; a missed target or a decode still over gives
    // 3.
    return manque ? 1 : (verdict.has_value() && ! verdict->conforme()) || nonSauf ? 3 : 0;
}

} // namespace commande
