/*
 * Turns finished measurements into aligned terminal text, JSON and CSV, and measures nothing
 * itself. bilanEnTexte and bilanEnJson walk the files, build one block or object for each, then
 * add the album from the same list. Verdicts come from juger at the moment of display and go to
 * verdictEnTexte or cibleEnJson. A figure that does not exist travels as an empty optional or a
 * non-finite number, and ends as a dash in text, null in JSON and an empty field in CSV. The
 * album's loudest and quietest tracks are indices into the list of measured files, so that list
 * must keep the order the album was built in.
 */
#include "AffichageBilan.h"

#include "belvane/texte/Langue.h"
#include "belvane/texte/Nombres.h"

#include <charconv>
#include <algorithm>
#include <cmath>

namespace rendu
{

using belvane::texte::nombre;
using belvane::texte::signeSiNonNul;
using belvane::texte::aTraduire;
using belvane::texte::tr;
using belvane::texte::trf;
using belvane::texte::trn;
using belvane::texte::u8;

namespace
{
    // Also the mark for a missing value, returned in place of a number.
    const juce::String tiret = u8 ("\xe2\x80\x94");
    const juce::String point = u8 (" \xc2\xb7 ");

    // A figure right-aligned in its column, or a dash where there is none; levels that can be
    // above full scale carry their sign.
    juce::String chiffre (std::optional<double> v, const char* unite, int decimales = 1)
    {
        // The unit decides the sign: dBTP and dBFS start with «dB» and get one, LUFS and LU do
        // not.
        const bool signee = juce::String (unite).startsWith ("dB");
        // Infinity and NaN read as a dash too, so the −∞ peak of a silent file needs no test in
        // the callers.
        const auto texte = ! v.has_value() || ! std::isfinite (*v) ? tiret
                           : signee ? signeSiNonNul (*v, decimales) : nombre (*v, decimales);
        // Seven characters for the number, a space, five for the unit: details start in the same
        // column on every row whose number fits.
        return texte.paddedLeft (' ', 7) + " " + juce::String (unite).paddedRight (' ', 5);
    }

    // Takes the untranslated label, since tr is applied here and the padding must count the
    // translated text. trimEnd drops the blanks left when there is no detail.
    juce::String ligne (const char* quoi, const juce::String& valeur, const juce::String& detail = {})
    {
        return ("  " + tr (quoi).paddedRight (' ', 19) + valeur + "  " + detail).trimEnd() + "\n";
    }

    // A setting as the user typed it: «−14», «−14,5».
    juce::String reglage (double v)
    {
        return nombre (v, v == std::round (v) ? 0 : 1);
    }

    // Turns the valide flag into an empty optional, so that the integrated figure of a failed
    // measurement cannot reach chiffre or nombreOuNul as if it were real.
    std::optional<double> valeur (const belvane::autoreglage::Mesure& m)
    {
        return m.valide ? std::optional<double> (m.integree) : std::nullopt;
    }

    // Shows the width in LU with the two levels it lies between; without a range the row stays,
    // with a dash and no detail.
    juce::String plageEnTexte (const std::optional<belvane::Releve::Plage>& p)
    {
        return ligne (aTraduire ("Plage de sonie"), chiffre (p ? std::optional<double> (p->lu) : std::nullopt, "LU"),
                      p ? trf ("de %1 à %2 LUFS", { nombre (p->basLufs, 1), nombre (p->hautLufs, 1) }) : juce::String());
    }

    // The measurement gives only where its loudest window starts, so `duree` is that window's
    // length in seconds: a short-term maximum starting at 12 s is shown as running from 12 s to 15
    // s.
    juce::String maximum (const char* quoi, const std::optional<belvane::Releve::Maximum>& m, double duree)
    {
        return ligne (quoi, chiffre (m ? std::optional<double> (m->lufs) : std::nullopt, "LUFS"),
                      m ? minutes (m->debut) + u8 (" – ") + minutes (m->debut + duree) : juce::String());
    }

    // The peak limit is optional in a target, and its part of the text goes with it.
    juce::String cibleEnTexte (const Cible& c)
    {
        return trf ("Cible %1 LUFS ±%2 LU", { reglage (c.lufs), reglage (c.tolerance) })
               + (c.dbtp ? ", " + reglage (*c.dbtp) + " dBTP" : juce::String());
    }

