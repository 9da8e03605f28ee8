/*
 * Words the outcome of a search for a target loudness, as one line of text or as JSON, and the
 * levels of the file finally written. The retained gain is split throughout: its positive part is
 * the input gain, its negative part a lowering of the mix. viseeEnTexte builds its fragments
 * first, then picks the sentence by how the search ended.
 */
#include "AffichageCible.h"

#include "belvane/texte/Langue.h"
#include "belvane/texte/Nombres.h"
#include "ostral/Parametres.h"

#include <cmath>

namespace rendu
{

using belvane::texte::nombre;
using belvane::texte::signeSiNonNul;
using belvane::texte::tr;
using belvane::texte::trf;
using belvane::texte::trn;
using belvane::texte::u8;
using belvane::texte::virgule;

namespace
{
    const juce::String fleche = u8 (" \xe2\x86\x92 ");

    juce::String lufs (const std::optional<double>& v)
    {
        return v ? nombre (*v, 1) + " LUFS" : u8 ("\xe2\x80\x94 LUFS");
    }

    juce::var nombreOuNul (double v)
    {
        return std::isfinite (v) ? juce::var (v) : juce::var();
    }
}

juce::String viseeEnTexte (const Visee& visee, double cible, double plafond, bool album)
{
    const auto& i = visee.issue;
    const auto& e = i.retenu;
    // A negative gain is no input setting: −2 dB shows as an input of 0 and is told separately in
    // `baisse`.
    const double input = std::max (e.gain, 0.0);
    // Positive when the result is too quiet: aiming at −14 and getting −15.2 leaves 1.2 LU
    // missing.
    const double manque = cible - e.sonie;
    const auto& entree = ostral::parametres::entree;

    const auto gain = (input > 0.0 ? "+" : "") + virgule (input, 1);
    const auto debut = (i.auMaximum ? trf ("Cible : %1 %2 dB (au maximum)", { entree.nom, gain }) : trf ("Cible : %1 %2 dB", { entree.nom, gain }))
                       + fleche
                       + (album ? trf ("%1 LUFS sur tout l'album", { signeSiNonNul (e.sonie, 1) })
                                : trf ("%1 LUFS sur tout le morceau", { signeSiNonNul (e.sonie, 1) }));
    // Anything under 0.05 dB would round to 0,0 at one decimal, so it is worded as no crushing at
    // all.
    const auto ecrase = e.ecrasement >= 0.05 ? trf ("%1 dB écrasés au plus", { virgule (e.ecrasement, 1) }) : tr ("aucune crête écrasée");
    const auto rendus = " (" + trn ("%1 rendu", "%1 rendus", i.essais) + ")";
    // Two independent remarks, each empty when nothing was lowered. The 0.01 dB margin keeps a
    // mere rounding difference between the two ceilings from being announced.
    const auto baisse = (e.gain < 0.0 ? trf (" ; baissé de %1 dB : le mix est plus fort que la cible", { virgule (-e.gain, 1) })
                                      : juce::String())
                        + (visee.reglages.plafond < plafond - 0.01
                               ? trf (" ; plafond baissé à %1 dBTP, pour que la crête vraie se lise sous %2 dBTP",
                                      { signeSiNonNul (visee.reglages.plafond, 1), signeSiNonNul (plafond, 1) })
                               : juce::String());

    // The order of the tests matters: success wins over the reasons for falling short, and an
    // input at its maximum is named before the crushing limit.
    if (i.atteinte)
        return debut + ", " + ecrase + rendus + baisse;

    if (i.auMaximum)
        return debut + trf (" : il manque %1 LU, ton mix arrive très bas, monte-le avant Ostral", { virgule (manque, 1) }) + rendus + baisse;

    if (i.limitee)
        return debut + trf (" : pour %1 il faudrait écraser plus de 8 dB, il manque %2 LU — vise une sonie plus basse ou un plafond plus haut, ou donne un mix aux crêtes déjà tenues",
                            { signeSiNonNul (cible, 1), virgule (manque, 1) }) + rendus + baisse;

    // Neither reached nor stopped by a limit: the result may lie on either side of the target,
    // hence the absolute value. `rendus` is not added, as the sentence already has the count.
    return debut + ", " + ecrase + trf (" : le plus proche en %1 rendus, %2 LU de la cible", { juce::String (i.essais), virgule (std::abs (manque), 2) })
           + baisse;
}

juce::var viseeEnJson (const Visee& visee)
{
    const auto& i = visee.issue;
    auto o = std::make_unique<juce::DynamicObject>();
    o->setProperty ("gain_db", i.retenu.gain);
    // entree_db and abaissement_db add up to gain_db, and at least one of them is zero: −2 gives 0
    // and −2.
    o->setProperty ("entree_db", std::max (i.retenu.gain, 0.0));
    o->setProperty ("abaissement_db", std::min (i.retenu.gain, 0.0));
    o->setProperty ("lufs_sortie", nombreOuNul (i.retenu.sonie));
    o->setProperty ("ecrasement_db", i.retenu.ecrasement);
    o->setProperty ("lufs_entree", visee.sonieEntree.valide ? nombreOuNul (visee.sonieEntree.integree) : juce::var());
    o->setProperty ("rendus", i.essais);
    o->setProperty ("atteinte", i.atteinte);
    o->setProperty ("limitee_par_ecrasement", i.limitee);
    o->setProperty ("entree_au_maximum", i.auMaximum);
    return o.release();
}

juce::String sonieEcriteEnTexte (const SonieEcrite& s, double crete)
{
    // Each loudness falls back to a dash on its own, so a file without a short-term maximum still
    // shows the rest.
    return trf ("  Fichier écrit : intégrée %1 · court terme max. %2 · plage %3 LU · crête vraie %4 dBTP",
                { lufs (s.integree.valide ? std::optional<double> (s.integree.integree) : std::nullopt),
                  lufs (s.courtTerme ? std::optional<double> (s.courtTerme->lufs) : std::nullopt),
                  s.plage ? nombre (s.plage->lu, 1) : u8 ("\xe2\x80\x94"), signeSiNonNul (crete, 2) }) + "\n";
}

} // namespace rendu
