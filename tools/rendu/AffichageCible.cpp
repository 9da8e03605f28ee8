/*
 * Turns the outcome of a loudness search and the measures of a written output into French text and
 * a JSON object. viseeEnTexte builds the shared fragments first, then returns at the first case
 * that holds; viseeEnJson gives the same outcome as raw numbers and flags. Both split one signed
 * gain in two: the positive part is the input setting, the negative part a lowering of the mix.
 * Nothing is kept between calls.
 */
#include "AffichageCible.h"

#include "belvane/texte/Nombres.h"
#include "ostral/Parametres.h"

#include <cmath>

namespace rendu
{

using belvane::texte::nombre;
using belvane::texte::signeSiNonNul;
using belvane::texte::u8;
using belvane::texte::virgule;

namespace
{
    const juce::String fleche = u8 (" \xe2\x86\x92 ");
    const juce::String point = u8 (" \xc2\xb7 ");

    juce::String lufs (const std::optional<double>& v)
    {
        // A missing measure keeps its unit, so the line holds the same fields whatever could be
        // measured.
        return v ? nombre (*v, 1) + " LUFS" : u8 ("\xe2\x80\x94 LUFS");
    }

    juce::var nombreOuNul (double v)
    {
        // JSON has no spelling for infinity or NaN: a void var comes out as null.
        return std::isfinite (v) ? juce::var (v) : juce::var();
    }
}

juce::String viseeEnTexte (const Visee& visee, double cible, double plafond, bool album)
{
    const auto& i = visee.issue;
    const auto& e = i.retenu;
    // A gain of −2.5 gives an input of 0.0 here, and the 2.5 dB shows up in `baisse` instead.
    const double input = std::max (e.gain, 0.0);
    // Positive when the result is too quiet: a target of −9 reached at −9.4 leaves 0.4 LU missing.
    const double manque = cible - e.sonie;
    const auto& entree = ostral::parametres::entree;

    const auto debut = "Cible : " + juce::String (entree.nom) + " " + (input > 0.0 ? "+" : "") + virgule (input, 1) + " dB"
                       + (i.auMaximum ? u8 (" (au maximum)") : juce::String()) + fleche + signeSiNonNul (e.sonie, 1) + " LUFS"
                       + (album ? u8 (" sur tout l'album") : u8 (" sur tout le morceau"));
    // Below 0.05 dB one decimal would print 0,0, hence the sentence without a number.
    const auto ecrase = e.ecrasement >= 0.05 ? virgule (e.ecrasement, 1) + u8 (" dB écrasés au plus") : u8 ("aucune crête écrasée");
    const auto rendus = " (" + juce::String (i.essais) + (i.essais > 1 ? " rendus)" : " rendu)");
    // Two independent remarks, either of which may be empty. The 0.01 dB margin keeps a rounding
    // difference from being told as a lowered ceiling: −1.005 against −1 says nothing, −1.3 does.
    const auto baisse = (e.gain < 0.0 ? u8 (" ; baissé de ") + virgule (-e.gain, 1) + u8 (" dB : le mix est plus fort que la cible")
                                      : juce::String())
                        + (visee.reglages.plafond < plafond - 0.01
                               ? u8 (" ; plafond baissé à ") + signeSiNonNul (visee.reglages.plafond, 1)
                                     + u8 (" dBTP, pour que la crête vraie se lise sous ") + signeSiNonNul (plafond, 1) + " dBTP"
                               : juce::String());

    // The order of the tests matters: a target reached wins over the flags that explain a miss,
    // and an input at its maximum is told before the crushing limit.
    if (i.atteinte)
        return debut + ", " + ecrase + rendus + baisse;

    if (i.auMaximum)
        return debut + u8 (" : il manque ") + virgule (manque, 1) + u8 (" LU, ton mix arrive très bas, monte-le avant Ostral") + rendus + baisse;

    if (i.limitee)
        return debut + " : pour " + signeSiNonNul (cible, 1) + u8 (" il faudrait écraser plus de 8 dB, il manque ") + virgule (manque, 1)
               + u8 (" LU \xe2\x80\x94 monte plutôt la colle de Dorvinca ou baisse les crêtes de la batterie") + rendus + baisse;

    // Neither reached nor stopped by a limit: the distance is given without its sign, to two
    // decimals, as it may be small.
    return debut + ", " + ecrase + u8 (" : le plus proche en ") + juce::String (i.essais) + " rendus, " + virgule (std::abs (manque), 2)
           + " LU de la cible" + baisse;
}

juce::var viseeEnJson (const Visee& visee)
{
    const auto& i = visee.issue;
    auto o = std::make_unique<juce::DynamicObject>();
    o->setProperty ("gain_db", i.retenu.gain);
    o->setProperty ("entree_db", std::max (i.retenu.gain, 0.0));
    o->setProperty ("abaissement_db", std::min (i.retenu.gain, 0.0));
    o->setProperty ("lufs_sortie", nombreOuNul (i.retenu.sonie));
    o->setProperty ("ecrasement_db", i.retenu.ecrasement);
    o->setProperty ("lufs_entree", visee.sonieEntree.valide ? nombreOuNul (visee.sonieEntree.integree) : juce::var());
    o->setProperty ("rendus", i.essais);
    o->setProperty ("atteinte", i.atteinte);
    o->setProperty ("limitee_par_ecrasement", i.limitee);
    o->setProperty ("entree_au_maximum", i.auMaximum);
    // The var takes over the reference-counted object, so the unique_ptr must let go of it.
    return o.release();
}

juce::String sonieEcriteEnTexte (const SonieEcrite& s, double crete)
{
    return u8 ("  Fichier écrit : intégrée ") + lufs (s.integree.valide ? std::optional<double> (s.integree.integree) : std::nullopt)
           + point + u8 ("court terme max. ") + lufs (s.courtTerme ? std::optional<double> (s.courtTerme->lufs) : std::nullopt)
           + point + "plage " + (s.plage ? nombre (s.plage->lu, 1) : u8 ("\xe2\x80\x94")) + " LU"
           + point + u8 ("crête vraie ") + signeSiNonNul (crete, 2) + " dBTP\n";
}

} // namespace rendu