    // Two decimals for a true peak, more where they would hide which side of the limit it is on.
    int decimalesDeCrete (double crete, const std::optional<Cible>& cible)
    {
        return cible.has_value() && cible->dbtp.has_value() ? belvane::texte::decimalesFaceA (crete, *cible->dbtp, 2) : 2;
    }

    // An integrated loudness reads on the side of the tolerance its verdict says.
    int decimalesDeSonie (const belvane::autoreglage::Mesure& m, const std::optional<Cible>& cible)
    {
        // With no target, or no valid loudness, there is no edge to stay on the right side of, and
        // one decimal is enough.
        if (! cible.has_value() || ! m.valide)
            return 1;
        // Both edges are tried and the finer answer kept, as the loudness may lie close to either
        // one: for −14 ±1 they are −13 and −15.
        return std::max (belvane::texte::decimalesFaceA (m.integree, cible->lufs + cible->tolerance, 1),
                         belvane::texte::decimalesFaceA (m.integree, cible->lufs - cible->tolerance, 1));
    }


    juce::String forme (const Bilan& b)
    {
        return minutes ((double) b.echantillons / b.frequence) + point + nombre (b.frequence, 0) + " Hz" + point
               + (b.canaux == 1 ? tr ("mono") : tr ("stéréo"));
    }

    // The files that were read, in order (the album's tracks), and their total length.
    std::pair<std::vector<const FichierMesure*>, double> pistesMesurees (const std::vector<FichierMesure>& fichiers)
    {
        // These point into `fichiers`, which must outlive the result and not be resized meanwhile.
        std::vector<const FichierMesure*> mesures;
        double secondes = 0.0;

        // Unread files are skipped, so positions here differ from those in `fichiers`: with A, an
        // unreadable B, then C, C is at 1. plusForte and plusFaible are looked up in this
        // numbering, so the album must have been built from the same files in the same order.
        for (const auto& f : fichiers)
            if (f.bilan.has_value())
            {
                mesures.push_back (&f);
                secondes += (double) f.bilan->echantillons / f.bilan->frequence;
            }

        return { mesures, secondes };
    }

    // Needs a file that has its bilan, which is dereferenced without a test; bilanEnTexte checks
    // it first.
    juce::String fichierEnTexte (const FichierMesure& f, const std::optional<Cible>& cible)
    {
        const auto nom = f.fichier.getFileName();
        const auto& b = *f.bilan;
        juce::String crete;

        // A silent file has a peak of −∞, which happens at no instant; the detail then stays
        // empty.
        if (std::isfinite (b.crete))
        {
            crete = trf ("à %1", { minutes (b.instantCrete) });

            if (b.canaux == 2)
                crete += point + trf ("G %1 · D %2", { signeSiNonNul (b.cretesCanaux[0], decimalesDeCrete (b.cretesCanaux[0], cible)),
                                                        signeSiNonNul (b.cretesCanaux[1], decimalesDeCrete (b.cretesCanaux[1], cible)) });
        }

        // The rows for loudness and true peak choose their decimals against the target, so that a
        // rounded figure does not contradict the verdict printed under them.
        auto t = nom + point + forme (b) + "\n"
                 + ligne (aTraduire ("Sonie intégrée"), chiffre (valeur (b.integree), "LUFS", decimalesDeSonie (b.integree, cible)),
                          b.porteRelative ? trf ("porte relative à %1 LUFS", { nombre (*b.porteRelative, 1) }) : juce::String())
                 + plageEnTexte (b.plage)
                 + maximum (aTraduire ("Momentanée max."), b.momentanee, 0.4)
                 + maximum (aTraduire ("Court terme max."), b.courtTerme, 3.0)
                 + ligne (aTraduire ("Crête vraie"), chiffre (b.crete, "dBTP", decimalesDeCrete (b.crete, cible)), crete)
                 + ligne (aTraduire ("Crête échantillon"), chiffre (b.creteEchantillon, "dBFS"))
                 + codecsEnTexte (f.codecs, plafondDesCodecs (cible));

        // Judged on the unrounded figures, not on the text above.
        if (cible.has_value())
            t += verdictEnTexte (*cible, juger (*cible, b.integree, b.crete, f.codecs));

        return t;
    }

