/*
 * Presents the result of an album run as text for a reader and as JSON for a script. albumEnTexte
 * and albumEnJson walk the same list of tracks and both take their totals from ensemble, so they
 * agree on loudness, highest peak and count. A track's `rapport` decides how it appears: with one,
 * its measurements are given; without one, its error. The text rounds levels for reading, while
 * the JSON passes them on unrounded and puts null for a loudness that is missing or a peak that is
 * not finite.
 */
#include "AffichageAlbum.h"

#include "AffichageBilan.h"

#include "belvane/texte/Langue.h"
#include "belvane/texte/Nombres.h"

#include <cmath>

namespace rendu
{

using belvane::texte::nombre;
using belvane::texte::signeSiNonNul;
using belvane::texte::tr;
using belvane::texte::trf;
using belvane::texte::trn;
using belvane::texte::u8;

namespace
{
    const juce::String point = u8 (" \xc2\xb7 ");

    // The album's loudness over every output written, and its highest true peak.
    struct Ensemble
    {
        belvane::autoreglage::Mesure sonie;
        // Lower than every real peak, so the first rendered track replaces it. It stays infinite
        // when nothing was rendered, and both reports then show the peak as absent.
        double crete = -HUGE_VAL;
        int rendues = 0;
    };

    Ensemble ensemble (const std::vector<Piste>& pistes)
    {
        Ensemble e;
        e.sonie = sonieDeLAlbum (pistes);

        for (const auto& p : pistes)
            if (p.rapport.has_value())
            {
                e.crete = std::max (e.crete, p.rapport->creteSortie);
                ++e.rendues;
            }

        return e;
    }

    juce::String lufs (const belvane::autoreglage::Mesure& m)
    {
        // A dash keeps the unit in place when no valid loudness could be measured, rather than
        // printing a meaningless number.
        return m.valide ? nombre (m.integree, 1) + " LUFS" : u8 ("\xe2\x80\x94 LUFS");
    }

    juce::var nombreOuNul (double v)
    {
        // JSON has no way to write infinity or NaN, so a peak of −∞ dB, as digital silence has,
        // goes out as null.
        return std::isfinite (v) ? juce::var (v) : juce::var();
    }
}

juce::String reglagesEnTexte (const ostral::Reglages& r)
{
    juce::StringArray parties;

    // Each as the host shows it: its name, its value to its step's precision (a gain with its
    // sign), its unit; the switch on or off.
    for (const auto& c : ostral::champs)
    {
        const auto& p = c.parametre;
        const float v = c.lire (r);

        // A field without `continu` is a switch; its float value counts as on above 0.5.
        if (c.continu == nullptr)
        {
            parties.add (juce::String (p.nom) + (v > 0.5f ? " on" : " off"));
            continue;
        }

        // Only a dB value above zero gets a plus sign. One decimal is shown when the step is below
        // 1, none otherwise.
        const bool gain = juce::String (p.unite) == "dB";
        parties.add (juce::String (p.nom) + " " + (gain && v > 0.0f ? "+" : "") + nombre (v, p.pas < 1.0f ? 1 : 0) + " " + p.unite);
    }

    return parties.joinIntoString (point);
}

namespace
{
    // «FLAC 16 bits · 44 100 Hz · dither TPDF»: what the outputs share (the depth and the rate
    // when all have the same); a track that differs says its own on its line.
    juce::String sortiesEnTexte (const std::vector<Piste>& pistes, const FormatSortie& format)
    {
        // These two lists work as sets: a size of one means that every readable track shares the
        // value. Unreadable tracks are left out, having no output to describe.
        juce::Array<double> ecrites;
        juce::Array<int> profondeurs;
        const Piste* premiere = nullptr;
        for (const auto& p : pistes)
            if (p.lisible)
            {
                ecrites.addIfNotAlreadyThere (p.frequence);
                profondeurs.addIfNotAlreadyThere (formatDe (p, format).bits);
                premiere = premiere != nullptr ? premiere : &p;
            }

        // With mixed depths no single format fits, so only the container is named, with the rate
        // if it is common; sortieDeLaPiste then gives each track's depth on its line.
        if (profondeurs.size() > 1)
            return juce::String (ecriture::EcritureAudio::nom (format.conteneur)) + (ecrites.size() == 1 ? point + hertz (ecrites[0]) : juce::String())
                   + point + tr ("la profondeur de chaque entrée");
        // One depth at most is left here, so the first readable track speaks for them all. With
        // none readable, the requested format is described as it stands. A rate of 0.0 is passed
        // when there is no single common one.
        return (premiere != nullptr ? formatDe (*premiere, format) : format).enTexte (ecrites.size() == 1 ? ecrites[0] : 0.0);
    }