    // Over the album, the highest decode of each codec.
    std::vector<MesureCodec> codecsDeLAlbum (const std::vector<FichierMesure>& fichiers)
    {
        // Kept in order of first appearance, one entry for each pair of family and bitrate, so the
        // same codec at two bitrates gives two lines. Peaks of −0.5 and +0.42 for one pair leave
        // +0.42.
        std::vector<MesureCodec> pires;
        for (const auto& f : fichiers)
            for (const auto& m : f.codecs)
            {
                auto p = std::find_if (pires.begin(), pires.end(), [&m] (const MesureCodec& x)
                                       { return x.codec.famille == m.codec.famille && x.codec.kbps == m.codec.kbps; });
                if (p == pires.end())
                    pires.push_back (m);
                else if (m.crete > p->crete)
                    p->crete = m.crete;
            }
        // The entry was copied from a single track, whose loudness must not pass for the album's.
        for (auto& p : pires)
            p.sonie = {};
        return pires;
    }

    juce::String albumEnTexte (const std::vector<FichierMesure>& fichiers, const BilanAlbum& a, const std::optional<Cible>& cible)
    {
        const auto pistes = pistesMesurees (fichiers);
        const auto& mesures = pistes.first;
        const double secondes = pistes.second;

        const auto piste = [&] (int i)
        {
            // A negative index means that no track had a valid loudness to compare.
            if (i < 0)
                return tiret;
            // The loudness is read without testing valide, because dresserBilanAlbum gives an
            // index only to tracks that have a valid one.
            const auto& f = *mesures[(size_t) i];
            return f.fichier.getFileName() + " (" + nombre (f.bilan->integree.integree, 1) + " LUFS)";
        };

        auto t = tr ("Album") + point + trn ("%1 fichier", "%1 fichiers", (int64_t) mesures.size()) + point + minutes (secondes) + "\n"
                 + ligne (aTraduire ("Sonie intégrée"), chiffre (valeur (a.integree), "LUFS", decimalesDeSonie (a.integree, cible)),
                          a.porteRelative ? trf ("porte relative à %1 LUFS", { nombre (*a.porteRelative, 1) }) : juce::String())
                 + plageEnTexte (a.plage)
                 + ligne (aTraduire ("Crête vraie"), chiffre (a.crete, "dBTP", decimalesDeCrete (a.crete, cible)))
                 + ligne (aTraduire ("Plus forte"), piste (a.plusForte))
                 + ligne (aTraduire ("Plus faible"), piste (a.plusFaible));

        // The same list feeds the lines and the verdict, so the worst decode named there is one of
        // those shown.
        const auto codecs = codecsDeLAlbum (fichiers);
        t += codecsEnTexte (codecs, plafondDesCodecs (cible));

        if (cible.has_value())
            t += verdictEnTexte (*cible, juger (*cible, a.integree, a.crete, codecs));

        return t;
    }

    // JSON: a number, or null when there is none.
    juce::var nombreOuNul (std::optional<double> v)
    {
        // JSON has no way to write infinity or NaN; an empty var is written as null.
        return v.has_value() && std::isfinite (*v) ? juce::var (*v) : juce::var();
    }

    // All three keys are set even without a range, so a reader finds the same keys in each
    // measured object.
    void poserPlage (juce::DynamicObject& o, const std::optional<belvane::Releve::Plage>& p)
    {
        o.setProperty ("lra_lu", nombreOuNul (p ? std::optional<double> (p->lu) : std::nullopt));
        o.setProperty ("lra_bas_lufs", nombreOuNul (p ? std::optional<double> (p->basLufs) : std::nullopt));
        o.setProperty ("lra_haut_lufs", nombreOuNul (p ? std::optional<double> (p->hautLufs) : std::nullopt));
    }

    // The prefix makes the keys: «momentanee» gives momentanee_max_lufs and
    // momentanee_max_debut_s.
    void poserMaximum (juce::DynamicObject& o, const char* nom, const std::optional<belvane::Releve::Maximum>& m)
    {
        o.setProperty (juce::String (nom) + "_max_lufs", nombreOuNul (m ? std::optional<double> (m->lufs) : std::nullopt));
        o.setProperty (juce::String (nom) + "_max_debut_s", nombreOuNul (m ? std::optional<double> (m->debut) : std::nullopt));
    }


    juce::var fichierEnJson (const FichierMesure& f, const std::optional<Cible>& cible)
    {
        // The unique_ptr owns the object while it is filled, and frees it if something throws;
        // release then hands it to the returned var, which keeps it by reference count.
        auto o = std::make_unique<juce::DynamicObject>();
        o->setProperty ("fichier", f.fichier.getFullPathName());

        // An unread file gets a short object that ends here. Its lufs is still present, as null,
        // so the key can be read without checking for an error first.
        if (! f.bilan.has_value())
        {
            o->setProperty ("valide", false);
            o->setProperty ("lufs", juce::var());
            o->setProperty ("erreur", belvane::texte::pourProgrammes (f.erreur));
            return o.release();
        }

        const auto& b = *f.bilan;
        // This can be false for a file that was read but has no measurable loudness; only the
        // presence of «erreur» tells that the reading itself failed.
        o->setProperty ("valide", b.integree.valide);
        o->setProperty ("lufs", nombreOuNul (valeur (b.integree)));
        o->setProperty ("porte_relative_lufs", nombreOuNul (b.porteRelative));
        poserPlage (*o, b.plage);
        poserMaximum (*o, "momentanee", b.momentanee);
        poserMaximum (*o, "court_terme", b.courtTerme);
        o->setProperty ("crete_vraie_dbtp", nombreOuNul (b.crete));
        // Without a finite peak its instant means nothing, so it is null as well.
        o->setProperty ("crete_vraie_s", nombreOuNul (std::isfinite (b.crete) ? std::optional<double> (b.instantCrete) : std::nullopt));
        juce::Array<juce::var> canaux;
        for (double c : b.cretesCanaux)
            canaux.add (nombreOuNul (c));
        o->setProperty ("crete_vraie_canaux_dbtp", canaux);
        o->setProperty ("crete_echantillon_dbfs", nombreOuNul (b.creteEchantillon));
        o->setProperty ("duree_s", (double) b.echantillons / b.frequence);
        o->setProperty ("frequence_hz", (int) std::lround (b.frequence));
        o->setProperty ("canaux", b.canaux);
        o->setProperty ("bits", f.bits);
        o->setProperty ("flottant", f.flottant);
        // Here the keys are left out, not set to null, when no decode was measured.
        if (! f.codecs.empty())
        {
            o->setProperty ("plafond_des_codecs_dbtp", plafondDesCodecs (cible));
            o->setProperty ("codecs", codecsEnJson (f.codecs, plafondDesCodecs (cible)));
        }

        if (cible.has_value())
            o->setProperty ("cible", cibleEnJson (*cible, juger (*cible, b.integree, b.crete, f.codecs)));

        return o.release();
    }