    // What a track's line adds about its output: its own format when the outputs differ, and
    // the rate it was converted from.
    juce::String sortieDeLaPiste (const Piste& p, const std::vector<Piste>& pistes, const FormatSortie& format)
    {
        // Formats are compared by depth alone, since the container is the same for the whole
        // album. One readable track that differs is enough to make every rendered line state its
        // own depth.
        bool memeFormat = true;
        for (const auto& autre : pistes)
            memeFormat = memeFormat && (! autre.lisible || formatDe (autre, format).bits == formatDe (p, format).bits);

        juce::String t;
        // Cuts the text after its first space to drop the container's name, already given in the
        // heading: «FLAC 16 bits» leaves «16 bits».
        if (! memeFormat)
            t << point << formatDe (p, format).enTexte (0.0).fromFirstOccurrenceOf (" ", false, false);
        if (p.frequenceFichier != p.frequence)
            t << point << trf ("converti depuis %1", { hertz (p.frequenceFichier) });
        return t;
    }
}

// A true peak written with two decimals, more if they would hide that it is above the ceiling.
juce::String creteFaceA (double crete, double plafond)
{
    // With a ceiling of −1.00, a peak of −0.996 would round to −1.00 and seem to respect it; it
    // therefore gets a further decimal.
    return signeSiNonNul (crete, belvane::texte::decimalesFaceA (crete, plafond, 2));
}

juce::String albumEnTexte (const std::vector<Piste>& pistes, const ostral::Reglages& reglages, const FormatSortie& format,
                           const juce::File& dossier)
{
    // Names are padded to the longest one, counted over all tracks, failed ones included, so that
    // the columns line up.
    int largeur = 0;
    for (const auto& p : pistes)
        largeur = std::max (largeur, p.entree.getFileName().length());

    juce::String t = trf ("Ostral — album de %1 dans %2", { trn ("%1 morceau", "%1 morceaux", (int64_t) pistes.size()),
                                                             dossier.getFullPathName() }) + "\n"
                     + trf ("  Réglages : %1", { reglagesEnTexte (reglages) }) + "\n"
                     + trf ("  Sorties : %1", { sortiesEnTexte (pistes, format) }) + "\n";

    for (const auto& p : pistes)
    {
        t << "  " << p.entree.getFileName().paddedRight (' ', largeur) << "  ";

        if (! p.rapport.has_value())
        {
            t << trf ("non rendu : %1", { p.erreur }) << "\n";
            continue;
        }

        const auto& r = *p.rapport;
        // Duration in seconds comes from frames over rate: 13 230 000 at 44 100 Hz make 300 s.
        t << minutes ((double) r.echantillons / r.frequence) << point
          << trf ("crête %1 → %2 dBTP", { signeSiNonNul (r.creteEntree, 2), creteFaceA (r.creteSortie, reglages.plafond) })
          << point << lufs (p.sonieSortie.integree)
          << point << "clip " << nombre (r.clipMax, 1) << " dB" << point << "limit " << nombre (r.limitMax, 1) << " dB"
          << point << trn ("%1 crête rattrapée", "%1 crêtes rattrapées", r.depassements)
          << sortieDeLaPiste (p, pistes, format) << "\n";
    }

    // The count is tested before the peak is formatted, because the peak is still −∞ when no track
    // was rendered. The total after «sur» includes the failed tracks.
    const auto e = ensemble (pistes);
    t << trf ("  Album : %1 · crête vraie la plus haute %2 · %3 sur %4 rendus dans %5",
              { lufs (e.sonie), e.rendues > 0 ? creteFaceA (e.crete, reglages.plafond) + " dBTP" : u8 ("\xe2\x80\x94"),
                juce::String (e.rendues), juce::String ((int) pistes.size()), dossier.getFullPathName() }) << "\n";
    return t;
}

juce::var pisteEnJson (const Piste& p)
{
    // The unique_ptr frees the object if something throws while it is being filled; release() then
    // hands it to the returned var, which holds it by reference count.
    auto o = std::make_unique<juce::DynamicObject>();
    o->setProperty ("entree", p.entree.getFullPathName());
    // Null without a report, so a script does not take the path for a file that was written.
    o->setProperty ("sortie", p.rapport.has_value() ? juce::var (p.sortie.getFullPathName()) : juce::var());
    o->setProperty ("rendu", p.rapport.has_value());

    if (! p.rapport.has_value())
    {
        // The object ends here for a failed track: the measurement keys below are absent, not
        // null, so a script should test `rendu` first.
        o->setProperty ("erreur", belvane::texte::pourProgrammes (p.erreur));
        return o.release();
    }

    const auto& r = *p.rapport;
    const auto& s = p.sonieSortie;
    o->setProperty ("duree_s", (double) r.echantillons / r.frequence);
    o->setProperty ("frequence_hz", (int) std::lround (r.frequence));
    o->setProperty ("canaux", r.canaux);
    o->setProperty ("format", p.ecrit.enJson (r.frequence, p.frequenceFichier));
    o->setProperty ("crete_entree_dbtp", nombreOuNul (r.creteEntree));
    o->setProperty ("crete_sortie_dbtp", nombreOuNul (r.creteSortie));
    // Integrated loudness, short-term maximum and range are each tested separately, as one can
    // exist without the others.
    o->setProperty ("lufs_sortie", s.integree.valide ? juce::var (s.integree.integree) : juce::var());
    o->setProperty ("court_terme_max_lufs_sortie", s.courtTerme ? juce::var (s.courtTerme->lufs) : juce::var());
    o->setProperty ("lra_lu_sortie", s.plage ? juce::var (s.plage->lu) : juce::var());
    o->setProperty ("clip_max_db", r.clipMax);
    o->setProperty ("limit_max_db", r.limitMax);
    o->setProperty ("depassements", r.depassements);
    o->setProperty ("pics_fantomes", r.picsFantomes);
    return o.release();
}

juce::var reglagesEnJson (const ostral::Reglages& reglages)
{
    auto o = std::make_unique<juce::DynamicObject>();
    // Switches become JSON booleans and the rest plain numbers, without the rounding or units of
    // reglagesEnTexte.
    for (const auto& c : ostral::champs)
        o->setProperty (c.cleJson, c.continu != nullptr ? juce::var (c.lire (reglages)) : juce::var (c.lire (reglages) > 0.5f));
    return o.release();
}

juce::var albumEnJson (const std::vector<Piste>& pistes, const ostral::Reglages& reglages)
{
    juce::Array<juce::var> liste;

    for (const auto& p : pistes)
        liste.add (pisteEnJson (p));

    const auto e = ensemble (pistes);
    auto album = std::make_unique<juce::DynamicObject>();
    // The album object is written even when nothing was rendered, with a count of 0 and a null
    // peak.
    album->setProperty ("rendus", e.rendues);
    album->setProperty ("lufs_sortie", e.sonie.valide ? juce::var (e.sonie.integree) : juce::var());
    album->setProperty ("crete_sortie_dbtp", nombreOuNul (e.crete));

    auto racine = std::make_unique<juce::DynamicObject>();
    racine->setProperty ("reglages", reglagesEnJson (reglages));
    racine->setProperty ("pistes", liste);
    racine->setProperty ("album", album.release());
    return racine.release();
}

} // namespace rendu