    juce::var albumEnJson (const std::vector<FichierMesure>& fichiers, const BilanAlbum& a, const std::optional<Cible>& cible)
    {
        const auto pistes = pistesMesurees (fichiers);
        const auto& mesures = pistes.first;
        const double secondes = pistes.second;

        // Gives the full path, where the text report gives the name and loudness; a negative index
        // becomes null.
        const auto piste = [&] (int i) { return i < 0 ? juce::var() : juce::var (mesures[(size_t) i]->fichier.getFullPathName()); };

        auto o = std::make_unique<juce::DynamicObject>();
        o->setProperty ("nombre_fichiers", (int) mesures.size());
        o->setProperty ("valide", a.integree.valide);
        o->setProperty ("lufs", nombreOuNul (valeur (a.integree)));
        o->setProperty ("porte_relative_lufs", nombreOuNul (a.porteRelative));
        poserPlage (*o, a.plage);
        o->setProperty ("crete_vraie_dbtp", nombreOuNul (a.crete));
        o->setProperty ("plus_forte", piste (a.plusForte));
        o->setProperty ("plus_faible", piste (a.plusFaible));
        o->setProperty ("duree_s", secondes);
        const auto codecs = codecsDeLAlbum (fichiers);
        if (! codecs.empty())
            o->setProperty ("codecs", codecsEnJson (codecs, plafondDesCodecs (cible)));

        if (cible.has_value())
            o->setProperty ("cible", cibleEnJson (*cible, juger (*cible, a.integree, a.crete, codecs)));

        return o.release();
    }
}

juce::String bilanEnTexte (const std::vector<FichierMesure>& fichiers, const std::optional<BilanAlbum>& album,
                           const std::optional<Cible>& cible)
{
    juce::StringArray blocs;

    // A file that could not be read gets no block here, and its error is not printed; the JSON
    // form carries it.
    for (const auto& f : fichiers)
        if (f.bilan.has_value())
            blocs.add (fichierEnTexte (f, cible));

    if (album.has_value())
        blocs.add (albumEnTexte (fichiers, *album, cible));

    // Each block already ends with a newline, so the one added between two blocks shows as a blank
    // line.
    return blocs.joinIntoString ("\n");
}

juce::var bilanEnJson (const std::vector<FichierMesure>& fichiers, const std::optional<BilanAlbum>& album,
                       const std::optional<Cible>& cible)
{
    // A lone file is given bare only when there is no album. One file with an album, or an empty
    // list, takes the wrapped form below.
    if (fichiers.size() == 1 && ! album.has_value())
        return fichierEnJson (fichiers[0], cible);

    juce::Array<juce::var> liste;
    for (const auto& f : fichiers)
        liste.add (fichierEnJson (f, cible));

    auto o = std::make_unique<juce::DynamicObject>();
    o->setProperty ("fichiers", liste);
    // The key is present without an album too, as null.
    o->setProperty ("album", album.has_value() ? albumEnJson (fichiers, *album, cible) : juce::var());
    return o.release();
}

juce::String codecsEnTexte (const std::vector<MesureCodec>& codecs, double plafond)
{
    // An empty string lets the callers append the result without testing for decodes.
    if (codecs.empty())
        return {};

    auto t = "  " + trf ("Décodés, sous un plafond de %1 dBTP :", { signeSiNonNul (plafond, 1) }) + "\n";
    for (const auto& m : codecs)
    {
        // Positive above the ceiling: a peak of +0.42 under a ceiling of −1 gives 1.42
        // «au-dessus», while −1.3 gives 0.30 «sous». Exactly at the ceiling counts as under. A −∞
        // peak stays −∞ here and reads as a dash.
        const double exces = m.crete - plafond;
        t << "    " << m.codec.enTexte().paddedRight (' ', 38)
          << trf ("crête vraie %1 dBTP", { std::isfinite (m.crete) ? signeSiNonNul (m.crete, belvane::texte::decimalesFaceA (m.crete, plafond, 2)) : tiret }) << point
          << (! std::isfinite (exces) ? tiret
              : exces > 0.0 ? trf ("%1 dB au-dessus", { nombre (exces, belvane::texte::decimalesFaceA (exces, 0.0, 2)) })
                            : trf ("%1 dB sous", { nombre (-exces, 2) }))
          << (m.sonie.valide ? point + nombre (m.sonie.integree, 1) + " LUFS" : juce::String()) << "\n";
    }
    return t;
}

juce::var codecsEnJson (const std::vector<MesureCodec>& codecs, double plafond)
{
    juce::Array<juce::var> liste;
    for (const auto& m : codecs)
    {
        auto o = std::make_unique<juce::DynamicObject>();
        o->setProperty ("codec", m.codec.nom());
        o->setProperty ("frequence_hz", (int) std::lround (m.frequence));
        o->setProperty ("crete_vraie_dbtp", nombreOuNul (m.crete));
        // Signed, unlike the text: a decode 0.3 dB under the ceiling gives −0.3. Infinity minus
        // the ceiling is still infinite and becomes null.
        o->setProperty ("au_dessus_du_plafond_db", nombreOuNul (m.crete - plafond));
        o->setProperty ("lufs", nombreOuNul (valeur (m.sonie)));
        liste.add (o.release());
    }
    return liste;
}

juce::String verdictEnTexte (const Cible& c, const Verdict& v)
{
    juce::StringArray parties;

    if (! v.ecart.has_value())
        parties.add (tr ("sonie non mesurable"));
    else
    {
        // The miss reads inside the tolerance when it is, outside when it is not.
        const double manque = std::abs (*v.ecart);
        const int decimales = belvane::texte::decimalesFaceA (manque, c.tolerance, 1);

        // Inside the tolerance the sign tells the direction; outside, the words «trop fort» or
        // «trop faible» do, so the bare size is printed.
        if (v.sonieOk)
            parties.add (trf ("sonie dans la tolérance (%1 LU)", { signeSiNonNul (*v.ecart, decimales) }));
        else
            parties.add (*v.ecart > 0.0 ? trf ("trop fort de %1 LU", { nombre (manque, decimales) })
                                        : trf ("trop faible de %1 LU", { nombre (manque, decimales) }));
    }

    // Compared with zero, so that an excess of 0.004 dB does not read as «0,00» next to a failed
    // verdict.
    const auto exces = [] (double x) { return nombre (x, belvane::texte::decimalesFaceA (x, 0.0, 2)); };

    // A part that was not judged is left out of the sentence instead of being reported as met.
    if (v.creteAuDessus.has_value())
        parties.add (v.creteOk ? tr ("crête vraie sous la limite") : trf ("crête vraie au-dessus de %1 dB", { exces (*v.creteAuDessus) }));

    // pireCodec is dereferenced only when codecsOk is false, so a verdict with a failed decode
    // must name it.
    if (v.codecsAuDessus.has_value())
        parties.add (v.codecsOk ? tr ("chaque décodé sous la limite")
                                : trf ("%1 décodé au-dessus de %2 dB", { v.pireCodec->enTexte(), exces (*v.codecsAuDessus) }));

    // The conclusion comes from conforme() and not from the phrases gathered above; a new
    // condition there needs its own phrase here to be explained.
    return "  " + trf ("%1 : %2", { cibleEnTexte (c), parties.joinIntoString (", ") })
           + (v.conforme() ? tr (" → conforme") : tr (" → non conforme")) + "\n";
}

juce::var cibleEnJson (const Cible& c, const Verdict& v)
{
    auto o = std::make_unique<juce::DynamicObject>();
    o->setProperty ("lufs", c.lufs);
    o->setProperty ("dbtp", nombreOuNul (c.dbtp));
    o->setProperty ("tolerance_lu", c.tolerance);
    o->setProperty ("ecart_lu", nombreOuNul (v.ecart));
    o->setProperty ("sonie_conforme", v.sonieOk);
    o->setProperty ("crete_au_dessus_db", nombreOuNul (v.creteAuDessus));
    o->setProperty ("crete_conforme", v.creteOk);
    // These two keys exist only when decodes were judged, whereas the miss in loudness or peak is
    // written as null when absent.
    if (v.codecsAuDessus.has_value())
    {
        o->setProperty ("codecs_au_dessus_db", *v.codecsAuDessus);
        o->setProperty ("codecs_conformes", v.codecsOk);
    }
    o->setProperty ("conforme", v.conforme());
    return o.release();
}

std::string courbeEnCsv (const std::vector<PointCourbe>& courbe)
{
    // The C library's formatting would follow the locale; this never does.
    const auto champ = [] (std::string& ligne, double v, int decimales)
    {
        // A missing value writes nothing while the caller still adds the commas, so the columns
        // hold: a first row without any level reads «0.100,,,».
        if (std::isfinite (v))
        {
            char tampon[32];
            // to_chars adds no terminating zero, hence the append from the start of the buffer to
            // the end it returns.
            const auto fin = std::to_chars (tampon, tampon + sizeof (tampon), v, std::chars_format::fixed, decimales).ptr;
            ligne.append (tampon, fin);
        }
    };

    std::string csv = "temps_s,momentanee_lufs,court_terme_lufs,crete_vraie_dbtp\n";
    // A guess at the length of a row, to avoid repeated copies on long files; longer rows only
    // make the string grow.
    csv.reserve (csv.size() + courbe.size() * 28);

    for (const auto& p : courbe)
    {
        champ (csv, p.temps, 3);
        csv += ',';
        champ (csv, p.momentanee, 2);
        csv += ',';
        champ (csv, p.courtTerme, 2);
        csv += ',';
        champ (csv, p.crete, 2);
        csv += '\n';
    }

    return csv;
}

} // namespace rendu
